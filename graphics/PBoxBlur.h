// A separable box blur of 32-bit pixels: running sums over a window, every channel alike.
#pragma once

#include "PBitmap.h"

// Strides are in pixels. A window below 2 copies; above 255 counts as 255; wider than the line
// it shrinks to half the line.
void BlurRows(uint32* destination, int32 destinationStride, const uint32* source, int32 width,
	int32 height, int32 sourceStride, int32 window);
void BlurColumns(uint32* destination, int32 destinationStride, const uint32* source, int32 width,
	int32 height, int32 sourceStride, int32 window);
// Both passes; destination and source may be the same block.
void BlurBlock(uint32* destination, int32 destinationStride, const uint32* source, int32 width,
	int32 height, int32 sourceStride, int32 window);
// Blurs the part of the bitmap under rect in place with window radius + 2; radius 0 or less does nothing.
void BlurRect(const PBitmap& bitmap, PRect rect, int32 radius);
// The source blurred over the destination under rect (replacing it); radius 0 or less is a
// plain alpha-blended DrawBitmap.
void DrawBitmapBlurred(const PBitmap& destination, const PBitmap& source, PRect rect, int32 radius);
