// A button's state apart from its look: its style, its value (on or off), whether it is held
// down and whether the pointer is over it, and which of its four looks that state calls for.
// UIButton handles the input that changes the state and paints it.
#pragma once

#include "framework/PInvoker.h"
#include "ui/core/UIElement.h"

// Style bits.
enum : uint32 {
	kButtonToggle = 0x1,
	kButtonInvokeOnRelease = 0x4,
	kButtonInvokeBoth = 0x8,
	kButtonFollowPointer = 0x10,
	kButtonRadio = 0x20,
	kButtonPressWithoutValue = 0x40,
	kButtonInactive = 0x80,
	kButtonTwoLines = 0x100,
	kButtonShowSecondText = 0x200,
	kButtonStretchBox = 0x400,
	kButtonCornerTexts = 0x800,
	kButtonKeepOnRightClick = 0x1000,
	kButtonKeepOnControlClick = 0x2000,
	kButtonHover = 0x4000,
	kButtonSubmenuMarker = 0x8000
};

// The four looks of a button, in the order its state pictures are given.
enum ButtonLook : int32 {
	kButtonLookNormal = 0,
	kButtonLookDisabled = 1,
	kButtonLookOn = 2,
	kButtonLookDisabledOn = 3
};

class UIAbstractButton : public UIElement, public PInvoker {
public:
	// State
	int32 Value() const { return fValue; }
	bool IsOn() const { return fValue != 0; }
	bool IsPressed() const { return fPressed; }
	bool IsHovered() const { return fHovered; }
	uint32 Style() const { return fStyle; }
	bool IsToggle() const { return (fStyle & kButtonToggle) != 0; }

	// What the state calls for when the button is drawn
	ButtonLook Look() const;
	// A hover button the pointer entered and is still over (its window's pointer as it is now).
	bool ShowsHover() const;
	// Every button but an inactive one, pressed at its centre.
	bool TakesKeyFocus(PPoint* pressAt) const override;

protected:
	// Off, not held, not hovered, released presses invoke.
	UIAbstractButton(PRect frame, const char* name, const PMessage* message);
	UIAbstractButton(PRect frame, const char* name, uint32 what);

	uint32 fStyle;
	int32 fValue;
	bool fPressed;
	bool fHovered;
};
