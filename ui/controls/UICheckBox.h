// A toggle button drawn as a small box with a tick, its label to the right.
#pragma once

#include "UIButton.h"

class UICheckBox : public UIButton {
public:
	UICheckBox(const char* name, const char* label, uint32 what,
		ButtonPressCallback callback = nullptr);
	UICheckBox(const char* label, uint32 what, ButtonPressCallback callback = nullptr);
	UICheckBox(PRect frame, const char* name, const char* label, const PMessage* message,
		ButtonPressCallback callback = nullptr);

private:
	void _Setup();
};
