// Linear gradients, gradient trapezoids and dot patterns written straight into pixel words.
#include "PGradient.h"

#include <algorithm>
#include <cmath>

#include "PBitmapDraw.h"
#include "PPixelSpans.h"

namespace {

// The word under (x, y) when it lies in the frame and the valid bounds, else null.
uint32* DrawablePixel(const PBitmap& target, float x, float y)
{
	uint32* pixel;
	// Clipping a one-pixel rect lets each caller test its pixel by itself, since one side of a
	// shape can be clipped away while the other still shows.
	const PRect hit = target.ClipRectToPixels(PRect(x, y, x + 1, y + 1), &pixel, nullptr);
	if (!hit.IsValid())
		return nullptr;
	return pixel;
}

// The period must be positive. The remainder in C++ takes the sign of value, so -3 % 8 is -3 and
// the correction gives 5; patterns then continue unbroken across negative coordinates.
int32 PositiveModulo(int32 value, int32 period)
{
	const int32 result = value % period;
	return result < 0 ? result + period : result;
}

// The red, green and blue at t along c1 to c2, as every pixel of a linear gradient takes them.
void GradientChannels(float t, PColor c1, PColor c2, int32* r, int32* g, int32* b)
{
	if (t <= 0) {
		*r = c1.red;
		*g = c1.green;
		*b = c1.blue;
	} else if (t >= 1) {
		*r = c2.red;
		*g = c2.green;
		*b = c2.blue;
	} else {
		// The position as a 16.16 fraction: halfway from 0 to 255, f is 32768 and 255 * 32768 >>
		// 16 gives 127. The largest product, 255 * 65535, stays well inside an int32.
		const int32 f = (int32)(t * 65536);
		*r = (((c2.red - c1.red) * f) >> 16) + c1.red;
		*g = (((c2.green - c1.green) * f) >> 16) + c1.green;
		*b = (((c2.blue - c1.blue) * f) >> 16) + c1.blue;
	}
}

// Where the centre of the pixel at (rx, ry) from p1 lies along p1p2, 0 without a direction.
float GradientPosition(float rx, float ry, float dx, float dy, float length2)
{
	// The projection onto p1p2 divided by its squared length: 0 at p1, 1 at p2. From (0, 0) to
	// (10, 0), the pixel centre 5.5 gives 0.55.
	return length2 > 0 ? (float)(((double)rx * dx + (double)ry * dy) / length2) : 0;
}

}  // namespace

uint32 LinearGradientColourAt(PPoint p1, PColor c1, PPoint p2, PColor c2, PPoint pixel)
{
	const float dx = p2.x - p1.x;
	const float dy = p2.y - p1.y;
	// Snaps to the pixel's centre, the same sample point the fill uses.
	const float t = GradientPosition(std::floor(pixel.x) + 0.5f - p1.x,
		std::floor(pixel.y) + 0.5f - p1.y, dx, dy, dx * dx + dy * dy);
	int32 r, g, b;
	GradientChannels(t, c1, c2, &r, &g, &b);
	return (uint32)c1.alpha << 24 | (uint32)r << 16 | (uint32)g << 8 | (uint32)b;
}

PRect FillLinearGradient(const PBitmap& target, PRect rect, PPoint p1, PColor c1, PPoint p2,
	PColor c2)
{
	uint32* pixels;
	const PRect clipped = target.ClipRectToPixels(rect, &pixels, nullptr);
	if (!clipped.IsValid())
		return clipped;
	const float dx = p2.x - p1.x;
	const float dy = p2.y - p1.y;
	const float length2 = dx * dx + dy * dy;
	const bool blend = c1.alpha < 255;
	const int32 a = c1.alpha;
	// The two weights add up to 256, so the shift by 8 below divides exactly and no channel can
	// pass 255.
	const int32 na = 256 - a;
	// Going one pixel right moves the projection by dx / length2, so the inner loop needs only an
	// addition. A row's t is computed afresh at its start, which keeps rounding errors from
	// building up down the rect.
	const float step = length2 > 0 ? dx / length2 : 0;
	const int32 width = clipped.IntegerWidth();
	const int32 height = clipped.IntegerHeight();
	float ry = clipped.top + 0.5f - p1.y;
	const float rx = clipped.left + 0.5f - p1.x;
	for (int32 y = 0; y < height; y++, ry += 1) {
		uint32* row = pixels + (int64)y * target.Width();
		// Without a direction every pixel takes c1.
		float t = GradientPosition(rx, ry, dx, dy, length2);
		// Along a vertical direction a row has one colour: computed once, as below.
		const int32 computed = step == 0 && !blend ? std::min(width, 1) : width;
		for (int32 x = 0; x < computed; x++, t += step) {
			int32 r, g, b;
			GradientChannels(t, c1, c2, &r, &g, &b);
			if (blend) {
				const uint32 old = row[x];
				r = (int32)((((old >> 16) & 0xFF) * na + r * a) >> 8);
				g = (int32)((((old >> 8) & 0xFF) * na + g * a) >> 8);
				b = (int32)(((old & 0xFF) * na + b * a) >> 8);
			}
			row[x] = 0xFF000000 | (uint32)r << 16 | (uint32)g << 8 | (uint32)b;
		}
		// Only an unblended row is cut short. With blending, each result depends on the old pixel
		// there, so one colour cannot stand for the row.
		if (computed < width)
			FillSpan(row + 1, row[0], width - 1);
	}
	return clipped;
}

void FillGradientTrapezoid(const PBitmap* target, float left, float top, float right, float bottom,
	uint32 colour1, uint32 colour2, float slant, int32 mode)
{
	if (target == nullptr)
		return;
	// Edges at infinity or not numbers give no shape to step along.
	if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right)
		|| !std::isfinite(bottom) || !std::isfinite(slant))
		return;
	const float span = bottom - top;
	// Written as a negated comparison so that a span which is not a number fails too. The upper
	// limit keeps the conversion to int32 in range, and a height of at least 1 keeps the divisions
	// below valid.
	if (!(span >= 1) || span > 1e7f)
		return;
	const int32 height = (int32)span;
	// Channels run in 16.16 fixed point, with the visible value in bits 16 to 23.
	int32 cr = (int32)((colour1 >> 16) & 0xFF) << 16;
	int32 cg = (int32)((colour1 >> 8) & 0xFF) << 16;
	int32 cb = (int32)(colour1 & 0xFF) << 16;
	// Differences may be negative: scale by multiplying rather than shifting.
	const int32 stepR =
		((((int32)(colour2 >> 16) & 0xFF) - ((int32)(colour1 >> 16) & 0xFF)) * 65536) / height;
	// Each row moves 1/height of the way, so colour2 itself is not reached: from 0 to 255 over 10
	// rows, the last row has 229.
	const int32 stepG =
		((((int32)(colour2 >> 8) & 0xFF) - ((int32)(colour1 >> 8) & 0xFF)) * 65536) / height;
	const int32 stepB = ((((int32)colour2 & 0xFF) - ((int32)colour1 & 0xFF)) * 65536) / height;
	const float slope = slant / span;
	// Both sides start moved inwards by the slant and spread by slope per row: a slant of 10 over
	// a span of 20 moves each side half a pixel a row.
	float l = left + slant;
	float r = right - slant;
	float y = top;
	for (int32 i = 0; i < height; i++) {
		const uint32 colour = 0xFF000000 | (uint32)(cr & 0xFF0000) | (uint32)((cg & 0xFF0000) >> 8)
			| (uint32)((cb >> 16) & 0xFF);
		const float edgeLeft = std::floor(l);
		// The row is filled before its edges are touched up, because the right and next pixels are
		// read back and changed below.
		FillRect(*target, PRect(edgeLeft, y, std::ceil(r), y + 1), mode, colour);
		uint32* leftPixel = DrawablePixel(*target, edgeLeft, y);
		const float fraction = l - edgeLeft;
		// An edge this close to a pixel boundary gets one opaque white pixel and no softening.
		if (fraction < 0.01f) {
			if (leftPixel != nullptr)
				*leftPixel = 0xFFFFFFFF;
		} else {
			// The share of the edge pixel that is covered: with l at 7.25, a is 255 - 63 = 192.
			// The left pixel becomes white with that alpha, and the right one keeps its colour but
			// takes the same alpha.
			const uint32 a = 255 - (uint32)(fraction * 255);
			uint32* rightPixel = DrawablePixel(*target, std::floor(r), y);
			uint32* nextPixel = DrawablePixel(*target, edgeLeft + 1, y);
			if (leftPixel != nullptr)
				*leftPixel = a << 24 | 0xFFFFFF;
			if (rightPixel != nullptr)
				*rightPixel = (*rightPixel & 0xFFFFFF) | a << 24;
			// The white line's remainder falls on the next pixel, weighted 256 - a: with a at 192,
			// a channel of 0 rises to 63.
			if (nextPixel != nullptr) {
				uint32 lightened = 0xFF000000;
				for (int32 shift = 0; shift < 24; shift += 8) {
					const uint32 c = (*nextPixel >> shift) & 0xFF;
					lightened |= ((255 * (256 - a) + c * a) >> 8) << shift;
				}
				*nextPixel = lightened;
			}
		}
		l -= slope;
		r += slope;
		y += 1;
		cr += stepR;
		cg += stepG;
		cb += stepB;
	}
}

PRect FillDotPattern(const PBitmap& target, PRect rect, PColor background, PColor dot1, PColor dot2,
	int32 cell, int32 style, int32 stagger)
{
	if (cell <= 0)
		return PRect();
	int32 period;
	int32 shift;
	if (stagger <= 0) {
		period = cell;
		shift = 0;
	} else if (stagger == 1) {
		// Dot rows lie half a cell apart and alternate ones move half a cell sideways: a cell of 8
		// gives period 4 and shift 4.
		period = cell >> 1;
		shift = cell >> 1;
	} else {
		period = (int32)(0.33f * cell);
		shift = cell >> 1;
	}
	// Small cells truncate to no period at all, as a cell of 3 does here with 0.99. The modulo and
	// row counting below need at least 1.
	if (period <= 0)
		return PRect();
	uint32* pixels;
	const PRect clipped =
		target.ClipRectToPixels(rect & target.Bounds() & target.Frame(), &pixels, nullptr);
	if (!clipped.IsValid())
		return clipped;
	const uint32 back = background.ToARGB();
	const uint32 c1 = dot1.ToARGB();
	const uint32 c2 = dot2.ToARGB();
	// Averages all four bytes at once: each is halved without spilling into its neighbour, and the
	// 1 lost when both are odd is added back.
	const uint32 mid = ((c1 >> 1) & 0x7F7F7F7F) + ((c2 >> 1) & 0x7F7F7F7F) + (c1 & c2 & 0x01010101);
	const bool twoPixels = style >= 3;
	const bool secondRow = style >= 2;
	// Styles below 3 use only the first pixel of each.
	uint32 first[2] = {c1, c1};
	uint32 second[2] = {c2, c2};
	if (style == 3)
		second[0] = c1;
	else if (style == 4) {
		// Style 4 shades a two by two dot diagonally: c1 at the top left, the average on the other
		// diagonal and c2 at the bottom right.
		first[1] = mid;
		second[0] = mid;
	}
	const int32 width = clipped.IntegerWidth();
	const int32 height = clipped.IntegerHeight();
	const int32 startY = (int32)clipped.top;
	const int32 startX = (int32)clipped.left;
	// The phase comes from the absolute row, so separately filled parts line up. With period 4,
	// row -1 is position 3 of a shifted band, and row 0 then starts an unshifted one.
	int32 position = PositiveModulo(startY, period);
	bool shifted = PositiveModulo(startY, 2 * period) >= period;
	for (int32 y = 0; y < height; y++) {
		uint32* row = pixels + (int64)y * target.Width();
		const uint32* colours =
			position == 0 ? first : (position == 1 && secondRow ? second : nullptr);
		if (colours == nullptr)
			FillSpan(row, back, width);
		else {
			// With cell 8 and shift 4, x = 0 in a shifted band gives column 4, so the next dot
			// starts at x = 4.
			int32 column = PositiveModulo(startX - (shifted ? shift : 0), cell);
			for (int32 x = 0; x < width; x++) {
				if (column == 0)
					row[x] = colours[0];
				else if (column == 1 && twoPixels)
					row[x] = colours[1];
				else
					row[x] = back;
				if (++column == cell)
					column = 0;
			}
		}
		if (++position == period) {
			position = 0;
			shifted = !shifted;
		}
	}
	return clipped;
}
