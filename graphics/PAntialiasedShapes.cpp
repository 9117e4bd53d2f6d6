// Anti-aliased lines and shaded dots, one blended FillRect per pixel.
#include "PAntialiasedShapes.h"

#include <algorithm>
#include <cmath>

#include "PBitmapDraw.h"
#include "PPixelSpans.h"

namespace {

constexpr int32 kWidestLine = 5;

float FractionalPart(float value)
{
	return value - std::floor(value);
}

uint32 CoverageAlpha(float coverage)
{
	const float alpha = 255.0f * coverage;
	if (!(alpha > 0))
		return 0;
	return alpha >= 255.0f ? 255 : (uint32)alpha;
}

// The part of the bitmap that can be drawn, along x or along y.
void DrawableRange(const PBitmap& bitmap, bool alongY, float* low, float* high)
{
	const PRect frame = bitmap.Frame();
	const PRect bounds = bitmap.Bounds();
	if (alongY) {
		*low = std::max(frame.top, bounds.top);
		*high = std::min(frame.bottom, bounds.bottom);
	} else {
		*low = std::max(frame.left, bounds.left);
		*high = std::min(frame.right, bounds.right);
	}
}

// A line walked along its major axis: (a, b) is a pixel in walk coordinates, swapped back into
// (b, a) for a steep line.
class LineWalk {
public:
	LineWalk(const PBitmap& bitmap, bool steep, uint32 colour) :
		fBitmap(bitmap),
		fSteep(steep),
		fColour(colour & 0x00FFFFFF)
	{
	}

	void Plot(float a, float b, float coverage) const
	{
		const uint32 alpha = CoverageAlpha(coverage);
		// A blend of alpha 0 leaves the pixel as it was.
		if (alpha == 0)
			return;
		const float x = fSteep ? b : a;
		const float y = fSteep ? a : b;
		FillRect(fBitmap, PRect(x, y, x + 1, y + 1), 1, fColour | alpha << 24);
	}

	// Pixels first .. last across the line at walk position a, opaque.
	void PlotOpaque(float a, float first, float last) const
	{
		if (fSteep)
			FillRect(fBitmap, PRect(first, a, last + 1, a + 1), 1, fColour | 0xFF000000);
		else
			FillRect(fBitmap, PRect(a, first, a + 1, last + 1), 1, fColour | 0xFF000000);
	}

	// The pixels across the line at walk position a, centred on y, by width.
	void PlotAcross(float a, float y, int32 width) const
	{
		const float r = std::floor(y);
		const float f = y - r;
		switch (width) {
			case 2:
				Plot(a, r - 1, 1 - f);
				PlotOpaque(a, r, r);
				Plot(a, r + 1, f);
				break;
			case 3:
				Plot(a, r - 1, 1 - f);
				PlotOpaque(a, r, r + 1);
				Plot(a, r + 2, f);
				break;
			case 4:
				Plot(a, r - 2, 1 - f);
				PlotOpaque(a, r - 1, r + 1);
				Plot(a, r + 2, f);
				break;
			case kWidestLine:
				Plot(a, r - 2, 1 - f);
				PlotOpaque(a, r - 1, r + 2);
				Plot(a, r + 3, f);
				break;
			default:
				Plot(a, r, 1 - f);
				Plot(a, r + 1, f);
				break;
		}
	}

private:
	const PBitmap& fBitmap;
	bool fSteep;
	uint32 fColour;
};

void DrawLine(const PBitmap* bitmap, float x1, float y1, float x2, float y2, uint32 colour,
	int32 width)
{
	if (bitmap == nullptr || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2)
		|| !std::isfinite(y2))
		return;
	float dx = x2 - x1;
	float dy = y2 - y1;
	const bool steep = std::fabs(dx) < std::fabs(dy);
	if (steep) {
		std::swap(x1, y1);
		std::swap(x2, y2);
		std::swap(dx, dy);
	}
	if (x2 < x1) {
		std::swap(x1, x2);
		std::swap(y1, y2);
	}
	// End points that coincide have no direction: the walk stays on their row.
	const float gradient = dx != 0 ? dy / dx : 0.0f;
	const LineWalk walk(*bitmap, steep, colour);

	float xe = std::floor(x1 + 0.5f);
	float ye = y1 + gradient * (xe - x1);
	float gap = 1 - FractionalPart(x1 + 0.5f);
	const float px1 = xe;
	walk.Plot(px1, std::floor(ye), (1 - FractionalPart(ye)) * gap);
	walk.Plot(px1, std::floor(ye) + 1, FractionalPart(ye) * gap);
	const float firstY = ye + gradient;

	xe = std::floor(x2 + 0.5f);
	ye = y2 + gradient * (xe - x2);
	gap = FractionalPart(x2 + 0.5f);
	const float px2 = xe;
	walk.Plot(px2, std::floor(ye), (1 - FractionalPart(ye)) * gap);
	walk.Plot(px2, std::floor(ye) + 1, FractionalPart(ye) * gap);

	// Only the steps over the drawable part of the major axis are walked, so that a line of
	// any length costs no more than the bitmap is long; a step skipped at the start moves y on.
	float low, high;
	DrawableRange(*bitmap, steep, &low, &high);
	const double first = std::max((double)px1 + 1, std::floor((double)low) - 1);
	const double last = std::min((double)px2 - 1, std::ceil((double)high));
	if (first > last)
		return;
	float y = firstY;
	if (first > (double)px1 + 1)
		y = (float)((double)firstY + (double)gradient * (first - ((double)px1 + 1)));
	const int32 steps = (int32)(last - first) + 1;
	for (int32 i = 0; i < steps; i++) {
		walk.PlotAcross((float)(first + i), y, width);
		y += gradient;
	}
}

}  // namespace

void DrawAntialiasedLine(const PBitmap* bitmap, float x1, float y1, float x2, float y2,
	uint32 colour)
{
	DrawLine(bitmap, x1, y1, x2, y2, colour, 1);
}

void DrawWideAntialiasedLine(const PBitmap* bitmap, float x1, float y1, float x2, float y2,
	uint32 colour, int32 width)
{
	DrawLine(bitmap, x1, y1, x2, y2, colour, std::clamp(width, 1, kWidestLine));
}

void DrawShadedDot(const PBitmap* bitmap, float centreX, float centreY, float radius, uint32 colour,
	bool shaded)
{
	if (bitmap == nullptr || !std::isfinite(centreX) || !std::isfinite(centreY)
		|| !std::isfinite(radius) || !(radius > 0))
		return;
	const float lightX = centreX - 0.3f * radius;
	const float lightY = centreY - 0.3f * radius;
	// The sample points keep the fraction of the centre; only those over drawable pixels are
	// visited.
	const float startX = centreX - radius - 1;
	const float startY = centreY - radius - 1;
	const float endX = centreX + radius + 1;
	const float endY = centreY + radius + 1;
	float lowX, highX, lowY, highY;
	DrawableRange(*bitmap, false, &lowX, &highX);
	DrawableRange(*bitmap, true, &lowY, &highY);
	const int32 firstColumn = (int32)std::max(0.0f, std::floor(lowX - startX) - 1);
	const int32 firstRow = (int32)std::max(0.0f, std::floor(lowY - startY) - 1);
	for (int32 row = firstRow; startY + row < endY && startY + row < highY + 1; row++) {
		const float y = startY + row;
		for (int32 column = firstColumn; startX + column < endX && startX + column < highX + 1;
			 column++) {
			const float x = startX + column;
			const float d =
				std::sqrt((x - centreX) * (x - centreX) + (y - centreY) * (y - centreY));
			if (d > radius + 0.5f)
				continue;
			uint32 alpha = 255;
			if (d > radius - 0.5f)
				alpha = 255 - std::min<uint32>(255, CoverageAlpha(d - (radius - 0.5f)));
			uint32 pixel = colour;
			if (shaded) {
				const float d2 =
					std::sqrt((x - lightX) * (x - lightX) + (y - lightY) * (y - lightY));
				if (d2 > radius) {
					// Radii above 18 would ask for more than opaque black.
					const uint32 dark = std::min<uint32>(255, (uint32)(30 * (d2 - radius)));
					pixel = BlendConstantColor(pixel, dark << 24);
				} else {
					float t = 3 * d2 / radius + 0.5f;
					if (t != 0)
						t = 1 / t;
					t = std::clamp(t - 0.3f, 0.0f, 1.0f);
					pixel = BlendConstantColor(pixel, (uint32)(250 * t) << 24 | 0x00FFFFFF);
				}
			}
			if (alpha == 0)
				continue;
			const float px = std::floor(x);
			const float py = std::floor(y);
			FillRect(*bitmap, PRect(px, py, px + 1, py + 1), 1, (pixel & 0x00FFFFFF) | alpha << 24);
		}
	}
}
