// A toggle button drawn as a small box with a tick, its label to the right.
#include "UICheckBox.h"

#include "UICheckBoxImages.h"

UICheckBox::UICheckBox(const char* name, const char* label, uint32 what,
	ButtonPressCallback callback) :
	UIButton(name, label, what, callback)
{
	_Setup();
}

UICheckBox::UICheckBox(const char* label, uint32 what, ButtonPressCallback callback) :
	UIButton(label, what, callback)
{
	_Setup();
}

UICheckBox::UICheckBox(PRect frame, const char* name, const char* label, const PMessage* message,
	ButtonPressCallback callback) :
	UIButton(frame, name, label, message, callback)
{
	_Setup();
}

void UICheckBox::_Setup()
{
	SetStyle(kButtonToggle);
	SetAlignment(kAlignCheckBox);
	SetSizing(-1, -1, -1, -1, -2, 0);
	SetFlags(Flags() | 0x100000 | 0x200000);
	SetImages(LightTickImage(), DarkTickImage(), nullptr);
	CalcPreferredSize();
}
