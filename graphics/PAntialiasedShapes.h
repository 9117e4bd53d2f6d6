// Anti-aliased shapes drawn pixel by pixel through FillRect: one-pixel and wide lines after
// Xiaolin Wu, and round dots with an optional light-and-shadow shading.
#pragma once

#include "PBitmap.h"

// Every pixel is a one-pixel FillRect in blend mode, so the bitmap's frame and valid bounds clip
// it. Only the colour's red, green and blue are used: the alpha drawn is the coverage, 255 x c
// cut towards zero. A null bitmap or a coordinate that is not a finite number draws nothing.

// Walks the major axis one pixel at a time and covers the two pixels across the line that
// straddle the exact position. End points that coincide draw the pixels at that point.
void DrawAntialiasedLine(const PBitmap* bitmap, float x1, float y1, float x2, float y2,
	uint32 colour);
// The same end pixels; between them 1 to 5 pixels across (a width of 1 or less draws as
// DrawAntialiasedLine, one above 5 as 5), the inner ones opaque in one rectangle per step.
void DrawWideAntialiasedLine(const PBitmap* bitmap, float x1, float y1, float x2, float y2,
	uint32 colour, int32 width);
// A filled disc whose rim fades out between radius - 0.5 and radius + 0.5; shaded, it is lit from
// a point up and to the left of its centre and darkens beyond radius from that point. A radius
// of 0 or less draws nothing.
void DrawShadedDot(const PBitmap* bitmap, float centreX, float centreY, float radius, uint32 colour,
	bool shaded);
