// Line clipping and the midpoint stepper over 32-bit pixel words.
#include "PLine.h"

#include <cmath>

#include "PPixelSpans.h"

namespace {

// Cuts a segment to a rectangle in floating point, then walks it pixel by pixel with an integer
// error term. DrawLine narrows the caller's clip to the bitmap, lets ClipLine trim the segment to
// that region, and only then converts the ends to fixed point, so the conversion sees coordinates
// near the bitmap. ClipSegment settles points, upright and level segments before the general case,
// which divides by both deltas. The walk writes through the plot lambda, which tests each pixel
// against the bitmap's allowed box again.
constexpr float kEpsilon = 1.0f / 4096;

bool Inside(const PRect& r, const PPoint& p)
{
	return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

float Clamp(float v, float low, float high)
{
	return v < low ? low : (v > high ? high : v);
}

// Parameters of the four edges along first + t x (dx, dy), in the order left, right, top, bottom.
void EdgeParameters(const PRect& r, const PPoint& first, float dx, float dy, float t[4])
{
	const float ix = 1.0f / dx;
	const float iy = 1.0f / dy;
	t[0] = (r.left - first.x) * ix;
	t[1] = (r.right - first.x) * ix;
	t[2] = (r.top - first.y) * iy;
	t[3] = (r.bottom - first.y) * iy;
}

// Moves an outside first point onto the clip where the segment enters it.
void EnterClip(const PRect& r, PPoint& first, const PPoint& second)
{
	const float dx = second.x - first.x;
	const float dy = second.y - first.y;
	float t[4];
	EdgeParameters(r, first, dx, dy, t);
	float best = 0;
	// Of the crossings before second, the last one is the entry; negative parameters lie behind
	// first.
	for (float value : t) {
		if (value < 1 && value > best)
			best = value;
	}
	first = PPoint(first.x + best * dx, first.y + best * dy);
}

struct PixelBox {
	int32 left, top, right, bottom;  // right and bottom exclusive
};

bool ClipSegment(const PRect& r, PPoint& first, PPoint& second)
{
	const float dx = second.x - first.x;
	const float dy = second.y - first.y;
	// A delta of up to 1/4096 pixel, a quarter of the stepper's 1/1024 unit, counts as zero.
	if (std::fabs(dx) <= kEpsilon && std::fabs(dy) <= kEpsilon) {
		if (!Inside(r, first))
			return false;
		second = first;
		return true;
	}
	if (std::fabs(dx) <= kEpsilon) {
		if (first.x < r.left || first.x > r.right || (first.y < r.top && second.y < r.top)
			|| (first.y > r.bottom && second.y > r.bottom))
			return false;
		first.y = Clamp(first.y, r.top, r.bottom);
		second.y = Clamp(second.y, r.top, r.bottom);
		second.x = first.x;
		return true;
	}
	if (std::fabs(dy) <= kEpsilon) {
		if (first.y < r.top || first.y > r.bottom || (first.x < r.left && second.x < r.left)
			|| (first.x > r.right && second.x > r.right))
			return false;
		first.x = Clamp(first.x, r.left, r.right);
		second.x = Clamp(second.x, r.left, r.right);
		second.y = first.y;
		return true;
	}
	const bool firstInside = Inside(r, first);
	const bool secondInside = Inside(r, second);
	if (firstInside && secondInside)
		return true;
	float t[4];
	EdgeParameters(r, first, dx, dy, t);
	if (firstInside) {
		float best = 1;
		for (float value : t) {
			if (value > 0 && value < best)
				best = value;
		}
		second = PPoint(first.x + best * dx, first.y + best * dy);
		return true;
	}
	if (!secondInside) {
		// Both ends are outside: second moves to the farthest crossing on the rectangle, then
		// EnterClip finds the near one. With r from 0 to 10 both ways, (-5, 5) to (15, 10) crosses
		// left at t = 0.25 and right at 0.75; bottom at t = 1 has x = 15 and is skipped. second
		// becomes (10, 8.75) and first (0, 6.25).
		float best = -1;
		for (int32 i = 0; i < 4; i++) {
			if (!(t[i] >= 0 && t[i] <= 1))
				continue;
			// A crossing counts only where it lies on the edge itself.
			if (i < 2) {
				const float y = first.y + t[i] * dy;
				if (y < r.top || y > r.bottom)
					continue;
			} else {
				const float x = first.x + t[i] * dx;
				if (x < r.left || x > r.right)
					continue;
			}
			if (t[i] > best)
				best = t[i];
		}
		if (best < 0)
			return false;
		second = PPoint(first.x + best * dx, first.y + best * dy);
	}
	EnterClip(r, first, second);
	return true;
}

}  // namespace

bool ClipLine(PRect r, PPoint& first, PPoint& second)
{
	if (std::isnan(first.x) || std::isnan(first.y) || std::isnan(second.x) || std::isnan(second.y))
		return false;
	if (!ClipSegment(r, first, second))
		return false;
	// Far end points lose precision in the crossing arithmetic: keep the ends on the clip.
	first = PPoint(Clamp(first.x, r.left, r.right), Clamp(first.y, r.top, r.bottom));
	second = PPoint(Clamp(second.x, r.left, r.right), Clamp(second.y, r.top, r.bottom));
	// Clamping to an inverted rectangle cannot give an inside point, so that case ends as false
	// here at the latest.
	return Inside(r, first) && Inside(r, second);
}

void DrawLine(const PBitmap& destination, PRect clip, PPoint start, PPoint end, int32 mode,
	uint32 colour)
{
	if (mode != 0 && mode != 1)
		return;
	PRect bounds = destination.Bounds();
	PRect region = clip.InsetBy(-0.5f, -0.5f) & destination.Frame() & bounds.InsetBy(-0.5f, -0.5f);
	if (!region.IsValid())
		return;
	// A right edge grown from 10 to 10.5 becomes 9.5, so an end clipped there falls in column 9. A
	// narrow region can invert, hence the second validity test.
	region.right -= 1.0f;
	region.bottom -= 1.0f;
	if (!region.IsValid())
		return;
	if (!ClipLine(region, start, end))
		return;
	// The pixels the bitmap allows, as whole indices: the clip above is grown by half a pixel, so
	// an end point can still fall on the pixel just outside the valid bounds.
	uint32* base;
	const PRect allowed = destination.ClipRectToPixels(destination.Bounds(), &base, nullptr);
	if (!allowed.IsValid())
		return;
	const PPoint origin = destination.Origin();
	const PixelBox box = {(int32)(allowed.left - origin.x), (int32)(allowed.top - origin.y),
		(int32)(allowed.right - origin.x), (int32)(allowed.bottom - origin.y)};
	uint32* const pixels = destination.Pixels();
	const int32 stride = destination.Width();
	auto plot = [&](int32 column, int32 row) {
		if (column < box.left || column >= box.right || row < box.top || row >= box.bottom)
			return;
		uint32* p = pixels + (int64)row * stride + column;
		*p = mode == 0 ? colour : BlendConstantColor(*p, colour);
	};

	int32 x1 = (int32)(start.x * 1024);
	int32 y1 = (int32)(start.y * 1024);
	int32 x2 = (int32)(end.x * 1024);
	int32 y2 = (int32)(end.y * 1024);
	int32 dx = x2 - x1;
	int32 dy = y2 - y1;
	// Walking left to right leaves only the sign of dy to tell apart.
	if (dx < 0) {
		x1 = x2;
		y1 = y2;
		dx = -dx;
		dy = -dy;
	}
	// The arithmetic shift rounds down: with the origin at 0, -0.5 (-512) gives column -1, which
	// plot drops, where truncation would give column 0.
	int32 column = (x1 - (int32)(origin.x * 1024)) >> 10;
	int32 row = (y1 - (int32)(origin.y * 1024)) >> 10;
	plot(column, row);
	// Rounds up so the end pixel is reached: 921 to 1126 (0.9 to 1.1) is 205 units and still takes
	// one step, from column 0 to 1.
	auto steps = [](int32 n) { return (n + 1023) / 1024; };
	if (dx == 0) {
		const int32 direction = dy < 0 ? -1 : 1;
		for (int32 i = steps(std::abs(dy)); i > 0; i--)
			plot(column, row += direction);
		return;
	}
	if (dy == 0) {
		for (int32 i = steps(dx); i > 0; i--)
			plot(++column, row);
		return;
	}
	if (dy == dx || dy == -dx) {
		const int32 direction = dy < 0 ? -1 : 1;
		for (int32 i = steps(dx); i > 0; i--)
			plot(++column, row += direction);
		return;
	}
	if (dy > dx) {
		// Each step takes a row, and a negative d makes the column follow. For 1 pixel across and
		// 3 down, d counted in pixels runs 1, -1, 3, 1 and the columns are 0, 0, 1, 1.
		int32 d = dy - 2 * dx;
		for (int32 i = steps(dy); i > 0; i--) {
			if (d < 0) {
				column++;
				d += 2 * (dy - dx);
			} else
				d -= 2 * dx;
			plot(column, ++row);
		}
	} else if (dy > 0) {
		// The sense of d is reversed here: zero or more moves the row, so a tie steps, while the
		// steep case above keeps its column on a tie.
		int32 d = 2 * dy - dx;
		for (int32 i = steps(dx); i > 0; i--) {
			if (d < 0)
				d += 2 * dy;
			else {
				row++;
				d += 2 * (dy - dx);
			}
			plot(++column, row);
		}
	} else if (dy > -dx) {
		int32 d = dx + 2 * dy;
		for (int32 i = steps(dx); i > 0; i--) {
			if (d < 0) {
				row--;
				d += 2 * (dx + dy);
			} else
				d += 2 * dy;
			plot(++column, row);
		}
	} else {
		int32 d = 2 * dx + dy;
		for (int32 i = steps(-dy); i > 0; i--) {
			if (d < 0)
				d += 2 * dx;
			else {
				column++;
				d += 2 * (dx + dy);
			}
			plot(column, --row);
		}
	}
}
