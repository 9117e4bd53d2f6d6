// What the song view's real-program tests share: the view found on the program's screen by the
// master track's first cell.
#pragma once

#include <algorithm>
#include <vector>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"

namespace songviewtest {


// The master track's first cell: its top-left corner places the view.
inline bool FindFirstCell(AppDriver& driver, const AppWindow& window, int32* cellX, int32* cellY,
	ScreenPicture* picture)
{
	return FindFirstSongCell(driver, window, cellX, cellY, picture);
}

// The near-white pixels a menu brings over the picture from before it opened.
inline int32 CountMenuPixels(const ScreenPicture& picture, const ScreenPicture& before)
{
	auto light = [](uint32 colour) {
		return (colour >> 16) >= 0xF0 && (colour >> 8 & 0xFF) >= 0xF0 && (colour & 0xFF) >= 0xF0;
	};
	int32 count = 0;
	for (int32 y = 0; y < picture.height; y++)
		for (int32 x = 0; x < picture.width; x++)
			count += light(picture.At(x, y)) && !light(before.At(x, y)) ? 1 : 0;
	return count;
}

// Waits for the first start's greeting, over the middle of the window, to fade out: until that
// band stays as it is for 2.5 s, longer than the greeting holds still between its fades. The
// picture after it; false when that does not happen in time.
inline bool WaitForGreetingToGo(AppDriver& driver, const AppWindow& window, ScreenPicture* picture)
{
	auto band = [](const ScreenPicture& p) {
		std::vector<uint32_t> pixels;
		for (int32 y = p.height * 40 / 100; y < p.height * 60 / 100; y += 2)
			for (int32 x = p.width * 25 / 100; x < p.width * 75 / 100; x += 2)
				pixels.push_back(p.At(x, y));
		return pixels;
	};
	std::vector<uint32_t> last = band(driver.Capture(window));
	double since = MonotonicMilliseconds();
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			std::vector<uint32_t> now = band(p);
			if (now != last) {
				last = std::move(now);
				since = MonotonicMilliseconds();
				return false;
			}
			return MonotonicMilliseconds() - since >= 2500;
		},
		15000, picture);
}

// Double-clicks the first phrase of the first track (the view placed by its first master-track
// cell), which shows it on the phrase editor page, where the master track is no more; opened
// receives that page. False when the page did not show.
inline bool OpenFirstPhraseInPhraseEditor(AppDriver& driver, const AppWindow& window, int32 cellX,
	int32 cellY, ScreenPicture* opened)
{
	constexpr uint32 kFragment = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;
	const int32 x = cellX + 64;
	const int32 y = cellY + kSongViewRulerHeight + 18;
	driver.Click(window, x, y);
	driver.Click(window, x, y);
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			return p.At(cellX, cellY) != kFragment && p.At(cellX + 100, cellY) != kFragment;
		},
		10000, opened);
}

// The phrase editor page's "Apply Changes To Phrase In Composition" at the window's first size
// (about x 310 to 577), pressed in its right part, past where "Apply Changes" ends.
inline void PressApplyToComposition(AppDriver& driver, const AppWindow& window)
{
	driver.Click(window, 520, 543);
}

// A note as the lanes draw it: a box of its outline colour (black, red while selected) around
// a few rows of fill (as many as the lane's zoom gives a row); its outline's columns and top.
struct NoteBox {
	int32 left, right, top;
};

// The note boxes inside the area from (fromX, fromY) to (toX, toY), from the left: each at least
// minWidth pixels wide.
inline std::vector<NoteBox> FindNoteBoxes(const ScreenPicture& p, int32 fromX, int32 fromY,
	int32 toX, int32 toY, int32 minWidth = 14)
{
	auto outline = [&](int32 x, int32 y) {
		const uint32 colour = p.At(x, y);
		return colour == 0 || colour == 0xEF0000;
	};
	std::vector<NoteBox> boxes;
	for (int32 y = fromY; y < toY; y++)
		for (int32 x = fromX; x < toX; x++) {
			if (!outline(x, y) || outline(x - 1, y) || outline(x, y + 1))
				continue;
			int32 bottom = y + 2;
			while (bottom < y + 12 && !outline(x, bottom))
				bottom++;
			if (bottom == y + 12)
				continue;
			int32 end = x;
			while (end < toX && outline(end + 1, y))
				end++;
			if (end - x >= minWidth - 2)
				boxes.push_back({x - 1, end + 1, y});
			x = end;
		}
	std::sort(boxes.begin(), boxes.end(),
		[](const NoteBox& a, const NoteBox& b) { return a.left < b.left; });
	return boxes;
}

}  // namespace songviewtest
