// The real program on a desktop of the test's own (Xvfb with a window manager), at the three
// screen sizes users have, reached only as a user reaches it: clicks and keys through XTest, no
// window given the focus by the test. Escape closes the topmost thing first and means panic only
// when nothing is left open; a question box holds the program until it is answered and takes
// its keys; a file panel's name takes the keys as it opens. The pictures of the states tried go
// beside the build (focus-*.png).
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/TestDesktop.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "app/shell/SongViewOnScreen.h"
#include "app/shell/ToolbarIconsOnScreen.h"
#include "support/Wait.h"

namespace {

struct ScreenSize {
	int width;
	int height;
};

// The share of the rectangle's pixels (0 to 1) that two pictures have alike.
double Alike(const ScreenPicture& a, const ScreenPicture& b, int32_t left, int32_t top,
	int32_t right, int32_t bottom)
{
	int32_t same = 0, all = 0;
	for (int32_t y = top; y < bottom; y++)
		for (int32_t x = left; x < right; x++) {
			same += a.At(x, y) == b.At(x, y) ? 1 : 0;
			all++;
		}
	return all > 0 ? (double)same / all : 0;
}

class FocusProgramX11 : public testing::TestWithParam<ScreenSize> {
protected:
	// Starts the desktop and the program on it; false (the test skipped) without the servers.
	// documents names the documents folder made in the home (empty: none).
	bool Start(const std::string& documents = "")
	{
		const ScreenSize size = GetParam();
		fDesktop = std::make_unique<TestDesktop>(size.width, size.height);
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
		if (!documents.empty()) {
			std::filesystem::create_directories(fDriver->Home() + "/" + documents);
			fDriver->SetEnvironment("XDG_DOCUMENTS_DIR",
				(fDriver->Home() + "/" + documents).c_str());
		}
		fWindow = fDriver->StartEditor({}, "Untitled - Melvanta");
		EXPECT_TRUE(fWindow) << fDriver->StandardError();
		if (!fWindow)
			return false;
		int32_t top = -1;
		EXPECT_TRUE(fDriver->WaitForPicture(
			fWindow, [&](const ScreenPicture& p) { return FirstCellLeft(p, &top) >= 0; }, 30000));
		fWindow = fDriver->Refresh(fWindow);
		// The first start's welcome fades in, holds and fades out over the page.
		(void)fDriver->WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 2500,
			30000);
		return true;
	}

	void TearDown() override
	{
		fDriver.reset();
		fDesktop.reset();
	}

	std::string PicturePath(const std::string& name) const
	{
		return std::string(MELVANTA_BUILD_DIR) + "/focus-" + name + "-"
			+ std::to_string(fDesktop->Width()) + "x" + std::to_string(fDesktop->Height()) + ".png";
	}

	// The whole screen once the window has held still for half a second.
	ScreenPicture Still()
	{
		(void)fDriver->WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 500,
			10000);
		return fDriver->CaptureScreen();
	}

	void Picture(const std::string& name) { EXPECT_TRUE(Still().WritePng(PicturePath(name))); }

	// Clicks a free spot of the song view, as a user does before typing to the window.
	void ClickPage() { fDriver->Click(fWindow, fWindow.width - 120, fWindow.height - 60); }

	// Opens the structure panel over the page with a click on its toolbar icon; false when it
	// does not show. The icon's point and the panel's left top corner.
	bool OpenStructurePanel(const ScreenPicture& page, int32_t* x, int32_t* y, int32_t* left,
		int32_t* top)
	{
		FindToolbarIcon(page, kIconStructure, x, y);
		if (*x < 0)
			return false;
		fDriver->Click(fWindow, *x, *y);
		ScreenPicture shown;
		return FindNewEditingPanel(*fDriver, fWindow, page, left, top, &shown, 5000);
	}

	std::unique_ptr<TestDesktop> fDesktop;
	std::unique_ptr<AppDriver> fDriver;
	AppWindow fWindow;
	std::string fSkip;
};

#define START_PROGRAM(...) \
	do { \
		if (!Start(__VA_ARGS__)) { \
			if (!fSkip.empty()) \
				GTEST_SKIP() << fSkip; \
			return; \
		} \
	} while (false)

}  // namespace

// Escape closes the chord palette (a window that never takes the keys) first, then the panel
// on top, and only with nothing open stops all sound, whose message then shows.
TEST_P(FocusProgramX11, EscapeClosesTheTopmostThingFirst)
{
	START_PROGRAM();
	AppDriver& driver = *fDriver;
	ClickPage();
	const ScreenPicture page = driver.Capture(fWindow);
	const std::vector<PixelRun> cards =
		FirstRowOfRuns(page, 2, 40, [](uint32_t pixel) { return pixel == kCardColour; });
	ASSERT_GE(cards.size(), 2u);
	driver.Click(fWindow, cards[0].Centre(), cards[0].y + 20);
	ASSERT_TRUE(driver.WaitForWindow("chordpalette", 10000)) << driver.StandardError();
	Picture("palette-open");
	driver.Key("Escape");
	EXPECT_TRUE(WaitUntil([&] { return !driver.FindWindow("chordpalette"); }))
		<< "Escape leaves the chord palette open";
	// Nothing else happened: the page is as it was (no panic message over it).
	const ScreenPicture closed = Still();
	const int32_t bottom = fWindow.height - 24;
	EXPECT_GT(Alike(page, driver.Capture(fWindow), 0, 30, fWindow.width, bottom), 0.99)
		<< "Escape did more than close the palette";
	(void)closed;

	// The structure panel over the page.
	int32_t x = -1, y = -1, left = 0, top = 0;
	ASSERT_TRUE(OpenStructurePanel(page, &x, &y, &left, &top));
	Picture("panel-open");
	driver.Key("Escape");
	EXPECT_TRUE(driver.WaitForPicture(
		fWindow,
		[&](const ScreenPicture& p) { return Alike(page, p, 0, 30, fWindow.width, bottom) > 0.99; },
		5000))
		<< "Escape leaves the panel open";

	// Nothing open: panic, and its message shows in the error popup's colour.
	(void)Still();
	driver.Key("Escape");
	ScreenPicture panic;
	EXPECT_TRUE(driver.WaitForPicture(
		fWindow,
		[&](const ScreenPicture& p) {
			// The popup's red over the page, which has no red of its own.
			int32_t error = 0;
			for (uint32_t pixel : p.pixels) {
				const int32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
				error += r > g + 40 && r > b + 40 ? 1 : 0;
			}
			return error > 2000;
		},
		5000, &panic))
		<< "Escape with nothing open does not panic";
	EXPECT_TRUE(panic.WritePng(PicturePath("panic")));
	EXPECT_TRUE(driver.IsRunning());
}

// The changed song's question on closing holds the program: a press on a page tab behind it
// switches nothing, and its keys still reach it. Tab moves its focus from Yes to No and Return
// presses No, which quits without saving.
TEST_P(FocusProgramX11, AQuestionHoldsTheProgramAndTakesItsKeys)
{
	START_PROGRAM();
	AppDriver& driver = *fDriver;
	ClickPage();
	driver.Key("a");
	driver.Key("m");
	const ScreenPicture edited = Still();
	driver.RequestClose(fWindow);
	const AppWindow question = driver.WaitForWindow("alert", 10000);
	ASSERT_TRUE(question) << driver.StandardError();
	Picture("question");
	// The phrase editor's tab, behind the question.
	const ScreenPicture asked = driver.Capture(fWindow);
	driver.Click(fWindow, 145, 8);
	driver.Click(fWindow, fWindow.width - 120, fWindow.height - 60, 3);
	(void)Still();
	EXPECT_GT(Alike(asked, driver.Capture(fWindow), 0, 30, fWindow.width, fWindow.height - 24),
		0.99)
		<< "the window behind the question took the presses";
	EXPECT_TRUE(driver.FindWindow("alert")) << "a press behind the question answered it";
	Picture("question-after-press");
	(void)edited;
	driver.Key("Tab");
	Picture("question-no-focused");
	driver.Key("Return");
	ASSERT_TRUE(driver.WaitForExit(30000)) << "Tab and Return did not answer No";
	EXPECT_EQ(driver.ExitStatus(), 0);
}

// Save As opens with the name field taking the keys: the name typed and one Return save the
// song, in the user's documents folder. Escape in the field cancels the panel.
TEST_P(FocusProgramX11, TheSavePanelsNameTakesTheKeys)
{
	START_PROGRAM("Documents");
	AppDriver& driver = *fDriver;
	ClickPage();
	driver.Key("s", true, true);
	AppWindow panel = driver.WaitForWindow("filepanel", 10000);
	ASSERT_TRUE(panel);
	Picture("save-panel");
	driver.Key("Escape");
	EXPECT_TRUE(WaitUntil([&] { return !driver.FindWindow("filepanel"); }))
		<< "Escape in the name does not cancel the panel";
	EXPECT_TRUE(driver.IsRunning());

	ClickPage();
	driver.Key("s", true, true);
	panel = driver.WaitForWindow("filepanel", 10000);
	ASSERT_TRUE(panel);
	(void)Still();
	driver.Type("tune");
	Picture("save-panel-typed");
	driver.Key("Return");
	const std::string saved = driver.Home() + "/Documents/tune.mvCOMP";
	EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); }))
		<< "one Return did not save " << saved;
	EXPECT_TRUE(driver.WaitForTitle(fWindow, "tune", 10000));
	EXPECT_FALSE(driver.FindWindow("filepanel"));
}

// A song played to its end plays again from its beginning at the next Space, as players do.
TEST_P(FocusProgramX11, SpaceAtTheSongsEndPlaysItFromItsBeginning)
{
	START_PROGRAM();
	AppDriver& driver = *fDriver;
	ClickPage();
	// The song editor's time displays, at the window's top right.
	const ScreenArea clock{fWindow.width - 260, 140, fWindow.width - 10, 185};
	const ScreenPicture stopped = driver.Capture(fWindow);
	driver.Key("space");
	ASSERT_TRUE(driver.WaitForChange(fWindow, clock, stopped, 5000)) << "Space plays nothing";
	// Sixteen beats at 120 a minute: the clock holds still once the song has ended.
	ScreenPicture ended;
	ASSERT_TRUE(driver.WaitForStill(fWindow, clock, 1500, 30000, &ended)) << "the song did not end";
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("song-ended")));
	driver.Key("space");
	ScreenPicture again;
	EXPECT_TRUE(driver.WaitForChange(fWindow, clock, ended, 5000, &again))
		<< "Space at the song's end plays nothing";
	EXPECT_TRUE(driver.CaptureScreen().WritePng(PicturePath("played-again")));
	driver.Key("space");
}

namespace {

// The left bar that marks the current mode in the open mode menu: the rows of the window that
// show its colour, first and last; -1 and -1 when none does.
struct MarkRows {
	int32_t first = -1;
	int32_t last = -1;
};

MarkRows ModeMarkRows(const ScreenPicture& picture)
{
	int32_t first = -1, last = -1;
	for (int32_t y = 0; y < picture.height; y++)
		for (int32_t x = 0; x < picture.width; x++)
			if (picture.At(x, y) == 0xE0A020) {
				first = first < 0 ? y : first;
				last = y;
				break;
			}
	return {first, last};
}

}  // namespace

// The mode menu as a desktop menu takes the keys: it opens with the current mode marked, the
// arrows move its highlight from there and round its ends, and Return chooses, which the ENV
// button's icon then shows.
TEST_P(FocusProgramX11, TheModeMenuTakesTheArrowsAndReturnAndMarksTheCurrentMode)
{
	START_PROGRAM();
	AppDriver& driver = *fDriver;
	ClickPage();
	// The ENV button shows the icon of the mode it is in.
	int32_t x = -1, y = -1;
	auto showsMode = [&](int32_t mode) {
		return driver.WaitForPicture(
			fWindow,
			[&](const ScreenPicture& p) {
				FindToolbarIcon(p, kIconPhraseMode + mode, &x, &y);
				return x >= 0;
			},
			5000);
	};
	driver.Key("F2");
	ASSERT_TRUE(showsMode(1)) << "F2 did not switch to note editing";
	const int32_t buttonX = x, buttonY = y;
	auto open = [&](const std::string& name) {
		driver.Click(fWindow, buttonX, buttonY);
		ScreenPicture shown;
		const bool marked = driver.WaitForPicture(
			fWindow, [&](const ScreenPicture& p) { return ModeMarkRows(p).first >= 0; }, 5000,
			&shown);
		(void)driver.WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 300,
			5000, &shown);
		EXPECT_TRUE(shown.WritePng(PicturePath(name)));
		return marked ? ModeMarkRows(shown) : MarkRows{};
	};

	// Note editing, the second entry, is marked: its bar lies in the entry below the first.
	const MarkRows second = open("mode-menu-marked");
	ASSERT_GE(second.first, 0) << "the menu marks no mode";
	EXPECT_GT(second.first, buttonY + 34);
	EXPECT_GT(second.last - second.first, 10);
	const ScreenPicture marked = driver.Capture(fWindow);
	driver.Key("Down");
	ScreenPicture moved;
	EXPECT_TRUE(driver.WaitForChange(fWindow,
		ScreenArea{buttonX - 20, second.last + 4, buttonX + 260, second.last + 40}, marked, 5000,
		&moved))
		<< "Down does not move the highlight to the third entry";
	EXPECT_TRUE(moved.WritePng(PicturePath("mode-menu-down")));
	driver.Key("Return");
	EXPECT_TRUE(showsMode(2)) << "Return did not choose the highlighted entry";
	EXPECT_TRUE(WaitUntil([&] { return ModeMarkRows(driver.Capture(fWindow)).first < 0; }))
		<< "the menu stays open after Return";

	// Opened again the third entry is marked; Up three times goes round the top to the last.
	const MarkRows third = open("mode-menu-marked-again");
	ASSERT_GE(third.first, 0);
	EXPECT_NEAR(third.first - second.first, 34, 1);
	driver.Key("Up");
	driver.Key("Up");
	driver.Key("Up");
	driver.Key("KP_Enter");
	EXPECT_TRUE(showsMode(3)) << "the arrows did not go round to the last entry";
	EXPECT_TRUE(driver.IsRunning());
}

// The box around the pixels that turned the focus ring's blue between two pictures; invalid
// when too few did to draw a ring.
ScreenArea RingBox(const ScreenPicture& before, const ScreenPicture& after)
{
	ScreenArea box{after.width, after.height, -1, -1};
	int32_t count = 0;
	for (int32_t y = 0; y < after.height; y++)
		for (int32_t x = 0; x < after.width; x++) {
			const uint32_t pixel = after.At(x, y);
			const int32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
			if (pixel == before.At(x, y) || b < 170 || b < r + 90 || g < r + 30)
				continue;
			count++;
			box.left = std::min(box.left, x);
			box.top = std::min(box.top, y);
			box.right = std::max(box.right, x + 1);
			box.bottom = std::max(box.bottom, y + 1);
		}
	// A ring two pixels wide round its box.
	if (box.right < 0 || count < 2 * (box.right - box.left + box.bottom - box.top))
		return ScreenArea{0, 0, 0, 0};
	return box;
}

// Tab gives the keyboard focus to the controls of the panel on top in turn, and a ring shows
// which has it; Shift+Tab goes back; Space presses the control as a click does; a click takes
// the focus away. With no panel open Tab changes nothing on the screen.
TEST_P(FocusProgramX11, TabMovesTheFocusBetweenThePanelsControls)
{
	START_PROGRAM();
	AppDriver& driver = *fDriver;
	// The window once it has held still.
	auto still = [&] {
		ScreenPicture picture;
		(void)driver.WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 500,
			10000, &picture);
		return picture;
	};
	ClickPage();
	const ScreenPicture page = still();
	driver.Key("Tab");
	EXPECT_GT(Alike(page, still(), 0, 30, fWindow.width, fWindow.height - 24), 0.999)
		<< "Tab with no panel open changed the page";

	int32_t x = -1, y = -1, left = 0, top = 0;
	ASSERT_TRUE(OpenStructurePanel(page, &x, &y, &left, &top));
	const ScreenPicture open = still();
	EXPECT_TRUE(open.WritePng(PicturePath("tab-panel")));

	auto ringAfter = [&](const char* key, bool shift, const std::string& name) {
		driver.Key(key, false, shift);
		ScreenArea ring{0, 0, 0, 0};
		(void)driver.WaitForPicture(
			fWindow,
			[&](const ScreenPicture& p) {
				ring = RingBox(open, p);
				return ring.right > 0;
			},
			5000);
		const ScreenPicture picture = still();
		EXPECT_TRUE(picture.WritePng(PicturePath(name)));
		return RingBox(open, picture);
	};
	const ScreenArea first = ringAfter("Tab", false, "tab-first");
	ASSERT_GT(first.right, 0) << "Tab shows no ring in the panel";
	EXPECT_GE(first.left, left - 8);
	EXPECT_GE(first.top, top - 8);
	const ScreenArea second = ringAfter("Tab", false, "tab-second");
	ASSERT_GT(second.right, 0);
	EXPECT_TRUE(second.left != first.left || second.top != first.top)
		<< "the second Tab left the ring where it was";
	const ScreenArea back = ringAfter("Tab", true, "tab-back");
	EXPECT_EQ(back.left, first.left);
	EXPECT_EQ(back.top, first.top);

	// The first control is the panel's close button: Space closes the panel.
	driver.Key("space");
	ScreenPicture closed;
	EXPECT_TRUE(driver.WaitForPicture(
		fWindow,
		[&](const ScreenPicture& p) {
			return Alike(page, p, 0, 30, fWindow.width, fWindow.height - 24) > 0.99;
		},
		5000, &closed))
		<< closed.WritePng(PicturePath("tab-space"));

	// Opened again, a press on the panel's title takes the ring away and leaves the panel.
	ASSERT_TRUE(OpenStructurePanel(page, &x, &y, &left, &top));
	const ScreenPicture again = still();
	driver.Key("Tab");
	ScreenPicture ringed;
	ASSERT_TRUE(driver.WaitForPicture(
		fWindow, [&](const ScreenPicture& p) { return RingBox(again, p).right > 0; }, 5000,
		&ringed));
	const ScreenArea ring = RingBox(again, ringed);
	driver.Click(fWindow, ring.right + 40, (ring.top + ring.bottom) / 2);
	const ScreenPicture clicked = still();
	EXPECT_TRUE(clicked.WritePng(PicturePath("tab-clicked")));
	EXPECT_FALSE(RingBox(again, clicked).right > 0) << "the ring stays after a click";
	EXPECT_LT(Alike(page, clicked, 0, 30, fWindow.width, fWindow.height - 24), 0.99)
		<< "the press on the panel's title closed it";
	EXPECT_TRUE(driver.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FocusProgramX11,
	testing::Values(ScreenSize{800, 600}, ScreenSize{1280, 800}, ScreenSize{1920, 1080}),
	[](const testing::TestParamInfo<ScreenSize>& size) {
		return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
	});
