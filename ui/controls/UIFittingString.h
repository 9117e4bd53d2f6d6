// A one-line label that takes the width its row gives it: its text is shortened with "..." to
// that width, and the whole text is then its tip. It asks its row for no width of its own, so a
// long text never widens the window.
#pragma once

#include <string>

#include "UIString.h"

class UIFittingString : public UIString {
public:
	UIFittingString(const char* text, PFont* font, ColorCode colour);

	void CalcPreferredSize() override;
	void ResizeTo(float width, float height, bool invalidate) override;

	// The whole text; what shows is cut to the label's width, and the tip then shows the tip
	// given (the whole text when none is). Hierarchy lock held when the label is in a window.
	void SetWholeText(const char* text, const char* tip = nullptr);
	const char* WholeText() const { return fWhole.c_str(); }

private:
	void _Cut();

	std::string fWhole;
	std::string fTip;
};
