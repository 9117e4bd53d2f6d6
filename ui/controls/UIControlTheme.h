// The theme a control draws with: the window's, once one is attached to it, else the default.
#pragma once

#include "framework/PTypes.h"
#include "ui/core/UITheme.h"

class UIWindow;

// Replaces the windows' own themes (tests); null uses each window's theme, and the default
// theme for a window that has none.
typedef const UITheme* (*WindowThemeLookup)(const UIWindow* window);
void SetWindowThemeLookup(WindowThemeLookup lookup);

const UITheme& ThemeOf(const UIWindow* window);
// The window's colour resolution when one is installed, else the theme's own.
uint32 ResolveControlColor(const UIWindow* window, ColorCode code, uint32 reference);

// Sets the four size limits of an element and keeps its sizing policy and alignment.
class UIElement;
void SetSizeLimits(UIElement* element, float minWidth, float maxWidth, float minHeight, float maxHeight);
