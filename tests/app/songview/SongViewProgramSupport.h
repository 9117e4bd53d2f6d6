// What the song view's real-program tests share: the view found on the program's screen by the
// master track's first cell.
#pragma once

#include "app/AppDriver.h"
#include "app/songview/SongViewServices.h"

namespace songviewtest {

constexpr uint32 kFragmentPixel = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;

// The master track's first cell: its top-left corner places the view.
inline bool FindFirstCell(AppDriver& driver, const AppWindow& window, int32* cellX, int32* cellY,
	ScreenPicture* picture)
{
	*cellX = -1;
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			for (int32 y = 0; y < p.height && *cellX < 0; y++)
				for (int32 x = 0; x < p.width && *cellX < 0; x++)
					if (p.At(x, y) == kFragmentPixel && p.At(x + 100, y) == kFragmentPixel
						&& p.At(x, y + 10) == kFragmentPixel) {
						*cellX = x;
						*cellY = y;
					}
			return *cellX >= 0;
		},
		20000, picture);
}

}  // namespace songviewtest
