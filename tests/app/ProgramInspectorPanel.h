// What the tests of the real program's editing panels (a track's, a section's, a phrase's) share:
// the song of three one-bar sections they start on, and the panel a right press brings up, found
// on the screen.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PPoint.h"
#include "ui/core/UIColor.h"

// A song of one verse with one line of three sections, A, B and C, one bar each unless told
// (in ticks), and no track.
inline void WriteThreeSectionSong(const std::string& path, int32_t sectionTicks = 1024)
{
	Composition song;
	song.SetName("Untitled");
	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse 1");
	song.RootUnit()->AppendChild(verse);
	StructureUnit* line = new StructureUnit();
	line->SetName("Line 1");
	verse->AppendChild(line);
	for (const char* name : {"A", "B", "C"}) {
		StructureUnit* section = new StructureUnit();
		section->SetName(name);
		section->fLength = sectionTicks;
		line->AppendChild(section);
	}
	song.InvalidateStructure();
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

// The editing panels' colour, as near as the screen shows it: a shade of the gradient their
// background paints, from the colour a new user's panels have at the bottom to that colour under
// a half-opaque white (BlendColor with 0x80FFFFFF) at the top.
inline bool IsEditingPanelPixel(uint32_t colour)
{
	const uint32_t bottom = PackedHSVToRGB(0xFF555BC9);
	const uint32_t top = BlendColor(bottom, 0x80FFFFFF);
	auto channel = [](uint32_t c, int32_t shift) { return (int32_t)(c >> shift & 0xFF); };
	const int32_t g = channel(colour, 8), g0 = channel(bottom, 8), g1 = channel(top, 8);
	if (g < std::min(g0, g1) - 12 || g > std::max(g0, g1) + 12)
		return false;
	// How far up the gradient the green channel puts the pixel; red and blue must agree.
	const float t = g1 != g0 ? std::clamp((float)(g - g0) / (float)(g1 - g0), 0.0f, 1.0f) : 0;
	for (int32_t shift : {16, 0}) {
		const float expected = (float)channel(bottom, shift)
			+ t * (float)(channel(top, shift) - channel(bottom, shift));
		if (std::abs((float)channel(colour, shift) - expected) > 12)
			return false;
	}
	return true;
}

// The panel pixels of a picture.
inline int32_t CountEditingPanelPixels(const ScreenPicture& picture)
{
	int32_t count = 0;
	for (int32_t y = 0; y < picture.height; y++)
		for (int32_t x = 0; x < picture.width; x++)
			count += IsEditingPanelPixel(picture.At(x, y)) ? 1 : 0;
	return count;
}

// The top left of the first run of at least 200 pixels of the editing panels' colour, or
// (-1, -1).
inline PPoint PanelCorner(const ScreenPicture& p)
{
	for (int32_t y = 0; y < p.height; y++) {
		int32_t run = 0;
		for (int32_t x = 0; x < p.width; x++) {
			run = IsEditingPanelPixel(p.At(x, y)) ? run + 1 : 0;
			if (run >= 200)
				return PPoint((float)(x - run + 1), (float)y);
		}
	}
	return PPoint(-1, -1);
}

// The picture once it has stayed the same for half a second (a panel fading in has finished).
inline ScreenPicture StillPicture(AppDriver& driver, const AppWindow& window)
{
	ScreenPicture picture;
	(void)driver.WaitForStill(window, ScreenArea{0, 0, window.width, window.height}, 500, 8000,
		&picture);
	return picture;
}

// The top-left corner of the panel a press brings up: of the panel's pixels that were not so
// before it, once there are more than minimum of them and the panel has faded in; false when no
// panel comes in time (the last picture is written beside the build as
// program-panel-failed.png).
inline bool FindNewEditingPanel(AppDriver& driver, const AppWindow& window,
	const ScreenPicture& before, int32_t* left, int32_t* top, ScreenPicture* picture,
	int32_t minimum = 10000)
{
	auto corner = [&](const ScreenPicture& p) {
		int32_t count = 0;
		*left = p.width;
		*top = p.height;
		for (int32_t y = 0; y < p.height; y++)
			for (int32_t x = 0; x < p.width; x++)
				if (IsEditingPanelPixel(p.At(x, y)) && !IsEditingPanelPixel(before.At(x, y))) {
					count++;
					*left = std::min(*left, x);
					*top = std::min(*top, y);
				}
		return count > minimum;
	};
	// The panel fades in: its corner is read once it stands still.
	bool found = driver.WaitForPicture(window, corner, 10000, picture);
	if (found) {
		*picture = StillPicture(driver, window);
		found = corner(*picture);
	}
	if (!found)
		(void)picture->WritePng(std::string(MELVANTA_BUILD_DIR) + "/program-panel-failed.png");
	return found;
}

// The top left of a panel that came in beside another whose own pixels changed too (its row
// selected): the first column and the first row that hold at least `edge` pixels of the panel's
// colour that were not so before; 0 where none does.
inline void FindPanelBeside(const ScreenPicture& before, const ScreenPicture& after, int32_t* left,
	int32_t* top, int32_t edge = 60)
{
	auto fresh = [&](int32_t x, int32_t y) {
		return IsEditingPanelPixel(after.At(x, y)) && !IsEditingPanelPixel(before.At(x, y));
	};
	auto first = [&](bool columns) {
		const int32_t lines = columns ? after.width : after.height;
		const int32_t length = columns ? after.height : after.width;
		for (int32_t line = 0; line < lines; line++) {
			int32_t count = 0;
			for (int32_t along = 0; along < length; along++)
				count += (columns ? fresh(line, along) : fresh(along, line)) ? 1 : 0;
			if (count >= edge)
				return line;
		}
		return 0;
	};
	*left = first(true);
	*top = first(false);
}
