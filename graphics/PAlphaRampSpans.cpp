// Alpha-ramp and colour-gradient spans in 16.16 fixed point.
#include "PAlphaRampSpans.h"

#include <algorithm>
#include <cmath>

namespace {

// One span's pixels: the first visible one, how many are visible, how many ramp steps lie
// before the first visible one, and the steps of the whole ramp.
struct SpanPixels {
	uint32* first = nullptr;
	int32 count = 0;
	int32 skipped = 0;
	int32 span = 0;
};

int32 WholePixel(float x)
{
	return (int32)std::clamp(std::trunc((double)x), -2.0e9, 2.0e9);
}

bool FindSpanPixels(const PBitmap& bitmap, float x1, float x2, float y, SpanPixels* pixels)
{
	if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y))
		return false;
	uint32* first;
	const PRect clipped = bitmap.ClipRectToPixels(PRect(x1, y, x2, y + 1), &first, nullptr);
	if (!clipped.IsValid() || first == nullptr)
		return false;
	pixels->first = first;
	pixels->count = (int32)clipped.Width();
	pixels->span = (int32)std::max<int64>(0, (int64)WholePixel(x2) - WholePixel(x1));
	// Counted from the span's own left end, so that a span cut at the right starts at its first
	// value and one cut at the left at the value of its first visible pixel.
	pixels->skipped =
		(int32)std::clamp<int64>((int64)WholePixel(clipped.left) - WholePixel(x1), 0, pixels->span);
	return pixels->count > 0;
}

// A value from start to end over span steps, in 16.16.
class Ramp {
public:
	Ramp(int32 start, int32 end, const SpanPixels& pixels) :
		fStep(pixels.span > 0 ? (int32)(((int64)(end - start) * 65536) / pixels.span) : 0),
		fValue((int64)start * 65536 + (int64)fStep * pixels.skipped)
	{
	}

	uint32 Whole() const { return (uint32)std::clamp<int64>(fValue >> 16, 0, 255); }
	void Advance() { fValue += fStep; }

private:
	int32 fStep;
	int64 fValue;
};

}  // namespace

void DrawAlphaRampSpan(PBitmap bitmap, float x1, float x2, float y, uint32 colour, int32 alpha1,
	int32 alpha2, int32 mode)
{
	SpanPixels pixels;
	if (!FindSpanPixels(bitmap, x1, x2, y, &pixels))
		return;
	Ramp alpha(alpha1 & 0xFF, alpha2 & 0xFF, pixels);
	const uint32 red = (colour >> 16) & 0xFF;
	const uint32 green = (colour >> 8) & 0xFF;
	const uint32 blue = colour & 0xFF;
	uint32* pixel = pixels.first;
	for (int32 i = 0; i < pixels.count; i++, pixel++, alpha.Advance()) {
		const uint32 k = alpha.Whole();
		if (mode != 1) {
			*pixel = k << 24 | (colour & 0x00FFFFFF);
			continue;
		}
		const uint32 old = *pixel;
		const uint32 r = (((old >> 16) & 0xFF) * (256 - k) + red * k) >> 8;
		const uint32 g = (((old >> 8) & 0xFF) * (256 - k) + green * k) >> 8;
		const uint32 b = ((old & 0xFF) * (256 - k) + blue * k) >> 8;
		*pixel = 0xFF000000 | r << 16 | g << 8 | b;
	}
}

PRect FillAlphaRampRect(PBitmap bitmap, PRect rect, int32 mode, uint32 colour, uint16 alpha1,
	uint16 alpha2)
{
	const PRect clipped = bitmap.ClipRectToPixels(rect, nullptr, nullptr);
	if (!clipped.IsValid())
		return clipped;
	const float left = std::floor(rect.left + 0.5f);
	const float right = std::floor(rect.right + 0.5f);
	const int32 rows = clipped.IntegerHeight();
	for (int32 row = 0; row < rows; row++)
		DrawAlphaRampSpan(bitmap, left, right, clipped.top + row, colour, alpha1, alpha2, mode);
	return clipped;
}

void DrawColorGradientSpan(PBitmap bitmap, float x1, float x2, float y, uint32 colour1,
	uint32 colour2)
{
	SpanPixels pixels;
	if (!FindSpanPixels(bitmap, x1, x2, y, &pixels))
		return;
	Ramp red((colour1 >> 16) & 0xFF, (colour2 >> 16) & 0xFF, pixels);
	Ramp green((colour1 >> 8) & 0xFF, (colour2 >> 8) & 0xFF, pixels);
	Ramp blue(colour1 & 0xFF, colour2 & 0xFF, pixels);
	uint32* pixel = pixels.first;
	for (int32 i = 0; i < pixels.count; i++, pixel++) {
		*pixel = 0xFF000000 | red.Whole() << 16 | green.Whole() << 8 | blue.Whole();
		red.Advance();
		green.Advance();
		blue.Advance();
	}
}
