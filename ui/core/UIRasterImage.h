// The picture of a raster image element: a caller's 32-bit pixel array taken over once, shared,
// copied, cropped to a source rect or resampled to a target size, with an optional colour key.
#pragma once

#include <memory>

#include "framework/PPoint.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"
#include "graphics/PBitmap.h"

// Every pixel among the first count whose whole value is key gets alpha as its alpha byte.
void SetColorKeyAlpha(uint32 key, uint8 alpha, uint32* pixels, int32 count);

class UIRasterImage {
public:
	// Largest side of a picture taken.
	static constexpr int32 kMaxSide = 4096;

	// pixels holds width x height words, rows of exactly width. An invalid sourceRect stands for
	// the whole picture (a rect reaching outside it is cut to it); a target side below 1 for the
	// source's. With share and neither crop nor resampling the caller's array is shown in place
	// and must outlive the image. The colour key changes the caller's array.
	UIRasterImage(const uint32* pixels, int32 width, int32 height, bool share, PRect sourceRect,
		int32 targetWidth, int32 targetHeight, bool colourKey, uint32 keyColour);
	~UIRasterImage();

	UIRasterImage(const UIRasterImage&) = delete;
	UIRasterImage& operator=(const UIRasterImage&) = delete;

	// Null when there is no picture (no pixels, or sizes out of range).
	const PBitmap* Bitmap() const { return fBitmap.get(); }
	bool OwnsPixels() const { return fOwned != nullptr; }

private:
	std::unique_ptr<PBitmap> fBitmap;
	std::unique_ptr<uint32[]> fOwned;
};
