// The theme a control draws with: its window's, or the default for a window without one.
#pragma once

#include "framework/PTypes.h"
#include "ui/core/UITheme.h"

class UIWindow;

const UITheme& ThemeOf(const UIWindow* window);
// The window's colour resolution when one is installed, else the theme's own.
uint32 ResolveControlColor(const UIWindow* window, ColorCode code, uint32 reference);

// What a text of the box in the colour is drawn on, read from the target before the text is: of
// the pixels at the box's corners and halfway down its sides, the middle two by brightness (so
// that a shaded face or a glyph of an earlier text at one of them does not decide it), and of
// those the one the colour stands out from less. Opaque.
class PBitmap;
struct PRect;
uint32 GroundUnder(const PBitmap* target, const PRect& box, uint32 colour);

// Sets the four size limits of an element and keeps its sizing policy and alignment.
class UIElement;
void SetSizeLimits(UIElement* element, float minWidth, float maxWidth, float minHeight,
	float maxHeight);
