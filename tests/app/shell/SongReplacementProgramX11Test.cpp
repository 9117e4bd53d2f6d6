// The real program's panels across replacements of its song: a panel opened on a track and
// closed again, then an undo and a redo that replace the song, leave the program running with
// no sanitizer report.
#include <string>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/inspectors/ProgramInspectorsSupport.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewProgramSupport.h"

namespace {

// The panel's close button, left of its title, from the panel's top left.
constexpr int32_t kCloseX = 17, kCloseY = 8;

bool NoSanitizerReport(AppDriver& driver)
{
	return driver.StandardError().find("Sanitizer") == std::string::npos;
}

}  // namespace

TEST(SongReplacementProgramX11, ATrackPanelClosedBeforeAnUndoAndARedoLeavesNoStalePointer)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	const std::string song = folder + "/Recovered.mvCOMP";
	int32_t cellX = -1, cellY = -1;
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY));
	(void)driver.Capture(window).WritePng("/tmp/h63/fresh.png");

	// A right press on the first track's header opens its panel; its close button closes it.
	ScreenPicture before = driver.Capture(window);
	driver.Click(window, cellX - 60, cellY + kSongViewRulerHeight + 6, 3);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &panel));
	(void)panel.WritePng("/tmp/h63/panel.png");
	driver.Click(window, left + kCloseX, top + kCloseY);
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountEditingPanelPixels(p) < 100; }, 5000));

	// A track added, undone and done again: each replaces the song.
	driver.Key("a");
	ASSERT_TRUE(Ends(WaitForVersion(folder, song, "' added").versions, "' added"));
	driver.Key("z");
	ASSERT_TRUE(driver.WaitForIdle(window));
	driver.Key("y");
	ASSERT_TRUE(driver.WaitForIdle(window));
	ASSERT_TRUE(driver.IsRunning()) << driver.StandardError();
	EXPECT_TRUE(NoSanitizerReport(driver)) << driver.StandardError();
}
