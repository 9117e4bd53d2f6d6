// A button's state and the look it calls for.
#include "UIAbstractButton.h"

#include <cmath>

#include "ui/core/UIWindow.h"

namespace {

// Answers questions about a button's state without changing it; after construction the protected
// fields are left to derived classes. The constructors differ just in what they hand to PInvoker.
constexpr uint32 kBuildFlags = 0x48;

}  // namespace

UIAbstractButton::UIAbstractButton(PRect frame, const char* name, const PMessage* message) :
	UIElement(frame, name, kBuildFlags, 1, 4096, 1, 4096, 0, 0),
	PInvoker(message),
	fStyle(kButtonInvokeOnRelease),
	fValue(0),
	fPressed(false),
	fHovered(false)
{
}

UIAbstractButton::UIAbstractButton(PRect frame, const char* name, uint32 what) :
	UIElement(frame, name, kBuildFlags, 1, 4096, 1, 4096, 0, 0),
	PInvoker(what),
	fStyle(kButtonInvokeOnRelease),
	fValue(0),
	fPressed(false),
	fHovered(false)
{
}

bool UIAbstractButton::TakesKeyFocus(PPoint* pressAt) const
{
	if ((fStyle & kButtonInactive) != 0)
		return false;
	const PRect frame = Frame();
	if (frame.Width() < 1 || frame.Height() < 1)
		return false;
	// The centre is rounded down to whole coordinates: edges at 10 and 21 give 15.
	if (pressAt != nullptr)
		*pressAt = PPoint(std::floor((frame.left + frame.right) / 2),
			std::floor((frame.top + frame.bottom) / 2));
	return true;
}

// Being on and being enabled are independent, so a disabled button still shows whether it is on.
ButtonLook UIAbstractButton::Look() const
{
	if (IsEnabled())
		return IsOn() ? kButtonLookOn : kButtonLookNormal;
	return IsOn() ? kButtonLookDisabledOn : kButtonLookDisabled;
}

bool UIAbstractButton::ShowsHover() const
{
	// The hover flag alone isn't enough: the pointer is asked for again and must still lie within
	// the frame.
	UIWindow* window = Window();
	if ((fStyle & kButtonHover) == 0 || !fHovered || window == nullptr)
		return false;
	PPoint mouse;
	window->GetMouse(&mouse, nullptr);
	return Frame().Contains(mouse);
}
