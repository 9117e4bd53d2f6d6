// The labelled horizontal slider: a 20-pixel bar whose filled part and thumb show a value between
// a minimum and a maximum, its value printed inside the bar; in range mode two thumbs.
#pragma once

#include "ui/core/UIBackground.h"

class PMessage;
class PText2;
class UISliderControl;

// Called on every change the user makes: (slider, event code, value, index -1).
typedef void (*SliderCallback)(UISliderControl* slider, int32 event, float value, int32 index);

// Event codes of the callback and of the message's "event": press (also every wheel step),
// drag step, committed change; the upper thumb's codes carry the 0x80 bit.
enum : int32 {
	kSliderDrag = 0,
	kSliderPress = 1,
	kSliderCommit = 2,
	kSliderUpperDrag = 0x80,
	kSliderUpperPress = 0x81,
	kSliderUpperCommit = 0x82
};

// Bar styles.
enum : int32 {
	kSliderBarPlain = 0,
	kSliderBarHue = 1,
	kSliderBarGreyRamp = 2
};

// Threads: MouseDown and MouseWheel run on the window thread; a press gives up the window's
// looper lock for its drag loop, so that the posted messages are handled while the button is
// held, and takes it back before it returns. Callbacks run on the window thread.
class UISliderControl : public UIBackground {
public:
	static constexpr int32 kFormatSize = 64;
	static constexpr int32 kEndTextSize = 16;
	static constexpr int32 kTextSize = 128;
	static constexpr float kHeight = 20;
	// The value before the first SetValue, so that it always counts as a change.
	static constexpr float kUnsetValue = -1234.5f;

	// A label is followed by ": " (by " " when it ends in a colon, by nothing when it ends in a
	// blank) and the format; the message is copied and carries "slidercontrol".
	UISliderControl(PRect frame, const char* name, const char* label, const char* format,
		float minimum, float maximum, const char* minimumText, const char* middleText,
		const char* maximumText, const PMessage* message);
	~UISliderControl() override;

	void Draw(PBitmap* target) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseWheel(const UIMouseEvent& event, float delta) override;
	void CalcPreferredSize() override;

	// Settings; none of them redraws.
	void SetRange(float minimum, float maximum);
	void SetEndTexts(const char* minimumText, const char* middleText, const char* maximumText);
	// Both texts as given: no ": " is put in.
	void SetLabelAndFormat(const char* labelFormat, const char* complementFormat);
	void SetRangeMode(bool on);
	bool IsRangeMode() const { return fRangeMode; }
	void SetBarStyle(int32 style, int32 saturation, int32 brightness);
	void SetColors(uint32 fill, uint32 rest);
	void SetCallback(SliderCallback callback) { fCallback = callback; }
	SliderCallback GetCallback(SliderCallback* out) const;

	// Values. SetValue clamps; with flags bit 0 the thumb moves; flags other than 3 post "event"
	// 2 (no callback). An unchanged value does nothing.
	void SetValue(float value, int32 flags);
	// Clamps both, the lower never above the upper; posts nothing.
	void SetRangeValues(float lower, float upper);
	// Not clamped; the value follows; posts nothing.
	void SetPosition(float position);
	// Read under the window's hierarchy lock: a drag changes them on the window thread.
	float Value() const;
	float ValueMax() const;
	float Position() const;
	float Minimum() const { return fMinimum; }
	float Maximum() const { return fMaximum; }
	const char* LabelFormat() const { return fLabelFormat; }
	bool IsTracking() const { return fTracking; }

	// The texts the slider draws now (value text, complement text; empty when none is drawn).
	void GetTexts(char* value, char* complement, size_t size);
	// Thumb offsets from the inner left edge: the value's and the upper value's.
	int32 ThumbOffset(bool upper) const;

private:
	float _ValueAt(float position) const;
	float _PositionAt(float x) const;
	bool _RoundsDown() const;
	float _RoundingSlack() const;
	void _Report(int32 event, bool withUpper);
	void _Call(int32 event, float value);
	void _RepaintNow();
	void _MoveThumb(bool upper, float x);
	void _TrackSingle(PPoint press, bool fine);
	void _TrackRange(PPoint press, bool fine);
	PPoint _ReadMouse(PPoint press, bool fine, UIMouseButton* buttons);
	const char* _RangeLabelFormat();
	const char* _RangeComplementFormat();
	void _ValueText(char* out, size_t size);
	void _ComplementText(char* out, size_t size);
	// The value text shortened to the width: its label cut with "...", its value kept.
	void _ShortenValueText(const char* text, int32 width, char* out, size_t size);
	void _DrawBar(PBitmap* target, PRect frame, int32 p1, int32 p2);
	void _DrawThumbs(PBitmap* target, PRect frame, int32 p1, int32 p2);
	void _NotchThumbUnderText(PBitmap* target, PRect frame, int32 offset, float textLeft,
		float textRight);

	char fLabelFormat[kFormatSize];
	char fComplementFormat[kFormatSize];
	char fRangeLabelFormat[kFormatSize];
	char fRangeComplementFormat[kFormatSize];
	char fMinimumText[kEndTextSize];
	char fMiddleText[kEndTextSize];
	char fMaximumText[kEndTextSize];
	PText2* fValueText;
	PText2* fComplementText;
	PText2* fEndText;
	uint32 fFillColor;
	uint32 fRestColor;
	float fPosition;
	float fUpperPosition;
	SliderCallback fCallback;
	bool fTracking;
	bool fRangeMode;
	int32 fBarStyle;
	int32 fHueSaturation;
	int32 fHueBrightness;
	float fValue;
	float fUpperValue;
	float fPreferredWidth;
	float fMinimum;
	float fMaximum;
	PMessage* fMessage;
};

// The range format of a format with one conversion: the conversion, "-", the conversion again
// ("Tempo: %.0f bpm" gives "Tempo: %.0f-%.0f bpm"); a format without one stays as it is.
void BuildSliderRangeFormat(const char* format, char* out, size_t outSize);
