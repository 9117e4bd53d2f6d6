// The theme a control draws with: its window's, or the default for a window without one.
#pragma once

#include "framework/PTypes.h"
#include "ui/core/UITheme.h"

class UIWindow;

const UITheme& ThemeOf(const UIWindow* window);
// The window's colour resolution when one is installed, else the theme's own.
uint32 ResolveControlColor(const UIWindow* window, ColorCode code, uint32 reference);

// Sets the four size limits of an element and keeps its sizing policy and alignment.
class UIElement;
void SetSizeLimits(UIElement* element, float minWidth, float maxWidth, float minHeight,
	float maxHeight);
