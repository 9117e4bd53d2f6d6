// The real program's layout on a desktop of the test's own (Xvfb with a window manager), driven
// through XTest: a long status text is shortened in the status line, with the whole text in its
// tip, and never widens the window; the smallest window still shows every page and the status
// line whole; the phrase editor's grid fills a wide page; the sliders' texts keep clear of each
// other. Pictures of the states beside the build (layout-*.png).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "app/AppDriver.h"
#include "app/TestDesktop.h"
#include "app/shell/SongViewOnScreen.h"
#include "app/shell/ToolbarIconsOnScreen.h"
#include "support/Wait.h"

namespace {

// The page tabs along the window's top, as a user finds them by their names.
constexpr int32_t kTabsY = 8;
constexpr int32_t kCompositionTab = 50;
constexpr int32_t kPhraseEditorTab = 145;
constexpr int32_t kMixerTab = 350;
constexpr int32_t kOtherTabs[] = {145, 262, 350, 420, 493, 556, 622};
// The status line at the window's foot, its text 8 pixels in from either side.
constexpr int32_t kStatusHeight = 20;
constexpr int32_t kStatusInset = 8;

std::string PicturePath(const std::string& name, const TestDesktop& desktop)
{
	return std::string(MELVANTA_BUILD_DIR) + "/layout-" + name + "-"
		+ std::to_string(desktop.Width()) + "x" + std::to_string(desktop.Height()) + ".png";
}

int32_t Lightness(uint32_t c)
{
	return (int32_t)(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
}

bool Near(uint32_t a, uint32_t b, int32_t tolerance)
{
	for (int32_t shift : {0, 8, 16})
		if (std::abs((int32_t)((a >> shift) & 0xFF) - (int32_t)((b >> shift) & 0xFF)) > tolerance)
			return false;
	return true;
}

// The right end of the status line's text (the last column that is not the line's own colour),
// or -1 without text.
int32_t StatusTextRight(const ScreenPicture& p)
{
	const int32_t top = p.height - kStatusHeight;
	const uint32_t line = p.At(2, top + kStatusHeight / 2);
	int32_t right = -1;
	for (int32_t y = top + 2; y < p.height - 2; y++)
		for (int32_t x = 0; x < p.width; x++)
			if (!Near(p.At(x, y), line, 24))
				right = std::max(right, x);
	return right;
}

// Whether the status line shows whole at the window's foot: its own colour over its full height.
bool StatusLineWhole(const ScreenPicture& p)
{
	const uint32_t line = p.At(2, p.height - kStatusHeight / 2);
	for (int32_t y = p.height - kStatusHeight + 1; y < p.height; y++)
		if (!Near(p.At(2, y), line, 4))
			return false;
	return !Near(p.At(2, p.height - kStatusHeight - 2), line, 4);
}

// The columns of the page's right margin (12 pixels in from the window's edge) that show
// anything but the page's colour, between the tabs and the status line: what a page cuts off.
int32_t CutAtTheRight(const ScreenPicture& p)
{
	const uint32_t page = p.At(4, 60);
	int32_t cut = 0;
	for (int32_t y = 30; y < p.height - kStatusHeight - 2; y++)
		for (int32_t x = p.width - 12; x < p.width - 2; x++)
			cut += Near(p.At(x, y), page, 12) ? 0 : 1;
	return cut;
}

// A slider as the screen shows it: its grey frame, 20 pixels high.
struct SliderFrame {
	int32_t left, top, right;
};

bool IsFrameGrey(uint32_t c)
{
	return Near(c, 0x888888, 14);
}

std::vector<SliderFrame> FindSliders(const ScreenPicture& p, int32_t fromX, int32_t toX)
{
	std::vector<SliderFrame> sliders;
	for (int32_t y = 0; y + 19 < p.height; y++) {
		int32_t run = 0;
		for (int32_t x = fromX; x <= toX; x++) {
			if (x < toX && IsFrameGrey(p.At(x, y))) {
				run++;
				continue;
			}
			const int32_t left = x - run, right = x - 1;
			// (A thumb at the minimum covers the left side below the bar's top.)
			if (run >= 80 && IsFrameGrey(p.At(left, y + 19)) && IsFrameGrey(p.At(right, y + 19))
				&& IsFrameGrey(p.At(left, y + 1)) && IsFrameGrey(p.At(right, y + 10))
				&& !IsFrameGrey(p.At(right - 1, y + 10)))
				sliders.push_back({left, y, right});
			run = 0;
		}
	}
	return sliders;
}

// The sliders whose texts run into each other: a text's black meets another text's grey within
// three pixels on the slider's text rows. (The thumb's columns, black at the bar's top, are left
// out; the grey beside a black glyph's edge is its own.)
std::vector<SliderFrame> OverprintedSliders(const ScreenPicture& p,
	const std::vector<SliderFrame>& sliders)
{
	std::vector<SliderFrame> overprinted;
	for (const SliderFrame& s : sliders) {
		const int32_t width = s.right - s.left - 3;
		std::vector<int32_t> dark(width, 0), grey(width, 0);
		std::vector<bool> thumb(width, false);
		for (int32_t i = 0; i < width; i++) {
			const int32_t x = s.left + 2 + i;
			thumb[i] = Lightness(p.At(x, s.top + 1)) < 110 || Lightness(p.At(x, s.top + 18)) < 110;
			for (int32_t y = s.top + 3; y < s.top + 17; y++) {
				const uint32_t c = p.At(x, y);
				const int32_t light = Lightness(c);
				dark[i] += light < 70 ? 1 : 0;
				grey[i] += light >= 115 && light <= 160 && Near(c, 0x888888, 30) ? 1 : 0;
			}
		}
		// A grey text's columns: grey without black.
		const auto greyOnly = [&](int32_t j) {
			if (j < 0 || j >= width || dark[j] > 0 || grey[j] == 0)
				return false;
			for (int32_t d = -2; d <= 2; d++)
				if (j + d >= 0 && j + d < width && thumb[j + d])
					return false;
			return true;
		};
		bool touching = false;
		for (int32_t i = 0; i < width && !touching; i++) {
			if (dark[i] == 0 || thumb[i])
				continue;
			int32_t after = 0, before = 0;
			for (int32_t d = 2; d <= 6; d++) {
				after += greyOnly(i + d) ? 1 : 0;
				before += greyOnly(i - d) ? 1 : 0;
			}
			touching = after >= 4 || before >= 4;
		}
		if (touching)
			overprinted.push_back(s);
	}
	return overprinted;
}

class LayoutProgramX11 : public testing::Test {
protected:
	// Starts the desktop and the program on it, with the broken plug-in files in the user's
	// plug-in folder when asked (their count lengthens the status text); false (the test skipped)
	// without the servers.
	bool Start(int width, int height, int32_t brokenPlugins = 0)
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
		const std::string folder = fDriver->Home() + "/.vst";
		(void)mkdir(folder.c_str(), 0700);
		for (int32_t i = 0; i < brokenPlugins; i++)
			std::ofstream(folder + "/Broken Synth " + std::to_string(i + 1) + ".so")
				<< "not a plug-in";
		fWindow = fDriver->StartEditor({}, "Untitled - Melvanta");
		EXPECT_TRUE(fWindow) << fDriver->StandardError();
		if (!fWindow)
			return false;
		int32_t top = -1;
		EXPECT_TRUE(fDriver->WaitForPicture(
			fWindow, [&](const ScreenPicture& p) { return FirstCellLeft(p, &top) >= 0; }, 30000));
		fWindow = fDriver->Refresh(fWindow);
		// The welcome fades in and out over the page.
		(void)fDriver->WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 2500,
			30000);
		return true;
	}

	void TearDown() override
	{
		fDriver.reset();
		fDesktop.reset();
	}

	// The window once it has held still (a page drawn, a tip grown in).
	ScreenPicture Still()
	{
		fWindow = fDriver->Refresh(fWindow);
		ScreenPicture shown;
		(void)fDriver->WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 400,
			10000, &shown);
		return shown;
	}

	ScreenPicture ShowPage(int32_t tabX)
	{
		fDriver->Click(fWindow, tabX, kTabsY);
		return Still();
	}

	// What a user's drag of the window's corner asks for.
	void AskForSize(int32_t width, int32_t height)
	{
		Display* display = XOpenDisplay(fDesktop->DisplayName().c_str());
		ASSERT_NE(display, nullptr);
		XResizeWindow(display, (Window)fWindow.id, width, height);
		XFlush(display);
		XCloseDisplay(display);
		(void)Still();
	}

	void Maximise()
	{
		fDriver->Maximise(fWindow);
		(void)WaitUntil([&] { return fDriver->Refresh(fWindow).width >= fDesktop->Width() - 20; });
		(void)Still();
	}

	std::unique_ptr<TestDesktop> fDesktop;
	std::unique_ptr<AppDriver> fDriver;
	AppWindow fWindow;
	std::string fSkip;
};

// The same on the screen sizes users have.
class LayoutOnScreens :
	public LayoutProgramX11,
	public testing::WithParamInterface<std::pair<int, int>> {};

#define START_DESKTOP(...) \
	do { \
		if (!Start(__VA_ARGS__)) { \
			if (!fSkip.empty()) \
				GTEST_SKIP() << fSkip; \
			return; \
		} \
	} while (false)

}  // namespace

// A status text longer than the window (three plug-ins that do not load) is shortened to the
// line, the whole text in its tip, and the window keeps to its 800-pixel screen; at the smallest
// size a user's drag leaves, the line is whole at the foot and every page shows to its right
// margin.
TEST_F(LayoutProgramX11, ALongStatusTextIsShortenedAndTheSmallestWindowShowsEveryPage)
{
	START_DESKTOP(800, 600, 3);
	ScreenPicture page = Still();
	EXPECT_LE(fWindow.x + fWindow.width, fDesktop->Width()) << "the window widened itself";
	EXPECT_TRUE(fDriver->CaptureScreen().WritePng(PicturePath("long-status", *fDesktop)));
	const int32_t right = StatusTextRight(page);
	EXPECT_GT(right, fWindow.width / 2) << "no status text";
	EXPECT_LT(right, fWindow.width - kStatusInset) << "the status text runs off the line";

	// The whole text in the tip of the line, once the pointer rests on it.
	const int32_t lineY = fWindow.height - kStatusHeight / 2;
	fDriver->MoveTo(fWindow, 200, lineY);
	const ScreenPicture resting = fDriver->Capture(fWindow);
	const ScreenArea above{0, fWindow.height - 120, fWindow.width, fWindow.height - kStatusHeight};
	ScreenPicture tip;
	EXPECT_TRUE(fDriver->WaitForChange(fWindow, above, resting, 6000, &tip))
		<< "no tip with the whole status text";
	(void)Still();
	EXPECT_TRUE(fDriver->CaptureScreen().WritePng(PicturePath("status-tip", *fDesktop)));
	fDriver->MoveTo(fWindow, fWindow.width / 2, fWindow.height / 2);

	AskForSize(400, 100);
	fWindow = fDriver->Refresh(fWindow);
	EXPECT_LT(fWindow.width, 760) << "the window keeps no smaller size";
	page = ShowPage(kCompositionTab);
	EXPECT_TRUE(fDriver->CaptureScreen().WritePng(PicturePath("smallest", *fDesktop)));
	EXPECT_TRUE(StatusLineWhole(page)) << "the smallest window cuts the status line";
	EXPECT_LT(StatusTextRight(page), fWindow.width - kStatusInset);
	// Every page but the song editor's, whose song view reaches the window's edge.
	for (const int32_t tab : kOtherTabs) {
		page = ShowPage(tab);
		EXPECT_EQ(CutAtTheRight(page), 0)
			<< "the page under the tab at " << tab << " is cut at the window's right edge";
		if (CutAtTheRight(page) > 0)
			(void)page.WritePng(PicturePath("smallest-cut-" + std::to_string(tab), *fDesktop));
	}
	EXPECT_TRUE(
		ShowPage(kPhraseEditorTab).WritePng(PicturePath("smallest-phrase-editor", *fDesktop)));
}

// In a maximised window the phrase editor's grid runs on to the page's right margin, however
// short the phrase.
TEST_P(LayoutOnScreens, ThePhraseEditorsGridFillsItsPage)
{
	START_DESKTOP(GetParam().first, GetParam().second);
	Maximise();
	const ScreenPicture page = ShowPage(kPhraseEditorTab);
	EXPECT_TRUE(fDriver->CaptureScreen().WritePng(PicturePath("phrase-editor", *fDesktop)));
	ASSERT_GE(fWindow.width, fDesktop->Width() - 20);
	// The grid's rows across the middle of the page: the last column that is not the page's.
	const uint32_t background = page.At(4, 60);
	int32_t gridRight = -1;
	for (int32_t x = 0; x < page.width; x++)
		if (!Near(page.At(x, page.height / 2), background, 12))
			gridRight = x;
	// The page keeps a margin of 16 pixels, and the grid its border.
	EXPECT_GE(gridRight, page.width - 40)
		<< "the grid stops " << page.width - gridRight << " pixels short of the window's edge";
}

// The sliders of the Variations browser and of the Mixer print their value beside their end
// and middle marks, never over them: a mark without room gives way.
TEST_P(LayoutOnScreens, SliderTextsKeepClearOfEachOther)
{
	START_DESKTOP(GetParam().first, GetParam().second);
	Maximise();
	ScreenPicture page = ShowPage(kMixerTab);
	EXPECT_TRUE(fDriver->CaptureScreen().WritePng(PicturePath("mixer", *fDesktop)));
	const std::vector<SliderFrame> mixer = FindSliders(page, 0, page.width);
	EXPECT_GE(mixer.size(), 2u) << "the Mixer's sliders are not found";
	for (const SliderFrame& s : OverprintedSliders(page, mixer))
		ADD_FAILURE() << "the texts of the Mixer's slider at (" << s.left << ", " << s.top
					  << ") run into each other";

	page = ShowPage(kCompositionTab);
	int32_t x = -1, y = -1;
	FindToolbarIcon(page, kIconVariations, &x, &y);
	ASSERT_GE(x, 0);
	fDriver->Click(fWindow, x, y);
	page = Still();
	EXPECT_TRUE(fDriver->CaptureScreen().WritePng(PicturePath("variations", *fDesktop)));
	// The browser opens at the window's left side; its list is scrolled down through all its
	// sliders.
	size_t found = 0;
	for (int32_t scrolled = 0; scrolled < 5; scrolled++) {
		const std::vector<SliderFrame> browser = FindSliders(page, 0, page.width / 3);
		found += browser.size();
		for (const SliderFrame& s : OverprintedSliders(page, browser))
			ADD_FAILURE() << "the texts of the browser's slider at (" << s.left << ", " << s.top
						  << ") run into each other, scrolled " << scrolled << " times";
		// (Beside the sliders, whose values the wheel would change.)
		if (!browser.empty())
			fDriver->Wheel(fWindow, browser.front().left - 12, browser.front().top + 60, 16);
		page = Still();
	}
	EXPECT_TRUE(page.WritePng(PicturePath("variations-scrolled", *fDesktop)));
	EXPECT_GE(found, 8u) << "the browser's sliders are not found";
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutOnScreens,
	testing::Values(std::make_pair(800, 600), std::make_pair(1280, 800),
		std::make_pair(1920, 1080)),
	[](const testing::TestParamInfo<std::pair<int, int>>& screen) {
		return std::to_string(screen.param.first) + "x" + std::to_string(screen.param.second);
	});
