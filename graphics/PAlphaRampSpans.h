// Horizontal spans whose alpha or colour runs linearly from the left end to the right end,
// written into the pixel words directly with 16.16 fixed-point steps.
#pragma once

#include "PBitmap.h"

// A span covers the pixel row (x1, y, x2, y + 1), clipped to the bitmap's frame and valid bounds.
// The ramp runs over trunc(x2) - trunc(x1) pixels, one step (the difference of the end values
// over that count, cut towards zero) per pixel; a clipped span shows the values its visible
// pixels have on the whole ramp. A span whose ends lie in one whole pixel has no steps: its
// pixels take the left end's value.

// Mode 1 blends the colour over each pixel by the ramped alpha and leaves the pixel opaque;
// every other mode stores the colour with the ramped alpha. Alphas are taken modulo 256.
void DrawAlphaRampSpan(PBitmap bitmap, float x1, float x2, float y, uint32 colour, int32 alpha1,
	int32 alpha2, int32 mode);
// Every row of the rect with the same horizontal ramp between its edges rounded to whole pixels.
// Returns the part of the rect inside the bitmap (invalid when none).
PRect FillAlphaRampRect(PBitmap bitmap, PRect rect, int32 mode, uint32 colour, uint16 alpha1,
	uint16 alpha2);
// Red, green and blue from colour1 to colour2, stored opaque; the alphas are not used.
void DrawColorGradientSpan(PBitmap bitmap, float x1, float x2, float y, uint32 colour1,
	uint32 colour2);
