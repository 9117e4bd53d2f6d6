// Constant coverage masks of rounded corners and the routines that paint and cut them.
#pragma once

#include "framework/PTypes.h"

class PBitmap;

// Masks are radius x radius bytes, row-major, stored as the top-left corner of a rounded
// rectangle (outside to the upper left). Only these radii have one; every other entry is null.
constexpr int32 kCornerMaskRadiusLimit = 17;
extern const uint8* const CornerFillMasks[kCornerMaskRadiusLimit];
extern const uint8* const CornerEdgeMasks[kCornerMaskRadiusLimit];

// The mask of that radius, null for a radius without one.
const uint8* CornerFillMask(int32 radius);
const uint8* CornerEdgeMask(int32 radius);

// (x, y) is always the top-left pixel of the painted area; the suffix names the corner drawn:
// none top-left, FlipV bottom-left, FlipH top-right, FlipHV bottom-right.

// Blends colour with the mask bytes as alpha. A colour of 0 takes each row's colour from the
// pixel beside the mask (right of it, or left of it for the FlipH forms), made opaque; the
// corner stops at the first row whose sample lies outside the bitmap.
void DrawMaskedCorner(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	uint32 colour, float x, float y);
void DrawMaskedCornerFlipV(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	uint32 colour, float x, float y);
void DrawMaskedCornerFlipH(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	uint32 colour, float x, float y);
void DrawMaskedCornerFlipHV(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	uint32 colour, float x, float y);

// As DrawMaskedCorner with one colour per painted row, counted from the top of the area.
void PaintMask(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	const uint32* rowColours, float x, float y);
void PaintMaskFlipV(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	const uint32* rowColours, float x, float y);
void PaintMaskFlipH(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	const uint32* rowColours, float x, float y);
void PaintMaskFlipHV(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	const uint32* rowColours, float x, float y);

// Scales the alpha of the pixels already there by mask / 256; pixels outside the bitmap's
// drawable area are skipped.
void ApplyAlphaMask(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height, float x,
	float y);
void ApplyAlphaMaskFlipV(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	float x, float y);
void ApplyAlphaMaskFlipH(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	float x, float y);
void ApplyAlphaMaskFlipHV(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	float x, float y);
