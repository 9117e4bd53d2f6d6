// The one button class: push, toggle, radio, image and hover buttons, and the base of check
// boxes, menu fields and value selectors; it posts a copy of its message when pressed. Its state
// lives in UIAbstractButton; this class turns input into that state and paints it, in a layout
// step and named paint steps (UIButtonDraw.cpp). The kinds that look otherwise (UICheckBox, and
// UIFieldButton under UIMenuField and UIMenuSelector) override the steps they change.
#pragma once

#include <atomic>

#include "ui/core/UITheme.h"

#include "UIAbstractButton.h"

class PBitmap;
class PDirectRenderer;
class PFont;
class PText2;
class UIButton;
class UIWindow;

// Returns true when it handled the press; the button then posts nothing.
// At a release the event carries the point alone.
typedef bool (*ButtonPressCallback)(UIButton* button, const UIMouseEvent& event);

// Alignment codes: the kind in the low bits, then image, label, no face, left and right text.
// The check box's and the fields' codes give their bits; how they look is their classes'.
enum : uint32 {
	kAlignImage = 0x10,
	kAlignLabel = 0x20,
	kAlignNoFace = 0x80,
	kAlignTextLeft = 0x100,
	kAlignTextRight = 0x200,
	kAlignText = 0x21,
	kAlignImageOnly = 0x14,
	kAlignImageLeftArrow = 0x17,
	kAlignCheckBox = 0x33,
	kAlignImageBeforeText = 0x35,
	kAlignImageAfterText = 0x36,
	kAlignMenuField = 0x27,
	kAlignValueSelector = 0x28
};

class UIButton : public UIAbstractButton {
public:
	static constexpr size_t kInlineTextSize = 64;
	static constexpr size_t kCornerTextSize = 64;

	UIButton(PRect frame, const char* name, const char* label, const PMessage* message,
		ButtonPressCallback callback = nullptr);
	UIButton(const char* name, const char* label, uint32 what,
		ButtonPressCallback callback = nullptr);
	UIButton(const char* label, uint32 what, ButtonPressCallback callback = nullptr);
	UIButton(const char* label, const PMessage* message, ButtonPressCallback callback = nullptr);
	~UIButton() override;

	// Element hooks
	void Draw(PBitmap* target) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseUp(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* drag) override;
	void CalcPreferredSize() override;
	void Hide() override;
	void SetEnabled(bool enabled) override;

	// State (read through UIAbstractButton)
	UIButton* SetValue(int32 value);
	// Posts what a click posts, with the bool "keys" set: a key that stands for the click.
	void PressFromKeys();

	// Texts
	UIButton* SetLabel(const char* text, bool invalidate = true);
	const char* Label() const { return fLabel; }
	UIButton* SetSecondText(const char* text);
	const char* SecondText() const { return fSecondString; }
	UIButton* SetShowSecondText(bool show);
	UIButton* SetCornerTexts(const char* text1, ColorCode colour1, const char* text2,
		ColorCode colour2, const char* text3, ColorCode colour3);
	const char* CornerText(int32 index) const;
	UIButton* SetFonts(PFont* labelFont, PFont* secondFont);
	PText2* LabelText() const { return fLabelText; }

	// Looks
	UIButton* SetImages(const PBitmap* normal, const PBitmap* on, const PBitmap* disabled);
	UIButton* SetFixedWidth(float width);
	UIButton* SetBottomLineColor(uint32 colour);
	UIButton* SetColor(uint32 colour);
	UIButton* SetColorHSV(uint32 hsv);
	UIButton* SetHue(uint8 hue);
	UIButton* SetOnColor(uint32 colour);
	UIButton* SetHoverColor(uint32 colour);
	UIButton* SetLabelColors(ColorCode off, ColorCode on);
	UIButton* SetEdgeStyle(uint32 edgeColour, int32 edgeStyle, int32 cornerStyle);
	UIButton* SetStyle(uint32 style);
	UIButton* SetAlignment(uint32 alignment);
	uint32 Alignment() const { return fAlignment; }
	// The button owns the four from then on (a second call frees the previous four).
	void SetDecorations(PDirectRenderer* normal, PDirectRenderer* disabled, PDirectRenderer* on,
		PDirectRenderer* disabledOn);
	// The value box relative to the frame's left-top (the frame's size where none is set).
	void MenuArrowRect(float* x, float* y, float* width, float* height) const;
	void SetHighlightedSpinArrow(int32 arrow) { fSpinArrow = arrow; }
	int32 HighlightedSpinArrow() const { return fSpinArrow; }

	// Face
	static void DrawFace(const PBitmap* bitmap, PRect face, uint32 edgeStyle, uint32 edgeColour,
		uint32 radius, uint32 faceColour, uint32 faceHSV, int32 shading, bool pressed);

	// Box and text placement as computed by CalcPreferredSize.
	void GetBoxRect(float* x, float* y, float* width, float* height) const;
	void GetTextOffset(float* x, float* y) const;

protected:
	// Where the parts stand in one drawing: the frame and the box in window coordinates, the
	// label from the box's left-top, the second text from the frame's left-top, the image's
	// left-top in window coordinates.
	struct DrawLayout {
		PRect frame;
		PRect box;
		float labelX = 0, labelY = 0;
		float secondX = 0, secondY = 0;
		float imageX = 0, imageY = 0;
	};

	// The colours and the picture of one drawing: the button's own and the theme's first, then
	// those its state calls for.
	struct DrawLook {
		ButtonLook state = kButtonLookNormal;
		uint32 face = 0, faceHSV = 0, on = 0;
		uint32 edge = 0, edgeStyle = 0, corner = 0;
		int32 shading = 0;
		uint32 label = 0, second = 0, arrow = 0;
		// What the corner texts adapt to.
		uint32 context = 0;
		bool pressed = false;
		bool corners = true;
		const PBitmap* image = nullptr;
	};

	// Posts a copy of the held message with the state fields of this posting; mouseDown -1
	// leaves "mousedown" out. Once a posting addressed the handler, every later one does.
	void _Post(const UIMouseEvent* press, int32 mouseDown, bool addressHandler,
		bool fromKeys = false);
	void _RunPress(const UIMouseEvent& event);

	// The steps a kind of button takes its own way. Preferred size: the box's offset in the
	// frame (and its size where the kind fixes it) before the label is measured; the content's
	// size from the measured label, and the label's offset; whether a content wider than the
	// widest the sizing allows widens the box to that.
	virtual void _PlaceBox(float lineHeight);
	virtual void _MeasureContent(float lineHeight, float ascent, float* width, float* height);
	virtual bool _BoxTakesMaxWidth() const { return true; }
	// Whether the label shows the second string while the button is on.
	virtual bool _ShowsSecondStringWhenOn() const { return true; }

	// Drawing, where the parts stand: the label on one line (and the second text where the kind
	// puts it beside the label); the label cut to the box, with the room kept at the box's right
	// for the kind's arrows; the image.
	virtual void _PlaceLabel(DrawLayout* layout);
	virtual void _ShortenLabel(const DrawLayout& layout);
	virtual float _ArrowRoom() const { return 0; }
	virtual void _PlaceImage(DrawLayout* layout) const;
	// How they look: small corners whatever the theme's; the texts' colours; the face taken from
	// a label that could not read on it; the picture of each state; whether the label is made
	// to read on the painted face (or was read on its ground already).
	virtual bool _KeepsSmallCorners() const { return false; }
	virtual void _ResolveTextColors(const UIWindow* window, const PBitmap* target,
		const DrawLayout& layout, DrawLook* look) const;
	virtual void _FitFaceToLabel(const UIWindow* window, DrawLook* look) const;
	virtual const PBitmap* _StateImage(ButtonLook state) const;
	virtual bool _ReadsLabelOnFace() const { return true; }
	// The paint steps the kinds change: the image, the ring of an image toggle, the downward
	// arrow, and what the kind draws over every state (a decoration's too).
	virtual void _DrawImage(const PBitmap* target, const DrawLayout& layout,
		const DrawLook& look) const;
	virtual void _DrawToggleRing(const PBitmap* target, const DrawLayout& layout) const;
	virtual void _DrawMenuArrow(const PBitmap* target, const DrawLayout& layout,
		const DrawLook& look) const;
	virtual void _DrawOverState(const PBitmap* /*target*/, const DrawLayout& /*layout*/) const {}
	// The downward arrow at the box's right, in the arrow's colour.
	static void _DrawDownArrow(const PBitmap* target, const DrawLayout& layout,
		const DrawLook& look);

	// What the kinds' steps read and set.
	PText2* fLabelText;
	PText2* fSecondText;
	float fBoxX, fBoxY, fBoxWidth, fBoxHeight;
	float fTextX, fTextY;
	float fLabelWidth, fLabelHeight;
	float fFixedWidth;
	char* fLabel;
	char* fSecondString;
	int32 fSpinArrow;
	bool fCustomLabelColors;
	ColorCode fLabelColorOff, fLabelColorOn;
	const PBitmap* fImages[3];

private:
	void _Init(const char* label);
	void _SetString(char** field, char* inlineBuffer, const char* text);
	void _Fit(bool width, bool height, bool invalidate);

	// Preferred size
	void _ApplySizeLimits(float width, float height);

	// Drawing: where the parts stand, then how they look
	void _Layout(DrawLayout* layout);
	void _PlaceTexts(DrawLayout* layout);
	void _PlaceTwoLines(DrawLayout* layout);
	float _AlignedTextX(const DrawLayout& layout, float otherwise) const;
	void _ShortenSecondText(const DrawLayout& layout);
	void _PlaceImageBeside(float imageWidth, DrawLayout* layout) const;
	void _ResolveLook(const UIWindow* window, const PBitmap* target, const DrawLayout& layout,
		DrawLook* look) const;
	void _ApplyStateLook(const UITheme& theme, DrawLook* look) const;

	// Drawing: the paint steps, in the order they are drawn
	void _DrawFace(const PBitmap* target, const DrawLayout& layout, const DrawLook& look) const;
	void _DrawLabels(const PBitmap* target, const DrawLayout& layout, const DrawLook& look);
	void _DrawCornerTexts(const PBitmap* target, const DrawLayout& layout, const DrawLook& look);
	// The colour taken just far enough to read on what the text drawn at at will stand on.
	uint32 _ReadableOn(const PBitmap* target, PText2* text, PPoint at, uint32 colour) const;
	void _DrawBottomLine(const PBitmap* target, const DrawLayout& layout) const;
	void _DrawSubmenuMarker(const PBitmap* target, const DrawLayout& layout) const;

	// A posting has named the target element as the handler (press and window threads).
	std::atomic<bool> fAddressed{false};
	uint32 fAlignment;
	char fLabelInline[kInlineTextSize];
	char fSecondInline[kInlineTextSize];
	char fCornerTexts[3][kCornerTextSize];
	ColorCode fCornerColors[3];
	float fHorizontalMargin;
	float fVerticalMargin;
	bool fCustomFace;
	bool fCustomOn;
	uint32 fFaceColor;
	uint32 fFaceHSV;
	uint32 fOnColor;
	uint32 fEdgeColor;
	int32 fEdgeStyle;
	int32 fCornerStyle;
	uint32 fBottomLineColor;
	uint32 fHoverColor;
	PDirectRenderer* fDecorations[4];
	ButtonPressCallback fCallback;
};
