// The song editor's page in the real program under the test X server: at the first window's
// size the whole page is in the window with the song view's track headers at its left edge, note
// editing's longer toolbar takes a second line without widening the window, and a larger window
// keeps the song view at the left edge with the toolbars in single lines (pictures:
// song-editor-800x600.png, song-editor-notes-800x600.png, song-editor-1280x800.png). The
// transport's keys and buttons play, stop, record, loop and mute (song-editor-panic.png); the
// mode keys and the mode menu switch the editing modes; the help buttons open and close their
// panels at three window sizes; the zoom keys fit the track lanes (song-editor-zoom-*.png).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"
#include "SongViewOnScreen.h"
#include "ToolbarIconsOnScreen.h"

namespace {

std::string PicturePath(const std::string& name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

// Waits for the master track's first cell: its left edge and top.
bool WaitForCell(AppDriver& driver, const AppWindow& window, int32_t* left, int32_t* top,
	ScreenPicture* picture)
{
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			*left = FirstCellLeft(p, top);
			return *left >= 0;
		},
		20000, picture);
}

}  // namespace

TEST(SongEditorProgramX11, ThePageFitsTheFirstWindowAndALargerOne)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_EQ(window.width, 800);
	ASSERT_EQ(window.height, 600);

	// The song view's headers whole at the window's left edge.
	ScreenPicture picture;
	int32_t left = -1, top = -1;
	ASSERT_TRUE(WaitForCell(driver, window, &left, &top, &picture));
	// (Past the scroll group's border and the view's frame.)
	EXPECT_GE(left, kSongViewHeaderWidth + kLaneIndent);
	EXPECT_LE(left, kSongViewHeaderWidth + kLaneIndent + 4);
	EXPECT_TRUE(picture.WritePng(PicturePath("song-editor-800x600.png")));

	// Note editing's toolbar on two lines pushes the song view down.
	driver.Key("F2");
	int32_t notesTop = -1;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			const int32_t x = FirstCellLeft(p, &notesTop);
			return x == left && notesTop > top;
		},
		10000, &picture))
		<< notesTop << " " << top;
	EXPECT_TRUE(picture.WritePng(PicturePath("song-editor-notes-800x600.png")));
	// The window keeps its size: the longer toolbar asks for no more width.
	EXPECT_EQ(driver.Refresh(window).width, 800);
	driver.Key("F1");

	// A larger window, as a window manager makes it: the toolbars in one line each, the song
	// view where it was at the start.
	Display* display = XOpenDisplay(getenv("MELVANTA_TEST_DISPLAY"));
	ASSERT_NE(display, nullptr);
	XResizeWindow(display, (Window)window.id, 1280, 800);
	XFlush(display);
	XCloseDisplay(display);
	int32_t wideTop = -1;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			// The command strip reaches the new right edge.
			return p.width == 1280 && p.At(1270, 45) == p.At(790, 45)
				&& FirstCellLeft(p, &wideTop) == left && wideTop == top;
		},
		10000, &picture))
		<< picture.width << " " << wideTop << " " << top;
	EXPECT_TRUE(picture.WritePng(PicturePath("song-editor-1280x800.png")));
}

namespace {

// The pixels of the error pop-up's red, which it shows at less than full opacity over the page.
int32_t CountPopupPixels(const ScreenPicture& picture)
{
	int32_t count = 0;
	for (int32_t y = 0; y < picture.height; y++)
		for (int32_t x = 0; x < picture.width; x++) {
			const uint32_t colour = picture.At(x, y);
			const int32_t r = (int32_t)(colour >> 16), g = (int32_t)(colour >> 8 & 0xFF),
						  b = (int32_t)(colour & 0xFF);
			count += r >= 0xB0 && r >= g + 32 && std::abs(g - b) <= 8 ? 1 : 0;
		}
	return count;
}

// The toolbars' right half, where the time displays are.
ScreenArea TimeDisplays(const AppWindow& window, int32_t cellTop)
{
	return ScreenArea{window.width / 2, 0, window.width, cellTop - 100};
}

// Playing, the time displays change; stopped, they come to rest and hold still for a quarter
// of a second, longer than a playing display shows one time.
bool TimeDisplaysMove(AppDriver& driver, const AppWindow& window, int32_t cellTop, bool playing)
{
	const ScreenArea displays = TimeDisplays(window, cellTop);
	if (playing)
		return driver.WaitForChange(window, displays, driver.Capture(window), 8000);
	return driver.WaitForStill(window, displays, 250, 8000);
}

}  // namespace

// Space plays and stops, Enter stops, Esc stops and mutes every sound with its pop-up; the time
// displays follow the play position only while the song plays.
TEST(SongEditorProgramX11, TheTransportKeysPlayStopAndMute)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ScreenPicture picture;
	int32_t left = -1, top = -1;
	ASSERT_TRUE(WaitForCell(driver, window, &left, &top, &picture));
	// Playing: the displays change from one picture to the next; stopped: they hold still.
	auto moving = [&](bool playing) { return TimeDisplaysMove(driver, window, top, playing); };
	ASSERT_TRUE(moving(false)) << "the displays change before a play";
	const int32_t popupsBefore = CountPopupPixels(driver.Capture(window));
	for (const char* stopKey : {"space", "Return", "Escape"}) {
		SCOPED_TRACE(stopKey);
		driver.Key("space");
		EXPECT_TRUE(moving(true));
		driver.Key(stopKey);
		EXPECT_TRUE(moving(false));
	}
	// The panic's pop-up.
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountPopupPixels(p) > popupsBefore + 2000; },
		3000, &picture))
		<< CountPopupPixels(picture);
	EXPECT_TRUE(picture.WritePng(PicturePath("song-editor-panic.png")));
}

namespace {

PPoint Centre(const PRect& frame)
{
	return PPoint(std::floor((frame.left + frame.right) / 2),
		std::floor((frame.top + frame.bottom) / 2));
}

// The centres of the transport's buttons, the mode button's and the primary time display's
// frames as the page lays them out in a window of the first size: the same page, built in this
// process without a display.
bool MeasurePage(PPoint centres[5], PRect* modeButton, PRect* primaryDisplay = nullptr)
{
	HeadlessProgram program;
	if (!program.Start() || TransportInspector() == nullptr
		|| program.Editor()->SongEditor() == nullptr)
		return false;
	{
		UIHierarchyLocker locker(program.Editor()->Window());
		const SongEditorControls& controls = program.Editor()->SongEditor()->Controls();
		*modeButton = controls.modeButton->Frame();
		if (primaryDisplay != nullptr)
			*primaryDisplay = controls.timeDisplays[0]->Frame();
		for (int32 i = 0; i < 5; i++) {
			const UIButton* button = TransportInspector()->ButtonAt(i);
			if (button == nullptr)
				return false;
			centres[i] = Centre(button->Frame());
		}
	}
	return program.Quit();
}

// The pixels of a button's square around its centre that differ between two pictures.
int32_t ButtonChanges(const ScreenPicture& a, const ScreenPicture& b, PPoint centre)
{
	int32_t count = 0;
	for (int32_t y = (int32_t)centre.y - 6; y <= (int32_t)centre.y + 6; y++)
		for (int32_t x = (int32_t)centre.x - 6; x <= (int32_t)centre.x + 6; x++)
			count += a.At(x, y) != b.At(x, y) ? 1 : 0;
	return count;
}

}  // namespace

// The transport's buttons: PLAY plays and STOP stops; REC answers only once a track is selected;
// PLAYSEL stays off without a region; LOOP switches on and off; a right click on STOP mutes
// everything with its pop-up.
TEST(SongEditorProgramX11, TheTransportButtonsPlayStopRecordLoopAndMute)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	PPoint centres[5];
	PRect modeButton;
	ASSERT_TRUE(MeasurePage(centres, &modeButton));
	const PPoint stop = centres[UITransportInspector::kStopButton];
	const PPoint play = centres[UITransportInspector::kPlayButton];
	const PPoint record = centres[UITransportInspector::kRecordButton];
	const PPoint selection = centres[UITransportInspector::kPlaySelectionButton];
	const PPoint loop = centres[UITransportInspector::kLoopButton];

	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ScreenPicture picture;
	int32_t left = -1, top = -1;
	ASSERT_TRUE(WaitForCell(driver, window, &left, &top, &picture));
	auto moving = [&](bool playing) { return TimeDisplaysMove(driver, window, top, playing); };
	auto click = [&](PPoint at) { driver.Click(window, (int32_t)at.x, (int32_t)at.y); };
	ASSERT_TRUE(moving(false));

	click(play);
	EXPECT_TRUE(moving(true));
	click(stop);
	EXPECT_TRUE(moving(false));

	// Without a region PLAYSEL does not switch on; LOOP does, and off again.
	ScreenPicture before = driver.Capture(window);
	click(selection);
	EXPECT_FALSE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return ButtonChanges(before, p, selection) > 0; },
		1000));
	click(loop);
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return ButtonChanges(before, p, loop) > 0; }, 3000));
	click(loop);
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return ButtonChanges(before, p, loop) == 0; }, 3000));

	// REC with no track selected does nothing; with the first track selected it records (and
	// plays) until STOP.
	click(record);
	EXPECT_TRUE(moving(false));
	driver.Click(window, left - kLaneIndent - 60, top + 2 * kSongViewRulerHeight + 6);
	click(record);
	EXPECT_TRUE(moving(true));
	click(stop);
	EXPECT_TRUE(moving(false));

	// A right click on STOP: the panic's pop-up.
	const int32_t popupsBefore = CountPopupPixels(driver.Capture(window));
	driver.Click(window, (int32_t)stop.x, (int32_t)stop.y, 3);
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountPopupPixels(p) > popupsBefore + 2000; },
		3000, &picture))
		<< CountPopupPixels(picture);
}

// F1 to F4 switch the editing modes, each with its own icon on the mode button; note editing's
// longer toolbar moves the song view down. The mode button's menu switches them too. A position
// typed into the primary time display moves the cursor, which the secondary display follows.
TEST(SongEditorProgramX11, ModeKeysAndTheModeMenuSwitchTheEditingModes)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	PPoint centres[5];
	PRect modeButton, primaryDisplay;
	ASSERT_TRUE(MeasurePage(centres, &modeButton, &primaryDisplay));
	const PPoint mode = Centre(modeButton);

	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ScreenPicture phrases;
	int32_t left = -1, top = -1;
	ASSERT_TRUE(WaitForCell(driver, window, &left, &top, &phrases));
	// The song view's first cell's top in a picture, or -1.
	auto cellTop = [&](const ScreenPicture& p) {
		int32_t y = -1;
		return FirstCellLeft(p, &y) == left ? y : -1;
	};
	// Each mode's icon differs from phrase editing's and from the mode before.
	ScreenPicture previous = phrases;
	for (const char* key : {"F2", "F3", "F4"}) {
		SCOPED_TRACE(key);
		driver.Key(key);
		ScreenPicture now;
		EXPECT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				return ButtonChanges(previous, p, mode) > 20 && ButtonChanges(phrases, p, mode) > 20
					&& cellTop(p) >= 0;
			},
			5000, &now));
		// Only note editing's toolbar takes a second line.
		EXPECT_EQ(cellTop(now) > top, std::string(key) == "F2");
		previous = now;
	}
	driver.Key("F1");
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			return ButtonChanges(phrases, p, mode) == 0 && cellTop(p) == top;
		},
		5000));

	// The menu below the button: its second entry is note editing, its first phrase editing.
	constexpr int32_t kEntryHeight = 34;
	for (int32_t entry : {1, 0}) {
		SCOPED_TRACE(entry);
		driver.Click(window, (int32_t)mode.x, (int32_t)mode.y);
		driver.Click(window, (int32_t)modeButton.left + 100,
			(int32_t)modeButton.bottom + kEntryHeight * entry + kEntryHeight / 2);
		// The pointer leaves the song view, whose cells light up under it.
		driver.MoveTo(window, 4, window.height - 4);
		EXPECT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				return entry == 1 ? cellTop(p) > top : cellTop(p) == top;
			},
			5000));
	}

	// Beat 9 typed over the shown "1.00": the cursor goes to bar 3, two bars of 120 BPM in; the
	// secondary display shows its time.
	const ScreenPicture before = driver.Capture(window);
	const PPoint display = Centre(primaryDisplay);
	driver.Click(window, (int32_t)display.x, (int32_t)display.y);
	driver.Type("9");
	driver.Key("Return");
	driver.MoveTo(window, 4, window.height - 4);
	ScreenPicture moved;
	EXPECT_TRUE(driver.WaitForChange(window, TimeDisplays(window, top), before, 5000, &moved)
		&& driver.WaitForStill(window, TimeDisplays(window, top), 250, 5000, &moved))
		<< driver.IsRunning() << driver.StandardError();
	EXPECT_TRUE(driver.Capture(window).WritePng(PicturePath("song-editor-typed-position.png")));
}

namespace {

// The help panels' pixels: the light blues of their gradient, as the page shows them through.
int32_t CountHelpPanelPixels(const ScreenPicture& picture)
{
	int32_t count = 0;
	for (int32_t y = 0; y < picture.height; y++)
		for (int32_t x = 0; x < picture.width; x++) {
			const uint32_t colour = picture.At(x, y);
			const int32_t r = (int32_t)(colour >> 16), g = (int32_t)(colour >> 8 & 0xFF),
						  b = (int32_t)(colour & 0xFF);
			count += b >= 0xE0 && g >= 0xA8 && r <= 0xC0 && b >= r + 0x30 ? 1 : 0;
		}
	return count;
}

}  // namespace

// The two help buttons at the song view's bottom left, below the list of tracks: at each window
// size a click on one opens its panel over the page and a second click closes it (pictures:
// song-editor-help-<button>-<size>.png).
TEST(SongEditorProgramX11, TheHelpButtonsOpenAndCloseTheirPanelsAtEachWindowSize)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	int32_t left = -1, top = -1;
	ScreenPicture picture;
	ASSERT_TRUE(WaitForCell(driver, window, &left, &top, &picture));

	const struct {
		int32_t width, height;
	} sizes[] = {{800, 600}, {1280, 800}, {1920, 1080}};
	const struct {
		int32_t icon;
		const char* name;
	} buttons[] = {{kIconMouseHelp, "editing"}, {kIconKeyboardHelp, "keys"}};
	for (const auto& size : sizes) {
		const std::string sizeName = std::to_string(size.width) + "x" + std::to_string(size.height);
		SCOPED_TRACE(sizeName);
		if (size.width != window.width || size.height != window.height) {
			// As a window manager makes it larger, at the screen's corner so that it all shows.
			Display* display = XOpenDisplay(getenv("MELVANTA_TEST_DISPLAY"));
			ASSERT_NE(display, nullptr);
			XMoveResizeWindow(display, (Window)window.id, 0, 0, (unsigned)size.width,
				(unsigned)size.height);
			XFlush(display);
			XCloseDisplay(display);
			int32_t cellTop = -1;
			ASSERT_TRUE(driver.WaitForPicture(
				window,
				[&](const ScreenPicture& p) {
					return p.width == size.width && p.height == size.height
						&& FirstCellLeft(p, &cellTop) == left;
				},
				10000, &picture));
			window = driver.Refresh(window);
			ASSERT_TRUE(driver.WaitForIdle(window));
		}
		// The pointer away from the buttons, so that no tip covers them.
		driver.MoveTo(window, size.width / 2, size.height / 2);
		picture = driver.Capture(window);
		const int32_t closed = CountHelpPanelPixels(picture);
		for (const auto& button : buttons) {
			SCOPED_TRACE(button.name);
			int32_t x = -1, y = -1;
			FindToolbarIcon(picture, button.icon, &x, &y);
			ASSERT_GE(x, 0) << picture.WritePng(
				PicturePath("song-editor-help-missing-" + sizeName + ".png"));
			// In the corner left of the horizontal scroll bar.
			EXPECT_LT(x, 150);
			EXPECT_GT(y, size.height - 40);

			driver.Click(window, x, y);
			ScreenPicture open;
			EXPECT_TRUE(driver.WaitForPicture(
				window,
				[&](const ScreenPicture& p) { return CountHelpPanelPixels(p) > closed + 20000; },
				5000, &open))
				<< CountHelpPanelPixels(open) << " " << closed
				<< open.WritePng(PicturePath("song-editor-help-unopened.png"));
			open = driver.Capture(window);
			EXPECT_TRUE(open.WritePng(PicturePath(
				std::string("song-editor-help-") + button.name + "-" + sizeName + ".png")));

			driver.Click(window, x, y);
			ScreenPicture shut;
			EXPECT_TRUE(driver.WaitForPicture(
				window,
				[&](const ScreenPicture& p) { return CountHelpPanelPixels(p) < closed + 5000; },
				5000, &shut))
				<< CountHelpPanelPixels(shut) << " " << closed
				<< shut.WritePng(PicturePath("song-editor-help-unclosed.png"));
			driver.MoveTo(window, size.width / 2, size.height / 2);
			picture = driver.Capture(window);
		}
	}
}

namespace {

// Whether the pixel is light: a lane's white and its lighter lines, the master track's grey.
bool IsLight(uint32_t pixel)
{
	return (pixel >> 16 & 0xFF) >= 190 && (pixel >> 8 & 0xFF) >= 190 && (pixel & 0xFF) >= 190;
}

// The first row below the master track's cells at top, found in a column without their names.
int32_t BelowMasterTrack(const ScreenPicture& p, int32_t x, int32_t top)
{
	int32_t y = top;
	while (y < p.height && IsLight(p.At(x, y)))
		y++;
	return y;
}

// The heights of the light bands of column x from row y on: the track lanes, top to bottom, each
// parted from the next by a grey line (what is below the last lane is dark).
std::vector<int32_t> LaneBands(const ScreenPicture& p, int32_t x, int32_t y)
{
	std::vector<int32_t> bands;
	for (int32_t run = 0; y < p.height - 30; y++) {
		if (IsLight(p.At(x, y))) {
			run++;
			continue;
		}
		if (run >= 6)
			bands.push_back(run);
		run = 0;
	}
	return bands;
}

}  // namespace

// The track inspector's zoom keys, pressed on the song editor's page, fit the track lanes as the
// screen shows them: '-' makes every lane its smallest, '+' shares the view among them, '*' gives
// the selected track what the others leave at their smallest (pictures: song-editor-zoom-*.png).
TEST(SongEditorProgramX11, TheZoomKeysFitTheTrackLanesOnTheScreen)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	// A song of three long sections and no track.
	std::filesystem::create_directories(driver.UserFolder());
	WriteThreeSectionSong(driver.UserFolder() + "/default.mvCOMP", 6 * 1024);
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ScreenPicture picture;
	int32_t left = -1, top = -1;
	ASSERT_TRUE(WaitForCell(driver, window, &left, &top, &picture));
	// Two tracks; the second, added last, is the selected one. The column is in the song's first
	// bar at every zoom, left of where the welcome shows.
	driver.Key("a");
	driver.Key("a");
	const int32_t x = left + 12;
	const int32_t lanesTop = BelowMasterTrack(picture, picture.width - 30, top);
	std::vector<int32_t> bands;
	auto waitFor = [&](const char* name, const std::function<bool()>& holds) {
		const bool held = driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				bands = LaneBands(p, x, lanesTop);
				return holds();
			},
			10000, &picture);
		EXPECT_TRUE(
			picture.WritePng(PicturePath(std::string("song-editor-zoom-") + name + ".png")));
		return held;
	};
	ASSERT_TRUE(waitFor("two-tracks", [&] { return bands.size() == 2; }));
	const std::vector<int32_t> added = bands;
	ASSERT_GT(added[0], 16);

	driver.Key("minus");
	EXPECT_TRUE(
		waitFor("smallest", [&] { return bands.size() == 2 && bands[0] <= 16 && bands[1] <= 16; }))
		<< bands.size() << " lanes, the first " << (bands.empty() ? 0 : bands[0]);
	driver.Key("KP_Add");
	EXPECT_TRUE(waitFor("shared",
		[&] {
			return bands.size() == 2 && bands[0] > 2 * added[0]
				&& std::abs(bands[0] - bands[1]) <= 2;
		}))
		<< bands.size() << " lanes, the first " << (bands.empty() ? 0 : bands[0]);
	const int32_t shared = bands.size() == 2 ? bands[0] : 0;
	driver.Key("KP_Multiply");
	EXPECT_TRUE(waitFor("selected",
		[&] { return bands.size() == 2 && bands[0] <= 16 && bands[1] > shared; }))
		<< bands.size() << " lanes, the first " << (bands.empty() ? 0 : bands[0]);
}
