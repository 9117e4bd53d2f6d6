// Span primitives over runs of 32-bit pixels.
#include "PPixelSpans.h"

#include <cmath>

#include "PSystem.h"

namespace {

// Blends, fills, copies, greys and colour-transforms runs of pixels whose words hold alpha, red,
// green and blue from the top byte down. Single-pixel blends do the arithmetic and the span
// functions repeat them over n pixels, or inline the same formula. Nothing is kept between calls.
// No span knows the size of its row, so callers must clip beforehand; a count of zero or less
// writes nothing.
inline uint32 Channel(uint32 pixel, int32 shift)
{
	return (pixel >> shift) & 0xFF;
}

inline uint32 ClampByte(int64 value)
{
	return value < 0 ? 0 : (value > 255 ? 255 : (uint32)value);
}

inline uint32 Pack(uint32 a, uint32 r, uint32 g, uint32 b)
{
	return a << 24 | r << 16 | g << 8 | b;
}

// Entry of the colour-transform tables for pixel i.
inline int32 TransformEntry(int32 i, int32 lead, int32 bodyEnd)
{
	// Lead and tail pixels have an entry each, while the whole body shares one. With lead 2 and
	// bodyEnd 6, pixels 0 and 1 use entries 0 and 1, pixels 2 to 5 use entry 2, and pixel 6 uses
	// entry 3.
	if (i < lead)
		return i;
	if (i < bodyEnd)
		return lead;
	return lead + 1 + (i - bodyEnd);
}

uint32 TransformPixel(const int32* factors, const int32* coefficients, int32 entry, uint32 s)
{
	// Six values per entry: an offset and a factor for red, green and blue in turn. A colour
	// factor of 65536 means 1, an alpha factor of 32768 means 1. Offset 16 and factor 32768 turn
	// red 200 into 116.
	const int32* c = coefficients + (int64)entry * 6;
	const uint32 alpha = ClampByte(((int64)factors[entry] * Channel(s, 24)) >> 15);
	const uint32 red = ClampByte(c[0] + (((int64)c[1] * Channel(s, 16)) >> 16));
	const uint32 green = ClampByte(c[2] + (((int64)c[3] * Channel(s, 8)) >> 16));
	const uint32 blue = ClampByte(c[4] + (((int64)c[5] * Channel(s, 0)) >> 16));
	return Pack(alpha, red, green, blue);
}

}  // namespace

uint32 BlendConstantColor(uint32 d, uint32 colour)
{
	const uint32 a = colour >> 24;
	// The weights add up to 256, so alpha 0 leaves the colour channels as they were, but alpha 255
	// is not exact: 200 over 0 gives 199. Callers that need an opaque colour stored unchanged test
	// for 255 themselves.
	const uint32 na = 256 - a;
	// Red and blue share one word in 16-bit lanes; green alone.
	const uint32 redBlue = (((colour & 0x00FF00FF) * a + (d & 0x00FF00FF) * na) >> 8) & 0x00FF00FF;
	const uint32 green = (((colour & 0x0000FF00) * a + (d & 0x0000FF00) * na) >> 8) & 0x0000FF00;
	const uint32 da = d >> 24;
	// Times 257 and shifted by 16 is close to a division by 255. An opaque destination is set
	// apart because with a = 1 the sum would reach 256 and spill out of the byte.
	const uint32 alpha = da == 255 ? 255 : a + ((da * na * 257 + 255) >> 16);
	return alpha << 24 | redBlue | green;
}

uint32 BlendSourceAlpha(uint32 d, uint32 s)
{
	const uint32 a = s >> 24;
	if (a == 0)
		return d;
	if (a == 255)
		return s;
	// The packed form: t = s x a + d x (255 - a) per 16-bit lane, u = t + 127, and the
	// division by 255 as (u + ((u + 255) >> 8)) >> 8, with the source alpha counting as 255.
	const uint32 na = 255 - a;
	const uint32 source = (s & 0x00FFFFFF) | 0xFF000000;
	uint32 low = (source & 0x00FF00FF) * a + (d & 0x00FF00FF) * na + 0x007F007F;
	uint32 high = ((source >> 8) & 0x00FF00FF) * a + ((d >> 8) & 0x00FF00FF) * na + 0x007F007F;
	// For source 200, destination 100 and alpha 128, t is 38300 and u is 38427, which gives 150.
	// The largest lane value is 65407, so no carry reaches the next lane.
	low = ((low + (((low + 0x00FF00FF) >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
	high = (high + (((high + 0x00FF00FF) >> 8) & 0x00FF00FF)) & 0xFF00FF00;
	return high | low;
}

uint32 BlendSourceAlphaPlain(uint32 d, uint32 s)
{
	return (s >> 24) == 255 ? s : BlendConstantColor(d, s);
}

void FillSpan(uint32* pixels, uint32 colour, int32 n)
{
	if (pixels == nullptr)
		return;
	for (int32 i = 0; i < n; i++)
		pixels[i] = colour;
}

void FillSpanMasked(uint32* pixels, uint32 colour, uint32 mask, int32 n)
{
	// Bits set in mask come from the colour, the others keep the pixel's old value.
	for (int32 i = 0; i < n; i++)
		pixels[i] = (pixels[i] & ~mask) | (colour & mask);
}

void BlendSpan(uint32* pixels, uint32 colour, int32 n)
{
	if ((colour >> 24) == 255) {
		FillSpan(pixels, colour, n);
		return;
	}
	// BlendConstantColor with the colour's share worked out once and no branch per pixel, so
	// that the compiler can take the span several pixels at a time.
	const uint32 a = colour >> 24;
	const uint32 na = 256 - a;
	const uint32 colourRedBlue = (colour & 0x00FF00FF) * a;
	const uint32 colourGreen = (colour & 0x0000FF00) * a;
	for (int32 i = 0; i < n; i++) {
		const uint32 d = pixels[i];
		const uint32 redBlue = ((colourRedBlue + (d & 0x00FF00FF) * na) >> 8) & 0x00FF00FF;
		const uint32 green = ((colourGreen + (d & 0x0000FF00) * na) >> 8) & 0x0000FF00;
		const uint32 da = d >> 24;
		const uint32 blended = a + ((da * na * 257 + 255) >> 16);
		const uint32 alpha = da == 255 ? 255 : blended;
		pixels[i] = alpha << 24 | redBlue | green;
	}
}

void BlendSpanMasked(uint32* pixels, uint32 colour, uint32 mask, int32 n)
{
	const bool opaque = (colour >> 24) == 255;
	for (int32 i = 0; i < n; i++) {
		const uint32 blended = opaque ? colour : BlendConstantColor(pixels[i], colour);
		pixels[i] = (pixels[i] & ~mask) | (blended & mask);
	}
}

void CopySpan(uint32* destination, const uint32* source, int32 n, int32 mode)
{
	if (mode == 1) {
		// The two blends round differently: 255 over 0 at alpha 128 gives 128 in the first and 127
		// in the second. CopySpanTiled chooses in the same way, so tiled and plain copies agree.
		if (CpuHasMMX()) {
			for (int32 i = 0; i < n; i++)
				destination[i] = BlendSourceAlpha(destination[i], source[i]);
		} else {
			for (int32 i = 0; i < n; i++)
				destination[i] = BlendSourceAlphaPlain(destination[i], source[i]);
		}
		return;
	}
	for (int32 i = 0; i < n; i++) {
		if ((source[i] >> 24) != 0)
			destination[i] = source[i];
	}
}

void CopySpanTiled(uint32* destination, int32 n, const uint32* sourceRow, int32 period, int32 start,
	int32 mode)
{
	if (period < 1)
		return;
	// The remainder of a negative start is negative or zero, so -1 with period 8 is folded to 7.
	int32 index = start % period;
	if (index < 0)
		index += period;
	const bool packed = mode == 1 && CpuHasMMX();
	for (int32 i = 0; i < n; i++) {
		const uint32 s = sourceRow[index];
		if (mode == 1)
			destination[i] = packed ? BlendSourceAlpha(destination[i], s)
									: BlendSourceAlphaPlain(destination[i], s);
		else if ((s >> 24) != 0)
			destination[i] = s;
		if (++index == period)
			index = 0;
	}
}

void GreySpan(uint32* pixels, int32 n)
{
	for (int32 i = 0; i < n; i++) {
		const uint32 p = pixels[i];
		// The weights add up to 256, so white stays 255.
		const uint32 luma = (76 * Channel(p, 16) + 152 * Channel(p, 8) + 28 * Channel(p, 0)) >> 8;
		pixels[i] = 0xFF000000 | luma * 0x010101;
	}
}

void DrawHLineMasked(uint32* row, float x0, float x1, int32 mode, uint32 colour, uint32 mask)
{
	if (row == nullptr)
		return;
	// Both ends count: 2 to 5 gives n = 3 and draws four pixels, and a length below one pixel
	// still draws one.
	const int32 n = (int32)std::floor(x1 - x0);
	if (n < 0)
		return;
	if (mode != 1 && (colour >> 24) == 0)
		return;
	uint32* p = row + (int32)x0;
	for (int32 i = 0; i <= n; i++) {
		const uint32 value = mode == 1 ? BlendConstantColor(p[i], colour) : colour;
		p[i] = (p[i] & ~mask) | (value & mask);
	}
}

void CompositeSpan(uint32* destination, int32 n, const uint32* source1, const uint32* source2,
	int32 level)
{
	if (level == 0 || level == 255)
		return;
	for (int32 i = 0; i < n; i++) {
		const uint32 p = source1[i];
		const uint32 q = source2[i];
		if (level == -1 || level == -2) {
			const uint32 b = q >> 24;
			if (b == 0) {
				destination[i] = p;
				continue;
			}
			if (b == 255) {
				destination[i] = q;
				continue;
			}
			uint32 channels[4];
			for (int32 c = 0; c < 4; c++)
				channels[c] =
					ClampByte((Channel(p, c * 8) * (255 - b) + Channel(q, c * 8) * b) >> 8);
			// Level -1 mixes alpha like a colour, while -2 accumulates it: 128 over an opaque
			// pixel gives 190 with -1 and 254 with -2.
			if (level == -2)
				channels[3] = ClampByte(b + (((255 - b) * Channel(p, 24)) >> 8));
			destination[i] = Pack(channels[3], channels[2], channels[1], channels[0]);
			continue;
		}
		// Levels outside 1..254 still run through 16-bit lanes that saturate when packed.
		uint32 channels[4];
		for (int32 c = 0; c < 4; c++) {
			const int64 mixed =
				((int64)Channel(p, c * 8) * level + (int64)Channel(q, c * 8) * (255 - level)) >> 8;
			channels[c] = ClampByte(mixed);
		}
		destination[i] = Pack(channels[3], channels[2], channels[1], channels[0]);
	}
}

void SampleRowNearest(const uint32* source, uint32* destination, int32 n, uint32 step)
{
	// The position has 18 fraction bits: a step of 262144 copies one to one and 131072 repeats
	// each pixel twice. It wraps after 16384 source pixels.
	uint32 position = 0;
	for (int32 i = 0; i < n; i++) {
		destination[i] = source[position >> 18];
		position += step;
	}
}

void ColorTransformSpan(const int32* factors, const int32* coefficients, const uint32* source,
	uint32* destination, int32 lead, int32 bodyEnd, int32 total)
{
	for (int32 i = 0; i < total; i++)
		destination[i] =
			TransformPixel(factors, coefficients, TransformEntry(i, lead, bodyEnd), source[i]);
}

void ColorTransformBlendSpan(const int32* factors, const int32* coefficients, const uint32* source,
	uint32* destination, int32 lead, int32 bodyEnd, int32 total)
{
	for (int32 i = 0; i < total; i++) {
		const uint32 t =
			TransformPixel(factors, coefficients, TransformEntry(i, lead, bodyEnd), source[i]);
		const uint32 d = destination[i];
		const uint32 a = t >> 24;
		// There is no shortcut for opaque pixels here, so a transformed 200 over 0 at alpha 255
		// gives 199.
		const uint32 na = 256 - a;
		const uint32 r = (a * Channel(t, 16) + Channel(d, 16) * na) >> 8;
		const uint32 g = (a * Channel(t, 8) + Channel(d, 8) * na) >> 8;
		const uint32 b = (a * Channel(t, 0) + Channel(d, 0) * na) >> 8;
		const uint32 alpha = (a * 255 + Channel(d, 24) * na) >> 8;
		destination[i] = Pack(ClampByte(alpha), r, g, b);
	}
}
