// The song view while the real program plays, under the test X server and on the test JACK
// server: the play cursor moves along the lanes and the view turns the page once the cursor
// nears its right edge; a range dragged on the timeline with the mouse plays alone, in a loop,
// as a JACK client of the test's own hears it: the note inside the range at every turn of the
// loop, none of the notes before or after it. The screen as the page turns is written as
// song-view-playing.png.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "playback/PlaybackSetup.h"
#include "support/JackCapture.h"
#include "ui/controls/ControlsTestSupport.h"

#include "SongViewProgramSupport.h"
#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

constexpr uint32 kCursorLine = 0x888888;
// A bar at the view's first zoom.
constexpr int32 kBarWidth = 128;

// A song of `bars` bars at the tempo, with the track's notes (start, length, key) in one phrase.
bool WriteDefaultSong(const std::string& path, int32 bars, float tempo,
	const std::vector<std::vector<int32>>& notes)
{
	FakeEditor editor;
	Composition composition;
	BuildStructure(&composition, bars);
	{
		PAutoLocker structure(composition.RenderLocker());
		composition.RootUnit()->fTempo = tempo;
		composition.InvalidateStructure();
		composition.UpdateStructure();
	}
	Track* track = composition.AddTrack(nullptr);
	track->SetName("Track 1");
	track->SetHeight(40);
	if (PlaceNotes(track, 0, bars * kBar, notes) == nullptr)
		return false;
	return composition.Save(path.c_str()) == P_OK;
}

// Starts the program on its default song and finds the view's first cell.
AppWindow StartOnSong(AppDriver& driver, int32* cellX, int32* cellY)
{
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ScreenPicture picture;
	if (!window || !FindFirstCell(driver, window, cellX, cellY, &picture))
		return AppWindow();
	return window;
}

// The play cursor's x: the one column right of the headers whose pixels over the track's rows
// are all the cursor line's grey; -1 when no column or more than one is.
int32 CursorX(const ScreenPicture& picture, int32 left, int32 top, int32 bottom)
{
	int32 found = -1;
	int32 count = 0;
	for (int32 x = left; x < picture.width; x++) {
		bool line = true;
		for (int32 y = top; y < bottom && line; y++)
			line = picture.At(x, y) == kCursorLine;
		if (line) {
			found = x;
			count++;
		}
	}
	return count == 1 ? found : -1;
}

// The loudest 20 ms (RMS) of the capture between the two times, in seconds from the frame.
double Loudest(const JackCapture& capture, int64 from, double start, double end, int64 rate)
{
	const int64 window = rate / 50;
	double loudest = 0;
	for (int64 at = from + (int64)(start * (double)rate);
		 at + window <= from + (int64)(end * (double)rate); at += window / 4)
		loudest = std::max(loudest, std::sqrt(capture.Energy(at, at + window)));
	return loudest;
}

}  // namespace

TEST(SongViewPlaybackProgramX11, TheCursorMovesWhileTheSongPlaysAndTheViewTurnsThePage)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	std::filesystem::create_directories(driver.UserFolder());
	// Sixteen bars at 480 beats a minute: the cursor runs 256 pixels a second, a page of the
	// window's lanes in under three seconds.
	ASSERT_TRUE(
		WriteDefaultSong(driver.UserFolder() + "/default.mvCOMP", 16, 480.0f, {{0, 64, 60}}));
	int32 cellX = -1, cellY = -1;
	const AppWindow window = StartOnSong(driver, &cellX, &cellY);
	ASSERT_TRUE(window) << driver.StandardError();
	// The greeting gone, the picture shows the view alone.
	ScreenPicture picture;
	(void)WaitForGreetingToGo(driver, window, &picture);
	const int32 rowsTop = cellY + kSongViewRulerHeight + 2;
	const int32 rowsBottom = rowsTop + 36;
	// Stopped at the song's start, the cursor stands at the lanes' left edge.
	picture = driver.Capture(window);
	EXPECT_NEAR(CursorX(picture, cellX - 2, rowsTop, rowsBottom), cellX, 1);

	driver.Key("space");
	struct Seen {
		double ms;
		int32 x;
	};
	std::vector<Seen> seen;
	const double start = MonotonicMilliseconds();
	int32 flip = -1;
	while (MonotonicMilliseconds() < start + 7000 && flip < 0) {
		picture = driver.Capture(window);
		const int32 x = CursorX(picture, cellX - 2, rowsTop, rowsBottom);
		if (x < 0)
			continue;
		seen.push_back({MonotonicMilliseconds() - start, x});
		// The page turns: the cursor comes back to the lanes' left edge from near the right one.
		if (seen.size() >= 2 && seen[seen.size() - 2].x - x > picture.width / 2)
			flip = (int32)seen.size() - 1;
	}
	driver.Key("space");
	EXPECT_TRUE(picture.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-view-playing.png"));
	std::ostringstream trail;
	for (const Seen& s : seen)
		trail << " " << (int32)s.ms << "ms:" << s.x;
	ASSERT_GE(flip, 0) << "the view did not turn the page:" << trail.str();
	// It moved on its own before the page turned, never back, and it turned the page only near
	// the view's right edge (the window's, less the scroll bar), within the margin the cursor
	// keeps from it and what it runs between two rounds of the view's thread and two pictures.
	int32 distinct = 0;
	for (int32 i = 1; i < flip; i++) {
		EXPECT_GE(seen[(size_t)i].x, seen[(size_t)i - 1].x) << trail.str();
		distinct += seen[(size_t)i].x > seen[(size_t)i - 1].x ? 1 : 0;
	}
	EXPECT_GE(distinct, 4) << trail.str();
	const int32 last = seen[(size_t)flip - 1].x;
	EXPECT_GT(last, window.width - 32 - 80) << trail.str();
	EXPECT_LT(last, window.width - 26 + 4) << trail.str();
	// On the new page the cursor stands at the lanes' left edge and moves on.
	EXPECT_GE(seen[(size_t)flip].x, cellX - 1) << trail.str();
	EXPECT_LT(seen[(size_t)flip].x, cellX + 40) << trail.str();

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
}

TEST(SongViewPlaybackProgramX11, ARangeDraggedOnTheTimelinePlaysAlone)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	if (FindDefaultSoundFont().empty())
		GTEST_SKIP() << "no General MIDI SoundFont: the track's instrument would be silent";
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	std::filesystem::create_directories(driver.UserFolder());
	// Eight bars at 240 beats a minute, a bar a second. The range is bars 3 and 4, with one short
	// note at its start; the bars before and after it have short notes between their beats, where
	// the range's loop has none.
	std::vector<std::vector<int32>> notes = {{2 * kBar, 64, 60}};
	for (int32 bar : {0, 1, 4, 5, 6, 7})
		for (int32 beat = 1; beat < 4; beat++)
			notes.push_back({bar * kBar + beat * kBeat, 64, 72});
	ASSERT_TRUE(WriteDefaultSong(driver.UserFolder() + "/default.mvCOMP", 8, 240.0f, notes));
	int32 cellX = -1, cellY = -1;
	const AppWindow window = StartOnSong(driver, &cellX, &cellY);
	ASSERT_TRUE(window) << driver.StandardError();

	JackCapture capture(48000 * 40);
	ASSERT_TRUE(capture.Open("MelvantaRangeCapture", getenv("MELVANTA_TEST_JACK_SERVER")));
	const int64 rate = (int64)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram());

	// The range, dragged on the ruler from bar 3 to bar 5; Shift and Space play it in a loop.
	const int32 rulerY = cellY - kSongViewRulerHeight / 2;
	driver.Drag(window, cellX + 2 * kBarWidth, rulerY, cellX + 4 * kBarWidth, rulerY, 200);
	const int64 pressed = capture.Frames();
	driver.Key("space", false, true);
	ASSERT_TRUE(WaitUntil([&] { return capture.FirstSoundAfter(pressed) >= 0; }, 5000))
		<< "the range played nothing";
	const int64 first = capture.FirstSoundAfter(pressed);
	EXPECT_LT(first - pressed, 2 * rate) << "the range began late";
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() > first + 4 * rate + rate / 2; }, 15000));
	driver.Key("space");
	// The driver ends the program.

	// The range's note at the start of each turn of the loop, two seconds apart; between them
	// nothing but its fading tail.
	const double note = Loudest(capture, first, 0, 0.3, rate);
	ASSERT_GT(note, 1e-3);
	EXPECT_GT(Loudest(capture, first, 1.9, 2.35, rate), note / 4) << "the range did not loop";
	EXPECT_GT(Loudest(capture, first, 3.9, 4.35, rate), note / 4) << "the range did not loop";
	for (double from : {0.7, 2.7})
		EXPECT_LT(Loudest(capture, first, from, from + 1.15, rate), note / 30)
			<< "a note outside the range sounded " << from << " s to " << from + 1.15
			<< " s after its first";
}
