// A view of a 32-bit pixel buffer: where it lies in window coordinates and which part may be drawn.
#pragma once

#include "PPoint.h"
#include "PRect.h"
#include "PTypes.h"

// Pixels are 0xAARRGGBB words, rows top first without gaps; the view never owns them.
class PBitmap {
public:
	static constexpr int32 kTGAHeaderSize = 18;
	// Where an image block should start relative to a 4-byte boundary so its pixels are aligned.
	static constexpr int32 kTGAPixelAlignmentOffset = 2;

	PBitmap() = default;
	PBitmap(PRect frame, int32 bytesPerPixel, void* pixels);
	PBitmap(PRect frame, PRect bounds, int32 bytesPerPixel, void* pixels);

	// Views over an image block with an 18-byte TGA-style header (width at bytes 12-13,
	// height at 14-15, 32-bit pixels from byte 18). The caller owns the returned view and the
	// bytes; the bytes must outlive it. The pixels are read as words, so the block must start
	// 2 bytes past a 4-byte boundary (see kTGAPixelAlignmentOffset).
	static PBitmap* CreateFromTGA(const void* image);
	static PBitmap* SetFromTGA(const void* image, PBitmap* bitmap);
	PBitmap& SetFromTGA(const void* image);

	// Geometry
	PRect Frame() const;
	PRect Bounds() const { return fBounds; }
	void SetBounds(PRect bounds) { fBounds = bounds; }
	PPoint Origin() const { return fOrigin; }
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	int32 BytesPerPixel() const { return fBytesPerPixel; }
	int32 ByteSize() const { return fWidth * fBytesPerPixel * fHeight; }
	uint32* Pixels() const { return (uint32*)fPixels; }

	// The drawable part of rect in whole pixels, with the address of its first pixel and the
	// number of pixels from the end of one clipped row to the start of the next. The outputs
	// are null and 0 when the result is invalid, as it is for a view without 32-bit pixels.
	PRect ClipRectToPixels(PRect rect, uint32** address, int32* rowSkip) const;

	// The word at the position, 0 outside the frame.
	uint32 GetPixel(float x, float y) const;
	uint32 GetPixel(PPoint where) const { return GetPixel(where.x, where.y); }

private:
	PPoint fOrigin;
	int32 fWidth = 0;
	int32 fHeight = 0;
	PRect fBounds;
	int32 fBytesPerPixel = 0;
	void* fPixels = nullptr;
};
