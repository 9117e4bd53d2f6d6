// What the tests of the real program's inspector panels share: the default song of three
// one-bar sections they start on, and the panel a right press brings up, found on the screen.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"

// A song of one verse with one line of three sections, A, B and C, one bar each, and no track.
inline void WriteThreeSectionSong(const std::string& path)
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
		section->fLength = 1024;
		line->AppendChild(section);
	}
	song.InvalidateStructure();
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

// The inspectors' panel colour, as near as the screen shows it.
inline bool IsInspectorPanelPixel(uint32_t colour)
{
	const int32_t r = (int32_t)(colour >> 16), g = (int32_t)(colour >> 8 & 0xFF),
				  b = (int32_t)(colour & 0xFF);
	return std::abs(r - 0x55) <= 12 && std::abs(g - 0x5B) <= 12 && std::abs(b - 0xC9) <= 12;
}

// The top-left corner of the panel a press brings up: of the panel's pixels that were not so
// before it, once there are more than minimum of them; false when no panel comes in time (the
// last picture is written beside the build as program-inspector-failed.png).
inline bool FindNewInspectorPanel(AppDriver& driver, const AppWindow& window,
	const ScreenPicture& before, int32_t* left, int32_t* top, ScreenPicture* picture,
	int32_t minimum = 10000)
{
	const bool found = driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			int32_t count = 0;
			*left = p.width;
			*top = p.height;
			for (int32_t y = 0; y < p.height; y++)
				for (int32_t x = 0; x < p.width; x++)
					if (IsInspectorPanelPixel(p.At(x, y))
						&& !IsInspectorPanelPixel(before.At(x, y))) {
						count++;
						*left = std::min(*left, x);
						*top = std::min(*top, y);
					}
			return count > minimum;
		},
		10000, picture);
	if (!found)
		(void)picture->WritePng(std::string(MELVANTA_BUILD_DIR) + "/program-inspector-failed.png");
	return found;
}
