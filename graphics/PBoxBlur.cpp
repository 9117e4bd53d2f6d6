// Box blur passes with two channels a word and a reciprocal table in place of divisions.
#include "PBoxBlur.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "PBitmapDraw.h"

namespace {

// Blurs by averaging along lines, first the rows and then the columns of that result, which
// amounts to a rectangular average. BlurLine keeps two running sums, a for alpha and green and b
// for red and blue, adding the pixel that enters the window and subtracting the one that leaves;
// Output turns them into a pixel through the reciprocal table. Since leaving pixels are read
// again, a line cannot be blurred onto itself, so the block and rect functions go through a
// temporary buffer.
struct Reciprocals {
	uint32 entries[512];
	constexpr Reciprocals() : entries()
	{
		entries[0] = 65536;
		// Fixed point with 16 fraction bits: entry 4 is 65536 / 4 = 16384.
		for (int32 n = 1; n < 512; n++)
			entries[n] = 65536 / (uint32)n;
	}
};

constexpr Reciprocals kReciprocals;

inline uint32 Output(uint32 a, uint32 b, int32 count)
{
	// Sums are halved, multiplied by the reciprocal and doubled back: four pixels of 200 sum to
	// 800, 400 x 16384 >> 16 = 100, doubled 200.
	const uint32 r = kReciprocals.entries[count & 511];
	const uint32 alpha = (((((a >> 1) & 0x7FFF0000) >> 16) * r * 2) & 0xFF0000) >> 16;
	const uint32 red = (((((b >> 1) & 0x7FFF0000) >> 16) * r * 2) & 0xFF0000) >> 16;
	const uint32 green = (((r * ((a & 0xFFFF) >> 1)) >> 16) << 1) & 0xFF;
	const uint32 blue = (((r * ((b & 0xFFFF) >> 1)) >> 16) << 1) & 0xFF;
	return alpha << 24 | red << 16 | green << 8 | blue;
}

// One line of length pixels, read and written with the given steps in pixels.
void BlurLine(uint32* out, int64 outStep, const uint32* in, int64 inStep, int32 length,
	int32 window)
{
	if (length < 1)
		return;
	if (window < 2) {
		for (int32 i = 0; i < length; i++)
			out[i * outStep] = in[i * inStep];
		return;
	}
	// Sums of more than 255 pixels would carry from one 16-bit half into the other, so the
	// window is capped before it is compared with the line.
	const int32 capped = window > 255 ? 255 : window;
	// The span is 2 x half pixels, so a window of 5 averages 4, from i - 1 to i + 2.
	int32 half = capped >> 1;
	// A 6-pixel line with window 20 gets half 3, so the two edge loops meet without overlapping.
	if (capped > length)
		half = length >> 1;
	if (half < 1) {
		for (int32 i = 0; i < length; i++)
			out[i * outStep] = in[i * inStep];
		return;
	}
	// The mask leaves an empty byte above each channel, room for a sum of up to 255 x 255 = 65025.
	auto high = [&](int32 i) { return (in[i * inStep] >> 8) & 0x00FF00FF; };
	auto low = [&](int32 i) { return in[i * inStep] & 0x00FF00FF; };
	uint32 a = 0;
	uint32 b = 0;
	// Preloads half pixels; with half 2, the first output then averages pixels 0 to 2 by 3 and the
	// second 0 to 3 by 4, so nothing before the line is counted.
	for (int32 i = 0; i < half; i++) {
		a += high(i);
		b += low(i);
	}
	for (int32 k = 0; k < half; k++) {
		if (half + k < length) {
			a += high(half + k);
			b += low(half + k);
		}
		out[k * outStep] = Output(a, b, half + k + 1);
	}
	for (int32 i = half; i < length - half; i++) {
		if (i + half < length) {
			a += high(i + half);
			b += low(i + half);
		}
		a -= high(i - half);
		b -= low(i - half);
		out[i * outStep] = Output(a, b, 2 * half);
	}
	// The window shrinks at the far end: with half 2 the last two pixels divide by 3 and 2.
	for (int32 k = 0; k < half; k++) {
		const int32 trailing = length - 2 * half + k;
		if (trailing >= 0) {
			a -= high(trailing);
			b -= low(trailing);
		}
		out[(length - half + k) * outStep] = Output(a, b, 2 * half - k - 1);
	}
}

}  // namespace

void BlurRows(uint32* destination, int32 destinationStride, const uint32* source, int32 width,
	int32 height, int32 sourceStride, int32 window)
{
	if (destination == nullptr || source == nullptr)
		return;
	for (int32 y = 0; y < height; y++) {
		uint32* out = destination + (int64)y * destinationStride;
		const uint32* in = source + (int64)y * sourceStride;
		if (window < 2)
			memmove(out, in, (size_t)std::max(0, std::min(width, destinationStride)) * 4);
		else
			BlurLine(out, 1, in, 1, width, window);
	}
}

void BlurColumns(uint32* destination, int32 destinationStride, const uint32* source, int32 width,
	int32 height, int32 sourceStride, int32 window)
{
	if (destination == nullptr || source == nullptr)
		return;
	for (int32 x = 0; x < width; x++)
		BlurLine(destination + x, destinationStride, source + x, sourceStride, height, window);
}

void BlurBlock(uint32* destination, int32 destinationStride, const uint32* source, int32 width,
	int32 height, int32 sourceStride, int32 window)
{
	if (destination == nullptr || source == nullptr || width < 1 || height < 1)
		return;
	// The vertical pass must read the horizontal result untouched.
	std::unique_ptr<uint32[]> rows(new (std::nothrow) uint32[(size_t)width * height]);
	if (!rows)
		return;
	BlurRows(rows.get(), width, source, width, height, sourceStride, window);
	BlurColumns(destination, destinationStride, rows.get(), width, height, width, window);
}

void BlurRect(const PBitmap& bitmap, PRect rect, int32 radius)
{
	if (radius <= 0)
		return;
	uint32* pixels;
	const PRect clipped = bitmap.ClipRectToPixels(rect, &pixels, nullptr);
	if (!clipped.IsValid())
		return;
	const int32 width = clipped.IntegerWidth();
	const int32 height = clipped.IntegerHeight();
	std::unique_ptr<uint32[]> rows(new (std::nothrow) uint32[(size_t)width * height]);
	if (!rows)
		return;
	const int32 window = radius > 1000 ? 1000 : radius + 2;
	// The row pass reads the bitmap into the buffer and the column pass writes back; pixels
	// outside the clip take no part in the average.
	BlurRows(rows.get(), width, pixels, width, height, bitmap.Width(), window);
	BlurColumns(pixels, bitmap.Width(), rows.get(), width, height, width, window);
}

void DrawBitmapBlurred(const PBitmap& destination, const PBitmap& source, PRect rect, int32 radius)
{
	if (radius <= 0) {
		DrawBitmap(destination, source, rect, 1);
		return;
	}
	uint32* out;
	const PRect clipped = destination.ClipRectToPixels(rect & source.Bounds(), &out, nullptr);
	if (!clipped.IsValid())
		return;
	uint32* in;
	const PRect area = source.ClipRectToPixels(clipped, &in, nullptr);
	if (!area.IsValid())
		return;
	// Both views name the same coordinates: keep only what both hold.
	const PRect both = destination.ClipRectToPixels(area, &out, nullptr);
	if (!both.IsValid())
		return;
	// Clips again so that in points at the first pixel of both, which may lie right of or below
	// the start of area.
	source.ClipRectToPixels(both, &in, nullptr);
	const int32 width = std::min(both.IntegerWidth(), area.IntegerWidth());
	const int32 height = std::min(both.IntegerHeight(), area.IntegerHeight());
	std::unique_ptr<uint32[]> rows(new (std::nothrow) uint32[(size_t)width * height]);
	if (!rows)
		return;
	const int32 window = radius > 1000 ? 1000 : radius + 2;
	BlurRows(rows.get(), width, in, width, height, source.Width(), window);
	BlurColumns(out, destination.Width(), rows.get(), width, height, width, window);
}
