// The pixel buffer the graphics tests draw into: w x h words filled with one value, and a
// bitmap view of it at an origin.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "PBitmap.h"

struct Canvas {
	Canvas(int32 w, int32 h, uint32 fill = 0, PPoint origin = PPoint()) :
		pixels((size_t)w * h, fill),
		bitmap(PRect(origin.x, origin.y, origin.x + w, origin.y + h), 4, pixels.data())
	{
	}

	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * bitmap.Width() + x]; }
	// How many pixels hold value.
	int32 Count(uint32 value) const
	{
		int32 n = 0;
		for (uint32 p : pixels)
			n += p == value ? 1 : 0;
		return n;
	}
	// The positions whose pixel differs from the fill.
	std::set<std::pair<int32, int32>> Drawn(uint32 fill = 0) const
	{
		std::set<std::pair<int32, int32>> drawn;
		for (int32 y = 0; y < bitmap.Height(); y++)
			for (int32 x = 0; x < bitmap.Width(); x++)
				if (At(x, y) != fill)
					drawn.insert({x, y});
		return drawn;
	}

	std::vector<uint32> pixels;
	PBitmap bitmap;
};
