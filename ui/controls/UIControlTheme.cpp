// The theme a control draws with: its window's, or the default for a window without one.
#include "UIControlTheme.h"

#include <algorithm>

#include "graphics/PBitmap.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// Finds the theme and colours a control draws with, and the ground its text must stand out from.
// ResolveControlColor asks the window if a resolver is installed, else the theme from ThemeOf,
// which falls back to one shared default.
const UITheme& DefaultTheme()
{
	static const UITheme sTheme;
	return sTheme;
}

}  // namespace

const UITheme& ThemeOf(const UIWindow* window)
{
	const UITheme* theme = WindowTheme(window);
	return theme != nullptr ? *theme : DefaultTheme();
}

uint32 ResolveControlColor(const UIWindow* window, ColorCode code, uint32 reference)
{
	if (window != nullptr && UIGetWindowServices().resolveColor != nullptr)
		return window->ResolveColor(code, reference);
	return ThemeOf(window).Resolve(code, reference);
}

void SetSizeLimits(UIElement* element, float minWidth, float maxWidth, float minHeight,
	float maxHeight)
{
	float cross = 0;
	element->GetSizing(nullptr, nullptr, nullptr, nullptr, nullptr, &cross);
	// A policy below -3 is not stored: the element keeps its own.
	element->SetSizing(minWidth, maxWidth, minHeight, maxHeight, -4, cross);
}

uint32 GroundUnder(const PBitmap* target, const PRect& box, uint32 colour)
{
	// Right and bottom are exclusive, so the last pixel is one less; an empty box samples its left
	// or top edge.
	const float left = box.left, right = std::max(box.left, box.right - 1);
	const float top = box.top, bottom = std::max(box.top, box.bottom - 1);
	const float middle = (top + bottom) / 2;
	uint32 samples[6] = {target->GetPixel(left, top), target->GetPixel(right, top),
		target->GetPixel(left, middle), target->GetPixel(right, middle),
		target->GetPixel(left, bottom), target->GetPixel(right, bottom)};
	std::sort(samples, samples + 6,
		[](uint32 a, uint32 b) { return ColorBrightness(a) < ColorBrightness(b); });
	// Sorting puts the middle pair at 2 and 3: brightnesses 10, 200, 205, 210, 215, 250 leave 205
	// and 210. Alpha is filled in before the contrast is measured; on a tie the brighter one wins.
	const uint32 lower = samples[2] | 0xFF000000, upper = samples[3] | 0xFF000000;
	return ContrastRatio(colour, lower) < ContrastRatio(colour, upper) ? lower : upper;
}
