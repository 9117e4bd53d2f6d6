// The inspector panels in the real program under the test X server: the timeline panel's
// structure commands on the song and undone, and the panels' fades in the colour and the
// transparency the settings give.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/inspectors/InspectorTestSupport.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PPreferenceFile.h"
#include "phrases/PlacedPhrase.h"

#include "ProgramInspectorsSupport.h"

namespace {

constexpr int32_t kBarPixels = 128;

// A picture the test keeps, beside the build.
std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

int32_t Luma(uint32_t pixel)
{
	return (int32_t)((pixel >> 16 & 0xFF) * 3 + (pixel >> 8 & 0xFF) * 6 + (pixel & 0xFF)) / 10;
}

std::vector<int32> Positions(const Composition* song)
{
	std::vector<int32> positions;
	const Track* track = song != nullptr && song->CountTracks() > 0 ? song->TrackAt(0) : nullptr;
	for (int32 i = 0; track != nullptr && i < track->CountPhrases(); i++)
		positions.push_back(track->PhraseAt(i)->GetPosition());
	return positions;
}

// The real program under the test's X server, with the built-in generators the stored songs name.
class ProgramPanelsX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver = std::make_unique<AppDriver>();
		ASSERT_TRUE(fDriver->HasInputTurn());
	}

	inspectortest::Generators fGenerators;
	std::unique_ptr<AppDriver> fDriver;
};

}  // namespace

TEST_F(ProgramPanelsX11, TheTimelineRemovesARegionAndInsertsAMeasureAndUndoBringsEachBack)
{
	AppDriver& driver = *fDriver;
	AppWindow window = StartOnSong(driver);
	ASSERT_TRUE(window) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	const std::string song = folder + "/Recovered.mvCOMP";
	// A harmony track: a phrase on each of the three bars.
	ASSERT_TRUE(AddHarmonyTrack(driver, folder, song));
	int32_t cellX = -1, cellY = -1;
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY));
	const int32_t rulerY = cellY - 10;
	// How many bars the timeline shows: it is white up to the song's end, light grey after it.
	auto bars = [&](const ScreenPicture& p) {
		int32_t count = 0;
		while (count < 6 && Luma(p.At(cellX + count * kBarPixels + 16, cellY - 5)) > 0xF4)
			count++;
		return count;
	};
	ASSERT_EQ(bars(driver.Capture(window)), 3);

	// A drag over the second bar on the timeline makes it the region; a right press there opens
	// the timeline's panel, its actions tab its structure commands.
	driver.Drag(window, cellX + kBarPixels + 1, rulerY, cellX + 2 * kBarPixels + 1, rulerY, 150);
	ScreenPicture before = driver.Capture(window);
	driver.Click(window, cellX + kBarPixels + 64, rulerY, 3);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &panel));
	driver.Click(window, left + 37, top + 33);
	panel = StillPicture(driver, window);
	EXPECT_TRUE(panel.WritePng(PicturePath("program-timeline-actions.png")));

	// "Remove Region": the song a bar shorter, the third bar's phrase where the second was.
	driver.Click(window, left + 60, top + 57);
	Stored stored = WaitForVersion(folder, song, "Timeline range removed (destructive)");
	ASSERT_TRUE(Ends(stored.versions, "Timeline range removed (destructive)"))
		<< stored.versions.back();
	ASSERT_NE(stored.newest, nullptr);
	EXPECT_EQ(stored.newest->RootUnit()->fLength, 2 * 1024);
	EXPECT_EQ(Positions(stored.newest.get()), (std::vector<int32>{0, 1024}));
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return bars(p) == 2; }, 5000));
	// Undone: three bars again.
	driver.Key("z");
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return bars(p) == 3; }, 5000))
		<< driver.Capture(window).WritePng(PicturePath("program-timeline-undo-failed.png"));

	// "Insert One Measure" at the second bar's start, on the song the undo brought back: a bar
	// longer, the phrases from there one bar later. (The undo's composition starts its player at
	// the song's start, which the cursor follows. A click on the ruler puts it back, once a drag
	// in the first bar, left of the panel, has moved the region's kept ends away from it: a click
	// by one of them would take the region up again.)
	driver.Drag(window, cellX + 40, rulerY, cellX + 100, rulerY, 150);
	(void)driver.WaitForPicture(
		window, [](const ScreenPicture&) { return false; }, 700);
	driver.Click(window, cellX + kBarPixels + 1, rulerY);
	panel = StillPicture(driver, window);
	driver.Click(window, left + 60, top + 76);
	stored = WaitForVersion(folder, song, "One measure (4 beats) added to timeline");
	ASSERT_TRUE(Ends(stored.versions, "One measure (4 beats) added to timeline"))
		<< stored.versions.back()
		<< driver.Capture(window).WritePng(PicturePath("program-timeline-insert-failed.png"));
	EXPECT_EQ(stored.newest->RootUnit()->fLength, 4 * 1024);
	EXPECT_EQ(Positions(stored.newest.get()), (std::vector<int32>{0, 2048, 3072}));
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return bars(p) == 4; }, 5000));
	driver.Key("z");
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return bars(p) == 3; }, 5000));
	// What the song is after that undo, as the next command's version holds it: "Insert One
	// Beat" at the cursor, which stands at a bar's start (where the insert left it, or the song's
	// start, where the undo's player may have taken it). The phrases at 0, 1024 and 2048 again,
	// those from the cursor on a beat later.
	panel = StillPicture(driver, window);
	driver.Click(window, left + 60, top + 57);
	stored = WaitForVersion(folder, song, "One beat added to timeline");
	ASSERT_TRUE(Ends(stored.versions, "One beat added to timeline")) << stored.versions.back();
	EXPECT_EQ(stored.newest->RootUnit()->fLength, 3 * 1024 + 256);
	const std::vector<int32> positions = Positions(stored.newest.get());
	bool restored = false;
	for (int32 cursor : {0, 1024, 2048}) {
		std::vector<int32> expected;
		for (int32 position : {0, 1024, 2048})
			expected.push_back(position >= cursor ? position + 256 : position);
		restored = restored || positions == expected;
	}
	EXPECT_TRUE(restored) << ::testing::PrintToString(positions);

	driver.RequestClose(window);
	EXPECT_TRUE(driver.WaitForWindow("alert", 10000));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

TEST_F(ProgramPanelsX11, PanelsFadeInAndOutInTheColourAndTransparencyOfTheSettings)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	{
		// A red panel, half see-through, fading in for 1.5 s and out for 1 s.
		std::filesystem::create_directories(folder + "/SettingsV2");
		PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), true);
		settings.SetInt32("panelcolorhsv", (int32)0xFF00FFC0, true);
		settings.SetFloat("paneltransparency", 0.5f, true);
		settings.SetInt32("panelinanimation", 1500000, true);
		settings.SetInt32("paneloutanimation", 1000000, true);
		ASSERT_EQ(settings.Save(), P_OK);
	}
	AppWindow window = StartOnSong(driver);
	ASSERT_TRUE(window) << driver.StandardError();
	int32_t cellX = -1, cellY = -1;
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY));
	const int32_t rulerY = cellY - 10;
	const ScreenPicture before = driver.Capture(window);
	auto red = [](uint32_t pixel) {
		const int32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
		return r > g + 40 && r > b + 40;
	};

	// Shown: a row through it finds its left edge; a point just inside it, on the panel's plain
	// background, is where the fades are watched.
	driver.Click(window, cellX + kBarPixels + 64, rulerY, 3);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) { return red(p.At(cellX + kBarPixels + 80, cellY + 100)); },
		5000));
	const ScreenPicture shown = StillPicture(driver, window);
	EXPECT_TRUE(shown.WritePng(PicturePath("program-panel-settings.png")));
	const int32_t y = cellY + 100;
	int32_t edge = 0;
	while (edge < shown.width && !red(shown.At(edge, y)))
		edge++;
	ASSERT_LT(edge, shown.width);
	int32_t top = y;
	while (top > 0 && red(shown.At(edge + 4, top - 1)))
		top--;
	const int32_t x = edge + 5;
	const uint32_t behind = before.At(x, y);
	const uint32_t panel = shown.At(x, y);
	// Half of the panel's red and half of what lies behind: the red of "panelcolorhsv" (192, 0,
	// 0) at the panel's bottom, lightened halfway to white at its top.
	const int32_t behindRed = behind >> 16 & 0xFF, behindGreen = behind >> 8 & 0xFF;
	const int32_t panelRed = panel >> 16 & 0xFF, panelGreen = panel >> 8 & 0xFF;
	EXPECT_GE(panelRed, (0xC0 + behindRed) / 2 - 6) << std::hex << panel << " over " << behind;
	EXPECT_LE(panelRed, (0xE0 + behindRed) / 2 + 6) << std::hex << panel << " over " << behind;
	EXPECT_LE(panelGreen, (0x80 + behindGreen) / 2 + 6) << std::hex << panel << " over " << behind;

	// The red channel of the point, watched from now until it settles at the end; true when a
	// value between the two ends was seen at least wait ms after the first change.
	auto fades = [&](uint32_t from, uint32_t to, double wait) {
		const auto channel = [](uint32_t pixel) { return (int32_t)(pixel >> 16 & 0xFF); };
		const double start = MonotonicMilliseconds();
		double changed = -1;
		bool between = false;
		while (MonotonicMilliseconds() - start < 4000) {
			const int32_t now = channel(driver.PixelAt(window, x, y));
			const double at = MonotonicMilliseconds();
			if (changed < 0 && std::abs(now - channel(from)) > 4)
				changed = at;
			if (changed >= 0 && std::abs(now - channel(from)) > 4 && std::abs(now - channel(to)) > 4
				&& at - changed >= wait)
				between = true;
			if (changed >= 0 && std::abs(now - channel(to)) <= 2)
				return between;
			usleep(20000);
		}
		return false;
	};
	// Its close button, left of its title, fades it out over its second.
	driver.Click(window, edge + 17, top + 8, 1, 0);
	EXPECT_TRUE(fades(panel, behind, 300));
	// Opened again, it fades in over its second and a half.
	driver.Click(window, cellX + kBarPixels + 64, rulerY, 3, 0);
	EXPECT_TRUE(fades(behind, panel, 500));
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
}
