// The file inspector's "Recents" button and the rows of the recent-files panel it opens in the
// real program's song editor, as a test finds them on a captured picture, and the picture of a
// window that has stopped changing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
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

// The recent-files panel's green.
inline bool IsRecentsGreen(uint32_t pixel)
{
	const int32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
	return g >= r + 24 && g >= b + 24;
}

// The file inspector's "Recents": the narrow control right of a wide action button, on the
// inspector's panel, the first below the row given; the middle of its rows, or -1. Its last row
// goes to *last when asked.
inline int32_t FindRecentsButton(const ScreenPicture& picture, int32_t from, PixelRun* recents,
	int32_t* last = nullptr)
{
	auto beside = [&](int32_t y, PixelRun* found) {
		const std::vector<PixelRun> runs = RunsInRow(picture, y, 30, IsGrey);
		if (runs.size() < 2 || runs[0].right - runs[0].left <= 100
			|| runs[1].right - runs[1].left >= 80 || runs[1].right + 8 >= picture.width
			|| !IsEditingPanelPixel(picture.At(runs[1].right + 8, y)))
			return false;
		*found = runs[1];
		return true;
	};
	for (int32_t y = std::max(0, from); y < picture.height; y++) {
		if (!beside(y, recents))
			continue;
		int32_t end = y;
		PixelRun next{};
		while (end + 1 < picture.height && beside(end + 1, &next)
			&& std::abs(next.left - recents->left) <= 2)
			end++;
		if (last != nullptr)
			*last = end;
		return (y + end) / 2;
	}
	return -1;
}

// The rows of the recent-files panel opened at the "Recents" button's right-top corner, top
// first: the panel's green parted by the rows' frames, whose top and bottom edges stand at their
// left, the panel's inset right of the button.
inline std::vector<int32_t> RecentRows(const ScreenPicture& picture, const PixelRun& recents,
	int32_t from)
{
	const int32_t rowsLeft = recents.right + 10;
	std::vector<std::pair<int32_t, int32_t>> bands;
	for (int32_t y = from; y < picture.height; y++) {
		bool edge = false;
		for (const PixelRun& run :
			RunsInRow(picture, y, 30, [](uint32_t pixel) { return !IsRecentsGreen(pixel); }))
			edge = edge
				|| (run.left >= rowsLeft - 5 && run.left < rowsLeft + 20
					&& run.right < rowsLeft + 340);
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
