// The two general resamplers: bilinear interpolation at free factors and area-average reduction.
#pragma once

#include "PTypes.h"

// Flag of ScaleBilinear: the result replaces the destination instead of blending over it.
constexpr uint32 kScaleReplace = 0x1000;

// Blocks are a first pixel, a stride in bytes, a width and a height. flags hold the opacity in
// the low 8 bits (0 draws nothing) plus kScaleReplace. Every destination pixel is written.
void ScaleBilinear(const uint32* source, int32 sourceStride, int32 sourceWidth, int32 sourceHeight,
	uint32 flags, uint32* destination, int32 destinationStride, int32 destinationWidth,
	int32 destinationHeight, float factorX, float factorY);
// The same scaling, but only the window of windowWidth x windowHeight pixels at (windowX,
// windowY) of the whole scaled image is computed, into a destination block of that size.
void ScaleBilinearWindow(const uint32* source, int32 sourceStride, int32 sourceWidth,
	int32 sourceHeight, uint32 flags, uint32* destination, int32 destinationStride, int32 windowX,
	int32 windowY, int32 windowWidth, int32 windowHeight, float factorX, float factorY);
// Averages every source pixel a destination pixel covers (1/256-pixel coverage at the edges)
// and replaces the destination with it.
void ScaleAreaAverage(const uint32* source, int32 sourceStride, int32 sourceWidth,
	int32 sourceHeight, uint32* destination, int32 destinationStride, int32 destinationWidth,
	int32 destinationHeight);
