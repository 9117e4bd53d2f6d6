// The real program's panels, pages and browsers across the replacements of its song (undo, redo,
// a revert on the history page, New, Open, a recovery after a kill): whatever was opened and
// closed before (the panels, the browsers, the pages, the help panel and the chord palette), or
// left open, the program runs on with no sanitizer report, and a panel opened again shows the
// new song.
#include <algorithm>
#include <string>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/ProgramInspectorPanel.h"
#include "app/inspectors/ProgramInspectorsSupport.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewProgramSupport.h"

#include "ChordCardsOnScreen.h"
#include "ProgramCommandRow.h"
#include "ToolbarIconsOnScreen.h"

namespace {

// The panel's close button, left of its title, from the panel's top left.
constexpr int32_t kCloseX = 17, kCloseY = 8;

bool NoSanitizerReport(AppDriver& driver)
{
	return driver.StandardError().find("Sanitizer") == std::string::npos;
}

// The places the test presses, in the main window: the tabs of its pages, the buttons that
// open the browsers, the New button, and on the history page its first version and Revert.
constexpr int32_t kTabY = 8;
const int32_t kTabX[] = {150, 255, 345, 400, 487, 550, 45};  // Composition last
constexpr int32_t kBrowserButtonY = 133;
const int32_t kBrowserButtonX[] = {22, 53, 84, 115, 147, 178};
constexpr int32_t kBrowserCloseX = 8, kBrowserCloseY = 72;
constexpr int32_t kNewX = 35, kNewY = 32;
// The "No" of the question whether to save the song, in its window.
constexpr int32_t kNoX = 169, kNoY = 70;
constexpr int32_t kFirstVersionX = 240, kFirstVersionY = 51;
constexpr int32_t kRevertX = 255, kRevertY = 520;

// The program after a replacement of its song: still running, nothing reported.
void ExpectAlive(AppDriver& driver, const AppWindow& window, const char* step)
{
	SCOPED_TRACE(step);
	EXPECT_TRUE(driver.WaitForIdle(window));
	ASSERT_TRUE(driver.IsRunning()) << driver.StandardError();
	EXPECT_TRUE(NoSanitizerReport(driver)) << driver.StandardError();
}

// Opens the panel a right press at (x, y) brings up and closes it with its close button; false
// when no panel comes or it does not go.
bool OpenAndClosePanel(AppDriver& driver, const AppWindow& window, int32_t x, int32_t y,
	bool close = true, uint32_t button = 3)
{
	const ScreenPicture before = driver.Capture(window);
	driver.Click(window, x, y, button);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	if (!FindNewEditingPanel(driver, window, before, &left, &top, &panel, 4000))
		return false;
	if (!close)
		return true;
	driver.Click(window, left + kCloseX, top + kCloseY);
	return driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountEditingPanelPixels(p) < 100; }, 5000);
}

// The track panel's Name row (its field's box and text) from the panel's top left.
constexpr int32_t kNameLeft = 70, kNameTop = 48, kNameRight = 236, kNameBottom = 66;

// The pixels of the Name row of the track panel whose top left is at corner.
std::vector<uint32_t> NameRow(const ScreenPicture& picture, PPoint corner)
{
	std::vector<uint32_t> row;
	for (int32_t py = (int32_t)corner.y + kNameTop; py < (int32_t)corner.y + kNameBottom; py++)
		for (int32_t px = (int32_t)corner.x + kNameLeft; px < (int32_t)corner.x + kNameRight; px++)
			row.push_back(picture.At(px, py));
	return row;
}

// The pointer where no element shows a tip: the song view's empty rows right of the panels.
void AwayFromTips(AppDriver& driver, const AppWindow& window)
{
	driver.MoveTo(window, window.width * 3 / 4, window.height - 90);
}

// The first track's panel, opened by a right press on its header at (x, y) and come to rest:
// its Name row's pixels, its top left and where its close button lies; no pixels when no panel
// came.
std::vector<uint32_t> OpenTrackPanelName(AppDriver& driver, const AppWindow& window, int32_t x,
	int32_t y, PPoint* nameField = nullptr, PPoint* closeButton = nullptr,
	PPoint* topLeft = nullptr)
{
	const ScreenPicture before = StillPicture(driver, window);
	driver.Click(window, x, y, 3);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	if (!FindNewEditingPanel(driver, window, before, &left, &top, &panel, 4000))
		return {};
	// The pointer off the header, whose tip would otherwise come over the panel on a slow run.
	AwayFromTips(driver, window);
	panel = StillPicture(driver, window);
	const PPoint corner = PanelCorner(panel);
	if (corner.x < 0)
		return {};
	if (nameField != nullptr)
		*nameField = PPoint(corner.x + 150, corner.y + 57);
	if (closeButton != nullptr)
		*closeButton = PPoint((float)(left + kCloseX), (float)(top + kCloseY));
	if (topLeft != nullptr)
		*topLeft = corner;
	return NameRow(panel, corner);
}

int32_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
	if (a.size() != b.size())
		return (int32_t)std::max(a.size(), b.size());
	int32_t count = 0;
	for (size_t i = 0; i < a.size(); i++)
		count += a[i] != b[i] ? 1 : 0;
	return count;
}

// Closes the panel by its close button; false when it does not go.
bool ClosePanel(AppDriver& driver, const AppWindow& window, PPoint closeButton)
{
	driver.Click(window, (int32_t)closeButton.x, (int32_t)closeButton.y);
	return driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountEditingPanelPixels(p) < 100; }, 5000);
}

}  // namespace

// The program started on its untitled song, its song view found, in the test's own names.
#define START_UNTITLED() \
	const std::string missing = AppDriver::MissingServices(false); \
	if (!missing.empty()) \
		GTEST_SKIP() << missing; \
	AppDriver driver; \
	ASSERT_TRUE(driver.HasInputTurn()); \
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta"); \
	ASSERT_TRUE(window) << driver.StandardError(); \
	const std::string folder = driver.UserFolder(); \
	const std::string song = folder + "/Recovered.mvCOMP"; \
	int32_t cellX = -1, cellY = -1; \
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY))

TEST(SongReplacementProgramX11, ATrackPanelClosedBeforeAnUndoAndARedoLeavesNoStalePointer)
{
	START_UNTITLED();

	// A right press on the first track's header opens its panel; its close button closes it.
	ASSERT_TRUE(OpenAndClosePanel(driver, window, cellX - 60, cellY + kSongViewRulerHeight + 6));
	// A track added, undone and done again: each replaces the song.
	driver.Key("a");
	ASSERT_TRUE(Ends(WaitForVersion(folder, song, "' added").versions, "' added"));
	driver.Key("z");
	ExpectAlive(driver, window, "undo");
	driver.Key("y");
	ExpectAlive(driver, window, "redo");
}

TEST(SongReplacementProgramX11, EveryPanelPageAndBrowserOutlivesEachReplacementOfTheSong)
{
	START_UNTITLED();
	// A second track filled with the master track's chords: phrases for the phrase panel.
	driver.Key("a");
	ASSERT_TRUE(Ends(WaitForVersion(folder, song, "' added").versions, "' added"));
	driver.Key("h");
	ASSERT_TRUE(
		Ends(WaitForVersion(folder, song, "master track chords").versions, "master track chords"));
	const int32_t headerX = cellX - 60, firstTrackY = cellY + kSongViewRulerHeight + 6;
	const ScreenPicture start = StillPicture(driver, window);
	(void)start.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-replacement-start.png");

	// Every panel a right press opens, opened and closed: the first track's, a section's, a
	// phrase's of the second track and the timeline's.
	struct Place {
		const char* name;
		int32_t x, y;
	};
	const Place panels[] = {{"track", headerX, firstTrackY}, {"section", cellX + 64, cellY + 8},
		{"phrase", cellX + 190, 485}, {"timeline", cellX + 64, cellY - 10}};
	for (const Place& place : panels) {
		SCOPED_TRACE(place.name);
		EXPECT_TRUE(OpenAndClosePanel(driver, window, place.x, place.y));
	}
	// Every browser opened by its button and closed by its close box, then every page shown.
	for (int32_t x : kBrowserButtonX) {
		driver.Click(window, x, kBrowserButtonY);
		ASSERT_TRUE(driver.WaitForIdle(window));
		driver.WaitOutDoubleClick();
		driver.Click(window, kBrowserCloseX, kBrowserCloseY);
		ASSERT_TRUE(driver.WaitForIdle(window));
		driver.WaitOutDoubleClick();
	}
	(void)driver.Capture(window).WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/song-replacement-browsers.png");
	// The structure panel by its toolbar button, closed by its close box; the help panel by its
	// button, closed by a second press; the chord palette from a chord card, closed by Escape.
	driver.MoveTo(window, 400, 500);
	ScreenPicture bare = StillPicture(driver, window);
	int32_t iconX = -1, iconY = -1;
	FindToolbarIcon(bare, kIconStructure, &iconX, &iconY);
	ASSERT_GE(iconX, 0);
	EXPECT_TRUE(OpenAndClosePanel(driver, window, iconX, iconY, true, 1)) << "structure";
	driver.WaitOutDoubleClick();
	driver.MoveTo(window, 400, 500);
	bare = StillPicture(driver, window);
	FindToolbarIcon(bare, kIconMouseHelp, &iconX, &iconY);
	ASSERT_GE(iconX, 0);
	const auto differs = [&](const ScreenPicture& p) {
		int32_t count = 0;
		for (int32_t y = 0; y < std::min(p.height, bare.height); y++)
			for (int32_t x = 0; x < std::min(p.width, bare.width); x++)
				count += p.At(x, y) != bare.At(x, y) ? 1 : 0;
		return count;
	};
	driver.Click(window, iconX, iconY);
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return differs(p) > 20000; }, 5000))
		<< "the help panel did not open";
	driver.WaitOutDoubleClick();
	driver.Click(window, iconX, iconY);
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return differs(p) < 5000; }, 5000))
		<< "the help panel did not close";
	driver.WaitOutDoubleClick();
	const std::vector<PixelRun> cards = FirstRowOfRuns(StillPicture(driver, window), 4, 40,
		[](uint32_t pixel) { return pixel == kCardColour; });
	ASSERT_GE(cards.size(), 4u);
	driver.Click(window, cards[0].Centre(), cards[0].y + 20);
	EXPECT_TRUE(driver.WaitForWindow("chordpalette", 10000)) << "the chord palette did not open";
	driver.Key("Escape");
	EXPECT_TRUE(WaitUntil([&] { return !driver.FindWindow("chordpalette"); }))
		<< "the chord palette did not close";
	for (int32_t x : kTabX) {
		driver.Click(window, x, kTabY);
		ASSERT_TRUE(driver.WaitForIdle(window));
	}
	// Undo and redo, with every panel closed.
	driver.Key("z");
	ExpectAlive(driver, window, "undo");
	driver.Key("y");
	ExpectAlive(driver, window, "redo");
	// The track's panel stays open from here on, and the first browser.
	ASSERT_TRUE(OpenAndClosePanel(driver, window, headerX, firstTrackY, false));
	driver.Click(window, kBrowserButtonX[0], kBrowserButtonY);
	driver.Key("z");
	ExpectAlive(driver, window, "undo with the panel open");
	driver.Key("y");
	ExpectAlive(driver, window, "redo with the panel open");
	// The history page's revert to the first version, the new song alone.
	driver.Click(window, kTabX[4], kTabY);
	ASSERT_TRUE(driver.WaitForIdle(window));
	// On a loaded machine the song once stayed where it was after the press on the version and
	// Revert: they are given three tries, and a revert that does not work fails all three.
	std::string current;
	bool reverted = false;
	for (int32_t attempt = 0; attempt < 3 && !reverted; attempt++) {
		driver.Click(window, kFirstVersionX, kFirstVersionY);
		ASSERT_TRUE(driver.WaitForIdle(window));
		driver.Click(window, kRevertX, kRevertY);
		ExpectAlive(driver, window, "revert");
		reverted = WaitUntil([&] {
			(void)ProgramVersions(folder, &current);
			return current == "Project created";
		});
	}
	EXPECT_TRUE(reverted) << current;
	(void)driver.Capture(window).WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/song-replacement-revert.png");
	driver.Click(window, kTabX[6], kTabY);
	ExpectAlive(driver, window, "back on the song");
	// A track again, then New.
	driver.Key("a");
	ASSERT_TRUE(Ends(WaitForVersion(folder, song, "' added").versions, "' added"));
	driver.Click(window, kNewX, kNewY);
	AppWindow question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question) << "New did not ask about the changed song";
	ASSERT_TRUE(driver.WaitForIdle(question));
	(void)driver.Capture(question).WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/song-replacement-question.png");
	driver.Click(question, kNoX, kNoY);
	ExpectAlive(driver, window, "new");
	EXPECT_TRUE(Ends(WaitForVersion(folder, song, "Project created").versions, "Project created"));
	(void)driver.Capture(window).WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/song-replacement-new.png");

	// A song of three sections opened from its file.
	const std::string other = folder + "/Sections.mvCOMP";
	WriteThreeSectionSong(other);
	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(driver, window, &commands, &row));
	driver.Click(window, commands[1], row);
	ASSERT_TRUE(AnswerPanel(driver, other));
	// Its history begins beside it.
	ASSERT_TRUE(WaitUntil([&] { return !ProgramVersions(folder, nullptr, other).empty(); }));
	ExpectAlive(driver, window, "open");

	// A track added to the song, then a kill: the next start recovers the song.
	driver.Key("a");
	EXPECT_TRUE(WaitUntil([&] {
		const std::vector<std::string> versions = ProgramVersions(folder, nullptr, other);
		return Ends(versions, "' added");
	}));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	window = driver.StartEditor({}, "Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY));
	ExpectAlive(driver, window, "recovery");
	// The track's panel opened again shows the recovered song's track.
	EXPECT_TRUE(
		OpenAndClosePanel(driver, window, cellX - 60, cellY + kSongViewRulerHeight + 6, false));
	(void)StillPicture(driver, window)
		.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-replacement-recovered.png");
	ExpectAlive(driver, window, "the panel after recovery");
}

// The track panel shows the track of the song that replaced its own: a name typed into its Name
// field goes with the undo and comes back with the redo while the panel stays open, and again in
// the panel opened anew after an undo, a redo, the recovery after a kill and New.
TEST(SongReplacementProgramX11, ATrackPanelOpenedAgainShowsTheNameOfTheSongThatReplacedIt)
{
	START_UNTITLED();
	const int32_t headerX = cellX - 60, headerY = cellY + kSongViewRulerHeight + 6;
	const std::string renamed = "Track renamed to 'Zq'";

	// The name the program gave the track, then the one the user types over it.
	PPoint field, close;
	const std::vector<uint32_t> given =
		OpenTrackPanelName(driver, window, headerX, headerY, &field, &close);
	ASSERT_FALSE(given.empty());
	driver.Click(window, (int32_t)field.x, (int32_t)field.y);
	driver.Key("a", true);
	driver.Type("Zq");
	driver.Key("Return");
	ASSERT_TRUE(Ends(WaitForVersion(folder, song, renamed).versions, renamed));
	// Read in the panel opened anew, as every later reading is: on a slow run the panel the name
	// was typed in read otherwise than every panel opened after it.
	ASSERT_TRUE(ClosePanel(driver, window, close));
	const std::vector<uint32_t> typed =
		OpenTrackPanelName(driver, window, headerX, headerY, nullptr, &close);
	ASSERT_FALSE(typed.empty());
	EXPECT_GT(DifferingPixels(given, typed), 20) << "the typed name does not show";
	ScreenPicture open = StillPicture(driver, window);
	(void)open.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-replacement-renamed.png");

	const auto current = [&] {
		std::string text;
		(void)ProgramVersions(folder, &text);
		return text;
	};
	// The panel left open follows its track into the song of the undo and of the redo.
	const auto expectOpenName = [&](const char* step, const std::vector<uint32_t>& expected) {
		SCOPED_TRACE(step);
		ExpectAlive(driver, window, step);
		AwayFromTips(driver, window);
		open = StillPicture(driver, window);
		EXPECT_EQ(DifferingPixels(NameRow(open, PanelCorner(open)), expected), 0);
		(void)open.WritePng(
			std::string(MELVANTA_BUILD_DIR) + "/song-replacement-open-" + step + ".png");
	};
	driver.Key("z");
	EXPECT_TRUE(WaitUntil([&] { return !current().empty() && current() != renamed; }));
	expectOpenName("undo", given);
	driver.Key("y");
	EXPECT_TRUE(WaitUntil([&] { return current() == renamed; }));
	expectOpenName("redo", typed);
	ASSERT_TRUE(ClosePanel(driver, window, close));

	// Each replacement with the panel closed, then the panel opened again: the name of the song
	// that replaced it.
	const auto expectName = [&](const char* step, const std::vector<uint32_t>& expected) {
		SCOPED_TRACE(step);
		ExpectAlive(driver, window, step);
		const std::vector<uint32_t> shown =
			OpenTrackPanelName(driver, window, headerX, headerY, nullptr, &close);
		ASSERT_FALSE(shown.empty());
		EXPECT_EQ(DifferingPixels(shown, expected), 0);
		if (DifferingPixels(shown, expected) != 0)
			(void)StillPicture(driver, window)
				.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-replacement-" + step + ".png");
		EXPECT_TRUE(ClosePanel(driver, window, close));
	};
	driver.Key("z");
	EXPECT_TRUE(WaitUntil([&] { return !current().empty() && current() != renamed; }));
	expectName("undo", given);
	driver.Key("y");
	EXPECT_TRUE(WaitUntil([&] { return current() == renamed; }));
	expectName("redo", typed);

	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	window = driver.StartEditor({}, "Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY));
	expectName("recovery", typed);

	// New, from the Composition page.
	driver.Click(window, kTabX[6], kTabY);
	ASSERT_TRUE(driver.WaitForIdle(window));
	driver.Click(window, kNewX, kNewY);
	// The recovered song, never saved, asks first whether to save it.
	AppWindow question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question) << "New did not ask about the recovered song";
	ASSERT_TRUE(driver.WaitForIdle(question));
	(void)driver.Capture(question).WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/song-replacement-recovered-question.png");
	// The window manager may still move the box it just mapped: its place is read anew before
	// each press on its "No".
	for (int32_t attempt = 0; attempt < 3 && !driver.WindowGone(question); attempt++) {
		driver.Click(driver.Refresh(question), kNoX, kNoY);
		(void)WaitUntil([&] { return driver.WindowGone(question); }, 3000);
	}
	ASSERT_TRUE(driver.WindowGone(question)) << "the question did not take its No";
	expectName("new", given);
}
