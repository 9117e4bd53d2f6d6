// The double slider: two stacked sliders that split one total into three shares; moving one so
// far that the two would exceed the total pulls the other back.
#pragma once

#include "ui/core/UIElement.h"

class PMessage;
class UISliderControl;

class UISlider3Control : public UIElement {
public:
	static constexpr float kHeight = 42;
	static constexpr float kSecondSliderOffset = 22;

	// Both sliders share the range; the total is its maximum. The option has no effect. The
	// message is copied and carries "slidercontrol" (this control).
	UISlider3Control(PRect frame, const char* name, bool option, const char* label1,
		const char* complementFormat1, const char* label2, const char* complementFormat2,
		float minimum, float maximum, const PMessage* message);
	~UISlider3Control() override;

	void CalcPreferredSize() override;
	void MoveTo(PPoint point, bool invalidate) override;
	// Passes the state to both sliders; the control's own flag stays.
	void SetEnabled(bool enabled) override;

	// Quiet: no callback, no message, and the total is not enforced.
	void SetValue1(float value);
	void SetValue2(float value);
	void SetRange1(float lower, float upper);
	void SetRange2(float lower, float upper);
	void SetRangeMode(bool on);
	float Value1() const;
	float Value1Max() const;
	float Value2() const;
	float Value2Max() const;
	UISliderControl* FirstSlider() const { return fFirst; }
	UISliderControl* SecondSlider() const { return fSecond; }

	void LayoutSliders(PRect frame);

	// The sliders' callbacks; the control is the slider's user data.
	static void FirstSliderChanged(UISliderControl* slider, int32 event, float value, int32 index);
	static void SecondSliderChanged(UISliderControl* slider, int32 event, float value, int32 index);

private:
	void _Changed(UISliderControl* moved, UISliderControl* other, int32 event, float value);

	UISliderControl* fFirst;
	UISliderControl* fSecond;
	float fPreferredWidth;
	PMessage* fMessage;
};
