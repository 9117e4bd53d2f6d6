// The two tick pictures of check boxes, made once from a coverage table built into the program.
#include "UICheckBoxImages.h"

#include <mutex>

#include "graphics/PBitmap.h"

namespace {

// Expands one 9 by 9 coverage table into a white and a black picture whose alpha is the coverage.
// Both accessors go through Images(), which builds the pair under a once flag, so threads racing
// on the first call get the same finished pictures.
constexpr int32 kTickSize = 9;

// clang-format off
const uint8 kTickCoverage[kTickSize * kTickSize] = {
	  0,   0,   0,   0,   0,   0,   0,  90, 200,
	  0,   0,   0,   0,   0,   0,  90, 255, 160,
	  0,   0,   0,   0,   0,  90, 255, 200,  20,
	 70,   0,   0,   0,  90, 255, 200,  20,   0,
	220, 120,   0,  90, 255, 200,  20,   0,   0,
	120, 255, 140, 255, 200,  20,   0,   0,   0,
	  0, 140, 255, 255,  20,   0,   0,   0,   0,
	  0,   0, 170, 140,   0,   0,   0,   0,   0,
	  0,   0,   0,   0,   0,   0,   0,   0,   0,
};
// clang-format on

struct TickImages {
	uint32 lightPixels[kTickSize * kTickSize];
	uint32 darkPixels[kTickSize * kTickSize];
	PBitmap light;
	PBitmap dark;
};

TickImages* sImages = nullptr;
std::once_flag sOnce;

void Fill(uint32* pixels, uint32 rgb)
{
	// Coverage becomes the top byte, so rgb must leave that byte zero: 90 with 0xFFFFFF gives
	// 0x5AFFFFFF.
	for (int32 i = 0; i < kTickSize * kTickSize; i++)
		pixels[i] = (uint32)kTickCoverage[i] << 24 | rgb;
}

const TickImages* Images()
{
	std::call_once(sOnce, [] {
		TickImages* images = new TickImages;
		Fill(images->lightPixels, 0xFFFFFF);
		Fill(images->darkPixels, 0x000000);
		const PRect frame(0, 0, kTickSize, kTickSize);
		// The pixel arrays share one heap object with the bitmaps, so they last as long as these
		// do.
		images->light = PBitmap(frame, 4, images->lightPixels);
		images->dark = PBitmap(frame, 4, images->darkPixels);
		sImages = images;
	});
	return sImages;
}

}  // namespace

const PBitmap* LightTickImage()
{
	return &Images()->light;
}

const PBitmap* DarkTickImage()
{
	return &Images()->dark;
}
