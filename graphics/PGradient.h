// Area fills with per-pixel colours: linear gradients, tab-shaped gradient trapezoids, dot patterns.
#pragma once

#include "PBitmap.h"
#include "PColor.h"

// c1 at p1 to c2 at p2, constant along lines perpendicular to p1p2. When c1 is translucent the
// fill blends by c1's alpha (c2's alpha is not used); every written pixel is opaque. Equal
// points fill with c1. Returns the rect filled.
PRect FillLinearGradient(const PBitmap& target, PRect rect, PPoint p1, PColor c1, PPoint p2,
	PColor c2);
inline PRect FillLinearGradient(const PBitmap* target, PRect rect, PPoint p1, PColor c1, PPoint p2,
	PColor c2)
{
	return target != nullptr ? FillLinearGradient(*target, rect, p1, c1, p2, c2) : PRect();
}
// The colour FillLinearGradient gives the pixel whose top left is pixel, before any blending:
// that point's red, green and blue with c1's alpha (exact in the first column of a fill and
// along every row of a vertical gradient, where the fill does not step).
uint32 LinearGradientColourAt(PPoint p1, PColor c1, PPoint p2, PColor c2, PPoint pixel);
// A vertical gradient whose top edge runs from left + slant to right - slant and whose bottom
// edge runs from left to right; the left slanted side carries an anti-aliased white line.
void FillGradientTrapezoid(const PBitmap* target, float left, float top, float right, float bottom,
	uint32 colour1, uint32 colour2, float slant, int32 mode);
// A background with a grid of small dots anchored to absolute pixel positions. A cell too small
// for the stagger draws nothing. Returns the rect filled.
PRect FillDotPattern(const PBitmap& target, PRect rect, PColor background, PColor dot1, PColor dot2,
	int32 cell, int32 style, int32 stagger);
