// The double slider: its two sliders, the total they keep and the message it posts.
#include "UISlider3Control.h"

#include "framework/PMessage.h"
#include "ui/core/UIWindow.h"

#include "UISliderControl.h"

namespace {

// Joins two sliders into one control whose values together stay within one total, the first
// slider's maximum. Each slider is built here with the control as user data and its own static
// callback; both callbacks lead to _Changed, which lowers the other slider if needed and then
// posts the control's message with the current values. Setters and getters pass straight to the
// sliders, so the total is enforced when a slider reports a change and not when a value is set
// from code.
UISliderControl* MakeSlider(PRect frame, const char* name, const char* label,
	const char* complementFormat, float minimum, float maximum, UISlider3Control* owner,
	SliderCallback callback)
{
	UISliderControl* slider = new UISliderControl(frame, name, label, "", minimum, maximum, nullptr,
		nullptr, nullptr, nullptr);
	slider->SetLabelAndFormat(label, complementFormat);
	slider->SetCallback(callback);
	slider->SetUserData(owner);
	return slider;
}

}  // namespace

UISlider3Control::UISlider3Control(PRect frame, const char* name, bool, const char* label1,
	const char* complementFormat1, const char* label2, const char* complementFormat2, float minimum,
	float maximum, const PMessage* message) :
	UIElement(frame, name, 0, 1, 4096, 1, 4096, UI_SIZE_FIXED, 0),
	fFirst(MakeSlider(frame, "sc3sl1", label1, complementFormat1, minimum, maximum, this,
		FirstSliderChanged)),
	fSecond(MakeSlider(frame, "sc3sl2", label2, complementFormat2, minimum, maximum, this,
		SecondSliderChanged)),
	fPreferredWidth(frame.Width() < 40 ? 260 : frame.Width()),
	fMessage(nullptr)
{
	fSecond->SetColors(0xFF80D6FF, 0xFFFFFF00);
	AddChild(fFirst);
	AddChild(fSecond);
	// The control posts its own copy, deleted in the destructor, with a pointer to itself added.
	// Without a message it still balances the sliders but posts nothing.
	if (message != nullptr) {
		fMessage = new PMessage(*message);
		fMessage->AddPointer("slidercontrol", this);
	}
	CalcPreferredSize();
}

UISlider3Control::~UISlider3Control()
{
	delete fMessage;
}

void UISlider3Control::CalcPreferredSize()
{
	SetPreferredSize(fPreferredWidth, kHeight);
	LayoutSliders(Frame());
}

// The base class moves first because the layout reads the new position from Frame().
void UISlider3Control::MoveTo(PPoint point, bool invalidate)
{
	UIElement::MoveTo(point, invalidate);
	LayoutSliders(Frame());
}

// Both sliders take the width fixed at construction, not that of the frame passed in, which
// supplies just the position.
void UISlider3Control::LayoutSliders(PRect frame)
{
	fFirst->MoveTo(frame.LeftTop(), false);
	fSecond->MoveTo(PPoint(frame.left, frame.top + kSecondSliderOffset), false);
	fFirst->ResizeTo(fPreferredWidth, UISliderControl::kHeight, false);
	fSecond->ResizeTo(fPreferredWidth, UISliderControl::kHeight, false);
}

void UISlider3Control::SetEnabled(bool enabled)
{
	fFirst->SetEnabled(enabled);
	fSecond->SetEnabled(enabled);
}

// Leaves the second slider as it is, so callers setting both values must keep the sum within the
// total themselves.
void UISlider3Control::SetValue1(float value)
{
	fFirst->SetValue(value, 3);
}

void UISlider3Control::SetValue2(float value)
{
	fSecond->SetValue(value, 3);
}

void UISlider3Control::SetRange1(float lower, float upper)
{
	fFirst->SetRangeValues(lower, upper);
}

void UISlider3Control::SetRange2(float lower, float upper)
{
	fSecond->SetRangeValues(lower, upper);
}

// Both sliders must agree, since _Changed asks just the moved one for its mode.
void UISlider3Control::SetRangeMode(bool on)
{
	fFirst->SetRangeMode(on);
	fSecond->SetRangeMode(on);
}

float UISlider3Control::Value1() const
{
	return fFirst->Value();
}

float UISlider3Control::Value1Max() const
{
	return fFirst->ValueMax();
}

float UISlider3Control::Value2() const
{
	return fSecond->Value();
}

float UISlider3Control::Value2Max() const
{
	return fSecond->ValueMax();
}

void UISlider3Control::FirstSliderChanged(UISliderControl* slider, int32 event, float value, int32)
{
	UISlider3Control* control = static_cast<UISlider3Control*>(slider->UserData());
	if (control != nullptr)
		control->_Changed(slider, control->fSecond, event, value);
}

void UISlider3Control::SecondSliderChanged(UISliderControl* slider, int32 event, float value, int32)
{
	UISlider3Control* control = static_cast<UISlider3Control*>(slider->UserData());
	if (control != nullptr)
		control->_Changed(slider, control->fFirst, event, value);
}

void UISlider3Control::_Changed(UISliderControl* moved, UISliderControl* other, int32 event,
	float value)
{
	const float total = fFirst->Maximum();
	const bool range = moved->IsRangeMode();
	// The other slider gives way quietly, so that the two callbacks never call each other.
	if ((!range || (event & 0x80) == 0) && other->Value() > total - value) {
		other->SetValue(total - value, 3);
		other->Invalidate(false);
	}
	// Comes after the balancing, which is needed even without a window or a message.
	UIWindow* window = Window();
	if (window == nullptr || fMessage == nullptr)
		return;
	fMessage->ReplaceFloat("value1", fFirst->Value());
	fMessage->ReplaceFloat("value2", fSecond->Value());
	// In range mode "value3" is not refreshed. Otherwise it is what both leave of the total: 100 -
	// 70 - 20 = 10.
	if (range) {
		fMessage->ReplaceFloat("value1max", fFirst->ValueMax());
		fMessage->ReplaceFloat("value2max", fSecond->ValueMax());
	} else
		fMessage->ReplaceFloat("value3", total - fFirst->Value() - fSecond->Value());
	fMessage->ReplaceInt32("event", event);
	(void)window->PostMessageTo(fMessage, UIElement::Target());
}
