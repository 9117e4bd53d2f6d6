// The real program on a desktop of the test's own (Xvfb with a window manager), at the screen
// sizes users have, driven through XTest as a user drives it: menus and panels that close as a
// desktop's do, question boxes answered with the keys, the window that fits its screen, and the
// pictures of the main states (desktop-*.png beside the build).
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/TestDesktop.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"

namespace {

constexpr uint32_t kFragment = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;

std::string PicturePath(const std::string& name, const TestDesktop& desktop)
{
	return std::string(MELVANTA_BUILD_DIR) + "/desktop-" + name + "-"
		+ std::to_string(desktop.Width()) + "x" + std::to_string(desktop.Height()) + ".png";
}

void Pause(int32_t milliseconds)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The master track's first cell as the song view draws it: its left edge, or -1.
int32_t FirstCellLeft(const ScreenPicture& p, int32_t* top)
{
	for (int32_t y = 0; y < p.height; y++)
		for (int32_t x = 0; x + 100 < p.width; x++)
			if (p.At(x, y) == kFragment && p.At(x + 100, y) == kFragment
				&& p.At(x, y + 10) == kFragment) {
				*top = y;
				return x;
			}
	return -1;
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

// The mode button's frame as the page lays it out in a window of the first size: the same page,
// built in this process without a display.
bool MeasureModeButton(PRect* frame)
{
	HeadlessProgram program;
	if (!program.Start() || program.Editor()->SongEditor() == nullptr)
		return false;
	{
		UIHierarchyLocker locker(program.Editor()->Window());
		*frame = program.Editor()->SongEditor()->Controls().modeButton->Frame();
	}
	return program.Quit();
}

// The program on a desktop of the test's own.
class DesktopProgram : public testing::Test {
protected:
	// Starts the desktop and the program on it; false (the test skipped) without the servers.
	bool Start(int width, int height)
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
		ScreenPicture last = fDriver->Capture(fWindow);
		int32_t stillFor = 0;
		(void)fDriver->WaitForPicture(
			fWindow,
			[&](const ScreenPicture& p) {
				Pause(500);
				stillFor = p.pixels == last.pixels ? stillFor + 1 : 0;
				last = p;
				return stillFor >= 6;
			},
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

#define START_DESKTOP(width, height) \
	do { \
		if (!Start(width, height)) { \
			if (!fSkip.empty()) \
				GTEST_SKIP() << fSkip; \
			return; \
		} \
	} while (false)

}  // namespace

// The editing-mode menu is held until a mode is chosen, and closes as a desktop's menus do: on
// Escape (which stops nothing else), a press outside it, a second press on its button, a mode
// key, and the choice of an entry.
TEST_F(DesktopProgram, TheModeMenuClosesAsADesktopMenuDoes)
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
	Pause(700);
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
TEST_F(DesktopProgram, QuestionsAndFilePanelsAnswerTheKeysAndACloseRequest)
{
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	// An edit: a metronome track (A, then M).
	driver.Click(fWindow, fWindow.width - 120, fWindow.height - 60);
	driver.Key("a");
	driver.Key("m");
	Pause(500);

	driver.RequestClose(fWindow);
	AppWindow question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question) << driver.StandardError();
	ExpectOnScreen(question);
	Pause(300);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("quit-question", Desktop())));
	driver.Focus(question);
	driver.Key("Escape");
	EXPECT_TRUE(driver.WaitForWindow("alert", 300).id == 0 || driver.WindowGone(question));
	Pause(300);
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
	const double end = MonotonicMilliseconds() + 10000;
	while (driver.FindWindow("filepanel") && MonotonicMilliseconds() < end)
		Pause(20);
	EXPECT_FALSE(driver.FindWindow("filepanel")) << "Escape cancels the file panel";
	Pause(300);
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
TEST_F(DesktopProgram, TheChordPaletteClosesOnEscape)
{
	START_DESKTOP(1280, 800);
	AppDriver& driver = Driver();
	const std::vector<PixelRun> cards = FirstRowOfRuns(driver.Capture(fWindow), 4, 40,
		[](uint32_t pixel) { return pixel == kCardColour; });
	ASSERT_GE(cards.size(), 4u);
	driver.Click(fWindow, cards[0].Centre(), cards[0].y + 20);
	AppWindow palette = driver.WaitForWindow("chordpalette", 10000);
	ASSERT_TRUE(palette) << driver.StandardError();
	Pause(500);
	ExpectOnScreen(palette);
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("chord-palette", Desktop())));
	driver.Focus(palette);
	driver.Key("Escape");
	const double end = MonotonicMilliseconds() + 10000;
	while (driver.FindWindow("chordpalette") && MonotonicMilliseconds() < end)
		Pause(20);
	EXPECT_FALSE(driver.FindWindow("chordpalette"));
	EXPECT_TRUE(driver.IsRunning());
}
