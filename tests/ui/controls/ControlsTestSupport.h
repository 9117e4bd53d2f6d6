// A pixel buffer with a bitmap view for the control tests, and pinned fonts.
#pragma once

#include <vector>

#include "graphics/PBitmap.h"
#include "graphics/PNativeFont.h"

struct TestCanvas {
	TestCanvas(int32 w, int32 h, uint32 fill = 0, PPoint origin = PPoint())
		: pixels((size_t)w * h, fill),
		  bitmap(PRect(origin.x, origin.y, origin.x + w, origin.y + h), 4, pixels.data())
	{
	}

	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * bitmap.Width() + x]; }
	void Set(int32 x, int32 y, uint32 value) { pixels[(size_t)y * bitmap.Width() + x] = value; }

	std::vector<uint32> pixels;
	PBitmap bitmap;
};

inline void PinControlTestFonts()
{
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Arial", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}
