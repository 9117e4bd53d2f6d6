// Shortening a text with "..." so that it fits a width in a text object's font.
#include "UITruncate.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/core/UIUtf8.h"

namespace {

constexpr char kEllipsis[] = "...";
constexpr size_t kEllipsisLength = 3;

bool IsContinuation(char c)
{
	return ((unsigned char)c & 0xC0) == 0x80;
}

// Width of a string in the font; the whole string is always measured, whatever signs it holds.
int32 Width(PFont* font, const std::string& text)
{
	if (text.empty())
		return 0;
	int32 width = 0;
	PFontManager::Get()->GetStringWidth(text.c_str(), (int32)text.size() + 2, font, &width,
		nullptr);
	return width;
}

}  // namespace

int32 TruncateToWidth(PText2* text, const char* source, char* destination, size_t size,
	int32 maxWidth, bool keepEnd)
{
	if (destination == nullptr || size == 0)
		return 1;
	if (source == nullptr)
		source = "";
	PFont* font = text != nullptr ? text->Font() : nullptr;
	PFont* own = nullptr;
	if (font == nullptr)
		font = own = PFontManager::Get()->GetFont("system", 0, 0, 0);

	const std::string whole(source);
	if (font == nullptr || Width(font, whole) < maxWidth) {
		CopyTextUtf8(destination, source, size);
		if (own != nullptr)
			own->Release();
		return 1;
	}

	// Character boundaries: offsets[k] is where character k starts; the last entry is the end.
	std::vector<size_t> offsets;
	for (size_t i = 0; i < whole.size(); i++) {
		if (!IsContinuation(whole[i]))
			offsets.push_back(i);
	}
	offsets.push_back(whole.size());
	const size_t characters = offsets.size() - 1;
	const int32 e = Width(font, kEllipsis);
	// Room for the kept characters besides "..." and the terminator.
	const size_t room = size > kEllipsisLength ? size - kEllipsisLength - 1 : 0;

	auto fits = [&](size_t k) {
		const std::string part =
			keepEnd ? whole.substr(offsets[characters - k]) : whole.substr(0, offsets[k]);
		return Width(font, part) + e <= maxWidth;
	};
	// Widths grow with every character, so the first that does not fit is found by halving.
	size_t low = 0;
	size_t high = characters;
	while (low < high) {
		const size_t mid = (low + high + 1) / 2;
		if (fits(mid))
			low = mid;
		else
			high = mid - 1;
	}
	size_t keep = low;
	if (!keepEnd && keep >= characters)
		keep = characters - 1;
	auto bytes = [&](size_t k) {
		return keepEnd ? whole.size() - offsets[characters - k] : offsets[k];
	};
	while (keep > 0 && bytes(keep) > room)
		keep--;

	std::string result;
	if (keepEnd)
		result = std::string(kEllipsis) + whole.substr(offsets[characters - keep]);
	else
		result = whole.substr(0, offsets[keep]) + kEllipsis;
	CopyTextUtf8(destination, result.c_str(), size);
	if (own != nullptr)
		own->Release();
	return 1;
}
