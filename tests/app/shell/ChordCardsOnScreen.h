// The chord cards of the real program's Composition page and the base-note buttons of its chord
// palette, as a test finds them on a captured picture.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/AppDriver.h"

// The Composition page's chord cards (CompositionOverview).
constexpr uint32_t kCardColour = 0x3C5A78;
constexpr int32_t kCardHeight = 54;

struct PixelRun {
	int32_t left, right, y;
	int32_t Centre() const { return (left + right) / 2; }
};

// The runs of at least minimum pixels in a row that pass the test.
template <typename Test>
inline std::vector<PixelRun> RunsInRow(const ScreenPicture& picture, int32_t y, int32_t minimum,
	Test test)
{
	std::vector<PixelRun> runs;
	int32_t start = -1;
	for (int32_t x = 0; x <= picture.width; x++) {
		const bool inside = x < picture.width && test(picture.At(x, y));
		if (inside && start < 0)
			start = x;
		if (!inside && start >= 0) {
			if (x - start >= minimum)
				runs.push_back({start, x - 1, y});
			start = -1;
		}
	}
	return runs;
}

// The top row that holds at least count such runs.
template <typename Test>
inline std::vector<PixelRun> FirstRowOfRuns(const ScreenPicture& picture, int32_t count,
	int32_t minimum, Test test)
{
	for (int32_t y = 0; y < picture.height; y++) {
		std::vector<PixelRun> runs = RunsInRow(picture, y, minimum, test);
		if ((int32_t)runs.size() >= count)
			return runs;
	}
	return {};
}

// The light faces of the List view's base-note buttons.
inline bool IsLightFace(uint32_t pixel)
{
	const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
	return r >= 0xE0 && g >= 0xE0 && b >= 0xE0 && std::abs(r - b) < 8;
}
