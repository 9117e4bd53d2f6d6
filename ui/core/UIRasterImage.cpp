// Taking over the picture of a raster image element.
#include "UIRasterImage.h"

#include <cmath>
#include <cstring>

#include "graphics/PImageScaler.h"

// The comparison includes the alpha byte, so key 0xFF00FF00 does not match a pixel 0x8000FF00. The
// colour bits of a matching pixel stay.
void SetColorKeyAlpha(uint32 key, uint8 alpha, uint32* pixels, int32 count)
{
	if (pixels == nullptr)
		return;
	for (int32 i = 0; i < count; i++) {
		if (pixels[i] == key)
			pixels[i] = (pixels[i] & 0x00FFFFFF) | ((uint32)alpha << 24);
	}
}

UIRasterImage::UIRasterImage(const uint32* pixels, int32 width, int32 height, bool share,
	PRect sourceRect, int32 targetWidth, int32 targetHeight, bool colourKey, uint32 keyColour)
{
	// Every early return leaves fBitmap null, which is how Bitmap() reports a refused picture. The
	// side limit also keeps width * height below within int32.
	if (pixels == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
		return;
	// The source part, in whole pixels inside the picture.
	int32 left = 0, top = 0, partWidth = width, partHeight = height;
	const bool cropped = sourceRect.IsValid();
	if (cropped) {
		left = (int32)sourceRect.left;
		top = (int32)sourceRect.top;
		partWidth = sourceRect.IntegerWidth();
		partHeight = sourceRect.IntegerHeight();
		// A negative origin is taken off the size before the far edge is tested: left -10 with
		// width 50 becomes left 0 with width 40. In a picture 100 wide, left 80 with width 50 is
		// then cut to 20. A rect wholly outside ends below 1 and gives no picture.
		if (left < 0) {
			partWidth += left;
			left = 0;
		}
		if (top < 0) {
			partHeight += top;
			top = 0;
		}
		if (left + partWidth > width)
			partWidth = width - left;
		if (top + partHeight > height)
			partHeight = height - top;
		if (partWidth < 1 || partHeight < 1)
			return;
	}
	// Each side falls back on its own, so giving just a target width stretches the picture in that
	// direction alone.
	const int32 imageWidth = targetWidth >= 1 ? targetWidth : partWidth;
	const int32 imageHeight = targetHeight >= 1 ? targetHeight : partHeight;
	if (imageWidth > kMaxSide || imageHeight > kMaxSide)
		return;
	// This follows the last refusal, so a rejected picture leaves the caller's array untouched. It
	// must precede the copy and the scaler, since resampled pixels are mixtures that would no
	// longer equal the key. The whole array is changed, even outside a crop.
	if (colourKey)
		SetColorKeyAlpha(keyColour, 0, const_cast<uint32*>(pixels), width * height);

	const PRect frame(0, 0, (float)imageWidth, (float)imageHeight);
	const bool resample = (targetWidth >= 1 && targetWidth != partWidth)
		|| (targetHeight >= 1 && targetHeight != partHeight);
	// The stride stays that of the full picture: with width 100, top 2 and left 5 the part begins
	// 205 words in.
	const uint32* start = pixels + (size_t)top * width + left;
	// A valid source rect rules out sharing even when it covers the whole picture. fOwned stays
	// null here, so OwnsPixels() reports false.
	if (!resample && share && !cropped) {
		fBitmap.reset(new PBitmap(frame, 4, const_cast<uint32*>(pixels)));
		return;
	}
	// fBitmap is built on this array, so the two must be replaced together.
	fOwned.reset(new uint32[(size_t)imageWidth * imageHeight]);
	if (!resample) {
		for (int32 row = 0; row < imageHeight; row++)
			memcpy(fOwned.get() + (size_t)row * imageWidth, start + (size_t)row * width,
				(size_t)imageWidth * 4);
	} else {
		ScaleImage(kScaleAutomatic, 10, false, start, width * 4, partWidth, partHeight,
			fOwned.get(), imageWidth * 4, imageWidth, imageHeight, 1.0f, 1.0f, 255);
	}
	fBitmap.reset(new PBitmap(frame, 4, fOwned.get()));
}

UIRasterImage::~UIRasterImage() = default;
