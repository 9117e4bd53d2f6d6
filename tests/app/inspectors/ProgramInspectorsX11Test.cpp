// The inspectors in the running program, driven through the X server with real key presses and
// clicks, and what they make sound recorded from the program's JACK outputs.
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


TEST(ProgramInspectorsX11, KeysAHAndAMStoreTwoFilledTracks)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	// inspectortest::Generators installs the generator files the recovery file names.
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

	// After the undos RequestClose shows no question: WaitForExit, status 0.
	for (int32_t i = 0; i < 4; i++)
		driver.Key("z");
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

TEST(ProgramInspectorsX11, KeysAHThenSpaceReachJackCapture)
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

	// JackCapture: the test's own JACK client, connected to the program's outputs.
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	JackCapture capture(48000 * 40);
	ASSERT_TRUE(capture.Open("MelvantaHarmonyCapture", server));
	const int64 rate = (int64)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram()) << "no output port of the program on " << server;

	ASSERT_TRUE(AddHarmonyTrack(driver, folder, song));

	// Energy below 1e-7 in the rate / 4 before space; FirstSoundAfter within 2 s of it.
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

	// The added track is not saved: RequestClose shows the "alert" window; SIGKILL there.
	driver.RequestClose(window);
	EXPECT_TRUE(driver.WaitForWindow("alert", 10000));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

namespace {

// Onsets in capture frames from..to: the first sample above 1/20 of the peak there that follows
// rate / 5 samples below it.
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

TEST(ProgramInspectorsX11, MetronomeIconClickedTwiceWhilePlaying)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	// StartOnSong with 3 x 4 bars and no tracks: 24 s at 120 BPM, only kMetronomeTrackID plays.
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

	// Space with the icon not pressed: Energy below 1e-7.
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= rate / 4; }));
	const int64 played = capture.Frames();
	driver.Key("space");
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= played + rate * 3 / 2; }));
	EXPECT_LT(capture.Energy(played, capture.Frames()), 1e-7) << "the metronome sounded while off";

	// First click on the icon: onsets start within 1.5 beats and are rate / 2 apart.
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

	// Second click: Energy below 1e-7 from rate / 2 on, before the second space.
	const int64 off = capture.Frames();
	driver.Click(window, toggleX, toggleY);
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() >= off + rate * 2; }, 10000));
	EXPECT_LT(capture.Energy(off + rate / 2, off + rate * 2), 1e-7)
		<< "the metronome clicked on after it was switched off";
	driver.Key("space");

	// No version was added: RequestClose exits at once, status 0.
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

TEST(ProgramInspectorsX11, ButtonThreePanelsOfChordCellAndPlacement)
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

	// Button 3 at cell 2 of the chord row: FindNewEditingPanel; the click at (14, 83) in it
	// stores "Fragment chord override changed", the menu at (164, 94) then Cmaj7.
	ScreenPicture before = driver.Capture(window);
	driver.Click(window, cellX + 128 + 64, cellY + 8, 3);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &panel));
	driver.Click(window, left + 14, top + 83);
	Stored stored = WaitForVersion(folder, song, "Fragment chord override changed");
	ASSERT_TRUE(Ends(stored.versions, "Fragment chord override changed")) << stored.versions.back();
	// Down x 3, Right, Down, Return in that menu.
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

	// The click at (17, 8), the panel's close box: CountEditingPanelPixels falls below 100.
	driver.Click(window, left + 17, top + 8);
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountEditingPanelPixels(p) < 100; }, 5000));

	// Button 3 on the bar 1 placement, then the click at (119, 95): "Phrases removed".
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

TEST(ProgramInspectorsX11, HeaderPanelPresetWhilePlayingChangesCapture)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	if (FindDefaultSoundFont().empty())
		GTEST_SKIP() << "no General MIDI SoundFont: the track's instrument would be silent";
	inspectortest::Generators generators;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	// Sections of 16 bars, one chord each on the harmony track: 32 s each at 120 BPM, which leaves
	// the menu clicks below room in the first or second section under a sanitizer build too.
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

	// Brightness over rate frames from a frame on: the RMS of the frame-to-frame difference over
	// the RMS of the signal.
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

	// Button 3 on the track header while playing; in the panel's preset menu (General MIDI
	// order) "Church Organ" is 20 Down keys from the piano.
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

	// From the next section's start the ratio is above 1.25 times the piano's, with no second
	// space.
	const int64 chosen = capture.Frames();
	const int64 section = (int64)kSectionTicks / 256 * rate / 2;
	const int64 next = first + ((chosen - first) / section + 1) * section;
	ASSERT_LT(next + rate * 5 / 4, first + 3 * section) << "the choice came in the last section";
	const double organ = brightness(next + rate / 4);
	driver.Key("space");
	EXPECT_GT(organ, 1.25 * piano) << "piano " << piano << ", organ " << organ;
}
