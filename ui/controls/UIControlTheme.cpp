// The theme a control draws with: its window's, or the default for a window without one.
#include "UIControlTheme.h"

#include "ui/core/UIElement.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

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
