// Span primitives: operations on one run of consecutive 0xAARRGGBB pixels, and the blends they share.
#pragma once

#include "PTypes.h"

// The blends, one pixel at a time.
// Constant-colour blend: channels (c x a + d x (256 - a)) >> 8, alpha kept at 255 when opaque,
// applied also for a of 255.
uint32 BlendConstantColor(uint32 destination, uint32 colour);
// Source-alpha blend of s over d in the packed form: (s x a + d x (255 - a) + 127) div 255.
uint32 BlendSourceAlpha(uint32 destination, uint32 source);
// The same blend in the plain form, for processors without the packed unit: an opaque source is
// stored, any other goes through BlendConstantColor with its own alpha.
uint32 BlendSourceAlphaPlain(uint32 destination, uint32 source);

// Spans. A count below 1 does nothing.
void FillSpan(uint32* pixels, uint32 colour, int32 n);
void FillSpanMasked(uint32* pixels, uint32 colour, uint32 mask, int32 n);
// An opaque colour is stored as it is; any other is blended with BlendConstantColor.
void BlendSpan(uint32* pixels, uint32 colour, int32 n);
void BlendSpanMasked(uint32* pixels, uint32 colour, uint32 mask, int32 n);
// Mode 1 blends by the source alpha (the packed form when CpuHasMMX answers true, else the plain
// one); any other mode stores source pixels whose alpha is not 0.
void CopySpan(uint32* destination, const uint32* source, int32 n, int32 mode);
// As CopySpan, reading a tile row of period pixels from index start and wrapping to 0.
void CopySpanTiled(uint32* destination, int32 n, const uint32* sourceRow, int32 period, int32 start,
	int32 mode);
// Opaque grey of the same luma (76 R + 152 G + 28 B) >> 8.
void GreySpan(uint32* pixels, int32 n);
// Pixels trunc(x0) .. trunc(x0) + floor(x1 - x0) of row, both ends included; the caller keeps
// them inside the row. Mode 1 blends under the mask, any other mode replaces (nothing for alpha 0).
void DrawHLineMasked(uint32* row, float x0, float x1, int32 mode, uint32 colour, uint32 mask);
// Level 0 or 255: nothing; -1: alpha composite of source2 over source1; -2: the same with the
// alpha accumulated; any other level L: cross-fade L x source1 + (255 - L) x source2.
void CompositeSpan(uint32* destination, int32 n, const uint32* source1, const uint32* source2,
	int32 level);
// destination[i] = source[p >> 18], p a 14.18 fixed-point position growing by step.
void SampleRowNearest(const uint32* source, uint32* destination, int32 n, uint32 step);

// Per-pixel linear colour transform. factors (32768 is 1.0) and coefficients (six per entry:
// red offset, red scale, green offset, green scale, blue offset, blue scale; scales in 1/65536)
// are parallel arrays of lead + 1 + (total - bodyEnd) entries: pixels below lead use their own
// entry, pixels up to bodyEnd share entry lead, the rest use the entries after it.
void ColorTransformSpan(const int32* factors, const int32* coefficients, const uint32* source,
	uint32* destination, int32 lead, int32 bodyEnd, int32 total);
void ColorTransformBlendSpan(const int32* factors, const int32* coefficients, const uint32* source,
	uint32* destination, int32 lead, int32 bodyEnd, int32 total);
