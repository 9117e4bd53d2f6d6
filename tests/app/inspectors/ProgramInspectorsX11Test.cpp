// The melvanta binary started by AppDriver on the test X server and JACK, with XTest keys and
// clicks: the A-H and A-M fills (their versions read back from the recovery file, the chords
// captured by our own JACK client), the song view's mouse-button-3 panels for a master-track
// cell, a placement and a track header, and the toolbar's click switch pressed twice mid-song,
// timed from the capture.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/inspectors/InspectorTestSupport.h"
#include "app/inspectors/ToolbarIcons.h"
#include "app/shell/ToolbarIconsOnScreen.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewProgramSupport.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "generators/GeneratorServices.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/PlaybackSetup.h"
#include "support/JackCapture.h"
#include "ui/controls/ControlsTestSupport.h"

#include "ProgramInspectorsSupport.h"


TEST(ProgramInspectorsX11, KeysAHThenAMFillTwoNewTracks)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	// Any generator the saved file refers to must be one that ships with the program.
	inspectortest::Generators generators;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = StartOnSong(driver);
	ASSERT_TRUE(window) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	const std::string song = folder + "/Recovered.mvCOMP";

	driver.Key("a");
	Stored stored = WaitForVersion(folder, song, "' added");
	ASSERT_TRUE(Ends(stored.versions, "' added")) << stored.versions.back();
	driver.Key("h");
	stored = WaitForVersion(folder, song, "filled with master track chords");
	ASSERT_TRUE(Ends(stored.versions, "filled with master track chords")) << stored.versions.back();
	ASSERT_NE(stored.newest, nullptr);
	ASSERT_EQ(stored.newest->CountTracks(), 1);
	const Track* harmony = stored.newest->TrackAt(0);
	ASSERT_EQ(harmony->CountPhrases(), 3);
	for (int32_t i = 0; i < 3; i++) {
		const Phrase* phrase = harmony->PhraseAt(i)->GetPhrase();
		EXPECT_TRUE(phrase->IsGenerator()) << phrase->Flags();
		EXPECT_STREQ(phrase->Name(), "Chord Generator");
		EXPECT_EQ(harmony->PhraseAt(i)->GetPosition(), i * 1024);
	}

	driver.Key("a");
	(void)WaitForVersion(folder, song, "' added");
	driver.Key("m");
	stored = WaitForVersion(folder, song, "filled with metronome clicks");
	ASSERT_TRUE(Ends(stored.versions, "Track 'Metronome' filled with metronome clicks"))
		<< stored.versions.back();
	ASSERT_NE(stored.newest, nullptr);
	ASSERT_EQ(stored.newest->CountTracks(), 2);
	EXPECT_STREQ(stored.newest->TrackAt(1)->Name(), "Metronome");
	EXPECT_EQ(stored.newest->TrackAt(1)->CountPhrases(), 1);

	// Undone back to the new song, it quits without asking, the panels going with its
	// window.
	for (int32_t i = 0; i < 4; i++)
		driver.Key("z");
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

TEST(ProgramInspectorsX11, TheChordsOfAHReachTheCaptureOnSpace)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	if (FindDefaultSoundFont().empty())
		GTEST_SKIP() << "no General MIDI SoundFont: the track's instrument would be silent";
	inspectortest::Generators generators;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = StartOnSong(driver);
	ASSERT_TRUE(window) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	const std::string song = folder + "/Recovered.mvCOMP";

	// A JACK client owned by the test records what the program plays.
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	JackCapture capture(48000 * 40);
	ASSERT_TRUE(capture.Open("MelvantaHarmonyCapture", server));
	const int64 rate = (int64)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram()) << "no output port of the program on " << server;

	ASSERT_TRUE(AddHarmonyTrack(driver, folder, song));

	// Nothing sounds until the song plays; then its chords do, from the first section on.
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= rate / 4; }));
	const int64 before = capture.Frames();
	EXPECT_LT(capture.Energy(before - rate / 4, before), 1e-7) << "the song sounded unplayed";
	driver.Key("space");
	EXPECT_TRUE(WaitUntil([&] { return capture.FirstSoundAfter(before) >= 0; }, 5000))
		<< "the harmony track sounded nothing";
	const int64 start = capture.FirstSoundAfter(before);
	ASSERT_GE(start, 0);
	EXPECT_TRUE(WaitUntil([&] { return capture.Frames() >= start + rate / 2; }));
	EXPECT_LT(start - before, 2 * rate) << "the song began late";
	EXPECT_GT(capture.Energy(start, start + rate / 2), 1e-6);
	driver.Key("space");

	// The track is unsaved work: the quit asks, and the test ends the program there.
	driver.RequestClose(window);
	EXPECT_TRUE(driver.WaitForWindow("alert", 10000));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

namespace {

// The starts of the clicks in frames from..to of the capture: where the signal first passes a
// twentieth of the loudest sample there after a fifth of a second below it.
std::vector<int64> ClickOnsets(const JackCapture& capture, int64 from, int64 to, int64 rate)
{
	float loudest = 0.0f;
	for (int64 i = from; i < to; i++)
		loudest = std::max(loudest, std::fabs(capture.Samples()[i]));
	std::vector<int64> onsets;
	int64 lastLoud = from - rate;
	for (int64 i = from; i < to && loudest > 0.0f; i++) {
		if (std::fabs(capture.Samples()[i]) < loudest / 20)
			continue;
		if (i - lastLoud >= rate / 5)
			onsets.push_back(i);
		lastLoud = i;
	}
	return onsets;
}

}  // namespace

TEST(ProgramInspectorsX11, TheToolbarClickSwitchStartsAndStopsTicksMidSong)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	// Three sections of four bars and no tracks: 24 s at the song's 120 beats a minute, and
	// nothing but the metronome to hear.
	AppWindow window = StartOnSong(driver, 4 * 1024);
	ASSERT_TRUE(window) << driver.StandardError();
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	JackCapture capture(48000 * 40);
	ASSERT_TRUE(capture.Open("MelvantaMetronomeCapture", server));
	const int64 rate = (int64)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram()) << "no output port of the program on " << server;
	const ScreenPicture toolbar = driver.Capture(window);
	int32_t toggleX = -1, toggleY = -1;
	FindToolbarIcon(toolbar, kIconMetronome, &toggleX, &toggleY);
	ASSERT_GE(toggleX, 0) << toolbar.WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/program-metronome-missing.png");

	// Played with the metronome off: silence.
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= rate / 4; }));
	const int64 played = capture.Frames();
	driver.Key("space");
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= played + rate * 3 / 2; }));
	EXPECT_LT(capture.Energy(played, capture.Frames()), 1e-7) << "the metronome sounded while off";

	// Switched on: the first tick inside a beat and a half, then one per 0.5 s beat.
	const int64 on = capture.Frames();
	driver.Click(window, toggleX, toggleY);
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= on + rate * 4; }, 10000));
	const std::vector<int64> clicks = ClickOnsets(capture, on, on + rate * 4, rate);
	ASSERT_GE(clicks.size(), 6u) << "the metronome switched on during play clicked "
								 << clicks.size() << " times in 4 s";
	EXPECT_LT(clicks[0] - on, rate * 3 / 2) << "the first click came late";
	for (size_t i = 1; i < clicks.size(); i++)
		EXPECT_NEAR((double)(clicks[i] - clicks[i - 1]), rate / 2.0, rate * 0.01)
			<< "click " << i << " is off the beat";
	EXPECT_TRUE(driver.Capture(window).WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/program-metronome-on.png"));

	// Switched off again: silence from half a second on, the song still running.
	const int64 off = capture.Frames();
	driver.Click(window, toggleX, toggleY);
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= off + rate * 2; }, 10000));
	EXPECT_LT(capture.Energy(off + rate / 2, off + rate * 2), 1e-7)
		<< "the metronome clicked on after it was switched off";
	driver.Key("space");

	// Nothing of the song changed: the quit asks nothing.
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

TEST(ProgramInspectorsX11, ButtonThreeOnACellAndOnAPlacementGivesPanelsThatEdit)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	inspectortest::Generators generators;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	AppWindow window = StartOnSong(driver);
	ASSERT_TRUE(window) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	const std::string song = folder + "/Recovered.mvCOMP";
	ASSERT_TRUE(AddHarmonyTrack(driver, folder, song));
	int32_t cellX = -1, cellY = -1;
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY));

	// Button 3 on the second chord cell brings up the master-track panel; its override control
	// gives that cell a chord of its own (C), and the quality menu beside it makes it Cmaj7.
	ScreenPicture before = driver.Capture(window);
	driver.Click(window, cellX + 128 + 64, cellY + 8, 3);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &panel));
	driver.Click(window, left + 14, top + 83);
	Stored stored = WaitForVersion(folder, song, "Fragment chord override changed");
	ASSERT_TRUE(Ends(stored.versions, "Fragment chord override changed")) << stored.versions.back();
	// Next to the root menu sits the quality menu; take its first seventh chord.
	before = driver.Capture(window);
	driver.Click(window, left + 164, top + 94);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) { return songviewtest::CountMenuPixels(p, before) > 8000; },
		5000));
	ASSERT_TRUE(driver.WaitForMenu());
	for (int32_t i = 0; i < 3; i++)
		driver.Key("Down");
	driver.Key("Right");
	driver.Key("Down");
	driver.Key("Return");
	stored = WaitForVersion(folder, song, " @4.00");
	ASSERT_TRUE(Ends(stored.versions, " @4.00")) << stored.versions.back();
	EXPECT_EQ(stored.versions.back(), "Chord changed to C Major 7th @4.00");

	// Clicking the little x beside the title makes the panel fade away.
	driver.Click(window, left + 17, top + 8);
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountEditingPanelPixels(p) < 100; }, 5000));

	// Button 3 on the placement in bar 1, then the panel's button that clears the track.
	before = driver.Capture(window);
	driver.Click(window, cellX + 40, cellY + 36, 3);
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &panel));
	driver.Click(window, left + 119, top + 95);
	stored = WaitForVersion(folder, song, "Phrases removed");
	ASSERT_TRUE(Ends(stored.versions, "Phrases removed")) << stored.versions.back();
	ASSERT_NE(stored.newest, nullptr);
	ASSERT_EQ(stored.newest->CountTracks(), 1);
	EXPECT_EQ(stored.newest->TrackAt(0)->CountPhrases(), 0);
}

TEST(ProgramInspectorsX11, AnOrganChosenMidSongFromTheHeaderPanelIsHeard)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	if (FindDefaultSoundFont().empty())
		GTEST_SKIP() << "no General MIDI SoundFont: the track's instrument would be silent";
	inspectortest::Generators generators;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	// Sections of sixteen bars, each one chord of the harmony track: 32 seconds each at 120 beats
	// per minute, time enough to choose the instrument while the first or second plays, slowed
	// down as a sanitizer build may be.
	constexpr int32_t kSectionTicks = 16 * 1024;
	AppWindow window = StartOnSong(driver, kSectionTicks);
	ASSERT_TRUE(window) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	const std::string song = folder + "/Recovered.mvCOMP";
	JackCapture capture(48000 * 120);
	ASSERT_TRUE(capture.Open("MelvantaInstrumentCapture", getenv("MELVANTA_TEST_JACK_SERVER")));
	const int64 rate = (int64)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram());
	ASSERT_TRUE(AddHarmonyTrack(driver, folder, song));
	int32_t cellX = -1, cellY = -1;
	ASSERT_TRUE(FindSongView(driver, window, &cellX, &cellY));

	// A second of the song from a frame on: the level of its change from one frame to the next
	// against its own level, which a brighter instrument's richer overtones raise.
	auto brightness = [&](int64 from) {
		const int64 ahead = std::max<int64>(from + rate - capture.Frames(), 0);
		if (!WaitUntil([&] { return capture.Frames() > from + rate; },
				(int32_t)(ahead * 1000 / rate) + 10000))
			return -1.0;
		const float* samples = capture.Samples();
		double level = 0, change = 0;
		for (int64 i = from; i < from + rate; i++) {
			level += (double)samples[i] * samples[i];
			const double step = (double)samples[i] - samples[i - 1];
			change += step * step;
		}
		return level > 0 ? std::sqrt(change / level) : -1.0;
	};
	const int64 pressed = capture.Frames();
	driver.Key("space");
	ASSERT_TRUE(WaitUntil([&] { return capture.FirstSoundAfter(pressed) >= 0; }, 5000))
		<< "the harmony track sounded nothing";
	const int64 first = capture.FirstSoundAfter(pressed);
	const double piano = brightness(first + rate / 4);
	ASSERT_GT(piano, 0) << "the harmony track sounded nothing";

	// Mid-song, button 3 on the track header; the panel's preset menu is in General MIDI order,
	// Church Organ twenty entries below the piano.
	ScreenPicture before = driver.Capture(window);
	driver.Click(window, cellX - 60, cellY + kSongViewRulerHeight + 6, 3);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &panel));
	before = driver.Capture(window);
	driver.Click(window, left + 136, top + 204);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) { return songviewtest::CountMenuPixels(p, before) > 8000; },
		5000));
	ASSERT_TRUE(driver.WaitForMenu());
	for (int32_t i = 0; i < 20; i++)
		driver.Key("Down");
	driver.Key("Return");
	Stored stored = WaitForVersion(folder, song, "' selected");
	ASSERT_TRUE(Ends(stored.versions, "' selected")) << stored.versions.back();
	EXPECT_EQ(stored.versions.back(), "Instrument 'Church Organ' selected");

	// The song's next chord, where the next section starts, sounds the organ: brighter than the
	// piano by half again here, where the same chords on the same instrument measure alike. No
	// stop and new start is needed.
	const int64 chosen = capture.Frames();
	const int64 section = (int64)kSectionTicks / 256 * rate / 2;
	const int64 next = first + ((chosen - first) / section + 1) * section;
	ASSERT_LT(next + rate * 5 / 4, first + 3 * section) << "the choice came in the last section";
	const double organ = brightness(next + rate / 4);
	driver.Key("space");
	EXPECT_GT(organ, 1.25 * piano) << "piano " << piano << ", organ " << organ;
}
