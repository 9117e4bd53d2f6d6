// The song's notes and controller lanes edited in the real program under the test X server,
// driven by XTest. In note editing: a bar's notes rubber-banded and deleted with the Delete key,
// a note's octave stepped with the toolbar's arrows and a bar's velocities drawn rising with
// the velocity lane's line tool, all in the song once note editing ends. A volume lane drawn
// with a click and with every tool of its menu in both forms, each a version of its own, written
// as song-editing-lane.png; and the song exported as MIDI, whose volume changes Python's mido
// reads at the ticks and values of the drawn points.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/songview/SongViewProgramSupport.h"
#include "app/songview/SongViewTestSupport.h"
#include "phrases/MIDIController.h"

#include "ProgramCommandRow.h"

using namespace songviewtest;

namespace {

constexpr int32 kTrackHeight = 60;
constexpr int32 kLaneHeight = 60;
constexpr int32 kVolume = 7;
// A beat at the view's first zoom.
constexpr int32 kBeatWidth = 32;

// Eight bars, a track of phrases on every bar with a volume lane of two points below it, and a
// second track.
bool WriteSong(const std::string& path)
{
	FakeEditor editor;
	Composition composition;
	BuildStructure(&composition, 8);
	Track* track = AddTrackWithPhrases(&composition, 8);
	track->SetHeight(kTrackHeight);
	MIDIController* lane = AddShownController(track, kVolume, 2);
	lane->fDefinition.fLaneHeight = kLaneHeight;
	// The lane follows its points, not one constant value.
	lane->fDefinition.fFlags &= ~(uint32)kParamConstant;
	AddTrackWithPhrases(&composition, 8)->SetHeight(40);
	return composition.Save(path.c_str()) == P_OK;
}

// The history of the untitled song, read beside the running program: the versions' names and
// the current version's song.
struct HistoryReader {
	explicit HistoryReader(const std::string& folder) : fFolder(folder) {}

	std::vector<std::string> Names(std::string* current = nullptr)
	{
		return ProgramVersions(fFolder, current);
	}
	bool Current(Composition* composition)
	{
		return ReadCurrentProgramVersion(fFolder, composition);
	}

	std::string fFolder;
};

std::string Joined(const std::vector<std::string>& names)
{
	std::string text;
	for (const std::string& name : names)
		text += "'" + name + "' ";
	return text;
}

// Waits until the history holds count versions, the last named name and the current one (the
// history writes a version's record before the header that makes it current).
bool WaitForVersion(AppDriver& driver, const AppWindow& window, HistoryReader& history,
	const std::string& name, size_t count, std::vector<std::string>* names)
{
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			std::string current;
			*names = history.Names(&current);
			return names->size() == count && names->back() == name && current == name;
		},
		10000);
}

// The runs of the row that stand out of its background, as Faces finds them: [start, end).
std::vector<std::pair<int32, int32>> FaceSpans(const ScreenPicture& picture, int32 y)
{
	auto luma = [&](int32 x) {
		const uint32 pixel = picture.At(x, y);
		return (int32)((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
	};
	const int32 background = luma(2);
	std::vector<std::pair<int32, int32>> spans;
	int32 start = -1;
	for (int32 x = 0; x <= picture.width; x++) {
		const bool face = x < picture.width && std::abs(luma(x) - background) > 25;
		if (face && start < 0)
			start = x;
		else if (!face && start >= 0) {
			if (x - start > 20)
				spans.emplace_back(start, x);
			start = -1;
		}
	}
	return spans;
}

// The volume lane's points in the song: tick to value.
std::map<int32, float> VolumePoints(Composition* song)
{
	std::map<int32, float> points;
	if (song->CountTracks() < 1)
		return points;
	Track* track = song->TrackAt(0);
	for (int32 i = 0; i < track->CountControllerLanes(); i++) {
		MIDIController* lane = track->ControllerLaneAt(i);
		for (int32 p = 0; p < lane->CountPoints(); p++) {
			int32 tick = 0;
			float value = 0;
			if (lane->GetPoint(p, &tick, &value) == P_OK)
				points[tick] = value;
		}
	}
	return points;
}

// The points in [from, to).
std::vector<std::pair<int32, float>> Between(const std::map<int32, float>& points, int32 from,
	int32 to)
{
	std::vector<std::pair<int32, float>> inside;
	for (const auto& point : points) {
		if (point.first >= from && point.first < to)
			inside.push_back(point);
	}
	return inside;
}

}  // namespace

// The program started on the song (WriteSong) with its first version recorded; the master
// track's first cell places the view.
class SongEditingProgramX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver = std::make_unique<AppDriver>();
		ASSERT_TRUE(fDriver->HasInputTurn());
		folder = fDriver->UserFolder();
		std::filesystem::create_directories(folder);
		ASSERT_TRUE(WriteSong(folder + "/default.mvCOMP"));
		window = fDriver->StartEditor({}, "Untitled - Melvanta");
		ASSERT_TRUE(window) << fDriver->StandardError();
		// The first start's greeting fades over the tracks: pictures compared while it fades
		// would count its change as the test's own.
		ScreenPicture still;
		ASSERT_TRUE(songviewtest::WaitForGreetingToGo(*fDriver, window, &still));
		ASSERT_TRUE(FindFirstSongCell(*fDriver, window, &cellX, &cellY));
		history = std::make_unique<HistoryReader>(folder);
		ASSERT_TRUE(WaitForVersion(*fDriver, window, *history, "Project created", 1, &names))
			<< Joined(names);
	}

	// A right click at (x, y) and the entry downs below the first of the menu it opens, taken
	// with Return. The keys wait for the menu to show (the press opens it on a thread of its
	// own, and keys before it would reach the song view) and the next input for it to close.
	void ChooseFromMenu(int32 x, int32 y, int32 downs)
	{
		const ScreenPicture before = fDriver->Capture(window);
		fDriver->RightClick(window, x, y);
		ScreenPicture shown;
		ASSERT_TRUE(fDriver->WaitForPicture(
			window, [&](const ScreenPicture& p) { return CountMenuPixels(p, before) > 8000; },
			10000, &shown))
			<< shown.WritePng(PicturePath("song-editing-menu-failed.png"));
		ASSERT_TRUE(fDriver->WaitForMenu());
		for (int32 i = 0; i < downs; i++)
			fDriver->Key("Down");
		fDriver->Key("Return");
		ASSERT_TRUE(fDriver->WaitForPicture(
			window, [&](const ScreenPicture& p) { return CountMenuPixels(p, before) < 2000; },
			10000, &shown))
			<< shown.WritePng(PicturePath("song-editing-menu-failed.png"));
	}

	std::unique_ptr<AppDriver> fDriver;
	std::string folder;
	AppWindow window;
	int32 cellX = -1;
	int32 cellY = -1;
	std::unique_ptr<HistoryReader> history;
	std::vector<std::string> names;
};

TEST_F(SongEditingProgramX11, NotesAreChangedFromTheToolbarAndTheVelocityLaneAndDeleted)
{
	const int32 barWidth = 4 * kBeatWidth;

	// Note editing: a rubber band from the first bar's empty top-left corner over the bar takes
	// its four notes, and the Delete key deletes them. Note editing's toolbar takes a line of its
	// own, which moves the song view down: the view is found again.
	const int32 viewTop = cellY;
	fDriver->Key("F2");
	ASSERT_TRUE(fDriver->WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			return FindFirstSongCell(*fDriver, window, &cellX, &cellY) && cellY > viewTop;
		},
		10000))
		<< "the song view stayed at " << viewTop;
	const int32 trackTop = cellY + kSongViewRulerHeight;
	fDriver->Drag(window, cellX + 3, trackTop + 3, cellX + barWidth - 3,
		trackTop + kTrackHeight - 4, 200);
	fDriver->Key("Delete");
	// One over the second bar's first beat takes its first note alone, and the toolbar shows it.
	fDriver->Drag(window, cellX + barWidth + 3, trackTop + 3, cellX + barWidth + kBeatWidth / 2 + 4,
		trackTop + kTrackHeight - 4, 200);
	// The toolbar's row of selectors above the song view: the seventh is the octave's.
	std::vector<int32_t> selectors;
	int32 row = -1;
	ASSERT_TRUE(fDriver->WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			for (row = cellY - 60; row < cellY - 20; row++) {
				selectors.clear();
				for (const std::pair<int32, int32>& span : FaceSpans(picture, row)) {
					// Wider than the mode icons.
					if (span.second - span.first >= 38)
						selectors.push_back(span.second);
				}
				if (selectors.size() >= 7)
					return true;
			}
			return false;
		},
		5000))
		<< fDriver->Capture(window).WritePng(PicturePath("song-editing-toolbar-failed.png"));
	// The upper half of its arrow zone steps the octave.
	fDriver->Click(window, selectors[6] - 5, row);

	// The velocity lane note editing shows under the track: its menu's line tool (the third
	// entry: a lane of fixed events offers no Replace forms) draws the third bar's velocities
	// rising, and the release writes them into the notes. The line sets the points between its
	// ends, so it starts a little before the bar's first note (whose bar is drawn at the bar's
	// line) and ends before the next bar's.
	const int32 velocityTop = trackTop + kTrackHeight;
	fDriver->WaitOutDoubleClick();
	ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(cellX + 2 * barWidth + 8, velocityTop + 30, 3));
	fDriver->Drag(window, cellX + 2 * barWidth - kBeatWidth / 4, velocityTop + 42,
		cellX + 3 * barWidth - kBeatWidth / 4, velocityTop + 18, 100);

	// Note editing keeps its steps in memory and leaves one version when it ends.
	fDriver->Key("F1");
	ASSERT_TRUE(WaitForVersion(*fDriver, window, *history, "Note editing finished", 2, &names))
		<< Joined(names);
	Composition song;
	ASSERT_TRUE(history->Current(&song));
	ASSERT_GE(song.CountTracks(), 1);
	Track* track = song.TrackAt(0);
	const Phrase* first = nullptr;
	const Phrase* second = nullptr;
	const Phrase* third = nullptr;
	int32 otherNotes = 0;
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		PlacedPhrase* placement = track->PhraseAt(i);
		if (placement->GetPosition() == 0)
			first = placement->GetPhrase();
		else if (placement->GetPosition() == kBar)
			second = placement->GetPhrase();
		else if (placement->GetPosition() == 2 * kBar)
			third = placement->GetPhrase();
		else
			otherNotes += placement->GetPhrase()->CountEvents();
	}
	// The first bar's phrase lost its notes (or left its track with them).
	EXPECT_TRUE(first == nullptr || first->CountEvents() == 0);
	ASSERT_NE(second, nullptr);
	ASSERT_EQ(second->CountEvents(), 4);
	EXPECT_NE(second->GetEvent(0)->fOctave, 0);
	for (int32 i = 1; i < 4; i++)
		EXPECT_EQ(second->GetEvent(i)->fOctave, 0) << i;
	ASSERT_NE(third, nullptr);
	ASSERT_EQ(third->CountEvents(), 4);
	for (int32 i = 1; i < 4; i++)
		EXPECT_GT(third->GetEvent(i)->fLevelCode, third->GetEvent(i - 1)->fLevelCode) << i;
	EXPECT_EQ(otherNotes, 5 * 4);
}

TEST_F(SongEditingProgramX11, AVolumeLaneIsDrawnWithEachToolAndExportedAtItsTicks)
{
	size_t versions = 1;

	// The lane lies under its track; its values run from 127 at the top to 0 at the bottom.
	const int32 laneTop = cellY + kSongViewRulerHeight + kTrackHeight;
	const int32 high = laneTop + 8;
	const int32 low = laneTop + kLaneHeight - 8;
	auto xOfTick = [&](int32 tick) { return cellX + tick * kBeatWidth / kBeat; };

	// A click on empty space of the lane adds a point there.
	fDriver->Click(window, xOfTick(3 * kBeat), (high + low) / 2);
	ASSERT_TRUE(WaitForVersion(*fDriver, window, *history, "Controller edited", ++versions, &names))
		<< Joined(names);
	fDriver->WaitOutDoubleClick();

	// Each tool over two beats of its own: the Replace form draws a rising ramp of new points,
	// then the Set form gives the same points falling values.
	struct Tool {
		const char* name;
		int32 replaceDowns;  // the menu entry's place: its mode plus one
		const char* version;
	} tools[] = {
		{"freehand", 3, "Controller edited (Freehand)"},
		{"line", 5, "Controller edited (Line Tool)"},
		{"exponential", 7, "Controller edited (Exponential Tool)"},
		{"curve", 9, "Controller edited (Curve Tool)"},
	};
	int32 from = 8 * kBeat;
	std::vector<std::pair<int32, int32>> regions;
	for (const Tool& tool : tools) {
		const int32 to = from + 2 * kBeat;
		regions.emplace_back(from, to);
		for (bool replace : {true, false}) {
			ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(xOfTick(from) + 4, (high + low) / 2,
				tool.replaceDowns - (replace ? 0 : 1)))
				<< tool.name;
			fDriver->Drag(window, xOfTick(from) + 2, replace ? low : high, xOfTick(to) - 2,
				replace ? high : low, 100);
			ASSERT_TRUE(
				WaitForVersion(*fDriver, window, *history, tool.version, ++versions, &names))
				<< tool.name << (replace ? " replace: " : " set: ") << Joined(names);
			// The next right click comes where this one was: past the double-click time.
			fDriver->WaitOutDoubleClick();
		}
		Composition song;
		ASSERT_TRUE(history->Current(&song)) << tool.name;
		const std::vector<std::pair<int32, float>> drawn = Between(VolumePoints(&song), from, to);
		ASSERT_GE(drawn.size(), 3u) << tool.name;
		// Falling after the Set form, and by a good part of the lane's range.
		for (size_t i = 1; i < drawn.size(); i++)
			EXPECT_LE(drawn[i].second, drawn[i - 1].second)
				<< tool.name << " at " << drawn[i].first;
		EXPECT_GT(drawn.front().second - drawn.back().second, 40) << tool.name;
		from = to + kBeat;
	}
	const ScreenPicture drawnLane = fDriver->Capture(window);
	EXPECT_TRUE(drawnLane.WritePng(PicturePath("song-editing-lane.png")));

	// The export holds a volume change at each point's tick with its value.
	Composition song;
	ASSERT_TRUE(history->Current(&song));
	const std::map<int32, float> points = VolumePoints(&song);
	const std::string midi = folder + "/Lanes.mid";
	fDriver->Key("e");
	ASSERT_TRUE(AnswerPanel(*fDriver, midi));
	ASSERT_TRUE(WaitForFile(midi));
	const std::string read =
		RunCommand("/usr/bin/python3 -c 'import mido, sys\n"
				   "song = mido.MidiFile(sys.argv[1])\n"
				   "print(song.ticks_per_beat)\n"
				   "for track in song.tracks:\n"
				   "    tick = 0\n"
				   "    for m in track:\n"
				   "        tick += m.time\n"
				   "        if m.type == \"control_change\" and m.control == 7:\n"
				   "            print(tick, m.value)\n' "
			+ midi);
	std::istringstream lines(read);
	int32 division = 0;
	ASSERT_TRUE(lines >> division) << read;
	ASSERT_GT(division, 0);
	std::map<int32, int32> changes;
	int32 tick = 0, value = 0;
	while (lines >> tick >> value)
		changes[(int32)((int64)tick * kBeat / division)] = value;
	for (const auto& region : regions) {
		for (const auto& point : Between(points, region.first, region.second)) {
			auto change = changes.find(point.first);
			ASSERT_NE(change, changes.end()) << "no volume change at tick " << point.first;
			// The file holds the whole part of the value.
			EXPECT_EQ(change->second, std::clamp((int32)point.second, 0, 127))
				<< "at " << point.first;
		}
	}
}
