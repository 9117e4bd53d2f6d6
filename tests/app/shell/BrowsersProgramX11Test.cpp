// The browsers in the real program under the test X server, driven by XTest as a musician meets
// them: the phrase browser opened from the song editor's toolbar and a phrase dragged from it onto
// a track lane, where it is placed with its version in the song's history.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/shell/ProgramCommandRow.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/Track.h"
#include "framework/PRect.h"
#include "phrases/PlacedPhrase.h"

namespace {

// The untitled song's history: its versions' names and the newest version's song.
std::vector<std::string> Versions(const std::string& folder, Composition* newest = nullptr)
{
	const std::string reader = folder + "/history-reader";
	std::filesystem::create_directories(reader);
	History history;
	history.SetBaseFolder(reader.c_str());
	history.Open((folder + "/Recovered.mvCOMP").c_str());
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

// The vertical middles of the group marks in the picture's left quarter, top first.
std::vector<int32> GroupRows(const ScreenPicture& picture)
{
	std::vector<int32> rows;
	int32 start = -1;
	for (int32 y = 0; y <= picture.height; y++) {
		bool mark = false;
		for (int32 x = 0; x < picture.width / 4 && y < picture.height && !mark; x++)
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

	std::unique_ptr<AppDriver> fDriver;
};

}  // namespace

TEST_F(BrowsersProgramX11, APhraseDraggedFromThePhraseBrowserIsPlacedOnTheTrackLane)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	WriteSong(folder + "/default.mvCOMP", {{0, 256, 60}}, 8 * 1024);
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();

	// The toolbar's fourth browser button opens the phrase browser on the left.
	std::vector<PPoint> buttons;
	ScreenPicture picture;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			buttons = BrowserButtons(p);
			return buttons.size() == 6;
		},
		20000, &picture))
		<< picture.WritePng(PicturePath("program-browsers-toolbar-missing.png"));
	const int32 lane = FirstLaneRow(picture, picture.width * 3 / 4);
	ASSERT_GT(lane, 0) << picture.WritePng(PicturePath("program-browsers-lane-missing.png"));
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
