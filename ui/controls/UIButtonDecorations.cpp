// The small state pictures some buttons show instead of a face: a triangle and a round dot.
#include "UIButtonDecorations.h"

#include "graphics/PDirectRenderer.h"

namespace {

constexpr uint32 kTriangleDisabled = 0xFFB4B4B4;
constexpr uint32 kDotDisabled = 0xFFB48484;

uint32 WithAlpha(uint32 colour, uint32 alpha)
{
	return (colour & 0x00FFFFFF) | alpha << 24;
}

void VerticalLine(PDirectRenderer* r, float x, float fromRow, float toRow, uint32 colour,
	int32 mode)
{
	r->AddVerticalLine(x, kAnchorStart, fromRow, kAnchorStart, toRow, kAnchorStart, colour, mode);
}

// Columns 0 to 8 narrowing by one pixel at the top and the bottom every second column, the
// rows beside each odd column's ends at half strength.
PDirectRenderer* Triangle(uint32 full, uint32 half)
{
	PDirectRenderer* r = new PDirectRenderer(PRect());
	VerticalLine(r, 0, 0, 9, full, 0);
	for (int32 x = 1; x <= 7; x += 2) {
		const float top = (float)(x + 1) / 2;
		const float bottom = 9 - top;
		VerticalLine(r, (float)x, top, bottom, full, 0);
		VerticalLine(r, (float)x, top - 1, top, half, 1);
		VerticalLine(r, (float)x, bottom, bottom + 1, half, 1);
		VerticalLine(r, (float)(x + 1), top, bottom, full, 0);
	}
	return r;
}

void Pixel(PDirectRenderer* r, float x, float y, uint32 colour, int32 mode)
{
	r->AddPixel(x, kAnchorStart, y, kAnchorStart, colour, mode);
}

void HorizontalLine(PDirectRenderer* r, float from, float to, float y, uint32 colour)
{
	r->AddHorizontalLine(from, kAnchorStart, y, kAnchorStart, to, kAnchorStart, colour, 0);
}

// The seven pixels of the top or bottom row: quarter, half, three full, half, quarter.
void CapRow(PDirectRenderer* r, float y, uint32 full, uint32 half, uint32 quarter)
{
	Pixel(r, 1, y, quarter, 1);
	Pixel(r, 2, y, half, 1);
	for (int32 x = 3; x <= 5; x++)
		Pixel(r, (float)x, y, full, 0);
	Pixel(r, 6, y, half, 1);
	Pixel(r, 7, y, quarter, 1);
}

PDirectRenderer* Dot(uint32 full, uint32 half, uint32 quarter)
{
	PDirectRenderer* r = new PDirectRenderer(PRect());
	CapRow(r, 0, full, half, quarter);
	for (int32 y = 1; y <= 7; y++) {
		if (y >= 3 && y <= 5) {
			HorizontalLine(r, 0, 9, (float)y, full);
			continue;
		}
		const uint32 side = y == 2 || y == 6 ? half : quarter;
		Pixel(r, 0, (float)y, side, 1);
		HorizontalLine(r, 1, 8, (float)y, full);
		Pixel(r, 8, (float)y, side, 1);
	}
	CapRow(r, 8, full, half, quarter);
	return r;
}

}  // namespace

void BuildTriangleDecorations(uint32 normalColour, uint32 onColour, PDirectRenderer* out[4])
{
	out[0] = Triangle(normalColour, WithAlpha(normalColour, 0x80));
	out[1] = Triangle(kTriangleDisabled, WithAlpha(kTriangleDisabled, 0x80));
	out[2] = Triangle(onColour, WithAlpha(onColour, 0x80));
	out[3] = new PDirectRenderer(*out[1]);
}

void BuildDotDecorations(uint32 normalColour, uint32 onColour, PDirectRenderer* out[4])
{
	out[0] = Dot(normalColour, WithAlpha(normalColour, 0x80), WithAlpha(normalColour, 0x20));
	// The disabled dot's edge pixels are stronger than half.
	out[1] = Dot(kDotDisabled, WithAlpha(kDotDisabled, 0xC0), WithAlpha(kDotDisabled, 0x20));
	out[2] = Dot(onColour, WithAlpha(onColour, 0x80), WithAlpha(onColour, 0x20));
	out[3] = new PDirectRenderer(*out[1]);
}
