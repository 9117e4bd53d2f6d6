// Rectangle fills and bitmap draws over PBitmap views, each confined to the target's clip.
#include "PBitmapDraw.h"

#include <algorithm>

#include "PPixelSpans.h"

namespace {

// Fills, greys and copies rectangles by clipping first and then handing one row at a time to the
// span functions. ClipRectToPixels supplies the first address and the size in whole pixels, and
// each row starts a full bitmap width after the last, not a clipped width. Plain copies take both
// addresses from ClipBitmapOverlap; the three tiled draws share DrawTiled and differ in the axis
// value they pass. An invalid clip ends the work before any pixel is touched.
enum TileAxes {
	kTileBoth,
	kTileAcross,
	kTileDown
};

// The % operator keeps the sign of value: -1 % 8 is -1, which becomes 7. The period must be above
// 0.
int32 PositiveModulo(int32 value, int32 period)
{
	int32 result = value % period;
	return result < 0 ? result + period : result;
}

PRect DrawTiled(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode,
	TileAxes axes)
{
	const PRect area = rect & destination.Bounds() & destination.Frame();
	if (!area.IsValid())
		return area;
	uint32* tile;
	// The tile is only the part of the source inside its bounds, so a sub-rectangle of a larger
	// image can repeat.
	const PRect tileRect = source.ClipRectToPixels(source.Bounds(), &tile, nullptr);
	uint32* target;
	const PRect clipped = destination.ClipRectToPixels(area, &target, nullptr);
	if (!tileRect.IsValid() || !clipped.IsValid())
		return area;
	const int32 tileWidth = tileRect.IntegerWidth();
	const int32 tileHeight = tileRect.IntegerHeight();
	if (tileWidth < 1 || tileHeight < 1)
		return area;
	// Rows of the tile lie a whole source width apart, even when the tile is narrower.
	const int32 tileStride = source.Width();
	// The phase comes from the area before snapping, so a rect with a fractional left-top keeps
	// the tile column it names.
	const int32 dx = (int32)(area.left - rect.left);
	// With a tile 16 pixels high, a rect starting at 10 and an area starting at 50, the offset is
	// 40 and the first row 40 mod 16 = 8, so clipping does not shift the pattern.
	const int32 dy = (int32)(area.top - rect.top);
	int32 width = clipped.IntegerWidth();
	int32 height = clipped.IntegerHeight();
	int32 column = PositiveModulo(dx, tileWidth);
	int32 row = PositiveModulo(dy, tileHeight);
	if (axes == kTileAcross) {
		// One source row per destination row: no more rows than the tile has below dy.
		if (dy < 0 || dy >= tileHeight)
			return area;
		row = dy;
		height = std::min(height, tileHeight - dy);
	} else if (axes == kTileDown) {
		if (dx < 0 || dx >= tileWidth)
			return area;
		// One tile across, never repeated: with a tile 16 wide and dx 5, at most 11 columns remain
		// to draw.
		column = dx;
		width = std::min(width, tileWidth - dx);
	}
	for (int32 y = 0; y < height; y++) {
		uint32* out = target + (int64)y * destination.Width();
		const uint32* in = tile + (int64)row * tileStride;
		if (axes == kTileDown)
			CopySpan(out, in + column, width, mode);
		else
			CopySpanTiled(out, width, in, tileWidth, column, mode);
		if (++row == tileHeight)
			row = 0;
	}
	return area;
}

}  // namespace

PRect FillRect(const PBitmap& bitmap, PRect rect, int32 mode, uint32 colour)
{
	uint32* pixels;
	const PRect clipped = bitmap.ClipRectToPixels(rect, &pixels, nullptr);
	if (!clipped.IsValid())
		return clipped;
	const int32 width = clipped.IntegerWidth();
	const int32 height = clipped.IntegerHeight();
	for (int32 y = 0; y < height; y++) {
		uint32* row = pixels + (int64)y * bitmap.Width();
		if (mode == 1)
			BlendSpan(row, colour, width);
		else
			FillSpan(row, colour, width);
	}
	return clipped;
}

PRect FillRectMasked(const PBitmap& bitmap, PRect rect, int32 mode, uint32 colour, uint32 mask)
{
	if (mask == 0xFFFFFFFF && mode == 1)
		return FillRect(bitmap, rect, mode, colour);
	uint32* pixels;
	const PRect clipped = bitmap.ClipRectToPixels(rect, &pixels, nullptr);
	if (!clipped.IsValid())
		return clipped;
	// This test comes before the full-mask shortcut below because FillRect itself would write a
	// colour of alpha 0.
	if (mode != 1 && (colour >> 24) == 0)
		return clipped;
	if (mask == 0xFFFFFFFF)
		return FillRect(bitmap, rect, mode, colour);
	const int32 width = clipped.IntegerWidth();
	const int32 height = clipped.IntegerHeight();
	for (int32 y = 0; y < height; y++) {
		uint32* row = pixels + (int64)y * bitmap.Width();
		if (mode == 1)
			BlendSpanMasked(row, colour, mask, width);
		else
			FillSpanMasked(row, colour, mask, width);
	}
	return clipped;
}

PRect GreyOutRect(const PBitmap& bitmap, PRect rect, int32 /*level*/)
{
	uint32* pixels;
	const PRect clipped = bitmap.ClipRectToPixels(rect, &pixels, nullptr);
	if (clipped.IsValid()) {
		const int32 width = clipped.IntegerWidth();
		const int32 height = clipped.IntegerHeight();
		for (int32 y = 0; y < height; y++)
			GreySpan(pixels + (int64)y * bitmap.Width(), width);
	}
	return rect;
}

PRect ClipBitmapOverlap(const PBitmap& destination, const PBitmap& source, PRect rect,
	PBitmapOverlap* overlap)
{
	*overlap = PBitmapOverlap();
	const PRect clipped = destination.ClipRectToPixels(rect, nullptr, nullptr);
	if (!clipped.IsValid())
		return clipped;
	// The shift from target to source coordinates: rect at 100 and source bounds at 0 give -100,
	// so a target clipped to start at 110 reads from source position 10.
	const float dx = source.Bounds().left - rect.left;
	const float dy = source.Bounds().top - rect.top;
	PRect sourceRect = clipped;
	sourceRect.OffsetBy(dx, dy);
	uint32* in;
	const PRect sourceClip = source.ClipRectToPixels(sourceRect, &in, nullptr);
	// The returned rect comes from the destination clip alone; overlap stays empty, so the row
	// loop in DrawBitmap runs zero times.
	if (!sourceClip.IsValid())
		return sourceRect;
	// The source may hold less than asked for; draw only where both sides have pixels.
	PRect targetRect = sourceClip;
	targetRect.OffsetBy(-dx, -dy);
	uint32* out;
	const PRect targetClip = destination.ClipRectToPixels(targetRect, &out, nullptr);
	if (!targetClip.IsValid())
		return sourceRect;
	overlap->fSource = in;
	overlap->fTarget = out;
	// The two views may have different fractional origins, and snapping outward can then give one
	// side an extra pixel; the smaller size stays inside both.
	overlap->fWidth = std::min(sourceClip.IntegerWidth(), targetClip.IntegerWidth());
	overlap->fHeight = std::min(sourceClip.IntegerHeight(), targetClip.IntegerHeight());
	return sourceRect;
}

PRect DrawBitmap(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode)
{
	PBitmapOverlap overlap;
	const PRect drawn = ClipBitmapOverlap(destination, source, rect, &overlap);
	for (int32 y = 0; y < overlap.fHeight; y++) {
		CopySpan(overlap.fTarget + (int64)y * destination.Width(),
			overlap.fSource + (int64)y * source.Width(), overlap.fWidth, mode);
	}
	return drawn;
}

PRect DrawBitmapTiled(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode)
{
	return DrawTiled(destination, source, rect, mode, kTileBoth);
}

PRect DrawBitmapTiledX(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode)
{
	return DrawTiled(destination, source, rect, mode, kTileAcross);
}

PRect DrawBitmapTiledY(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode)
{
	return DrawTiled(destination, source, rect, mode, kTileDown);
}
