// The inspectors in the real program under the test X server: the keys A then H make a harmony
// track with the chord generator on every leaf section, A then M a metronome track, each as one
// version of the history beside the untitled song; on the test JACK server the harmony track is
// heard when the song is played.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/inspectors/InspectorTestSupport.h"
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

namespace {

// A song of one verse with one line of three sections, one bar each, and no track.
void WriteSong(const std::string& path)
{
	Composition song;
	song.SetName("Untitled");
	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse 1");
	song.RootUnit()->AppendChild(verse);
	StructureUnit* line = new StructureUnit();
	line->SetName("Line 1");
	verse->AppendChild(line);
	for (const char* name : {"A", "B", "C"}) {
		StructureUnit* section = new StructureUnit();
		section->SetName(name);
		section->fLength = 1024;
		line->AppendChild(section);
	}
	song.InvalidateStructure();
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

struct Stored {
	std::vector<std::string> versions;
	std::unique_ptr<Composition> newest;
};

// The versions of the history beside the composition, and the newest one read back.
Stored ReadHistory(const std::string& folder, const std::string& composition)
{
	Stored stored;
	const std::string reader = folder + "/history-reader";
	std::filesystem::create_directories(reader);
	History history;
	history.SetBaseFolder(reader.c_str());
	history.Open(composition.c_str());
	for (int32_t i = 0; i < history.CountVersions(); i++) {
		const char* name = nullptr;
		(void)history.GetVersionInfo(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &name,
			nullptr, nullptr);
		stored.versions.push_back(name != nullptr ? name : "");
	}
	stored.newest = std::make_unique<Composition>();
	if (history.GoToVersion(history.LastVersionID(), stored.newest.get()) != P_OK)
		stored.newest.reset();
	history.Close();
	std::filesystem::remove_all(reader);
	return stored;
}

bool Ends(const std::vector<std::string>& versions, const std::string& ending)
{
	return !versions.empty() && versions.back().size() >= ending.size()
		&& versions.back().compare(versions.back().size() - ending.size(), ending.size(), ending)
		== 0;
}

// Waits until the newest version's text ends so.
Stored WaitForVersion(const std::string& folder, const std::string& composition,
	const std::string& ending)
{
	Stored stored;
	for (int32_t i = 0; i < 300; i++) {
		stored = ReadHistory(folder, composition);
		if (Ends(stored.versions, ending))
			break;
		usleep(50000);
	}
	return stored;
}

// The program started on the song of WriteSong as its default, once its history holds the new
// song's first version; a null window when that does not happen.
AppWindow StartOnSong(AppDriver& driver)
{
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	WriteSong(folder + "/default.mvCOMP");
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	if (window
		&& !Ends(WaitForVersion(folder, folder + "/Recovered.mvCOMP", "Project created").versions,
			"Project created"))
		return AppWindow();
	return window;
}

}  // namespace

TEST(ProgramInspectorsX11, AThenHMakesAHarmonyTrackAndAThenMAMetronome)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	// The generators the stored song names are the built-in ones.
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

	// Undone back to the new song, it quits without asking, the inspectors going with its
	// window.
	for (int32_t i = 0; i < 4; i++) {
		driver.Key("z");
		usleep(300000);
	}
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}

TEST(ProgramInspectorsX11, TheHarmonyTrackOfAThenHIsHeardWhenTheSongPlays)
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

	// The program's output, heard by a client of the test's own on the same server.
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	JackCapture capture(48000 * 40);
	ASSERT_TRUE(capture.Open("MelvantaHarmonyCapture", server));
	const int64 rate = (int64)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram()) << "no output port of the program on " << server;

	driver.Key("a");
	ASSERT_TRUE(Ends(WaitForVersion(folder, song, "' added").versions, "' added"));
	driver.Key("h");
	ASSERT_TRUE(Ends(WaitForVersion(folder, song, "filled with master track chords").versions,
		"filled with master track chords"));

	// Nothing sounds until the song plays; then its chords do, from the first section on.
	usleep(500000);
	const int64 before = capture.Frames();
	EXPECT_LT(capture.Energy(before - rate / 4, before), 1e-7) << "the song sounded unplayed";
	driver.Key("space");
	EXPECT_TRUE(WaitFor([&] { return capture.FirstSoundAfter(before) >= 0; }, 5000))
		<< "the harmony track sounded nothing";
	usleep(1000000);
	const int64 start = capture.FirstSoundAfter(before);
	ASSERT_GE(start, 0);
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
