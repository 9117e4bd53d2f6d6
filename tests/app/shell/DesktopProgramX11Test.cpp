// The real program on a desktop of the test's own (Xvfb with a window manager), at the screen
// sizes users have, driven through XTest as a user drives it: menus and panels that close as a
// desktop's do, question boxes answered with the keys, the window that fits its screen, the song
// view that fills a maximised window, lanes that stay where they were through an undo and a redo,
// closed panels that leave nothing behind, and the pictures of the main states (desktop-*.png
// beside the build).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/TestDesktop.h"
#include "app/inspectors/ProgramInspectorsSupport.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "app/shell/SongViewOnScreen.h"
#include "app/shell/ToolbarIconsOnScreen.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "framework/PPreferenceFile.h"
#include "support/Wait.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"

namespace {

// A hold the desktop tests keep where the time itself is what they try (a menu left open, a press
// held) or where the window manager is given room to act.
void Pause(int32_t milliseconds)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string PicturePath(const std::string& name, const TestDesktop& desktop)
{
	return std::string(MELVANTA_BUILD_DIR) + "/desktop-" + name + "-"
		+ std::to_string(desktop.Width()) + "x" + std::to_string(desktop.Height()) + ".png";
}

// The screen once it has held still for a third of a second: the panels, tips and menus that
// fade or slide in have come to rest.
ScreenPicture StillScreen(AppDriver& driver)
{
	(void)driver.WaitForIdle(AppWindow());
	ScreenPicture shown = driver.CaptureScreen();
	double since = MonotonicMilliseconds();
	EXPECT_TRUE(WaitUntil([&] {
		ScreenPicture now = driver.CaptureScreen();
		if (now.pixels != shown.pixels) {
			shown = std::move(now);
			since = MonotonicMilliseconds();
			return false;
		}
		return MonotonicMilliseconds() - since >= 300;
	})) << "the screen did not come to rest";
	return shown;
}

// The share of the rectangle's pixels (0 to 1) that two pictures have alike.
double Alike(const ScreenPicture& a, const ScreenPicture& b, PRect r)
{
	int32_t same = 0, all = 0;
	for (int32_t y = (int32_t)r.top; y < (int32_t)r.bottom; y++)
		for (int32_t x = (int32_t)r.left; x < (int32_t)r.right; x++) {
			same += a.At(x, y) == b.At(x, y) ? 1 : 0;
			all++;
		}
	return all > 0 ? (double)same / all : 0;
}

// Where the page puts its buttons in a window of the first size: the same page, built in this
// process without a display.
struct PageButtons {
	PRect mode;
	PRect loop;
	PRect file;
	PRect structure;
	PRect progressions;
};

bool MeasurePage(PageButtons* buttons)
{
	HeadlessProgram program;
	if (!program.Start() || program.Editor()->SongEditor() == nullptr
		|| TransportInspector() == nullptr)
		return false;
	{
		UIHierarchyLocker locker(program.Editor()->Window());
		const SongEditorControls& controls = program.Editor()->SongEditor()->Controls();
		buttons->mode = controls.modeButton->Frame();
		buttons->file = controls.fileButton->Frame();
		buttons->structure = controls.structureButton->Frame();
		buttons->progressions = controls.browsers[kBrowserProgressions]->Frame();
		buttons->loop = TransportInspector()->ButtonAt(UITransportInspector::kLoopButton)->Frame();
	}
	return program.Quit();
}

bool MeasureModeButton(PRect* frame)
{
	PageButtons buttons;
	if (!MeasurePage(&buttons))
		return false;
	*frame = buttons.mode;
	return true;
}

// Where the song page's zoom bar holds its thumb, in a window of the first size (its size in
// *window).
bool MeasureZoomThumb(PRect* thumb, PRect* window)
{
	HeadlessProgram program;
	if (!program.Start() || program.Editor()->SongEditor() == nullptr)
		return false;
	{
		UIHierarchyLocker locker(program.Editor()->Window());
		UIElement* element = program.Editor()->SongEditor()->SongView();
		UIScrollGroup* group = nullptr;
		while (element != nullptr && (group = dynamic_cast<UIScrollGroup*>(element)) == nullptr)
			element = element->Parent();
		if (group == nullptr || group->ScrollBar(false) == nullptr)
			return false;
		*thumb = group->ScrollBar(false)->ThumbRect();
		*window = program.Editor()->Window()->ClientRect();
	}
	return program.Quit();
}

PPoint Centre(PRect r)
{
	return PPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
}

// The middle of the track inspector's Preset field, from the panel's top left.
constexpr float kPresetX = 127, kPresetY = 204;

// The panel's green where the blurred page beneath shows through it, bright or dark.
bool IsPanelGreen(uint32_t pixel)
{
	const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
	return g >= r + 24 && g >= b + 24 && std::abs(r - b) < 16;
}

// A right press on the first track's header opens its inspector: the panel's top left once it
// shows, (-1, -1) when it does not; the picture with it in *picture.
PPoint OpenTrackInspector(AppDriver& driver, const AppWindow& window, ScreenPicture* picture)
{
	int32_t top = -1;
	const int32_t left = FirstCellLeft(driver.Capture(window), &top);
	if (left < 0)
		return PPoint(-1, -1);
	driver.Click(window, left - kLaneIndent - 60, top + 2 * kSongViewRulerHeight + 6, 3);
	PPoint corner(-1, -1);
	(void)driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			corner = PanelCorner(p);
			return corner.x >= 0;
		},
		10000, picture);
	return corner;
}

// The pixels of the colour in the rectangle.
int32_t CountColour(const ScreenPicture& p, PRect r, uint32_t colour)
{
	int32_t count = 0;
	for (int32_t y = (int32_t)r.top; y < (int32_t)r.bottom; y++)
		for (int32_t x = (int32_t)r.left; x < (int32_t)r.right; x++)
			count += p.At(x, y) == (colour & 0xFFFFFF) ? 1 : 0;
	return count;
}

// The largest step of brightness between two pixels one above the other in the rectangle: the
// sharp edges of text and keys.
int32_t SharpestStep(const ScreenPicture& p, PRect r)
{
	auto light = [](uint32_t c) {
		return (int32_t)((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
	};
	int32_t most = 0;
	for (int32_t y = (int32_t)r.top; y + 1 < (int32_t)r.bottom; y++)
		for (int32_t x = (int32_t)r.left; x < (int32_t)r.right; x++)
			most = std::max(most, std::abs(light(p.At(x, y)) - light(p.At(x, y + 1))));
	return most;
}

// The window once the area has held still over three captures, 200 ms apart.
ScreenPicture StillPicture(AppDriver& driver, const AppWindow& window, PRect area)
{
	ScreenPicture last, shown;
	int32_t same = 0;
	(void)driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			same = last.width > 0 && Alike(last, p, area) == 1.0 ? same + 1 : 0;
			last = p;
			Pause(200);
			return same >= 3;
		},
		10000, &shown);
	return shown;
}

// Where the inspector panels put what the tests press, from a panel's top left: the close button
// left of its title, the structure panel's song row (its list's first), and the value of the song's
// tempo on the master-track panel of that row.
constexpr int32_t kCloseX = 17, kCloseY = 8;
constexpr int32_t kSongRowX = 96, kSongRowY = 76;
constexpr int32_t kTempoX = 133, kTempoY = 245;

// Whether the panel's left margin below its title shows the panel's colour.
bool ShowsPanelMargin(const ScreenPicture& p, int32_t left, int32_t top)
{
	for (int32_t y = top + 30; y < top + 60; y++)
		if (IsEditingPanelPixel(p.At(left + 5, y)))
			return true;
	return false;
}

// Presses the close button of the panel at the top left and waits until its margin has gone;
// false also when no panel stands there.
bool ClosePanel(AppDriver& driver, const AppWindow& window, int32_t left, int32_t top)
{
	if (!ShowsPanelMargin(driver.Capture(window), left, top))
		return false;
	driver.Click(window, left + kCloseX, top + kCloseY);
	return driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return !ShowsPanelMargin(p, left, top); }, 5000);
}

// The program on a desktop of the test's own.
class DesktopProgramX11 : public testing::Test {
protected:
	// Starts the desktop and the program on it, with the settings of a start that has been seen
	// already when any are given; false (the test skipped) without the servers.
	bool Start(int width, int height,
		const std::vector<std::pair<const char*, int32_t>>& settings = {})
	{
		fDesktop = std::make_unique<TestDesktop>(width, height);
		if (!fDesktop->Missing().empty()) {
			fSkip = fDesktop->Missing();
			return false;
		}
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty()) {
			fSkip = missing;
			return false;
		}
		fDriver = std::make_unique<AppDriver>();
		if (!settings.empty()) {
			PPreferenceFile file("settings", (fDriver->UserFolder() + "/SettingsV2").c_str(), true);
			for (const auto& [key, value] : settings)
				file.SetInt32(key, value, true);
			file.SetInt32("firsttime", 0, true);
			file.SetInt32("firsttimeV2", 0, true);
			file.SetString("lastver", "2.2", true);
			EXPECT_EQ(file.Save(), P_OK);
		}
		fWindow = fDriver->StartEditor({}, "Untitled - Melvanta");
		EXPECT_TRUE(fWindow) << fDriver->StandardError();
		if (!fWindow)
			return false;
		// The first picture of the song view: the page is laid out and painted.
		int32_t top = -1;
		EXPECT_TRUE(fDriver->WaitForPicture(
			fWindow, [&](const ScreenPicture& p) { return FirstCellLeft(p, &top) >= 0; }, 30000));
		fWindow = fDriver->Refresh(fWindow);
		// The first start's welcome fades in, holds for two seconds and fades out over the page:
		// the page is ready once it has held still for longer than that.
		(void)fDriver->WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 2500,
			30000);
		return true;
	}

	void TearDown() override
	{
		fDriver.reset();
		fDesktop.reset();
	}

	AppDriver& Driver() { return *fDriver; }
	const TestDesktop& Desktop() const { return *fDesktop; }

	void Click(PPoint at) { fDriver->Click(fWindow, (int32_t)at.x, (int32_t)at.y); }

	// The window once it has held still, the pointer resting on the page tabs' bar right of the
	// last tab, where nothing shows a tip: on the status line its history came up as a tip
	// whenever the wait for a still window outlasted the tip's delay.
	ScreenPicture StillPage()
	{
		fDriver->MoveTo(fWindow, fWindow.width - 4, 8);
		return StillPicture(*fDriver, fWindow,
			PRect(0, 0, (float)fWindow.width, (float)fWindow.height));
	}

	// The page as it stands against the page drawn whole again: the phrase editor's page and
	// back. (Below the page tabs, which show the pointer's press.) The pictures are kept when
	// they differ.
	void ExpectAsRedrawn(const char* name)
	{
		const ScreenPicture shown = StillPage();
		fDriver->Click(fWindow, 145, 8);
		Pause(1000);
		fDriver->Click(fWindow, 50, 8);
		const ScreenPicture redrawn = StillPage();
		const PRect page(0, 20, (float)shown.width, (float)shown.height);
		const double alike = Alike(shown, redrawn, page);
		EXPECT_EQ(alike, 1.0) << name << ": "
							  << (int32_t)std::lround((1 - alike) * page.Width() * page.Height())
							  << " pixels left over";
		if (alike < 1.0) {
			(void)shown.WritePng(PicturePath(std::string(name) + "-shown", *fDesktop));
			(void)redrawn.WritePng(PicturePath(std::string(name) + "-redrawn", *fDesktop));
		}
	}

	// The track inspector's panel opened from the track's header, once it has come to rest: its
	// top left, (-1, -1) without it, and the window then in *panel.
	PPoint OpenTrackPanel(ScreenPicture* panel)
	{
		if (OpenTrackInspector(*fDriver, fWindow, panel).x < 0)
			return PPoint(-1, -1);
		(void)StillScreen(*fDriver);
		*panel = fDriver->Capture(fWindow);
		return PanelCorner(*panel);
	}

	// The window's whole frame stays on the screen.
	void ExpectOnScreen(const AppWindow& window)
	{
		const AppWindow now = fDriver->Refresh(window);
		EXPECT_GE(now.x, 0);
		EXPECT_GE(now.y, 0);
		EXPECT_LE(now.x + now.width, fDesktop->Width());
		EXPECT_LE(now.y + now.height, fDesktop->Height());
	}

	std::unique_ptr<TestDesktop> fDesktop;
	std::unique_ptr<AppDriver> fDriver;
	AppWindow fWindow;
	std::string fSkip;
};

#define START_DESKTOP(width, height, ...) \
	do { \
		if (!Start(width, height __VA_OPT__(, ) __VA_ARGS__)) { \
			if (!fSkip.empty()) \
				GTEST_SKIP() << fSkip; \
			return; \
		} \
	} while (false)

}  // namespace

// The editing-mode menu is held until a mode is chosen, and closes as a desktop's menus do: on
// Escape (which stops nothing else), a press outside it, a second press on its button, a mode
// key, and the choice of an entry.
TEST_F(DesktopProgramX11, TheModeMenuClosesAsADesktopMenuDoes)
{
	PRect button;
	ASSERT_TRUE(MeasureModeButton(&button));
	START_DESKTOP(1280, 800);
	const PPoint icon(std::floor((button.left + button.right) / 2),
		std::floor((button.top + button.bottom) / 2));
	const PRect menu(button.left, button.bottom, button.left + 300, button.bottom + 136);
	// The menu as it was first shown.
	ScreenPicture open;
	auto show = [&] {
		const ScreenPicture before = Driver().Capture(fWindow);
		Click(icon);
		if (open.width > 0) {
			ScreenPicture last;
			const bool shown = Driver().WaitForPicture(
				fWindow, [&](const ScreenPicture& p) { return Alike(open, p, menu) > 0.97; }, 5000,
				&last);
			if (!shown)
				(void)last.WritePng(PicturePath("mode-menu-not-shown", Desktop()));
			return shown;
		}
		// The first time: once the rectangle changed and holds still.
		ScreenPicture last = before;
		return Driver().WaitForPicture(
			fWindow,
			[&](const ScreenPicture& p) {
				const bool changed = Alike(before, p, menu) < 0.6;
				const bool still = Alike(last, p, menu) > 0.999;
				last = p;
				return changed && still;
			},
			5000, &open);
	};
	auto closed = [&] {
		return Driver().WaitForPicture(
			fWindow, [&](const ScreenPicture& p) { return Alike(open, p, menu) < 0.6; }, 5000);
	};
	ASSERT_TRUE(show());
	EXPECT_TRUE(open.WritePng(PicturePath("mode-menu", Desktop())));

	Driver().Key("Escape");
	EXPECT_TRUE(closed()) << "Escape";
	ASSERT_TRUE(show());
	Click(PPoint(fWindow.width - 120, fWindow.height - 60));
	EXPECT_TRUE(closed()) << "a press outside";
	ASSERT_TRUE(show());
	Click(icon);
	EXPECT_TRUE(closed()) << "a second press on the button";
	// Nothing opens again, and nothing of it stays. (Past the double-click time, so that the
	// next press is a click of its own.)
	Driver().WaitOutDoubleClick();
	EXPECT_LT(Alike(open, Driver().Capture(fWindow), menu), 0.6);
	ASSERT_TRUE(show());
	Driver().Key("F2");
	EXPECT_TRUE(closed()) << "F2";
	Driver().Key("F1");
	ASSERT_TRUE(show());
	// The second entry, note editing.
	Click(PPoint(menu.left + 100, menu.top + 34 + 17));
	EXPECT_TRUE(closed()) << "the choice of an entry";
	Driver().Key("F1");
	EXPECT_TRUE(Driver().IsRunning());
}

// The quit question takes the keys: Escape cancels, keypad Enter says Yes (and the untitled song
// asks for a file, which Escape cancels again), a close request while the Save panel is open
// ends the panel and asks, and N quits without saving.
TEST_F(DesktopProgramX11, QuestionsAndFilePanelsAnswerTheKeysAndACloseRequest)
{
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	// An edit: a metronome track (A, then M).
	driver.Click(fWindow, fWindow.width - 120, fWindow.height - 60);
	driver.Key("a");
	driver.Key("m");
	(void)StillScreen(driver);

	driver.RequestClose(fWindow);
	AppWindow question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question) << driver.StandardError();
	ExpectOnScreen(question);
	(void)StillScreen(driver);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("quit-question", Desktop())));
	driver.Focus(question);
	driver.Key("Escape");
	EXPECT_TRUE(driver.WaitForWindow("alert", 300).id == 0 || driver.WindowGone(question));
	(void)StillScreen(driver);
	ASSERT_TRUE(driver.IsRunning()) << "Escape answered Cancel";

	driver.RequestClose(fWindow);
	question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question);
	driver.Focus(question);
	driver.Key("KP_Enter");
	AppWindow panel = driver.WaitForWindow("filepanel", 10000);
	ASSERT_TRUE(panel) << "keypad Enter answered Yes: the untitled song asks for its file";
	ExpectOnScreen(panel);
	driver.Focus(panel);
	driver.Key("Escape");
	(void)WaitUntil([&] { return !driver.FindWindow("filepanel"); });
	EXPECT_FALSE(driver.FindWindow("filepanel")) << "Escape cancels the file panel";
	(void)StillScreen(driver);
	ASSERT_TRUE(driver.IsRunning()) << "a cancelled save cancels the quit";

	// Save As from the keys, then the window manager's close request while its panel is open.
	driver.Focus(fWindow);
	driver.Key("s", false, true);
	panel = driver.WaitForWindow("filepanel", 10000);
	ASSERT_TRUE(panel);
	driver.RequestClose(fWindow);
	question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question) << "the close request ends the panel and asks about the changes";
	EXPECT_FALSE(driver.FindWindow("filepanel"));
	driver.Focus(question);
	driver.Key("n");
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
}

// The chord palette, opened from a chord card, closes on Escape.
TEST_F(DesktopProgramX11, TheChordPaletteClosesOnEscape)
{
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	const std::vector<PixelRun> cards = FirstRowOfRuns(driver.Capture(fWindow), 4, 40,
		[](uint32_t pixel) { return pixel == kCardColour; });
	ASSERT_GE(cards.size(), 4u);
	driver.Click(fWindow, cards[0].Centre(), cards[0].y + 20);
	AppWindow palette = driver.WaitForWindow("chordpalette", 10000);
	ASSERT_TRUE(palette) << driver.StandardError();
	(void)StillScreen(driver);
	ExpectOnScreen(palette);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("chord-palette", Desktop())));
	driver.Focus(palette);
	driver.Key("Escape");
	(void)WaitUntil([&] { return !driver.FindWindow("chordpalette"); });
	EXPECT_FALSE(driver.FindWindow("chordpalette"));
	EXPECT_TRUE(driver.IsRunning());
}

// The zoom bar's thumb, resized by its right end, is drawn where the zoom puts it once it is
// let go, as a redraw of the page draws it.
TEST_F(DesktopProgramX11, ADroppedZoomThumbShowsAsARedrawDrawsIt)
{
	PRect thumb, window;
	ASSERT_TRUE(MeasureZoomThumb(&thumb, &window));
	START_DESKTOP(1280, 800);
	ASSERT_EQ(fWindow.width, window.IntegerWidth());
	ASSERT_EQ(fWindow.height, window.IntegerHeight());
	AppDriver& driver = Driver();
	const int32_t y = (int32_t)Centre(thumb).y;
	int32_t right = (int32_t)thumb.right - 3;
	// Twice narrower, twice wider.
	for (int32_t change : {-170, -90, 140}) {
		SCOPED_TRACE(change);
		driver.Drag(fWindow, right, y, right + change, y, 200);
		right += change;
		ExpectAsRedrawn("zoom-thumb");
		if (HasFailure())
			break;
	}
	EXPECT_TRUE(StillPage().WritePng(PicturePath("zoom-thumb", Desktop())));
}

// The columns of the rectangle that hold text, dark on a light ground or light on a dark one,
// from the first of them: '#' for one, '.' for none.
std::string TextColumns(const ScreenPicture& p, PRect r, bool light)
{
	std::string columns;
	for (int32_t x = (int32_t)r.left; x < (int32_t)r.right; x++) {
		bool text = false;
		for (int32_t y = (int32_t)r.top; y < (int32_t)r.bottom && !text; y++) {
			const uint32_t c = p.At(x, y);
			const uint32_t least = std::min({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF});
			const uint32_t most = std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF});
			text = light ? least > 0xA0 : most < 0x60;
		}
		if (text || !columns.empty())
			columns += text ? '#' : '.';
	}
	return columns.substr(0, columns.find_last_of('#') + 1);
}

// Where the words of a text of TextColumns begin and end: runs of marks between gaps of at least
// 4 columns.
std::vector<std::pair<int32_t, int32_t>> Words(const std::string& columns)
{
	std::vector<std::pair<int32_t, int32_t>> words;
	int32_t gap = 4;
	for (int32_t x = 0; x < (int32_t)columns.size(); x++) {
		if (columns[x] == '.') {
			gap++;
			continue;
		}
		if (gap >= 4)
			words.push_back({x, x});
		words.back().second = x;
		gap = 0;
	}
	return words;
}

// The track panel's Name field shows the track's name as its header does, not the template
// "{preset}" it is made from: for the new song's track, the name of the preset chosen beside.
TEST_F(DesktopProgramX11, TheTrackPanelNamesTheTrackAsItsHeaderDoes)
{
	START_DESKTOP(1280, 800);
	ScreenPicture panel;
	const PPoint corner = OpenTrackPanel(&panel);
	ASSERT_GE(corner.x, 0);
	EXPECT_TRUE(panel.WritePng(PicturePath("track-panel-name", Desktop())));
	// The text inside the Name field's box and the Preset field's text, left of its arrow.
	const std::string name = TextColumns(panel,
		PRect(corner.x + 75, corner.y + 51, corner.x + 231, corner.y + 63), false);
	const std::string preset = TextColumns(panel,
		PRect(corner.x + kPresetX - 70, corner.y + kPresetY - 6, corner.x + kPresetX + 64,
			corner.y + kPresetY + 6),
		true);
	// Dark text on white and light text on grey: the same words, to a column.
	const std::vector<std::pair<int32_t, int32_t>> named = Words(name), chosen = Words(preset);
	ASSERT_EQ(named.size(), chosen.size()) << name << "\n" << preset;
	for (size_t i = 0; i < named.size(); i++) {
		EXPECT_NEAR(named[i].first, chosen[i].first, 1) << name << "\n" << preset;
		EXPECT_NEAR(named[i].second, chosen[i].second, 1) << name << "\n" << preset;
	}
}

// The phrase browser, opened by either button over the song view's scroll bars, shows the page
// beneath it as a redraw of the page does.
TEST_F(DesktopProgramX11, AnOpenedBrowserShowsThePageAsARedrawDrawsIt)
{
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	int32_t x = -1, y = -1;
	FindToolbarIcon(StillPage(), kIconPhrases, &x, &y);
	ASSERT_GE(x, 0);
	// The right button opens it at the window's right side, the left one below the icon.
	for (uint32_t button : {3u, 1u}) {
		SCOPED_TRACE(button);
		driver.Click(fWindow, x, y, button);
		(void)StillPage();
		ExpectAsRedrawn(button == 3 ? "browser-right" : "browser-left");
	}
	EXPECT_TRUE(StillPage().WritePng(PicturePath("browser-open", Desktop())));
}

// The chord cards name their chords as a musician writes them, "(C)" and not "(C )": inside the
// bold white name on each card no gap between two marks is as wide as a blank's.
TEST_F(DesktopProgramX11, ChordCardsNameTheirChordsWithoutBlanks)
{
	// New songs with chords by scale degree, shown by their notes on the cards.
	START_DESKTOP(1280, 800, {{"userelchd", 1}});
	AppDriver& driver = Driver();
	driver.MoveTo(fWindow, fWindow.width - 120, fWindow.height - 8);
	(void)StillScreen(driver);
	const ScreenPicture window = driver.Capture(fWindow);
	const std::vector<PixelRun> cards =
		FirstRowOfRuns(window, 4, 40, [](uint32_t pixel) { return pixel == kCardColour; });
	ASSERT_GE(cards.size(), 4u);
	EXPECT_TRUE(window.WritePng(PicturePath("chord-cards", Desktop())));
	for (size_t i = 0; i < 4; i++) {
		SCOPED_TRACE("card " + std::to_string(i + 1));
		// The name's columns: light marks in the card's upper half, above the fragment's name.
		std::vector<bool> inked;
		for (int32_t x = cards[i].left; x <= cards[i].right; x++) {
			bool ink = false;
			for (int32_t y = cards[i].y; y < cards[i].y + kCardHeight / 2 && !ink; y++) {
				const uint32_t c = window.At(x, y);
				ink = (c >> 16 & 0xFF) > 0x80;
			}
			inked.push_back(ink);
		}
		const auto first = std::find(inked.begin(), inked.end(), true);
		const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
		ASSERT_TRUE(first < last) << "no name on the card";
		int32_t widest = 0, gap = 0;
		for (auto column = first; column != last; ++column) {
			gap = *column ? 0 : gap + 1;
			widest = std::max(widest, gap);
		}
		// Between two letters of this bold face lie up to 4 columns, beside a blank 10.
		std::string columns;
		for (auto column = first; column != last; ++column)
			columns += *column ? '#' : '.';
		EXPECT_LT(widest, 7) << "a blank inside the chord's name: " << columns;
	}
}

// The track inspector's Preset menu holds more presets than a 1080-pixel screen shows: it keeps to
// the screen and scrolls, so that the last preset is shown and chosen with the keys, and the wheel
// moves it.
TEST_F(DesktopProgramX11, ALongMenuScrollsToItsLastEntry)
{
	START_DESKTOP(1920, 1080);
	AppDriver& driver = Driver();
	ScreenPicture panel;
	const PPoint corner = OpenTrackPanel(&panel);
	ASSERT_GE(corner.x, 0);
	const PPoint preset(corner.x + kPresetX, corner.y + kPresetY);
	const PRect field(preset.x - 60, preset.y - 8, preset.x + 60, preset.y + 8);
	driver.Click(fWindow, (int32_t)preset.x, (int32_t)preset.y);
	(void)StillScreen(driver);
	const ScreenPicture opened = driver.CaptureScreen();
	// The menu is the screen's height at most, its top and bottom rows on the screen.
	const PRect whole(0, 0, (float)opened.width, (float)opened.height);
	EXPECT_GT(CountColour(opened, whole, 0xFFF2F2F2), 20000) << "no menu";
	EXPECT_TRUE(opened.WritePng(PicturePath("long-menu", Desktop())));
	// The wheel scrolls it.
	driver.Wheel(fWindow, (int32_t)preset.x, (int32_t)preset.y, 6);
	(void)StillScreen(driver);
	EXPECT_LT(Alike(opened, driver.CaptureScreen(), whole), 0.995) << "the wheel moves nothing";
	// End lights the last preset where it can be seen; Return chooses it.
	driver.Key("End");
	(void)StillScreen(driver);
	const ScreenPicture last = driver.CaptureScreen();
	EXPECT_GT(CountColour(last, whole, 0xFF3875D7), 200) << "the last entry is off the screen";
	driver.Key("Return");
	EXPECT_TRUE(driver.WaitForPicture(
		fWindow, [&](const ScreenPicture& p) { return Alike(panel, p, field) < 0.9; }, 5000))
		<< "the chosen preset is not the field's";
}

// On an 800 x 600 screen the window fits beside the window manager's frame with its status line
// in sight, and it cannot be made smaller than its pages need.
TEST_F(DesktopProgramX11, TheWindowFitsTheScreenAndKeepsTheSizeItsPagesNeed)
{
	START_DESKTOP(800, 600);
	AppDriver& driver = Driver();
	ExpectOnScreen(fWindow);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("song-editor", Desktop())));
	// What a user's drag of the window's corner asks for.
	Display* display = XOpenDisplay(Desktop().DisplayName().c_str());
	ASSERT_NE(display, nullptr);
	XResizeWindow(display, (Window)fWindow.id, 400, 100);
	XFlush(display);
	XCloseDisplay(display);
	(void)StillScreen(driver);
	const AppWindow now = driver.Refresh(fWindow);
	EXPECT_GE(now.width, 690);
	EXPECT_GE(now.height, 380);
	// The page starts at the window's left edge: the first command's button is whole.
	const ScreenPicture page = driver.Capture(fWindow);
	int32_t top = -1;
	EXPECT_GE(FirstCellLeft(page, &top), kSongViewHeaderWidth);
}

// Panels stay clear of each other and of the buttons that open them, stop above the status line,
// and show the page beneath them blurred, so that their rows read.
TEST_F(DesktopProgramX11, PanelsKeepClearOfEachOtherAndReadOverThePage)
{
	PageButtons buttons;
	ASSERT_TRUE(MeasurePage(&buttons));
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	const ScreenPicture before = driver.Capture(fWindow);
	Click(Centre(buttons.file));
	(void)StillScreen(driver);
	// The structure button is still there to be pressed, and its panel opens beside the first.
	EXPECT_GT(Alike(before, driver.Capture(fWindow), buttons.structure), 0.9);
	Click(Centre(buttons.structure));
	(void)StillScreen(driver);
	ScreenPicture two = driver.Capture(fWindow);
	const PRect row(buttons.file.left, buttons.file.top, buttons.mode.right, buttons.mode.bottom);
	EXPECT_GT(Alike(before, two, row), 0.9) << "a panel covers the buttons that open panels";
	// Neither panel alone is 360 pixels wide: the row below their titles with the most of their
	// green holds both.
	int32_t panels = 0;
	for (int32_t y = (int32_t)buttons.file.bottom + 4; y < (int32_t)buttons.file.bottom + 40; y++) {
		int32_t inRow = 0;
		for (int32_t x = 0; x < two.width; x++)
			inRow += IsPanelGreen(two.At(x, y)) ? 1 : 0;
		panels = std::max(panels, inRow);
	}
	EXPECT_GT(panels, 360) << "two panels side by side";

	// The progression browser: its rows over the page's piano keys, the keys blurred under it.
	Click(Centre(buttons.progressions));
	(void)StillScreen(driver);
	const ScreenPicture browser = driver.Capture(fWindow);
	EXPECT_TRUE(browser.WritePng(PicturePath("browser-and-panels", Desktop())));
	// Below the browser's last group, where the first track's keys lie beneath.
	int32_t top = -1;
	const int32_t left = FirstCellLeft(before, &top);
	ASSERT_GE(left, 0);
	const PRect keys(left - 36, top + 110, left - 12, top + 200);
	EXPECT_GT(SharpestStep(before, keys), 120);
	// The panel is nine tenths opaque: a page seen through it unblurred still steps by a tenth of
	// its own steps (15 to 20 here), blurred by no more than a few.
	EXPECT_LT(SharpestStep(browser, keys), 10) << "the page shows through the panel sharply";
	// The status line at the foot stays as it was.
	const PRect status(0, (float)fWindow.height - 18, 300, (float)fWindow.height - 4);
	EXPECT_GT(Alike(before, browser, status), 0.97) << "the browser runs under the status line";
}

// LOOP shows when it is on; the progression editor's insert button stands out; a cut track name
// shows whole in its tip.
TEST_F(DesktopProgramX11, TogglesButtonsAndCutNamesShowWhatTheyAre)
{
	PageButtons buttons;
	ASSERT_TRUE(MeasurePage(&buttons));
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	const PRect loop(buttons.loop.left, buttons.loop.top, buttons.loop.right, buttons.loop.bottom);
	EXPECT_EQ(CountColour(driver.Capture(fWindow), loop, 0xFF3D9BFF), 0);
	Click(Centre(buttons.loop));
	EXPECT_TRUE(driver.WaitForPicture(
		fWindow, [&](const ScreenPicture& p) { return CountColour(p, loop, 0xFF3D9BFF) > 60; },
		5000))
		<< "LOOP on looks as LOOP off";
	Click(Centre(buttons.loop));
	EXPECT_TRUE(driver.WaitForPicture(
		fWindow, [&](const ScreenPicture& p) { return CountColour(p, loop, 0xFF3D9BFF) == 0; },
		5000));

	// The track's name, cut in its header, comes whole in the tip after the pointer rests.
	int32_t top = -1;
	const int32_t left = FirstCellLeft(driver.Capture(fWindow), &top);
	ASSERT_GE(left, 0);
	const PPoint name((float)(left - kLaneIndent - 70), (float)(top + kSongViewRulerHeight + 8));
	driver.MoveTo(fWindow, (int32_t)name.x, (int32_t)name.y);
	const ScreenPicture resting = driver.Capture(fWindow);
	const PRect below(name.x - 40, name.y + 8, name.x + 200, name.y + 60);
	EXPECT_TRUE(driver.WaitForPicture(
		fWindow, [&](const ScreenPicture& p) { return Alike(resting, p, below) < 0.8; }, 6000))
		<< "no tip with the whole name";
	// The tip grows in.
	(void)StillScreen(driver);
	EXPECT_TRUE(driver.Capture(fWindow).WritePng(PicturePath("cut-name-tip", Desktop())));

	// The progression editor's "+" near the page's top left, green on a light face: around the
	// plus the face is light.
	driver.MoveTo(fWindow, fWindow.width - 100, fWindow.height - 100);
	driver.Click(fWindow, 255, 8);
	(void)StillScreen(driver);
	const ScreenPicture progression = driver.Capture(fWindow);
	PRect plus(200, 140, 0, 40);
	for (int32_t y = 40; y < 140; y++)
		for (int32_t x = 0; x < 200; x++) {
			const uint32_t c = progression.At(x, y);
			if (std::abs((int32_t)(c >> 16) - 0x32) < 24
				&& std::abs((int32_t)(c >> 8 & 0xFF) - 0x87) < 24
				&& std::abs((int32_t)(c & 0xFF) - 0x28) < 24)
				plus = PRect(std::min(plus.left, (float)x), std::min(plus.top, (float)y),
					std::max(plus.right, (float)x + 1), std::max(plus.bottom, (float)y + 1));
		}
	ASSERT_TRUE(plus.IsValid()) << "no green plus";
	int32_t light = 0;
	const PRect face(plus.left - 4, plus.top - 4, plus.right + 4, plus.bottom + 4);
	for (int32_t y = (int32_t)face.top; y < (int32_t)face.bottom; y++)
		for (int32_t x = (int32_t)face.left; x < (int32_t)face.right; x++) {
			const uint32_t c = progression.At(x, y);
			light += (c >> 16) >= 0xB0 && (c >> 8 & 0xFF) >= 0xB0 && (c & 0xFF) >= 0xB0 ? 1 : 0;
		}
	EXPECT_GT(light, 30) << "the insert button is dark on the dark page";
	EXPECT_TRUE(progression.WritePng(PicturePath("progression-editor", Desktop())));
}

namespace {

// The main states of the program as pictures at one screen size: the song editor with the track
// inspector and the phrase browser open, the Preset menu, the phrase editor, the chord palette
// and the quit question; each window whole on the screen.
void TakeMainPictures(AppDriver& driver, AppWindow window, const TestDesktop& desktop,
	const std::function<void(const AppWindow&)>& onScreen)
{
	ScreenPicture page;
	PPoint corner = OpenTrackInspector(driver, window, &page);
	ASSERT_GE(corner.x, 0);
	int32_t x = -1, y = -1;
	FindToolbarIcon(page, kIconPhrases, &x, &y);
	ASSERT_GE(x, 0);
	// The right button opens the browser at the window's right side.
	driver.Click(window, x, y, 3);
	(void)StillScreen(driver);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("song-editor-panels", desktop)));

	page = driver.Capture(window);
	corner = PanelCorner(page);
	driver.Click(window, (int32_t)(corner.x + kPresetX), (int32_t)(corner.y + kPresetY));
	(void)StillScreen(driver);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("preset-menu", desktop)));
	driver.Key("Escape");
	(void)StillScreen(driver);

	driver.Click(window, 145, 8);
	(void)StillScreen(driver);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("phrase-editor", desktop)));
	driver.Click(window, 50, 8);
	(void)StillScreen(driver);

	const std::vector<PixelRun> cards = FirstRowOfRuns(driver.Capture(window), 2, 40,
		[](uint32_t pixel) { return pixel == kCardColour; });
	// (The browser may cover the last cards.)
	ASSERT_GE(cards.size(), 2u);
	driver.Click(window, cards[1].Centre(), cards[1].y + 20);
	AppWindow palette = driver.WaitForWindow("chordpalette", 10000);
	ASSERT_TRUE(palette);
	(void)StillScreen(driver);
	onScreen(palette);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("chord-palette", desktop)));
	driver.Focus(palette);
	driver.Key("Escape");
	(void)StillScreen(driver);

	driver.Focus(window);
	driver.Key("a");
	driver.Key("m");
	(void)StillScreen(driver);
	driver.RequestClose(window);
	AppWindow question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question);
	(void)StillScreen(driver);
	onScreen(question);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("quit-question", desktop)));
	driver.Focus(question);
	driver.Key("n");
	EXPECT_TRUE(driver.WaitForExit(30000));
}

}  // namespace

TEST_F(DesktopProgramX11, MainStatesAt800x600)
{
	START_DESKTOP(800, 600);
	TakeMainPictures(Driver(), fWindow, Desktop(),
		[this](const AppWindow& window) { ExpectOnScreen(window); });
}

TEST_F(DesktopProgramX11, MainStatesAt1280x800)
{
	START_DESKTOP(1280, 800);
	TakeMainPictures(Driver(), fWindow, Desktop(),
		[this](const AppWindow& window) { ExpectOnScreen(window); });
}

TEST_F(DesktopProgramX11, MainStatesAt1920x1080)
{
	START_DESKTOP(1920, 1080);
	TakeMainPictures(Driver(), fWindow, Desktop(),
		[this](const AppWindow& window) { ExpectOnScreen(window); });
}

// A maximised window's song view runs every lane on past the song's end to the view's right edge,
// the ruler counting on, while the song ends where its end marker stands.
TEST_F(DesktopProgramX11, TheSongViewFillsAMaximisedWindow)
{
	START_DESKTOP(1920, 1080);
	AppDriver& driver = Driver();
	driver.Maximise(fWindow);
	const double end = MonotonicMilliseconds() + 10000;
	while (driver.Refresh(fWindow).width < Desktop().Width() - 20 && MonotonicMilliseconds() < end)
		Pause(50);
	fWindow = driver.Refresh(fWindow);
	ASSERT_GE(fWindow.width, Desktop().Width() - 20);
	// The view's right edge lies left of the vertical scroll bar.
	const PRect strip((float)fWindow.width - 260, 0, (float)fWindow.width - 40, 0);
	int32_t top = -1;
	ScreenPicture page;
	const bool filled = driver.WaitForPicture(
		fWindow,
		[&](const ScreenPicture& p) {
			if (FirstCellLeft(p, &top) < 0)
				return false;
			const PRect master(strip.left, (float)top + 4, strip.right, (float)top + 14);
			return CountColour(p, master, 0xFFC6C6C6)
				== (int32_t)(master.Width() * master.Height());
		},
		10000, &page);
	EXPECT_TRUE(page.WritePng(PicturePath("song-view-maximised", Desktop())));
	ASSERT_TRUE(filled) << "the master track stops at the song's end";
	const int32_t left = FirstCellLeft(page, &top);
	// The ruler counts on in a grey that still reads; the track's lane runs on with its beat
	// lines.
	const PRect ruler(strip.left, (float)top - 19, strip.right, (float)top - 5);
	EXPECT_GT(CountColour(page, ruler, 0xFF666666), 40) << "no numbers past the end";
	const PRect lane(strip.left, (float)top + 30, strip.right, (float)top + 40);
	EXPECT_GT(CountColour(page, lane, 0xFFE6E6E6), (int32_t)(lane.Width() * lane.Height() * 0.8));
	// The song of sixteen beats still ends at its end marker. (The cells' left column is shaded.)
	const int32_t songEnd = left - 1 + 16 * kSongViewBeatWidth;
	EXPECT_EQ(page.At(songEnd, top - 10), 0u);
	EXPECT_EQ(page.At(songEnd + 1, top - 10), 0xFFFFFFu);
	EXPECT_EQ(page.At(songEnd - 40, top + 10), kFragment);
}

// A harmony track's lane (A, then H: the chord generator over every section) is drawn the same
// after an undo of a tempo change as before it, and after the redo as after the change: a lane
// built anew fits its rows as the lane updated in place did.
TEST_F(DesktopProgramX11, TheLanesStayPutThroughTheUndoAndRedoOfATempoChange)
{
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	driver.Click(fWindow, fWindow.width - 120, fWindow.height - 60);
	// The lanes are read once the track's chords are in.
	const std::string folder = driver.UserFolder();
	ASSERT_TRUE(AddHarmonyTrack(driver, folder, folder + "/Recovered.mvCOMP"));
	int32_t top = -1;
	const int32_t left = FirstCellLeft(driver.Capture(fWindow), &top);
	ASSERT_GE(left, 0);
	// The lanes' bodies below the master track (their headers show which track is armed, which
	// the history does not keep).
	const PRect lanes((float)left, (float)top + kSongViewRulerHeight, (float)fWindow.width - 20,
		(float)fWindow.height - 40);
	const ScreenPicture filled = StillPicture(driver, fWindow, lanes);

	// The song's tempo in the master-track panel of the structure panel's song row.
	int32_t x = -1, y = -1;
	FindToolbarIcon(filled, kIconStructure, &x, &y);
	ASSERT_GE(x, 0);
	driver.Click(fWindow, x, y);
	int32_t structureLeft = 0, structureTop = 0;
	ScreenPicture structure;
	ASSERT_TRUE(FindNewEditingPanel(driver, fWindow, filled, &structureLeft, &structureTop,
		&structure, 5000));
	Pause(300);
	structure = driver.Capture(fWindow);
	driver.Click(fWindow, structureLeft + kSongRowX, structureTop + kSongRowY, 3);
	int32_t masterLeft = 0, masterTop = 0;
	ScreenPicture master;
	ASSERT_TRUE(FindNewEditingPanel(driver, fWindow, structure, &masterLeft, &masterTop, &master));
	Pause(300);
	master = driver.Capture(fWindow);
	// The structure panel's own pixels change too (its row is selected).
	FindPanelBeside(structure, master, &masterLeft, &masterTop);
	const PPoint tempo((float)masterLeft + kTempoX, (float)masterTop + kTempoY);
	driver.Click(fWindow, (int32_t)tempo.x, (int32_t)tempo.y, 1, 0);
	driver.Click(fWindow, (int32_t)tempo.x, (int32_t)tempo.y, 1, 0);
	Pause(500);
	driver.Type("140");
	driver.Key("Return");
	// The song row's second line, below its name, tells the new tempo.
	const PRect songRow((float)structureLeft + 40, (float)structureTop + kSongRowY + 12,
		(float)structureLeft + 240, (float)structureTop + kSongRowY + 30);
	ASSERT_TRUE(driver.WaitForPicture(
		fWindow, [&](const ScreenPicture& p) { return Alike(master, p, songRow) < 0.99; }, 5000))
		<< "the tempo was not set";
	ASSERT_TRUE(ClosePanel(driver, fWindow, masterLeft, masterTop));
	ASSERT_TRUE(ClosePanel(driver, fWindow, structureLeft, structureTop));
	const ScreenPicture changed = StillPicture(driver, fWindow, lanes);
	EXPECT_TRUE(changed.WritePng(PicturePath("tempo-changed", Desktop())));

	driver.Focus(fWindow);
	const auto drawnAs = [&](const ScreenPicture& expected, const char* name) {
		ScreenPicture last;
		const bool same = driver.WaitForPicture(
			fWindow, [&](const ScreenPicture& p) { return Alike(expected, p, lanes) == 1.0; }, 5000,
			&last);
		if (!same)
			(void)last.WritePng(PicturePath(name, Desktop()));
		return same;
	};
	driver.Key("z", true);
	EXPECT_TRUE(drawnAs(filled, "tempo-undone")) << "the undo draws the lanes otherwise";
	driver.Key("y", true);
	EXPECT_TRUE(drawnAs(changed, "tempo-redone")) << "the redo draws the lanes otherwise";
}

// A closed panel leaves the page as a whole redraw of it draws it: the master-track panel of a
// section (a right press on its chord), and the structure panel with the master-track panel of
// its song row beside it, whose sides lie along buttons' and fields' rounded corners.
TEST_F(DesktopProgramX11, ClosedPanelsLeaveThePageAsARedrawDrawsIt)
{
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	auto still = [&] { return StillPage(); };
	auto expectAsRedrawn = [&](const char* name) { ExpectAsRedrawn(name); };
	ScreenPicture before = still();
	int32_t top = -1;
	const int32_t left = FirstCellLeft(before, &top);
	ASSERT_GE(left, 0);
	driver.Click(fWindow, left + 40, top + 8, 3);
	int32_t panelLeft = 0, panelTop = 0;
	ScreenPicture shown;
	ASSERT_TRUE(FindNewEditingPanel(driver, fWindow, before, &panelLeft, &panelTop, &shown));
	Pause(300);
	EXPECT_TRUE(ClosePanel(driver, fWindow, panelLeft, panelTop));
	expectAsRedrawn("section-panel");

	before = still();
	int32_t x = -1, y = -1;
	FindToolbarIcon(before, kIconStructure, &x, &y);
	ASSERT_GE(x, 0);
	driver.Click(fWindow, x, y);
	int32_t structureLeft = 0, structureTop = 0;
	ASSERT_TRUE(
		FindNewEditingPanel(driver, fWindow, before, &structureLeft, &structureTop, &shown, 5000));
	Pause(300);
	shown = driver.Capture(fWindow);
	driver.Click(fWindow, structureLeft + kSongRowX, structureTop + kSongRowY, 3);
	int32_t masterLeft = 0, masterTop = 0;
	ScreenPicture both;
	ASSERT_TRUE(FindNewEditingPanel(driver, fWindow, shown, &masterLeft, &masterTop, &both));
	Pause(300);
	FindPanelBeside(shown, driver.Capture(fWindow), &masterLeft, &masterTop);
	EXPECT_TRUE(ClosePanel(driver, fWindow, masterLeft, masterTop));
	EXPECT_TRUE(ClosePanel(driver, fWindow, structureLeft, structureTop));
	expectAsRedrawn("structure-panels");
}

// A window made larger and then smaller by its frame's corner, as a user drags it, shows the page
// as a whole redraw of it draws it, the scroll bars' corner with it.
TEST_F(DesktopProgramX11, AWindowResizedByItsFrameShowsThePageAsARedrawDrawsIt)
{
	START_DESKTOP(1920, 1080);
	AppDriver& driver = Driver();
	(void)StillPage();
	struct Step {
		const char* name;
		int32_t dx, dy;
	} steps[] = {{"frame-grown", 170, 130}, {"frame-shrunk", -230, -90}};
	for (const Step& step : steps) {
		fWindow = driver.Refresh(fWindow);
		const int32_t width = fWindow.width, height = fWindow.height;
		// The grip at the right end of the frame's handle, just below the client area.
		driver.Drag(fWindow, width - 6, height + 2, width - 6 + step.dx, height + 2 + step.dy, 200);
		const double end = MonotonicMilliseconds() + 10000;
		while (driver.Refresh(fWindow).width == width && MonotonicMilliseconds() < end)
			Pause(50);
		fWindow = driver.Refresh(fWindow);
		ASSERT_NE(fWindow.width, width) << step.name << ": the frame's drag resized nothing";
		ExpectAsRedrawn(step.name);
	}
}
