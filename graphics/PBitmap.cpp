// The pixel-buffer view: construction, TGA headers, clipping to whole pixels.
#include "PBitmap.h"

#include <cmath>

namespace {

// Places a pixel buffer in window coordinates and turns rectangles into whole pixels of it. The
// constructors and the TGA setters fill the size, bounds and pixel fields, which ClipRectToPixels
// reads to intersect a request with frame and bounds on a pixel grid that starts at the origin,
// even a fractional one. A view that was never given pixels yields no address and reads as 0.
PRect SnapOutward(PRect rect, PPoint origin)
{
	return PRect(std::floor(rect.left - origin.x) + origin.x,
		std::floor(rect.top - origin.y) + origin.y, std::ceil(rect.right - origin.x) + origin.x,
		std::ceil(rect.bottom - origin.y) + origin.y);
}

}  // namespace

PBitmap::PBitmap(PRect frame, int32 bytesPerPixel, void* pixels) :
	PBitmap(frame, frame, bytesPerPixel, pixels)
{
}

PBitmap::PBitmap(PRect frame, PRect bounds, int32 bytesPerPixel, void* pixels) :
	fOrigin(frame.LeftTop()),
	fBounds(bounds),
	fBytesPerPixel(bytesPerPixel),
	fPixels(pixels)
{
	// An invalid frame leaves both sizes at 0, so ClipRectToPixels refuses the view.
	if (frame.IsValid()) {
		fWidth = frame.IntegerWidth();
		fHeight = frame.IntegerHeight();
	}
}

PBitmap* PBitmap::CreateFromTGA(const void* image)
{
	PBitmap* bitmap = new PBitmap;
	return SetFromTGA(image, bitmap);
}

PBitmap* PBitmap::SetFromTGA(const void* image, PBitmap* bitmap)
{
	if (bitmap != nullptr)
		bitmap->SetFromTGA(image);
	return bitmap;
}

PBitmap& PBitmap::SetFromTGA(const void* image)
{
	if (image == nullptr)
		return *this;
	const uint8* bytes = (const uint8*)image;
	// Low byte first: bytes 64 and 1 give 64 + 256 = 320.
	fWidth = bytes[12] + 256 * bytes[13];
	fHeight = bytes[14] + 256 * bytes[15];
	fBytesPerPixel = 4;
	fPixels = (void*)(bytes + kTGAHeaderSize);
	fBounds = PRect(0, 0, (float)fWidth, (float)fHeight);
	return *this;
}

PRect PBitmap::Frame() const
{
	return PRect(fOrigin.x, fOrigin.y, fOrigin.x + fWidth, fOrigin.y + fHeight);
}

PRect PBitmap::ClipRectToPixels(PRect rect, uint32** address, int32* rowSkip) const
{
	if (address != nullptr)
		*address = nullptr;
	if (rowSkip != nullptr)
		*rowSkip = 0;
	// Every primitive steps over 32-bit words, so a view of anything else is never drawable.
	if (fPixels == nullptr || fBytesPerPixel != 4 || fWidth < 1 || fHeight < 1)
		return PRect();
	PRect result = Frame() & SnapOutward(rect, fOrigin) & SnapOutward(fBounds, fOrigin);
	if (!result.IsValid())
		return result;
	// In a frame 100 wide at (10, 20), a result starting at (13, 22) gives 2 x 100 + 3 = 203.
	const int64 offset =
		(int64)(int32)(result.top - fOrigin.y) * fWidth + (int32)(result.left - fOrigin.x);
	if (address != nullptr)
		*address = (uint32*)fPixels + offset;
	if (rowSkip != nullptr)
		*rowSkip = fWidth - result.IntegerWidth();
	return result;
}

uint32 PBitmap::GetPixel(float x, float y) const
{
	if (fPixels == nullptr || fBytesPerPixel != 4)
		return 0;
	// Written as a negated test so that a NaN coordinate also returns 0.
	if (!(x >= fOrigin.x && x < fOrigin.x + fWidth && y >= fOrigin.y && y < fOrigin.y + fHeight))
		return 0;
	const int32 row = (int32)(y - fOrigin.y);
	const int32 column = (int32)(x - fOrigin.x);
	// The float subtraction can round up to the size itself, so the integers are checked again.
	if (row >= fHeight || column >= fWidth)
		return 0;
	return ((const uint32*)fPixels)[(int64)row * fWidth + column];
}
