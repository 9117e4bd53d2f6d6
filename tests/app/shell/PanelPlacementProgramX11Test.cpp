// Where the real program's panels open, on a desktop of the test's own (Xvfb with a window
// manager) at the screen sizes users have, each opened by a user's press through XTest: the
// Structure panel below the toolbar whose button opens it and clear of the other panels' close
// boxes, a panel a browser covers brought to the front by a press on it, and the chord palette
// beside the chord cards. Pictures of each state beside the build (placement-*.png).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/TestDesktop.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "app/shell/SongViewOnScreen.h"
#include "app/shell/ToolbarIconsOnScreen.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PPreferenceFile.h"
#include "graphics/PBitmap.h"

namespace {

// The close box left of a panel's title, from the panel's top left.
constexpr int32_t kCloseX = 17, kCloseY = 8, kCloseSide = 16;

std::string PicturePath(const std::string& name, const TestDesktop& desktop)
{
	return std::string(MELVANTA_BUILD_DIR) + "/placement-" + name + "-"
		+ std::to_string(desktop.Width()) + "x" + std::to_string(desktop.Height()) + ".png";
}

// The share of the area's pixels (0 to 1) that two pictures have alike.
double Alike(const ScreenPicture& a, const ScreenPicture& b, ScreenArea r)
{
	int32_t same = 0, all = 0;
	for (int32_t y = std::max(0, r.top); y < std::min(a.height, r.bottom); y++)
		for (int32_t x = std::max(0, r.left); x < std::min(a.width, r.right); x++) {
			same += a.At(x, y) == b.At(x, y) ? 1 : 0;
			all++;
		}
	return all > 0 ? (double)same / all : 0;
}

// The bottom edge of the toolbar icon's button on the picture: the icon's centre plus half its
// height and the button's margin; -1 without the icon.
int32_t IconButtonBottom(const ScreenPicture& p, int32_t icon, int32_t* x, int32_t* y)
{
	FindToolbarIcon(p, icon, x, y);
	const PBitmap* bitmap = ToolbarIconBitmap(icon);
	return *y < 0 || bitmap == nullptr ? -1 : *y + bitmap->Height() / 2 + 2;
}

// A song of six verses of two one-bar lines each: a Structure list taller than a small window's
// room below the toolbar.
void WriteVerses(const std::string& path)
{
	Composition song;
	song.SetName("Untitled");
	for (int32_t v = 0; v < 6; v++) {
		StructureUnit* verse = new StructureUnit();
		verse->SetName(("Verse " + std::to_string(v + 1)).c_str());
		song.RootUnit()->AppendChild(verse);
		for (int32_t l = 0; l < 2; l++) {
			StructureUnit* line = new StructureUnit();
			line->SetName(("Line " + std::to_string(l + 1)).c_str());
			verse->AppendChild(line);
			StructureUnit* section = new StructureUnit();
			section->SetName("A");
			section->fLength = 1024;
			line->AppendChild(section);
		}
	}
	song.InvalidateStructure();
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

class PanelPlacementProgramX11 :
	public testing::Test,
	public testing::WithParamInterface<std::pair<int, int>> {
protected:
	// Starts the desktop and the program on it at the test's screen size, on a song of six
	// verses of two lines each when asked (as the last session, with the start seen already);
	// false (the test skipped) without the servers.
	bool Start(bool verses = false)
	{
		fDesktop = std::make_unique<TestDesktop>(GetParam().first, GetParam().second);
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
		if (verses) {
			const std::string path = fDriver->Home() + "/Verses.mvCOMP";
			WriteVerses(path);
			PPreferenceFile file("settings", (fDriver->UserFolder() + "/SettingsV2").c_str(), true);
			file.SetInt32("open_last", 1, true);
			file.SetString("lastsession", path.c_str(), true);
			file.SetInt32("firsttime", 0, true);
			file.SetInt32("firsttimeV2", 0, true);
			file.SetString("lastver", "2.2", true);
			EXPECT_EQ(file.Save(), P_OK);
		}
		fWindow = fDriver->StartEditor({}, "Untitled - Melvanta");
		EXPECT_TRUE(fWindow) << fDriver->StandardError();
		if (!fWindow)
			return false;
		int32_t top = -1;
		EXPECT_TRUE(fDriver->WaitForPicture(
			fWindow, [&](const ScreenPicture& p) { return FirstCellLeft(p, &top) >= 0; }, 30000));
		fWindow = fDriver->Refresh(fWindow);
		// The first start's welcome fades in and out over the page.
		(void)fDriver->WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 2500,
			30000);
		return true;
	}

	void TearDown() override
	{
		fDriver.reset();
		fDesktop.reset();
	}

	// The window once it has held still, the pointer resting on the status line.
	ScreenPicture Still()
	{
		fDriver->MoveTo(fWindow, fWindow.width - 120, fWindow.height - 8);
		ScreenPicture shown;
		(void)fDriver->WaitForStill(fWindow, ScreenArea{0, 0, fWindow.width, fWindow.height}, 400,
			10000, &shown);
		return shown;
	}

	// The track panel opened by a right press on the first track's header: its top left, and the
	// window before it in *before; false without it.
	bool OpenTrackPanel(ScreenPicture* before, int32_t* left, int32_t* top)
	{
		*before = Still();
		int32_t cellTop = -1;
		const int32_t cellLeft = FirstCellLeft(*before, &cellTop);
		EXPECT_GE(cellLeft, 0);
		if (cellLeft < 0)
			return false;
		fDriver->Click(fWindow, cellLeft - kLaneIndent - 60, cellTop + 2 * kSongViewRulerHeight + 6,
			3);
		ScreenPicture track;
		return FindNewEditingPanel(*fDriver, fWindow, *before, left, top, &track);
	}

	void Keep(const char* name)
	{
		EXPECT_TRUE(fDriver->CaptureScreen().WritePng(PicturePath(name, *fDesktop)));
	}

	std::unique_ptr<TestDesktop> fDesktop;
	std::unique_ptr<AppDriver> fDriver;
	AppWindow fWindow;
	std::string fSkip;
};

#define START_DESKTOP(...) \
	do { \
		if (!Start(__VA_ARGS__)) { \
			if (!fSkip.empty()) \
				GTEST_SKIP() << fSkip; \
			return; \
		} \
	} while (false)

}  // namespace

// The Composition panel and then the Structure panel of a song of many verses, each opened by its
// toolbar button, stand below the toolbar (the list scrolls where the room is less), every toolbar button showing as before, and the second leaves the first's
// close box in sight.
TEST_P(PanelPlacementProgramX11, TheFileAndStructurePanelsOpenBelowTheToolbar)
{
	START_DESKTOP(true);
	const ScreenPicture before = Still();
	int32_t fileX = -1, fileY = -1, x = -1, y = -1;
	FindToolbarIcon(before, kIconFile, &fileX, &fileY);
	const int32_t toolbarBottom = IconButtonBottom(before, kIconStructure, &x, &y);
	ASSERT_GE(fileX, 0);
	ASSERT_GE(toolbarBottom, 0);
	fDriver->Click(fWindow, fileX, fileY);
	int32_t fileLeft = 0, fileTop = 0;
	ScreenPicture file;
	ASSERT_TRUE(FindNewEditingPanel(*fDriver, fWindow, before, &fileLeft, &fileTop, &file, 5000));
	file = Still();
	// (The pressed button lights up in the panel's colour: the panel's top is its first wide row.)
	FindPanelBeside(before, file, &fileLeft, &fileTop, 150);
	fDriver->Click(fWindow, x, y);
	ScreenPicture both;
	int32_t left = 0, top = 0;
	ASSERT_TRUE(FindNewEditingPanel(*fDriver, fWindow, file, &left, &top, &both, 5000));
	both = Still();
	FindPanelBeside(file, both, &left, &top, 150);
	// The panels' top row: the first that holds a run of 150 of their pixels (the pressed
	// buttons light up in the panels' colour, each narrower).
	int32_t panelsTop = -1;
	for (int32_t row = 0; row < both.height && panelsTop < 0; row++) {
		int32_t run = 0;
		for (int32_t column = 0; column < both.width && run < 150; column++)
			run = IsEditingPanelPixel(both.At(column, row)) ? run + 1 : 0;
		panelsTop = run >= 150 ? row : -1;
	}
	Keep("file-and-structure");
	EXPECT_GE(panelsTop, toolbarBottom) << "a panel covers the toolbar";
	// The rows of buttons above the file and structure buttons' own.
	const ScreenArea toolbar{0, 22, fWindow.width, y - 16};
	EXPECT_GT(Alike(before, both, toolbar), 0.99) << "a panel covers the toolbar's buttons";
	const ScreenArea closeBox{fileLeft + kCloseX - kCloseSide / 2,
		fileTop + kCloseY - kCloseSide / 2, fileLeft + kCloseX + kCloseSide / 2,
		fileTop + kCloseY + kCloseSide / 2};
	EXPECT_EQ(Alike(file, both, closeBox), 1.0)
		<< "the Structure panel covers the other's close box";
	EXPECT_LE(left + kCloseX + kCloseSide, fWindow.width);
}

// With the track panel and the phrase browser (opened by a right press) open, the Structure panel
// opened by its toolbar button stands below the toolbar and leaves both close boxes in sight.
TEST_P(PanelPlacementProgramX11, TheStructurePanelKeepsClearOfTheToolbarAndTheOpenPanels)
{
	START_DESKTOP();
	ScreenPicture before;
	int32_t trackLeft = 0, trackTop = 0;
	ASSERT_TRUE(OpenTrackPanel(&before, &trackLeft, &trackTop));
	int32_t x = -1, y = -1;
	const ScreenPicture withTrack = Still();
	FindToolbarIcon(withTrack, kIconPhrases, &x, &y);
	ASSERT_GE(x, 0);
	fDriver->Click(fWindow, x, y, 3);
	const ScreenPicture open = Still();
	const int32_t toolbarBottom = IconButtonBottom(open, kIconStructure, &x, &y);
	ASSERT_GE(toolbarBottom, 0);
	fDriver->Click(fWindow, x, y);
	int32_t left = 0, panelTop = 0;
	ScreenPicture all;
	ASSERT_TRUE(FindNewEditingPanel(*fDriver, fWindow, open, &left, &panelTop, &all, 2000));
	all = Still();
	Keep("structure-beside-panels");
	const ScreenArea toolbar{0, 22, fWindow.width, y - 16};
	EXPECT_GT(Alike(open, all, toolbar), 0.99)
		<< "the Structure panel covers the toolbar's buttons";
	const ScreenArea trackClose{trackLeft + kCloseX - kCloseSide / 2,
		trackTop + kCloseY - kCloseSide / 2, trackLeft + kCloseX + kCloseSide / 2,
		trackTop + kCloseY + kCloseSide / 2};
	EXPECT_EQ(Alike(open, all, trackClose), 1.0)
		<< "the Structure panel covers the track panel's close box";
	// The browser's title row, with its close box: its first 24 rows at the window's right.
	int32_t browserTop = 22;
	while (browserTop < fWindow.height
		&& Alike(withTrack, open,
			   ScreenArea{fWindow.width * 3 / 4, browserTop, fWindow.width, browserTop + 1})
			> 0.5)
		browserTop++;
	const ScreenArea browserTitle{fWindow.width * 3 / 4, browserTop, fWindow.width,
		browserTop + 24};
	EXPECT_GT(Alike(open, all, browserTitle), 0.99)
		<< "the Structure panel covers the browser's title row";
}

// The phrase browser opened by a left press docks at the window's left edge, over the track panel
// opened before it. A press on the track panel's title row where it shows brings the panel to the
// front, its close box in sight again, and a click on that box closes it.
TEST_P(PanelPlacementProgramX11, APressBringsACoveredPanelToTheFront)
{
	START_DESKTOP();
	ScreenPicture before;
	int32_t trackLeft = 0, trackTop = 0;
	ASSERT_TRUE(OpenTrackPanel(&before, &trackLeft, &trackTop));
	const ScreenPicture withTrack = Still();
	Keep("track-panel");
	int32_t x = -1, y = -1;
	FindToolbarIcon(withTrack, kIconPhrases, &x, &y);
	ASSERT_GE(x, 0);
	fDriver->Click(fWindow, x, y);
	const ScreenPicture covered = Still();
	Keep("browser-over-track-panel");
	const ScreenArea closeBox{trackLeft + kCloseX - kCloseSide / 2,
		trackTop + kCloseY - kCloseSide / 2, trackLeft + kCloseX + kCloseSide / 2,
		trackTop + kCloseY + kCloseSide / 2};
	ASSERT_LT(Alike(withTrack, covered, closeBox), 0.5) << "the browser leaves the close box";
	// The first column of the panel's top row that shows right of the browser.
	const int32_t row = trackTop + 3;
	int32_t shown = trackLeft;
	while (shown < covered.width && !IsEditingPanelPixel(covered.At(shown, row)))
		shown++;
	ASSERT_LT(shown + 12, covered.width) << "the browser covers the whole title row";
	fDriver->Click(fWindow, shown + 10, row);
	const ScreenPicture front = Still();
	Keep("track-panel-in-front");
	// (The panel is see-through: over the browser its pixels are near those it had over the
	// song view, not the same.)
	int32_t near = 0, far = 0;
	for (int32_t column = trackLeft + 2; column < shown; column++) {
		const uint32_t a = withTrack.At(column, row), b = front.At(column, row);
		int32_t most = 0;
		for (int32_t shift : {16, 8, 0})
			most = std::max(most,
				std::abs((int32_t)(a >> shift & 0xFF) - (int32_t)(b >> shift & 0xFF)));
		(most <= 40 ? near : far)++;
	}
	EXPECT_GE(near, 9 * far) << "the pressed panel is still behind: " << near << " of "
							 << near + far << " pixels of its title row as before";
	// Were the browser still in front, the click would land on its list.
	fDriver->Click(fWindow, trackLeft + kCloseX, trackTop + kCloseY);
	const ScreenPicture closed = Still();
	EXPECT_LE(CountEditingPanelPixels(closed), CountEditingPanelPixels(before) + 50)
		<< "the track panel is still open";
}

// The chord palette opened from a chord card stands beside the cards, covering none of them.
TEST_P(PanelPlacementProgramX11, TheChordPaletteOpensBesideTheChordCards)
{
	START_DESKTOP();
	const ScreenPicture page = Still();
	const std::vector<PixelRun> cards =
		FirstRowOfRuns(page, 4, 40, [](uint32_t pixel) { return pixel == kCardColour; });
	ASSERT_GE(cards.size(), 4u);
	fDriver->Click(fWindow, cards[0].Centre(), cards[0].y + 20);
	AppWindow palette = fDriver->WaitForWindow("chordpalette", 10000);
	ASSERT_TRUE(palette) << fDriver->StandardError();
	(void)Still();
	palette = fDriver->Refresh(palette);
	fWindow = fDriver->Refresh(fWindow);
	Keep("chord-palette");
	// On the screen, the cards' row against the palette's frame.
	const int32_t rowLeft = fWindow.x + cards.front().left,
				  rowRight = fWindow.x + cards.back().right;
	const int32_t rowTop = fWindow.y + cards.front().y, rowBottom = rowTop + kCardHeight;
	// (Its title bar, which the window manager puts above it, too.)
	const bool apart = palette.x >= rowRight || palette.x + palette.width <= rowLeft
		|| palette.y >= rowBottom + 16 || palette.y + palette.height <= rowTop;
	EXPECT_TRUE(apart) << "the palette at (" << palette.x << ", " << palette.y << ") "
					   << palette.width << " x " << palette.height << " covers the cards at ("
					   << rowLeft << ", " << rowTop << ") to (" << rowRight << ", " << rowBottom
					   << ")";
	EXPECT_LE(palette.x + palette.width, fDesktop->Width());
	EXPECT_LE(palette.y + palette.height, fDesktop->Height());
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelPlacementProgramX11,
	testing::Values(std::make_pair(800, 600), std::make_pair(1280, 800),
		std::make_pair(1920, 1080)),
	[](const testing::TestParamInfo<std::pair<int, int>>& screen) {
		return std::to_string(screen.param.first) + "x" + std::to_string(screen.param.second);
	});
