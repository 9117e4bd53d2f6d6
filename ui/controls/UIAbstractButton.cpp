// A button's state and the look it calls for.
#include "UIAbstractButton.h"

#include "ui/core/UIWindow.h"

namespace {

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

ButtonLook UIAbstractButton::Look() const
{
	if (IsEnabled())
		return IsOn() ? kButtonLookOn : kButtonLookNormal;
	return IsOn() ? kButtonLookDisabledOn : kButtonLookDisabled;
}

bool UIAbstractButton::ShowsHover() const
{
	UIWindow* window = Window();
	if ((fStyle & kButtonHover) == 0 || !fHovered || window == nullptr)
		return false;
	PPoint mouse;
	window->GetMouse(&mouse, nullptr);
	return Frame().Contains(mouse);
}
