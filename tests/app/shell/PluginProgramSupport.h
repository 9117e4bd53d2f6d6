// Plug-ins in the real program, as its tests find them: the plug-in library's scan taken, and the
// editing panel's rows of controls found on the screen.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"

// The plug-in library's scan has been taken: the settings remember every file it found.
inline bool LibraryRemembered(const std::string& folder, size_t files)
{
	const std::string settings = folder + "/SettingsV2";
	if (!std::filesystem::exists(settings + "/settings"))
		return false;
	PPreferenceFile file("settings", settings.c_str(), false);
	PMessage library;
	if (file.FindMessage("vstilibrary", &library) != P_OK)
		return false;
	size_t count = 0;
	while (library.GetString("path", (int32)count) != nullptr)
		count++;
	return count == files;
}

// The panel's green, plain or with the blurred page beneath showing through it.
inline bool IsPanelGreen(uint32_t pixel)
{
	const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
	return IsEditingPanelPixel(pixel) || (g >= r + 24 && g >= b + 24);
}

// A control's face across a panel's row: from its left to past its right.
struct RowControl {
	int32_t left, right;
	int32_t Middle() const { return (left + right) / 2; }
};

// The controls standing across row y of the panel between left and right, left to right: the
// runs of at least 20 pixels that are not the panel's (a label's letters make only short ones).
inline std::vector<RowControl> ControlsInRow(const ScreenPicture& picture, int32_t left,
	int32_t right, int32_t y)
{
	std::vector<RowControl> controls;
	int32_t start = -1;
	// A run the row's end cuts off is not a control's.
	for (int32_t x = left; x < right; x++) {
		const bool face = !IsPanelGreen(picture.At(x, y));
		if (face && start < 0)
			start = x;
		if (!face && start >= 0) {
			if (x - start >= 20)
				controls.push_back({start, x});
			start = -1;
		}
	}
	return controls;
}
