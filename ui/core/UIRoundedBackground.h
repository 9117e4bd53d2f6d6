// The body of floating panels and pop-ups: a solid or gradient fill with round corners cut into
// the alpha, a solid or bevelled one-pixel outline, an optional size grip, and a click message
// posted on every press.
#pragma once

#include "UIElement.h"
#include "UITheme.h"

class UIRoundedBackground : public UIElement {
public:
	UIRoundedBackground(PRect frame, const char* name, ColorCode from, ColorCode to, bool vertical);
	UIRoundedBackground(PRect frame, const char* name, ColorCode colour, int32 fillMode);
	UIRoundedBackground(const char* name, ColorCode colour, int32 fillMode);
	UIRoundedBackground(ColorCode colour, int32 fillMode);
	~UIRoundedBackground() override;

	void Draw(PBitmap* bitmap) override;
	void MouseDown(const UIMouseEvent& event) override;

	// Plain stores: nothing is redrawn.
	void SetCornerRadius(int32 radius) { fCornerRadius = radius; }
	// Style 0 none, 1 solid in the colour (used as stored, not resolved), 2 bevel.
	UIRoundedBackground* SetBorder(uint32 colour, int32 style);
	// Posts a message of this what code to the target on every press, and makes the element
	// take presses.
	void SetClickMessage(uint32 what);
	// Replaces both gradient colours (the one colour of a solid fill is the first).
	void SetColors(ColorCode first, ColorCode second, bool invalidate);
	ColorCode FirstColor() const { return fFirstColor; }
	ColorCode SecondColor() const { return fSecondColor; }
	void SetSizeGrip(bool on) { fSizeGrip = on; }

private:
	int32 fFillMode;
	int32 fKind;
	ColorCode fFirstColor;
	ColorCode fSecondColor = 0;
	int32 fCornerRadius = 6;
	uint32 fBorderColor = 0xFF444444;
	int32 fBorderStyle = 0;
	uint32 fClickMessage = 0;
	bool fSizeGrip = false;
};
