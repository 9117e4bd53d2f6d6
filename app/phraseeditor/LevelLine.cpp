// A level line walks no steps: with no slope every column between the ends gets the same opaque
// run of width pixels centred on the row, and each end pixel the coverage of its column.
#include "LevelLine.h"

#include <algorithm>
#include <cmath>

#include "graphics/PBitmapDraw.h"

namespace {

constexpr int32 kWidestLine = 5;

// The alpha of a coverage as the line primitives make it: 255 x c cut towards zero.
uint32 CoverageAlpha(float coverage)
{
	const float alpha = 255.0f * coverage;
	if (!(alpha > 0))
		return 0;
	return alpha >= 255.0f ? 255 : (uint32)alpha;
}

void PlotEnd(const PBitmap* bitmap, float x, float y, float coverage, uint32 colour)
{
	const uint32 alpha = CoverageAlpha(coverage);
	if (alpha != 0)
		FillRect(bitmap, PRect(x, y, x + 1, y + 1), 1, colour | alpha << 24);
}

}  // namespace

bool IsLevelLine(float x1, float y1, float x2, float y2)
{
	return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && y1 == y2
		&& y1 == std::floor(y1);
}

void DrawLevelLine(const PBitmap* bitmap, float x1, float x2, float y, uint32 colour, int32 width)
{
	if (bitmap == nullptr || !IsLevelLine(x1, y, x2, y))
		return;
	if (x2 < x1)
		std::swap(x1, x2);
	width = std::clamp(width, 1, kWidestLine);
	const uint32 rgb = colour & 0x00FFFFFF;
	// The ends: the pixel on the row with the part of its column the line covers; the row
	// below gets a coverage of 0, which draws nothing.
	const float first = std::floor(x1 + 0.5f);
	const float last = std::floor(x2 + 0.5f);
	const float lead = x1 + 0.5f;
	const float tail = x2 + 0.5f;
	PlotEnd(bitmap, first, y, 1 - (lead - std::floor(lead)), rgb);
	PlotEnd(bitmap, last, y, tail - std::floor(tail), rgb);
	// Between them width rows from y - width / 2, opaque; the row past them gets a coverage of
	// 0 too.
	if (last - first < 2)
		return;
	const int32 above = width / 2;
	const float top = y - (float)above;
	FillRect(bitmap, PRect(first + 1, top, last, top + (float)width), 1, rgb | 0xFF000000);
}
