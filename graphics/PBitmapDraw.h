// Rectangle operations on a PBitmap: fills, grey-out, 1:1 and tiled bitmap draws.
#pragma once

#include "PBitmap.h"

// Each returns the rect it touched (the invalid rect when nothing lies inside), clipped to the
// frame and the valid bounds of the target. Mode 1 blends; every other mode replaces.
PRect FillRect(const PBitmap& bitmap, PRect rect, int32 mode, uint32 colour);
inline PRect FillRect(const PBitmap* bitmap, PRect rect, int32 mode, uint32 colour)
{
	return bitmap != nullptr ? FillRect(*bitmap, rect, mode, colour) : PRect();
}
// Only the bits of mask change; in replace mode a colour of alpha 0 draws nothing.
PRect FillRectMasked(const PBitmap& bitmap, PRect rect, int32 mode, uint32 colour, uint32 mask);
// Opaque grey of the same luma; the level does not change the result. Returns rect as given.
PRect GreyOutRect(const PBitmap& bitmap, PRect rect, int32 level);
inline PRect GreyOutRect(const PBitmap* bitmap, PRect rect, int32 level)
{
	return bitmap != nullptr ? GreyOutRect(*bitmap, rect, level) : rect;
}

// The source's drawable area copied 1:1 with its left-top at rect's left-top, one CopySpan a row.
// Returns the drawn rect moved into source coordinates.
PRect DrawBitmap(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode);
inline PRect DrawBitmap(const PBitmap* destination, const PBitmap* source, PRect rect, int32 mode)
{
	return destination != nullptr && source != nullptr
		? DrawBitmap(*destination, *source, rect, mode)
		: PRect();
}
// Where the source, its left-top at rect's left-top, and the destination both have pixels
// inside rect: the first pixel of that area on each side and its size in pixels.
struct PBitmapOverlap {
	uint32* fSource = nullptr;
	uint32* fTarget = nullptr;
	int32 fWidth = 0;
	int32 fHeight = 0;
};
// Fills overlap (left empty when the two do not meet) and returns what DrawBitmap returns.
PRect ClipBitmapOverlap(const PBitmap& destination, const PBitmap& source, PRect rect,
	PBitmapOverlap* overlap);

// rect filled with copies of the source's drawable area, anchored at rect's left-top, repeated
// both ways, across only or down only. Return the area of rect inside the destination.
PRect DrawBitmapTiled(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode);
PRect DrawBitmapTiledX(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode);
PRect DrawBitmapTiledY(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode);
