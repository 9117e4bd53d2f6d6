// The file inspector's "Recents" button and the rows of the recent-files panel it opens in the
// real program's song editor, as a test finds them on a captured picture, and the picture of a
// window that has stopped changing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/AppDriver.h"
#include "app/shell/ChordCardsOnScreen.h"

// A browser panel's own controls: grey against the panel's blue.
inline bool IsGrey(uint32_t pixel)
{
	const int32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
	return std::abs(r - b) < 16 && std::abs(g - b) < 16;
}

inline bool IsPanelBlue(uint32_t pixel)
{
	const int32_t r = pixel >> 16 & 0xFF, b = pixel & 0xFF;
	return b >= r + 0x40;
}

// The picture once it has stayed the same for half a second (a panel fading in has finished).
inline ScreenPicture StillPicture(AppDriver& driver, const AppWindow& window)
{
	ScreenPicture picture;
	(void)driver.WaitForStill(window, ScreenArea{0, 0, window.width, window.height}, 500, 8000,
		&picture);
	return picture;
}

// The recent-files panel's green.
inline bool IsRecentsGreen(uint32_t pixel)
{
	const int32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
	return g >= r + 24 && g >= b + 24;
}

// The file inspector's "Recents": the narrow control right of "Open Composition...", on the
// inspector's blue, below the row given; its row, or -1.
inline int32_t FindRecentsButton(const ScreenPicture& picture, int32_t from, PixelRun* recents)
{
	for (int32_t y = from; y < picture.height; y++) {
		const std::vector<PixelRun> runs = RunsInRow(picture, y, 30, IsGrey);
		if (runs.size() >= 2 && runs[0].right - runs[0].left > 100
			&& runs[1].right - runs[1].left < 80 && runs[1].right + 8 < picture.width
			&& IsPanelBlue(picture.At(runs[1].right + 8, y))) {
			*recents = runs[1];
			return y + 6;
		}
	}
	return -1;
}

// The rows of the recent-files panel opened below the "Recents" button, top first: the panel's
// green parted by the rows' frames, whose top and bottom edges stand at their left.
inline std::vector<int32_t> RecentRows(const ScreenPicture& picture, const PixelRun& recents,
	int32_t from)
{
	std::vector<std::pair<int32_t, int32_t>> bands;
	for (int32_t y = from; y < picture.height; y++) {
		bool edge = false;
		for (const PixelRun& run :
			RunsInRow(picture, y, 30, [](uint32_t pixel) { return !IsRecentsGreen(pixel); }))
			edge = edge
				|| (run.left >= recents.left - 5 && run.left < recents.left + 20
					&& run.right < recents.left + 340);
		if (!edge)
			continue;
		if (!bands.empty() && bands.back().second == y - 1)
			bands.back().second = y;
		else
			bands.push_back({y, y});
	}
	// A frame drawn filled is one band; an open one two thin ones.
	std::vector<int32_t> rows;
	for (size_t i = 0; i < bands.size(); i++) {
		if (bands[i].second - bands[i].first >= 8)
			rows.push_back((bands[i].first + bands[i].second) / 2);
		else if (i + 1 < bands.size()) {
			rows.push_back((bands[i].first + bands[i + 1].second) / 2);
			i++;
		}
	}
	return rows;
}
