// The toggle pictures, drawn once into pixel buffers of their own.
#include "EnvelopeToggleImages.h"

#include "graphics/PAntialiasedShapes.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"

namespace {

// Four small pictures are painted in code and handed out as bitmap pointers by enum value. The
// first EnvelopeToggleBitmap call runs MakeImages, which sets each bitmap over the pixel array
// beside it and draws a slider, an envelope or both into it. Later calls only index the finished
// array.
constexpr int32 kSize = 16;
constexpr int32 kImageCount = 4;
constexpr uint32 kDark = 0xFF202020;
constexpr uint32 kLight = 0xFFA8A8A8;

struct ToggleImage {
	uint32 pixels[kSize * kSize] = {};
	PBitmap bitmap;
};

void DrawSlider(const PBitmap& bitmap, uint32 colour)
{
	FillRect(bitmap, PRect(2, 3, 14, 4), 0, colour);
	FillRect(bitmap, PRect(9, 1, 11, 6), 0, colour);
}

void DrawEnvelope(const PBitmap& bitmap, uint32 colour)
{
	const float points[3][2] = {{2, 14}, {7, 8}, {13, 11}};
	DrawAntialiasedLine(&bitmap, points[0][0], points[0][1], points[1][0], points[1][1], colour);
	DrawAntialiasedLine(&bitmap, points[1][0], points[1][1], points[2][0], points[2][1], colour);
	// Each point gets a square handle centred on it: for {7, 8} the rectangle runs from (6, 7) to
	// (8, 9).
	for (const auto& point : points)
		FillRect(bitmap, PRect(point[0] - 1, point[1] - 1, point[0] + 1, point[1] + 1), 0, colour);
}

ToggleImage* MakeImages()
{
	static ToggleImage sImages[kImageCount];
	for (ToggleImage& image : sImages)
		image.bitmap = PBitmap(PRect(0, 0, kSize, kSize), 4, image.pixels);
	DrawSlider(sImages[kValueInForceImage].bitmap, kDark);
	DrawEnvelope(sImages[kValueInForceImage].bitmap, kLight);
	DrawSlider(sImages[kEnvelopeInForceImage].bitmap, kLight);
	DrawEnvelope(sImages[kEnvelopeInForceImage].bitmap, kDark);
	DrawEnvelope(sImages[kEnvelopeHiddenImage].bitmap, kLight);
	DrawEnvelope(sImages[kEnvelopeShownImage].bitmap, kDark);
	return sImages;
}

}  // namespace

const PBitmap* EnvelopeToggleBitmap(EnvelopeToggleImage image)
{
	// A function-local static is initialised once even when several threads arrive together, so
	// the drawing is never repeated.
	static ToggleImage* const sImages = MakeImages();
	if (image < 0 || image >= kImageCount)
		return nullptr;
	return &sImages[image].bitmap;
}
