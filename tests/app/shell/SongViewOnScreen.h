// The song view of the real program as a test finds it on a captured picture.
#pragma once

#include <cstdint>

#include "app/AppDriver.h"
#include "app/songview/SongViewServices.h"

constexpr uint32_t kFragment = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;

// The master track's first cell, found as the song view draws it: its left edge (and its top in
// *top), or -1.
inline int32_t FirstCellLeft(const ScreenPicture& p, int32_t* top)
{
	for (int32_t y = 0; y < p.height; y++)
		for (int32_t x = 0; x + 100 < p.width; x++)
			if (p.At(x, y) == kFragment && p.At(x + 100, y) == kFragment
				&& p.At(x, y + 10) == kFragment) {
				*top = y;
				return x;
			}
	return -1;
}
