// The browsers and the progression editor in the real program under the test X server, driven by
// XTest as a musician meets them: the phrase browser opened from the song editor's toolbar and a
// phrase dragged from it onto a track lane, where it is placed with its version in the song's
// history; the Progression Editor page filled from the chord palette, a chord removed from its
// menu, the progression previewed on the test JACK server and added to the progression browser;
// a scale and a chord marked on their browsers' keyboards, named and added. The databases keep
// what was added at the quit. Two compositions saved one after the other are listed newest first
// by the file inspector's "Recents", and a row opens its composition. The instrument browser's
// grouping by category is kept across a restart, and a user category is named in its edit box.
// Quantize's amount slider in the variations browser stays enabled whatever grid is chosen, and
// takes a drag.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/ProgramInspectorPanel.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "app/shell/ProgramCommandRow.h"
#include "app/shell/RecentFilesOnScreen.h"
#include "app/shell/ToolbarIconsOnScreen.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/Track.h"
#include "framework/PPreferenceFile.h"
#include "framework/PRect.h"
#include "generators/PhraseDB.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/PlaybackSetup.h"
#include "support/JackCapture.h"

namespace {

// The history of the untitled song, or of the composition file given: its versions' names and
// the newest version's song; no names when that song cannot be read.
std::vector<std::string> Versions(const std::string& folder, Composition* newest = nullptr,
	const std::string& composition = "")
{
	const std::string reader = folder + "/history-reader";
	std::filesystem::create_directories(reader);
	History history;
	history.SetBaseFolder(reader.c_str());
	history.Open((composition.empty() ? folder + "/Recovered.mvCOMP" : composition).c_str());
	std::vector<std::string> names;
	for (int32 i = 0; i < history.CountVersions(); i++) {
		const char* name = nullptr;
		(void)history.GetVersionInfo(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &name,
			nullptr, nullptr);
		names.push_back(name != nullptr ? name : "");
	}
	if (newest != nullptr && history.GoToVersion(history.LastVersionID(), newest) != P_OK)
		names.clear();
	history.Close();
	std::filesystem::remove_all(reader);
	return names;
}

int32 Luma(uint32 pixel)
{
	return (int32)((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
}

// The song editor's toolbar: its browser buttons stand side by side, each pair parted by a
// seam of light edge, dark gap, light edge. The button centres, left to right, of the row with
// the most seams; the first button may be cut by the window's edge.
std::vector<PPoint> BrowserButtons(const ScreenPicture& picture)
{
	std::vector<PPoint> best;
	for (int32 y = 40; y < picture.height / 2; y++) {
		std::vector<int32> seams;
		for (int32 x = 0; x + 2 < picture.width / 2; x++) {
			const uint32 edge = picture.At(x, y);
			if (edge == picture.At(x + 2, y) && Luma(edge) >= Luma(picture.At(x + 1, y)) + 24
				&& Luma(edge) >= Luma(picture.At(x - 1, y)) + 24)
				seams.push_back(x + 1);
		}
		// A run of seams a button's width apart.
		std::vector<int32> run;
		for (int32 seam : seams) {
			if (!run.empty() && (seam - run.back() < 26 || seam - run.back() > 40))
				run.clear();
			if (run.empty() || seam - run.back() >= 26)
				run.push_back(seam);
			if (run.size() == 5)
				break;
		}
		if (run.size() != 5 || (int32)run.size() < (int32)best.size())
			continue;
		const int32 width = run[1] - run[0];
		std::vector<PPoint> centres;
		centres.push_back(PPoint(std::max(0, run[0] - width / 2), y));
		for (size_t i = 0; i < run.size(); i++) {
			const int32 next = i + 1 < run.size() ? run[i + 1] : run[i] + width;
			centres.push_back(PPoint((run[i] + next) / 2, y));
		}
		if (best.empty() || (int32)best[0].y + 8 < y)
			best = centres;
		// The band's middle row.
		for (PPoint& centre : best)
			centre.y = (best[0].y + y) / 2;
	}
	return best;
}

// The group rows of a browser list mark themselves with a violet triangle at their left.
bool IsGroupMark(uint32 pixel)
{
	const int32 r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
	return r == g && b >= r + 0x40 && b >= 0xC0;
}

// The vertical middles of the group marks in the picture's left quarter (or from x = left to
// right), top first.
std::vector<int32> GroupRows(const ScreenPicture& picture, int32 left = 0, int32 right = -1)
{
	if (right < 0)
		right = picture.width / 4;
	std::vector<int32> rows;
	int32 start = -1;
	for (int32 y = 0; y <= picture.height; y++) {
		bool mark = false;
		for (int32 x = left; x < right && y < picture.height && !mark; x++)
			mark = IsGroupMark(picture.At(x, y));
		if (mark && start < 0)
			start = y;
		if (!mark && start >= 0) {
			rows.push_back((start + y) / 2);
			start = -1;
		}
	}
	return rows;
}

// The middle of the first line of light text below the line at y, between left and right; a
// line's glyphs may leave rows of a pixel or two between them.
int32 NextTextRow(const ScreenPicture& picture, int32 y, int32 left, int32 right)
{
	auto hasText = [&](int32 row) {
		for (int32 x = left; x < right; x++)
			if (Luma(picture.At(x, row)) >= 0xC0)
				return true;
		return false;
	};
	std::vector<std::pair<int32, int32>> lines;
	for (int32 row = 0; row < picture.height; row++) {
		if (!hasText(row))
			continue;
		if (!lines.empty() && row - lines.back().second <= 3)
			lines.back().second = row;
		else
			lines.push_back({row, row});
	}
	for (size_t i = 0; i + 1 < lines.size(); i++)
		if (lines[i].first <= y && y <= lines[i].second)
			return (lines[i + 1].first + lines[i + 1].second) / 2;
	return -1;
}

// The middles of the lines of light text between left and right, from top to bottom, top first.
std::vector<int32> TextRows(const ScreenPicture& picture, int32 left, int32 right, int32 top,
	int32 bottom)
{
	std::vector<int32> rows;
	int32 start = -1;
	for (int32 y = top; y <= bottom; y++) {
		bool text = false;
		for (int32 x = left; x < right && y < bottom && !text; x++)
			text = Luma(picture.At(x, y)) >= 0xC0;
		if (text && start < 0)
			start = y;
		if (!text && start >= 0) {
			rows.push_back((start + y) / 2);
			start = -1;
		}
	}
	return rows;
}

// The first track's lane at column x: the first white band below the master track's grey.
int32 FirstLaneRow(const ScreenPicture& picture, int32 x)
{
	int32 y = 0;
	auto band = [&](uint32 colour) {
		while (y < picture.height && picture.At(x, y) != colour)
			y++;
		const int32 top = y;
		while (y < picture.height && picture.At(x, y) == colour)
			y++;
		return y - top;
	};
	while (y < picture.height && band(0xCACACA) < 10) {
	}
	const int32 top = y;
	return band(0xFFFFFF) >= 10 ? top + 8 : -1;
}

class BrowsersProgramX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver = std::make_unique<AppDriver>();
		ASSERT_TRUE(fDriver->HasInputTurn());
	}

	// Starts the editor on the untitled song and finds the toolbar's six browser buttons.
	AppWindow StartWithBrowserButtons(std::vector<PPoint>* buttons)
	{
		AppWindow window = fDriver->StartEditor({}, "Untitled - Melvanta");
		EXPECT_TRUE(window) << fDriver->StandardError();
		ScreenPicture picture;
		if (window
			&& !fDriver->WaitForPicture(
				window,
				[&](const ScreenPicture& p) {
					*buttons = BrowserButtons(p);
					return buttons->size() == 6;
				},
				20000, &picture)) {
			ADD_FAILURE() << "no browser buttons"
						  << picture.WritePng(PicturePath("program-browsers-toolbar-missing.png"));
			return AppWindow();
		}
		return window;
	}

	std::unique_ptr<AppDriver> fDriver;
};

}  // namespace

TEST_F(BrowsersProgramX11, APhraseDraggedFromThePhraseBrowserIsPlacedOnTheTrackLane)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	WriteSong(folder + "/default.mvCOMP", {{0, 256, 60}}, 8 * 1024);
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	// The song view's first track lane, once the view is drawn.
	ScreenPicture picture;
	int32 lane = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			lane = FirstLaneRow(p, p.width * 3 / 4);
			return lane > 0;
		},
		10000, &picture))
		<< picture.WritePng(PicturePath("program-browsers-lane-missing.png"));

	// The toolbar's fourth browser button opens the phrase browser on the left.
	driver.Click(window, (int32)buttons[3].x, (int32)buttons[3].y);

	// Its list: the groups marked, the first phrase of the second group below its mark.
	std::vector<int32> groups;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			groups = GroupRows(p);
			return groups.size() >= 3;
		},
		10000, &picture))
		<< picture.WritePng(PicturePath("program-browsers-phrases-missing.png"));
	// The panel has finished fading in when two pictures agree.
	(void)driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			const bool still = p.pixels == picture.pixels;
			picture = p;
			return still;
		},
		5000);
	EXPECT_TRUE(picture.WritePng(PicturePath("program-phrase-browser.png")));
	groups = GroupRows(picture);
	ASSERT_GE(groups.size(), 3u);
	const int32 row = NextTextRow(picture, groups[1], 30, 150);
	ASSERT_GT(row, groups[1]);

	// Dragged from there onto the lane in the song's tenth bar.
	const size_t before = Versions(folder).size();
	const int32 dropX = picture.width * 3 / 4;
	driver.Drag(window, 60, row, dropX, lane, 600);
	std::vector<std::string> names;
	Composition song;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			names = Versions(folder);
			return names.size() > before;
		},
		10000))
		<< "no version after the drop from " << row << " to " << dropX << "," << lane
		<< driver.Capture(window).WritePng(PicturePath("program-phrase-drop-failed.png"))
		<< driver.StandardError();
	names = Versions(folder, &song);
	ASSERT_FALSE(names.empty());
	const std::string& version = names.back();
	const std::string start = "Phrase '";
	const size_t added = version.find("' added to track '");
	ASSERT_EQ(version.compare(0, start.size(), start), 0) << version;
	ASSERT_NE(added, std::string::npos) << version;
	const std::string phrase = version.substr(start.size(), added - start.size());

	// The song holds the phrase after the one it had, on its track.
	ASSERT_EQ(song.CountTracks(), 1);
	Track* track = song.TrackAt(0);
	ASSERT_EQ(track->CountPhrases(), 2) << version;
	const PlacedPhrase* placed =
		track->PhraseAt(0)->GetPosition() > 0 ? track->PhraseAt(0) : track->PhraseAt(1);
	EXPECT_EQ(std::string(placed->GetPhrase()->Name()), phrase);
	EXPECT_GE(placed->GetPosition(), 1024);
	EXPECT_NE(version.find(track->DisplayName()), std::string::npos) << version;

	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
}

// The runs of at least `minimum` pixels in row y that stand out of the row's background (its
// pixel at x = 2), left to right.
std::vector<PixelRun> FacesInRow(const ScreenPicture& picture, int32 y, int32 minimum,
	int32 maximum = 4096)
{
	const int32 background = Luma(picture.At(2, y));
	std::vector<PixelRun> runs = RunsInRow(picture, y, minimum,
		[&](uint32 pixel) { return std::abs(Luma(pixel) - background) > 25; });
	std::vector<PixelRun> kept;
	for (const PixelRun& run : runs)
		if (run.right - run.left + 1 <= maximum)
			kept.push_back(run);
	return kept;
}

// The first row from `from` on with `count` faces of those widths, and those faces.
int32 FindFaceRow(const ScreenPicture& picture, int32 from, int32 to, size_t count, int32 minimum,
	int32 maximum, std::vector<PixelRun>* faces)
{
	for (int32 y = from; y < to && y < picture.height; y++) {
		*faces = FacesInRow(picture, y, minimum, maximum);
		if (faces->size() == count)
			return y;
	}
	return -1;
}

// The page tabs at the top: each tab not shown ends in a light slanted edge. With the first tab
// shown, the centres of the tabs from the third on: between one tab's end and the next one's.
std::vector<int32> TabsFromTheThird(const ScreenPicture& picture)
{
	std::vector<int32> edges;
	for (int32 y = 8; y < 16 && edges.size() < 3; y++) {
		edges.clear();
		for (int32 x = 1; x < picture.width; x++)
			if (Luma(picture.At(x, y)) >= 0xC0 && Luma(picture.At(x - 1, y)) >= 0x80
				&& Luma(picture.At(x + 1, y)) < 0x80)
				edges.push_back(x);
	}
	std::vector<int32> centres;
	for (size_t i = 0; i + 1 < edges.size(); i++)
		centres.push_back((edges[i] + edges[i + 1]) / 2);
	return centres;
}

// The line of the named record in a database file under the folder, with the file's name.
std::string FindRecordLine(const std::string& folder, const std::string& name)
{
	std::error_code error;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
		if (!entry.is_regular_file(error) || entry.file_size(error) > (1u << 24))
			continue;
		std::ifstream file(entry.path());
		std::string line;
		while (std::getline(file, line))
			if (line.compare(0, name.size() + 8, "name=\"" + name + "\";") == 0)
				return entry.path().filename().string() + ": " + line;
	}
	return "";
}

TEST_F(BrowsersProgramX11, TheProgressionEditorInsertsRemovesPreviewsAndSavesAProgression)
{
	if (AppDriver::MissingServices(true) != "")
		GTEST_SKIP() << AppDriver::MissingServices(true);
	if (FindDefaultSoundFont().empty())
		GTEST_SKIP() << "no General MIDI SoundFont: the preview instrument would be silent";
	AppDriver& driver = *fDriver;
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	JackCapture capture(48000 * 60);
	ASSERT_TRUE(capture.Open("MelvantaProgressionCapture", server));
	const int32 rate = (int32)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram()) << "no output port of the program on " << server;

	// The Progression Editor page, the third tab.
	std::vector<int32> tabs;
	ScreenPicture picture;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			tabs = TabsFromTheThird(p);
			return tabs.size() >= 5;
		},
		15000, &picture))
		<< picture.WritePng(PicturePath("program-tabs-missing.png"));
	driver.Click(window, tabs[0], 8);

	// Its first row: "Preview Progression" and "Open Chord Palette..."; below, the insertion
	// point of the empty progression.
	std::vector<PixelRun> buttons, insert;
	int32 buttonsRow = -1, insertRow = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			buttonsRow = FindFaceRow(p, 30, 80, 2, 100, 400, &buttons);
			insertRow = buttonsRow < 0
				? -1
				: FindFaceRow(p, buttonsRow + 14, buttonsRow + 50, 1, 8, 20, &insert);
			return insertRow > 0;
		},
		10000, &picture))
		<< picture.WritePng(PicturePath("program-progression-page-missing.png"));
	driver.Click(window, insert[0].Centre(), insertRow + 4);
	driver.Click(window, buttons[1].Centre(), buttonsRow + 4);
	AppWindow palette = driver.WaitForWindow("chordpalette", 15000);
	ASSERT_TRUE(palette) << driver.StandardError();

	// C, F and G of the palette's List view go in at the insertion point, one after another.
	std::vector<PixelRun> notes;
	ScreenPicture shown;
	ASSERT_TRUE(driver.WaitForPicture(
		palette,
		[&](const ScreenPicture& p) {
			notes = FirstRowOfRuns(p, 6, 16, IsLightFace);
			return notes.size() >= 6;
		},
		10000, &shown))
		<< shown.WritePng(PicturePath("program-progression-palette-unread.png"));
	// The shown chord's base note, C, is pressed: the light ones are D to B.
	const int32 step = notes[1].Centre() - notes[0].Centre();
	for (int32 x : {notes[0].Centre() - step, notes[2].Centre(), notes[3].Centre()}) {
		driver.Click(palette, x, notes[0].y + 6);
	}
	// The chord boxes, a shade lighter than the page.
	auto chordBoxes = [&](const ScreenPicture& p) {
		const int32 background = Luma(p.At(2, insertRow));
		return RunsInRow(p, insertRow, 50, [&](uint32 pixel) {
			const int32 difference = std::abs(Luma(pixel) - background);
			return difference > 8 && difference <= 25;
		});
	};
	std::vector<PixelRun> boxes;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			boxes = chordBoxes(p);
			return boxes.size() == 3;
		},
		10000, &picture))
		<< boxes.size() << picture.WritePng(PicturePath("program-progression-not-inserted.png"));

	// The right button on the middle chord: its menu's "Remove Chord".
	driver.Click(window, boxes[1].Centre(), insertRow, 3);
	ASSERT_TRUE(driver.WaitForMenu());
	driver.Key("Down");
	driver.Key("Return");
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			boxes = chordBoxes(p);
			return boxes.size() == 2;
		},
		10000, &picture))
		<< boxes.size() << picture.WritePng(PicturePath("program-progression-not-removed.png"));
	EXPECT_TRUE(picture.WritePng(PicturePath("program-progression-editor.png")));

	// The preview: two chords of 512 ticks at 120 beats a minute sound for two seconds, then the
	// button comes up again.
	const int64 before = capture.Frames();
	driver.Click(window, buttons[0].Centre(), buttonsRow + 4);
	const int64 end = before + (int64)rate * 6;
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture&) { return capture.Frames() >= end; }, 15000));
	const int64 start = capture.FirstSoundAfter(before);
	ASSERT_GE(start, 0) << "the preview sounded nothing";
	EXPECT_LT(start - before, (int64)rate * 2) << "the preview began late";
	const double playing = capture.Energy(start, start + rate * 3 / 2);
	const double after = capture.Energy(start + rate * 4, start + rate * 5);
	EXPECT_GT(playing, 1e-6);
	EXPECT_LT(after, playing / 100) << "playing " << playing << ", after " << after;

	// Added to the progression browser under the chords' names; the database keeps it at the
	// quit.
	std::vector<PixelRun> fields;
	const int32 fieldsRow =
		FindFaceRow(picture, insertRow + 40, picture.height / 2, 3, 100, 400, &fields);
	ASSERT_GT(fieldsRow, 0) << picture.WritePng(
		PicturePath("program-progression-fields-missing.png"));
	// The row found is the first below the button's label, near its lower edge.
	driver.Click(window, fields[2].Centre(), fieldsRow - 6);
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
	// C and G, the chords left of C, F and G.
	EXPECT_EQ(FindRecordLine(driver.UserFolder(), "C - G").rfind("ChordProgressions.mvCHPR: ", 0),
		0u);
}

// The grey runs of row y of the left panel, at least minimum and at most maximum wide.
std::vector<PixelRun> PanelControls(const ScreenPicture& picture, int32 y, int32 minimum,
	int32 maximum)
{
	std::vector<PixelRun> runs;
	for (const PixelRun& run : RunsInRow(picture, y, minimum, IsGrey))
		if (run.right < 200 && run.right - run.left + 1 <= maximum)
			runs.push_back(run);
	return runs;
}

// The lowest row of the panel (its blue at x = 195) with exactly one control of those widths.
int32 LowestPanelControl(const ScreenPicture& picture, int32 minimum, int32 maximum,
	PixelRun* control)
{
	for (int32 y = picture.height - 1; y > picture.height / 2; y--) {
		if (!IsPanelBlue(picture.At(195, y)))
			continue;
		const std::vector<PixelRun> runs = PanelControls(picture, y, minimum, maximum);
		if (runs.size() == 1) {
			*control = runs[0];
			return y;
		}
	}
	return -1;
}

namespace {

// One browser whose editor marks notes on a keyboard: its toolbar button, its keyboard's white
// keys, its fields above the keyboard (the name's first), the white keys marked and the record
// the database file then holds.
struct KeyboardEdit {
	const char* browser;
	size_t button;
	size_t whiteKeys;  // at least
	size_t fields;
	std::vector<size_t> marked;
	const char* name;
	const char* file;
	const char* notes;
};

void EditOnTheKeyboard(AppDriver& driver, const AppWindow& window,
	const std::vector<PPoint>& buttons, const KeyboardEdit& edit)
{
	// The first button may be cut by the window's edge.
	driver.Click(window, (int32)buttons[edit.button].x + 2, (int32)buttons[edit.button].y);
	ScreenPicture picture;

	// "More..." at the panel's foot shows the editor.
	PixelRun more{};
	int32 moreRow = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			moreRow = LowestPanelControl(p, 40, 120, &more);
			return moreRow > 0;
		},
		10000, &picture))
		<< edit.browser << picture.WritePng(PicturePath("program-keyboard-browser-missing.png"));
	driver.Click(window, more.Centre(), moreRow);

	// The editor: the keyboard's white keys, whose lower halves stand side by side in the panel
	// for rows on end (the status line's text below has runs as bright, one row high); below
	// them "Remove" and, right of it, "Add/Change".
	PixelRun change{};
	int32 changeRow = -1, keysRow = -1;
	std::vector<PixelRun> keys;
	auto whiteKeys = [](const ScreenPicture& p, int32 y) {
		std::vector<PixelRun> inPanel;
		for (const PixelRun& run :
			RunsInRow(p, y, 6, [](uint32 pixel) { return Luma(pixel) >= 0xE0; }))
			if (run.right < 200)
				inPanel.push_back(run);
		return inPanel;
	};
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			keysRow = changeRow = -1;
			for (int32 y = p.height - 1; y > p.height / 2 + 4 && keysRow < 0; y--) {
				keys = whiteKeys(p, y);
				if (keys.size() >= edit.whiteKeys && keys[0].left < 100
					&& whiteKeys(p, y - 4).size() == keys.size())
					keysRow = y;
			}
			int32 first = -1, last = -1;
			for (int32 y = keysRow + 8; keysRow > 0 && y < p.height; y++) {
				for (const PixelRun& run : PanelControls(p, y, 30, 120)) {
					if (run.left > keys[0].right && IsPanelBlue(p.At(195, y))) {
						change = run;
						first = first < 0 ? y : first;
						last = y;
					}
				}
			}
			changeRow = first >= 0 ? (first + last) / 2 : -1;
			return changeRow > 0;
		},
		10000, &picture))
		<< edit.browser << picture.WritePng(PicturePath("program-keyboard-editor-missing.png"));
	// The panel fades in over the page: its fields are read once it holds still.
	ASSERT_TRUE(driver.WaitForStill(window, ScreenArea{0, 60, 210, picture.height - 20}, 200, 10000,
		&picture));
	// Above the keyboard its fields: bands of white.
	std::vector<std::pair<int32, int32>> bands;
	std::vector<PixelRun> fields, nameField;
	for (int32 y = keysRow - 150; y < keysRow - 20; y++) {
		fields = PanelControls(picture, y, 90, 160);
		if (fields.size() != 1 || Luma(picture.At(fields[0].Centre(), y)) < 0xE0)
			continue;
		if (!bands.empty() && bands.back().second == y - 1)
			bands.back().second = y;
		else {
			bands.push_back({y, y});
			if (bands.size() == 1)
				nameField = fields;
		}
	}
	ASSERT_EQ(bands.size(), edit.fields)
		<< edit.browser << picture.WritePng(PicturePath("program-keyboard-fields-missing.png"));
	const int32 nameRow = (bands[0].first + bands[0].second) / 2;

	// Named, its keys marked, added.
	driver.Click(window, nameField[0].Centre(), nameRow);
	driver.Type(edit.name);
	driver.Key("Return");
	for (size_t key : edit.marked)
		driver.Click(window, keys[key].Centre(), keysRow);
	picture = driver.Capture(window);
	EXPECT_TRUE(picture.WritePng(
		PicturePath((std::string("program-") + edit.browser + "-editor.png").c_str())));
	driver.Click(window, change.Centre(), changeRow);
}

}  // namespace

TEST_F(BrowsersProgramX11, AScaleAndAChordMarkedOnTheirBrowsersKeyboardsAreAddedAndKept)
{
	AppDriver& driver = *fDriver;
	const KeyboardEdit edits[] = {
		// C, D, E, G and B of one octave.
		{"scale", 0, 7, 2, {0, 1, 2, 4, 6}, "Sketch Scale", "Scales.mvSCAL", "notes=0,2,4,7,11;"},
		// C, E, G and the C above; the chord editor has a field for the short names.
		{"chord", 1, 8, 3, {0, 2, 4, 7}, "Sketch Chord", "Chords.mvCHRD", "notes=0,4,7,12;"},
	};
	for (const KeyboardEdit& edit : edits) {
		std::vector<PPoint> buttons;
		AppWindow window = StartWithBrowserButtons(&buttons);
		ASSERT_TRUE(window);
		EditOnTheKeyboard(driver, window, buttons, edit);
		// The database keeps it at the quit.
		driver.RequestClose(window);
		ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
		const std::string record = FindRecordLine(driver.UserFolder(), edit.name);
		EXPECT_EQ(record.rfind(std::string(edit.file) + ": ", 0), 0u) << "[" << record << "]";
		EXPECT_NE(record.find(edit.notes), std::string::npos) << "[" << record << "]";
	}
}

namespace {

// The notes of a song's first track.
int32 FirstTrackEvents(Composition* song)
{
	if (song->CountTracks() == 0 || song->TrackAt(0)->CountPhrases() == 0)
		return -1;
	return song->TrackAt(0)->PhraseAt(0)->GetPhrase()->CountEvents();
}

}  // namespace

TEST_F(BrowsersProgramX11, TheRecentFilesPanelListsTheSavedCompositionsNewestFirstAndOpensThem)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	// Two compositions saved one after the other: one note, then three from a new composition.
	const std::vector<std::vector<SongNote>> notes = {{{0, 256, 60}},
		{{0, 256, 60}, {256, 256, 62}, {512, 256, 64}}};
	const char* names[] = {"First", "Second"};
	WriteSong(folder + "/default.mvCOMP", notes[0], 8 * 1024);
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	std::vector<int32> commands;
	int32 row = 0;
	ASSERT_TRUE(FindCommands(driver, window, &commands, &row));
	int32 saved[2] = {};
	for (int32 i = 0; i < 2; i++) {
		if (i > 0) {
			WriteSong(folder + "/default.mvCOMP", notes[(size_t)i], 8 * 1024);
			driver.Click(window, commands[0], row);
			ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta", 10000));
		}
		driver.Click(window, commands[3], row);
		ASSERT_TRUE(AnswerPanel(driver, folder + "/" + names[i]));
		ASSERT_TRUE(driver.WaitForTitle(window, std::string(names[i]) + " - Melvanta", 10000))
			<< driver.WindowTitle(window);
		Composition song;
		ASSERT_EQ(song.Load((folder + "/" + names[i] + ".mvCOMP").c_str()), P_OK);
		saved[i] = FirstTrackEvents(&song);
	}
	ASSERT_NE(saved[0], saved[1]);

	// The toolbar's file button, the first light pixels below the browser buttons at the first
	// one's column, opens the file inspector.
	ScreenPicture picture = driver.Capture(window);
	int32 fileRow = (int32)buttons[0].y + 30;
	while (fileRow < picture.height && Luma(picture.At((int32)buttons[0].x, fileRow)) < 0xE0)
		fileRow++;
	driver.Click(window, (int32)buttons[0].x, fileRow + 8);
	PixelRun recents{};
	int32 recentsRow = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			recentsRow = FindRecentsButton(p, fileRow, &recents);
			return recentsRow > 0;
		},
		10000, &picture))
		<< picture.WritePng(PicturePath("program-file-inspector-missing.png"));

	// Its "Recents" lists both, the newest on top: the second row is the one saved before. A
	// click on it opens that composition; then the other is the older one.
	for (int32 opened : {0, 1}) {
		driver.Click(window, recents.Centre(), recentsRow);
		std::vector<int32> rows;
		ASSERT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				rows = RecentRows(p, recents, recentsRow + 10);
				return rows.size() == 2;
			},
			10000, &picture))
			<< rows.size() << picture.WritePng(PicturePath("program-recent-files-missing.png"));
		// The panel has finished fading in.
		picture = StillPicture(driver, window);
		rows = RecentRows(picture, recents, recentsRow + 10);
		ASSERT_EQ(rows.size(), 2u)
			<< picture.WritePng(PicturePath("program-recent-files-unread.png"));
		if (opened == 0) {
			EXPECT_TRUE(picture.WritePng(PicturePath("program-recent-files.png")));
		}
		driver.Click(window, recents.right + 40, rows[1]);
		const std::string title = std::string(names[opened]) + " - Melvanta";
		ASSERT_TRUE(driver.WaitForTitle(window, title, 10000))
			<< driver.WindowTitle(window)
			<< driver.Capture(window).WritePng(PicturePath("program-recent-open-failed.png"));
		// The program holds the file's song: the history beside it has it as its newest version.
		Composition song;
		ASSERT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture&) {
				return !Versions(folder, &song, folder + "/" + names[opened] + ".mvCOMP").empty();
			},
			10000));
		EXPECT_EQ(FirstTrackEvents(&song), saved[opened]) << title;
	}
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
}

TEST_F(BrowsersProgramX11, TheMidiRecentsListTheFilesGivenToTheImportAndOpenItsPage)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder + "/SettingsV2");
	// Two MIDI files the import was given, the older one first in its list.
	PMessage recents;
	const char* names[] = {"Older.mid", "Newer.mid"};
	for (int32 i = 0; i < 2; i++) {
		const std::string path = folder + "/" + names[i];
		Composition song;
		for (int32 track = 0; track <= i; track++)
			song.AddTrack(nullptr);
		ASSERT_EQ(song.ExportMidi(path.c_str()), P_OK);
		recents.AddString("info", names[i]);
		recents.AddString("path", path.c_str());
		recents.AddString("info2", "");
		recents.AddString("info3", ("in " + folder).c_str());
		recents.AddInt64("date", 1700000000 + 1000 * i);
	}
	{
		PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), true);
		PMessage import;
		import.AddMessage("Recents", &recents);
		settings.SetMessage("midiimporter", &import, true);
		ASSERT_EQ(settings.Save(), P_OK);
	}
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	const ScreenPicture page = StillPicture(driver, window);

	// The file inspector from the toolbar's file button; its second "Recents", beside "Import
	// MIDI File", opens the list at its right-top corner, the newest on top.
	ScreenPicture picture = driver.Capture(window);
	int32 fileRow = (int32)buttons[0].y + 30;
	while (fileRow < picture.height && Luma(picture.At((int32)buttons[0].x, fileRow)) < 0xE0)
		fileRow++;
	driver.Click(window, (int32)buttons[0].x, fileRow + 8);
	PixelRun compositions{}, midi{};
	int32 compositionsEnd = -1, midiRow = -1;
	auto findBoth = [&](const ScreenPicture& p) {
		midiRow = FindRecentsButton(p, fileRow, &compositions, &compositionsEnd) > 0
			? FindRecentsButton(p, compositionsEnd + 1, &midi)
			: -1;
		return midiRow > 0;
	};
	ASSERT_TRUE(driver.WaitForPicture(window, findBoth, 10000, &picture))
		<< picture.WritePng(PicturePath("program-midi-recents-missing.png"));
	// Read again once the panel has faded in.
	picture = StillPicture(driver, window);
	ASSERT_TRUE(findBoth(picture))
		<< picture.WritePng(PicturePath("program-midi-recents-missing.png"));
	driver.Click(window, midi.Centre(), midiRow);
	std::vector<int32> rows;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			rows = RecentRows(p, midi, midiRow - 6);
			return rows.size() == 2;
		},
		10000, &picture))
		<< rows.size() << picture.WritePng(PicturePath("program-midi-recents-unread.png"));
	picture = StillPicture(driver, window);
	rows = RecentRows(picture, midi, midiRow - 6);
	ASSERT_EQ(rows.size(), 2u) << picture.WritePng(PicturePath("program-midi-recents-unread.png"));
	EXPECT_TRUE(picture.WritePng(PicturePath("program-midi-recents.png")));

	// The older one chosen: the panels close, the MIDI Import page shows in place of the song
	// editor's (its browser buttons gone), and the import holds that file first among its recent
	// ones at the next start.
	driver.Click(window, midi.right + 40, rows[1]);
	const int32 bx = (int32)buttons[1].x, by = (int32)buttons[1].y;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			return CountEditingPanelPixels(p) < 100 && p.At(bx, by) != page.At(bx, by);
		},
		10000, &picture))
		<< picture.WritePng(PicturePath("program-midi-recents-open-failed.png"));
	EXPECT_TRUE(picture.WritePng(PicturePath("program-midi-import-page.png")));
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
	PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), true);
	PMessage import;
	ASSERT_EQ(settings.FindMessage("midiimporter", &import), P_OK);
	PMessage kept;
	ASSERT_EQ(import.FindMessage("Recents", &kept), P_OK);
	EXPECT_STREQ(kept.GetString("info"), "Older.mid");
	// Its header's count: the tempo track and the song's one.
	EXPECT_STREQ(kept.GetString("info2"), "2 tracks");
}

TEST_F(BrowsersProgramX11, SaveToBrowserStoresThePhraseInThePhraseDatabaseAndShowsIt)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	WriteSong(folder + "/default.mvCOMP", {{0, 256, 60}, {256, 256, 64}}, 4 * 1024);
	{
		// Past the first start's welcome.
		std::filesystem::create_directories(folder + "/SettingsV2");
		PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), true);
		settings.SetInt32("firsttime", 0, true);
		settings.SetInt32("firsttimeV2", 0, true);
		settings.SetString("lastver", "2.2", true);
		ASSERT_EQ(settings.Save(), P_OK);
	}
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	int32 cellX = -1, cellY = -1;
	ASSERT_TRUE(FindFirstSongCell(driver, window, &cellX, &cellY));
	ScreenPicture picture;
	// A right press on the track's phrase opens the phrase panel; its actions tab holds "Save
	// '<name>' To Browser".
	const ScreenPicture before = StillPicture(driver, window);
	// The first note: the dark mark at the lane's left end.
	int32 note = cellY + 20;
	while (note < cellY + 70 && Luma(before.At(cellX + 8, note)) >= 0x60)
		note++;
	ASSERT_LT(note, cellY + 70) << before.WritePng(PicturePath("program-save-note-missing.png"));
	driver.Click(window, cellX + 8, note, 3);
	int32 left = 0, top = 0;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &picture));
	driver.Click(window, left + 37, top + 33);
	// The page is longer than the first one: the panel has moved up to keep it in the window.
	picture = StillPicture(driver, window);
	EXPECT_TRUE(picture.WritePng(PicturePath("program-save-to-browser.png")));
	// The command stands last, just above the option below the page: the lowest row in the
	// panel (its green at the left margin there and just below, which the panel's edge is not)
	// that a button's dark face spans.
	auto green = [&](int32 y) {
		const uint32 margin = picture.At(left + 4, y);
		return (int32)(margin >> 8 & 0xFF) >= (int32)(margin >> 16 & 0xFF) + 20;
	};
	auto buttonRow = [&](int32 y) {
		if (!green(y) || !green(y + 2))
			return false;
		int32 dark = 0;
		for (int32 x = left + 12; x < left + 150; x++)
			dark += Luma(picture.At(x, y)) <= 0x70 ? 1 : 0;
		return dark > 110;
	};
	int32 save = picture.height - 2;
	while (save > top - 300 && !buttonRow(save))
		save--;
	ASSERT_GT(save, top - 300);
	driver.Click(window, left + 60, save - 6);

	// The phrase browser shows the new record selected, in sight: the row below the last group,
	// "Saved", wears the selection's blue.
	driver.Click(window, (int32)buttons[3].x, (int32)buttons[3].y);
	auto selectedUnderLastGroup = [&](const ScreenPicture& p) {
		const std::vector<int32> groups = GroupRows(p);
		if (groups.empty() || groups.back() + 23 >= p.height)
			return false;
		int32 blue = 0;
		for (int32 x = 0; x < p.width / 4; x++) {
			const uint32 pixel = p.At(x, groups.back() + 23);
			const int32 r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
			blue += r >= 90 && r <= 130 && g >= 150 && g <= 190 && b >= 190 && b <= 230 ? 1 : 0;
		}
		return blue > 40;
	};
	ASSERT_TRUE(driver.WaitForPicture(window, selectedUnderLastGroup, 10000))
		<< driver.Capture(window).WritePng(PicturePath("program-saved-phrase-missing.png"));
	EXPECT_TRUE(StillPicture(driver, window).WritePng(PicturePath("program-saved-phrase.png")));

	// The database, saved at the quit, holds it, a copy of the phrase under its first free
	// name, in "Saved".
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
	PhraseDB database((folder + "/DB/Phrases.mvPHRS").c_str());
	database.SetFlag(kDBNoAutoSave, true);
	const DBRecord* saved = database.FindRecordByName("Phrase Mod 1");
	ASSERT_NE(saved, nullptr);
	EXPECT_STREQ(saved->fGroupPath, "Saved");
	EXPECT_EQ(static_cast<const Phrase*>(saved->fPayload)->CountEvents(), 2);
}

namespace {

// The instrument browser, opened from its toolbar button; its group rows once it is still.
std::vector<int32> OpenInstrumentBrowser(AppDriver& driver, const AppWindow& window,
	const std::vector<PPoint>& buttons)
{
	driver.Click(window, (int32)buttons[5].x, (int32)buttons[5].y);
	(void)driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return !GroupRows(p).empty(); }, 10000);
	return GroupRows(StillPicture(driver, window));
}

}  // namespace

TEST_F(BrowsersProgramX11, TheInstrumentBrowsersGroupingByCategoryIsKeptAcrossARestart)
{
	AppDriver& driver = *fDriver;
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	const std::vector<int32> byGroup = OpenInstrumentBrowser(driver, window, buttons);
	ASSERT_GE(byGroup.size(), 2u) << driver.Capture(window).WritePng(
		PicturePath("program-instruments-missing.png"))
								  << driver.StandardError();

	// The options field, the dark box on the panel's title line right of "Instruments": its
	// "Group by" submenu's "category", below "None", "Any", "group" and "kind".
	ScreenPicture picture = driver.Capture(window);
	PixelRun options{};
	int32 optionsRow = -1;
	for (int32 y = byGroup[0] - 40; y < byGroup[0] && optionsRow < 0; y++) {
		for (const PixelRun& run : RunsInRow(picture, y, 20,
				 [](uint32 pixel) { return IsGrey(pixel) && Luma(pixel) < 0x70; })) {
			if (run.left > 60 && run.right < 200 && run.right - run.left < 50) {
				options = run;
				optionsRow = y + 4;
			}
		}
	}
	ASSERT_GT(optionsRow, 0) << picture.WritePng(PicturePath("program-instruments-options.png"));
	driver.Click(window, options.Centre(), optionsRow);
	ASSERT_TRUE(driver.WaitForMenu());
	for (const char* key : {"Down", "Down", "Right", "Down", "Down", "Down", "Down", "Return"})
		driver.Key(key);
	const std::vector<int32> byCategory = GroupRows(StillPicture(driver, window));
	EXPECT_TRUE(
		StillPicture(driver, window).WritePng(PicturePath("program-instruments-by-category.png")));
	ASSERT_NE(byCategory, byGroup);
	ASSERT_FALSE(byCategory.empty());

	// Started again, the browser groups its presets by their category.
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
	window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	EXPECT_EQ(OpenInstrumentBrowser(driver, window, buttons), byCategory)
		<< driver.Capture(window).WritePng(PicturePath("program-instruments-restarted.png"));
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
}

namespace {

// Whether a file under folder holds text.
bool FolderHolds(const std::string& folder, const std::string& text)
{
	std::error_code error;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
		if (!entry.is_regular_file(error))
			continue;
		std::ifstream in(entry.path(), std::ios::binary);
		const std::string content((std::istreambuf_iterator<char>(in)), {});
		if (content.find(text) != std::string::npos)
			return true;
	}
	return false;
}

}  // namespace

// "Add..." of the instrument editor's category menu asks for the name in an edit box: the box
// shows and takes the typed name, the new category is chosen and kept, and the program still
// closes at once.
TEST_F(BrowsersProgramX11, AUserCategoryIsNamedInItsEditBoxAndTheProgramStillCloses)
{
	AppDriver& driver = *fDriver;
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	const std::vector<int32> groups = OpenInstrumentBrowser(driver, window, buttons);
	ASSERT_GE(groups.size(), 2u) << driver.Capture(window).WritePng(
		PicturePath("program-category-browser-missing.png"));

	// "More..." at the panel's foot, the lowest dark grey face on its left edge, shows the
	// editor; the first preset of the second group (General MIDI) fills it.
	ScreenPicture picture = StillPicture(driver, window);
	int32 more = -1;
	for (int32 y = picture.height - 1; y > picture.height / 2 && more < 0; y--) {
		if (IsGrey(picture.At(20, y)) && Luma(picture.At(20, y)) < 0x50)
			more = y - 8;
	}
	ASSERT_GT(more, 0) << picture.WritePng(PicturePath("program-category-more-missing.png"));
	driver.Click(window, 40, more);
	driver.Click(window, 22, groups[1]);
	driver.Click(window, 85, groups[1] + 24);
	// The editor's white text boxes, the name's and the group's; the category field is the
	// third row below the group's.
	picture = StillPicture(driver, window);
	std::vector<int32> boxes;
	for (int32 y = groups[1] + 40, top = -1; y < picture.height; y++) {
		const bool white = Luma(picture.At(178, y)) > 0xF0;
		if (white && top < 0)
			top = y;
		if (!white && top >= 0) {
			if (y - top >= 10)
				boxes.push_back((top + y) / 2);
			top = -1;
		}
	}
	ASSERT_GE(boxes.size(), 2u) << picture.WritePng(PicturePath("program-category-editor.png"));
	const int32 category = boxes[1] + 72;
	// Right of the field, where the box reaches past it.
	const uint32 beside = picture.At(235, category);
	ASSERT_LT(Luma(beside), 0xFC);

	// The menu's last entries are "Add..." and "Remove".
	driver.Click(window, 145, category);
	ASSERT_TRUE(driver.WaitForMenu());
	for (const char* key : {"End", "Up", "Return"})
		driver.Key(key);
	// The box opens over the field with its proposal; the name typed replaces it.
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return Luma(p.At(235, category)) >= 0xFC; }, 10000,
		&picture))
		<< picture.WritePng(PicturePath("program-category-box-missing.png"));
	driver.Type("Tin Whistles");
	driver.Key("Return");
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return p.At(235, category) == beside; }, 10000,
		&picture))
		<< picture.WritePng(PicturePath("program-category-box-stays.png"));
	EXPECT_TRUE(picture.WritePng(PicturePath("program-category-added.png")));

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(30000)) << driver.StandardError();
	EXPECT_TRUE(FolderHolds(driver.UserFolder(), "Tin Whistles"));
}

// The pixels of an enabled slider's filled bar in row y, within the browser panel at the left.
int32 BarPixels(const ScreenPicture& picture, int32 y)
{
	int32 count = 0;
	for (int32 x = 0; x < 260; x++) {
		const uint32 pixel = picture.At(x, y);
		const int32 r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
		if (g >= r + 30 && g >= b + 30)
			count++;
	}
	return count;
}

// The top row of the bar of the first slider from the top whose bar is filled over most of its
// width (an enabled slider near its maximum), above its texts; -1 when none is.
int32 FullBarRow(const ScreenPicture& picture)
{
	for (int32 y = 60; y < picture.height; y++) {
		if (BarPixels(picture, y) >= 150)
			return y;
	}
	return -1;
}

TEST_F(BrowsersProgramX11, QuantizesAmountSliderTakesADragForEveryGridInTheVariationsBrowser)
{
	AppDriver& driver = *fDriver;
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	// The toolbar's fifth browser button opens the variations browser on the left: Quantize's
	// "Amount" at 100 is the first slider filled to its end.
	driver.Click(window, (int32)buttons[4].x, (int32)buttons[4].y);
	ScreenPicture picture = StillPicture(driver, window);
	EXPECT_TRUE(picture.WritePng(PicturePath("program-variations-browser.png")));
	int32 bar = FullBarRow(picture);
	ASSERT_GT(bar, 0) << "Quantize's amount is not shown enabled"
					  << picture.WritePng(PicturePath("program-variations-amount-missing.png"));
	const int32 full = BarPixels(picture, bar);

	// "Quantize To:" above it set to its second grid, "Half Beat": the slider stays enabled.
	driver.Click(window, 150, bar - 18);
	ASSERT_TRUE(driver.WaitForMenu());
	for (const char* key : {"Down", "Down", "Return"})
		driver.Key(key);
	// The pointer left on the menu field would bring up its tip over the slider: it is moved
	// to the empty part of the page below the tracks.
	driver.MoveTo(window, 700, 520);
	picture = StillPicture(driver, window);
	EXPECT_TRUE(picture.WritePng(PicturePath("program-variations-quantize-chosen.png")));
	ASSERT_EQ(FullBarRow(picture), bar)
		<< "the amount slider went disabled after a grid was chosen"
		<< picture.WritePng(PicturePath("program-variations-amount-disabled.png"));

	// Dragged from its right end to about its middle, it shows the lower amount.
	driver.Drag(window, 220, bar + 9, 130, bar + 9, 100);
	driver.MoveTo(window, 700, 520);
	picture = StillPicture(driver, window);
	EXPECT_TRUE(picture.WritePng(PicturePath("program-variations-amount-dragged.png")));
	const int32 dragged = BarPixels(picture, bar);
	EXPECT_LT(dragged, full * 3 / 4) << full;
	EXPECT_GT(dragged, full / 4) << full;

	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
}

// A phrase dragged from the phrase browser onto a line of the structure panel fills the line's
// bars on the track the user selected in the song view, as one version; undo empties them again
// (pictures: program-structure-fill-*.png).
TEST_F(BrowsersProgramX11, APhraseDroppedOnALineOfTheStructurePanelFillsTheSelectedTrack)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	WriteThreeSectionSong(folder + "/default.mvCOMP");
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);

	// Two tracks added with A; the second is selected, then the first by a click on its name.
	driver.Key("a");
	driver.Key("a");
	ScreenPicture picture;
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture&) { return Versions(folder).size() >= 2; }, 10000));
	// The first track's lane: below the toolbars, the ruler's white, the master track's cells,
	// then white.
	constexpr int32 kBarOne = kSongViewHeaderWidth + kLaneIndent + 14;
	auto firstLaneTop = [](const ScreenPicture& p) {
		int32 bands = 0;
		for (int32 y = p.height / 3, run = 0; y < p.height; y++) {
			run = p.At(kBarOne, y) == 0xFFFFFF ? run + 1 : 0;
			if (run == 10 && ++bands == 2)
				return y - 9;
		}
		return -1;
	};
	int32 lane = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			lane = firstLaneTop(p);
			return lane > 0;
		},
		10000, &picture))
		<< picture.WritePng(PicturePath("program-structure-fill-lane-missing.png"));
	driver.Click(window, 70, lane + 8);

	// The structure panel from the toolbar's structure button, the phrase browser on the right.
	driver.MoveTo(window, 400, 500);
	picture = driver.Capture(window);
	int32 strX = -1, strY = -1;
	FindToolbarIcon(picture, kIconStructure, &strX, &strY);
	ASSERT_GE(strX, 0) << picture.WritePng(PicturePath("program-structure-fill-nostr.png"));
	driver.Click(window, strX, strY);
	driver.RightClick(window, (int32)buttons[3].x, (int32)buttons[3].y);
	// Once the welcome has faded off the lanes.
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			return GroupRows(p, p.width * 3 / 4, p.width).size() >= 2
				&& p.At(kBarOne + 11 * 32, lane + 4) == 0xFFFFFF;
		},
		20000, &picture))
		<< picture.WritePng(PicturePath("program-structure-fill-panels-missing.png"));
	const ScreenPicture before = StillPicture(driver, window);
	EXPECT_TRUE(before.WritePng(PicturePath("program-structure-fill-panels.png")));

	// The browser's first phrase of its second group; the structure list's last row, the line.
	const std::vector<int32> groups = GroupRows(before, before.width * 3 / 4, before.width);
	ASSERT_GE(groups.size(), 2u);
	const int32 phraseX = before.width * 3 / 4 + 60;
	const int32 phraseRow = NextTextRow(before, groups[1], phraseX - 30, phraseX + 90);
	ASSERT_GT(phraseRow, groups[1]);
	const std::vector<int32> rows =
		TextRows(before, strX + 80, strX + 220, strY, before.height - 60);
	ASSERT_GE(rows.size(), 4u);
	const int32 lineRow = rows.back();

	const size_t versions = Versions(folder).size();
	driver.Drag(window, phraseX, phraseRow, strX + 120, lineRow, 600);
	std::vector<std::string> names;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			names = Versions(folder);
			return names.size() > versions;
		},
		10000))
		<< "no version after the drop from " << phraseRow << " to " << lineRow
		<< driver.Capture(window).WritePng(PicturePath("program-structure-fill-failed.png"))
		<< driver.StandardError();
	Composition song;
	names = Versions(folder, &song);
	ASSERT_EQ(names.size(), versions + 1);
	EXPECT_EQ(names.back().rfind("Line filled with phrase '", 0), 0u) << names.back();
	// The line's three bars on the first track, nothing on the second.
	ASSERT_EQ(song.CountTracks(), 2);
	int32 covered = 0;
	for (int32 i = 0; i < song.TrackAt(0)->CountPhrases(); i++) {
		PlacedPhrase* placed = song.TrackAt(0)->PhraseAt(i);
		EXPECT_LT(placed->GetPosition(), 3 * 1024);
		covered += placed->GetLength();
	}
	EXPECT_EQ(covered, 3 * 1024);
	EXPECT_EQ(song.TrackAt(1)->CountPhrases(), 0);
	// On the screen: the first lane's bars right of the panel show the phrases.
	driver.MoveTo(window, before.width / 2, before.height - 50);
	const ScreenArea filled{strX + 320, lane + 2, kBarOne + 11 * 32, lane + 30};
	const ScreenArea second{strX + 320, lane + 44, kBarOne + 11 * 32, lane + 70};
	ScreenPicture after;
	EXPECT_TRUE(driver.WaitForChange(window, filled, before, 5000, &after));
	after = StillPicture(driver, window);
	EXPECT_TRUE(second.Same(before, after));
	EXPECT_TRUE(after.WritePng(PicturePath("program-structure-fill-filled.png")));

	// Undo empties the lane again.
	driver.Key("z");
	ScreenPicture undone;
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return filled.Same(before, p); }, 5000, &undone))
		<< undone.WritePng(PicturePath("program-structure-fill-undone.png"));

	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
}

// A browser opened at the window's right edge (a right press on its button) cuts its "With"
// field's instrument name to the field, and does so again when it is opened a second time,
// after Escape closed it.
TEST_F(BrowsersProgramX11, ABrowserOpenedAgainCutsItsTextsAsAtItsFirstOpening)
{
	AppDriver& driver = *fDriver;
	std::vector<PPoint> buttons;
	AppWindow window = StartWithBrowserButtons(&buttons);
	ASSERT_TRUE(window);
	// The rightmost light pixel of the panel's foot row (the "With" field's text and arrow),
	// -1 while the panel fades in: a name drawn whole runs on past the field's arrow to the
	// window's edge.
	auto rightmostText = [](const ScreenPicture& p) {
		int32 rightmost = -1;
		for (int32 y = p.height - 60; y < p.height - 38; y++)
			for (int32 x = p.width * 3 / 4; x < p.width; x++)
				if (Luma(p.At(x, y)) >= 0xE0)
					rightmost = std::max(rightmost, x);
		return rightmost;
	};
	// The panel shown at the right, once its foot has faded in.
	auto open = [&](ScreenPicture* picture) {
		driver.RightClick(window, (int32)buttons[3].x, (int32)buttons[3].y);
		int32 last = -2;
		return driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				const int32 rightmost = rightmostText(p);
				const bool shown = GroupRows(p, p.width * 3 / 4, p.width).size() >= 3
					&& rightmost >= 0 && rightmost == last;
				last = rightmost;
				return shown;
			},
			10000, picture);
	};
	ScreenPicture first;
	ASSERT_TRUE(open(&first)) << first.WritePng(PicturePath("program-browser-right-missing.png"));
	EXPECT_LT(rightmostText(first), first.width - 8)
		<< first.WritePng(PicturePath("program-browser-right-first.png"));
	driver.Key("Escape");
	ScreenPicture closed;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) { return GroupRows(p, p.width * 3 / 4, p.width).empty(); },
		10000, &closed))
		<< closed.WritePng(PicturePath("program-browser-right-not-closed.png"));
	ScreenPicture again;
	ASSERT_TRUE(open(&again)) << again.WritePng(PicturePath("program-browser-right-again.png"));
	EXPECT_TRUE(again.WritePng(PicturePath("program-browser-right-again.png")));
	// A text's edge pixel may still be a step short of its full light in the fade's last frame;
	// a name drawn whole lies tens of pixels further right.
	EXPECT_NEAR(rightmostText(again), rightmostText(first), 2);
	EXPECT_LT(rightmostText(again), again.width - 8);
}
