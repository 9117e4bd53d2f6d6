// A one-line label that takes the width its row gives it and shortens its text to it.
#include "UIFittingString.h"

#include <cstring>
#include <vector>

#include "UITruncate.h"

namespace {

// The label's height follows its text; its width is what the row gives it.
constexpr uint32 kFittingFlags = 0x82000;

}  // namespace

UIFittingString::UIFittingString(const char* text, PFont* font, ColorCode colour) :
	UIString(text, colour, kStringPlain, 0, font, kFittingFlags),
	fWhole(text != nullptr ? text : "")
{
	SetSizing(1, 4096, -1, -1, UI_SIZE_PROPORTIONAL, 0);
}

void UIFittingString::CalcPreferredSize()
{
	UIString::CalcPreferredSize();
	float width = 0, height = 0;
	GetPreferredSize(&width, &height);
	SetPreferredSize(1, height);
}

void UIFittingString::ResizeTo(float width, float height, bool invalidate)
{
	UIString::ResizeTo(width, height, invalidate);
	_Cut();
}

void UIFittingString::SetWholeText(const char* text, const char* tip)
{
	fWhole = text != nullptr ? text : "";
	fTip = tip != nullptr ? tip : "";
	_Cut();
	Invalidate(false);
}

void UIFittingString::_Cut()
{
	std::vector<char> shown(fWhole.size() + 4);
	(void)TruncateToWidth(TextObject(), fWhole.c_str(), shown.data(), shown.size(),
		(int32)Frame().Width(), false);
	const bool cut = fWhole != shown.data();
	SetText(shown.data(), false);
	SetHelpText(!cut ? nullptr : fTip.empty() ? fWhole.c_str() : fTip.c_str());
}
