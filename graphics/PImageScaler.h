// The image scaler: fixed-ratio kernels, free and automatic scaling, and the 1:1 row copier.
#pragma once

#include "PBitmap.h"

// Ratio modes of ScaleImage; kScaleWide16x9 or kScaleWide235 may be added to a ratio mode to
// take the width from the height (16:9 or 2.35:1).
enum {
	kScaleCopy = 100,
	kScaleDouble = 200,
	kScaleThreeQuarters = 75,
	kScaleTwoThirds = 66,
	kScaleHalf = 50,
	kScaleThird = 33,
	kScaleQuarter = 25,
	kScaleAutomatic = -1,
	kScaleFree = -2,
	kScaleWide16x9 = 0x4000,
	kScaleWide235 = 0x2000
};

// Qualities: 0 samples, 1 smooths (bilinear off the fixed ratios), 10 averages areas when the
// destination is narrower than the source. Strides are in bytes; nothing outside the
// destination block is written. An opacity below 1 draws nothing, below 255 fades the result in.
void ScaleImage(int32 mode, int32 quality, bool blend, const uint32* source, int32 sourceStride,
	int32 sourceWidth, int32 sourceHeight, uint32* destination, int32 destinationStride,
	int32 destinationWidth, int32 destinationHeight, float scaleX, float scaleY, int32 opacity);
// Target size of a ratio mode; alignment 2, 4 or 8 rounds both down to that multiple.
void ComputeScaledSize(int32 mode, int32 sourceWidth, int32 sourceHeight, int32* width,
	int32* height, int32 alignment);
// The 1:1 copy: min of the heights rows of min of the widths pixels, copied, faded or blended.
void CopyImageRows(bool blend, int32 opacity, const uint32* source, int32 sourceStride,
	int32 sourceWidth, int32 sourceHeight, uint32* destination, int32 destinationStride,
	int32 destinationWidth, int32 destinationHeight);
// Same call under the name the window compositor uses.
inline void BlitUnscaled(bool blend, int32 opacity, const uint32* source, int32 sourceStride,
	int32 sourceWidth, int32 sourceHeight, uint32* destination, int32 destinationStride,
	int32 destinationWidth, int32 destinationHeight)
{
	CopyImageRows(blend, opacity, source, sourceStride, sourceWidth, sourceHeight, destination,
		destinationStride, destinationWidth, destinationHeight);
}
// Clipped like DrawBitmap; mode 1 applies the kernel blend, every other mode copies every pixel
// unchanged, transparent ones included. Returns the drawn rect in source coordinates.
PRect CopyBitmap(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode);
// The source's drawable area stretched into rect (bilinear), clipped to the destination; mode 1
// blends by the source alpha. Returns the part of rect drawn.
PRect DrawBitmapScaled(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode);
inline PRect DrawBitmapScaled(const PBitmap* destination, const PBitmap* source, PRect rect,
	int32 mode)
{
	return destination != nullptr && source != nullptr
		? DrawBitmapScaled(*destination, *source, rect, mode)
		: PRect();
}
// count elements of elementSize bytes, each side stepping by its own step in bytes.
void CopyStrided(const void* source, int32 sourceStep, void* destination, int32 destinationStep,
	int32 count, int32 elementSize);

// Spans of the kernel blend (s x a + d x (256 - a)) >> 8 on every channel.
void FillWords(uint32* pixels, int32 n, uint32 colour);
// Alpha 0 does nothing, alpha 255 stores the colour.
void BlendColorSpanPacked(uint32* pixels, int32 n, uint32 colour);
uint32 KernelBlend(uint32 destination, uint32 source, uint32 alpha);
