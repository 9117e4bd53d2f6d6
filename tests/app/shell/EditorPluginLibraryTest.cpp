// The plug-in library of the standard folders on a started headless editor: what the folders
// ($VST_PATH here) hold is scanned once the window is up, its instruments reach the instrument
// menus, effects and broken files are left out and counted in the status line, and a later
// start probes only what changed; a track given one of the instruments sounds in the sound file
// the editor writes and keeps its parameters and program across save and open; one that hangs
// in the export's audio call is given up and the file holds the other tracks.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UIInstrumentController.h"
#include "app/edits/TrackCommands.h"
#include "audio/SoundFile.h"
#include "framework/PMenu.h"
#include "music/InstrumentDB.h"
#include "playback/RTSongRenderer.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "playback/VstTestSupport.h"
#include "support/SketchSong.h"
#include "ui/controls/UIMenuField.h"

#include "SoundTestSupport.h"

namespace {

namespace fs = std::filesystem;

class EditorPluginLibraryTest : public testing::Test {
protected:
	void SetUp() override
	{
		// Each probe in the probe program started afresh, as the program's are (a child forked
		// from the threaded test process would probe in a copy of its locks).
		VstHost::SetProbeProgram(MELVANTA_VST_PROBE_PROGRAM);
		fPlugins = fProgram.Folder() + "-plugins";
		fs::create_directories(fPlugins);
		fs::copy_file(TestInstrumentPath(), Plugin("Synth.so"));
		fs::copy_file(TestPluginPath("melvanta_test_threaded_effect"), Plugin("Effect.so"));
		std::FILE* broken = std::fopen(Plugin("Broken.so").c_str(), "w");
		ASSERT_NE(broken, nullptr);
		std::fputs("not a library", broken);
		std::fclose(broken);
		setenv("VST_PATH", fPlugins.c_str(), 1);
	}
	void TearDown() override
	{
		PushAlertAnswer(1);
		if (VstHost* host = VstHost::Existing())
			host->RemovePluginByName(Plugin("Synth.so").c_str());
		VstHost::SetProbeProgram(nullptr);
		std::error_code ignored;
		fs::remove_all(fPlugins, ignored);
	}

	std::string Plugin(const std::string& leaf) const { return fPlugins + "/" + leaf; }

	// Starts the editor and waits for its plug-in library; the probes the start ran.
	int32 StartAndWaitForLibrary()
	{
		const int32 before = VstHost::CountProbes();
		EXPECT_TRUE(fProgram.Start());
		fEditor = fProgram.Editor();
		EXPECT_TRUE(
			WaitUntil([&] { return StatusText().find("Plug-ins ready") != std::string::npos; },
				20000))
			<< StatusText();
		return VstHost::CountProbes() - before;
	}
	// The editor started with the test instrument (without its editor) in its library: the
	// instrument's "Init" preset.
	const Instrument* StartWithSynth(TestPluginHandle& plugin)
	{
		plugin->config.flags &= ~kVstFlagHasEditor;
		EXPECT_EQ(StartAndWaitForLibrary(), 3);
		return gInstrumentDB->FindInstrument("Synth.so", "Init");
	}
	std::string StatusText()
	{
		char text[512];
		fEditor->GetStatusText(text, sizeof(text));
		return text;
	}
	// Whether the track inspector's chooser, as the window builds it, offers the entry.
	bool MenusOffer(const std::string& label)
	{
		UIWindow* window = fEditor->Window();
		UIInstrumentController* chooser = nullptr;
		RunOnLooper(window, [&] {
			UIHierarchyLocker locker(window);
			chooser = new UIInstrumentController(PRect(0, 0, 240, 64), "TRinst", "Instrument:", 5,
				nullptr, -1, nullptr);
			fEditor->Mixer().Column()->AddChild(chooser);
		});
		bool offered = false;
		{
			UIHierarchyLocker locker(window);
			const PMenu* menu = chooser->SourceMenu()->Menu();
			for (int32 i = 0; i < menu->CountItems(); i++)
				offered = offered
					|| (menu->ItemAt(i)->Label() != nullptr && label == menu->ItemAt(i)->Label());
		}
		RunOnLooper(window, [&] {
			UIHierarchyLocker locker(window);
			fEditor->Mixer().Column()->RemoveChild(chooser, false);
			delete chooser;
		});
		return offered;
	}

	// The loudest sample of the song's sound file.
	float ExportedPeak(const std::string& leaf)
	{
		const std::string path = fProgram.Path(leaf);
		float peak = -1.0f;
		RunOnLooper(fEditor->Window(), [&] {
			if (fEditor->RenderToSoundFile(path.c_str(), true) != P_OK)
				return;
			SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
			std::vector<int16> frames(2 * 4096);
			int64 got = 4096;
			peak = 0.0f;
			while (file.ReadFrames(frames.data(), &got) == P_OK && got > 0) {
				for (int32 i = 0; i < 2 * got; i++)
					peak = std::max(peak, std::abs(frames[i]) / 32768.0f);
				got = 4096;
			}
		});
		return peak;
	}

	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
	std::string fPlugins;
};

}  // namespace

TEST_F(EditorPluginLibraryTest, TheFoldersInstrumentsReachTheMenusAndEachFileIsProbedOnce)
{
	EXPECT_EQ(StartAndWaitForLibrary(), 3);
	EXPECT_NE(StatusText().find(
				  "Plug-ins ready: 1 instrument, 1 effect and 1 broken file left out"),
		std::string::npos)
		<< StatusText();
	VstHost* host = VstHost::Existing();
	ASSERT_GE(host->FindPlugin(Plugin("Synth.so").c_str()), 0);
	EXPECT_EQ(host->FindPlugin(Plugin("Effect.so").c_str()), -1);
	EXPECT_STREQ(host->RegisteredNameAt(host->FindPlugin(Plugin("Synth.so").c_str())),
		"Test Instrument");
	EXPECT_TRUE(MenusOffer("VSTi: Synth.so"));
	ASSERT_NE(gInstrumentDB->GetInstrumentInGroup("Synth.so", 2), nullptr);
	EXPECT_STREQ(gInstrumentDB->GetInstrumentInGroup("Synth.so", 2)->fName, "Init");
	EXPECT_TRUE(fProgram.Quit());

	// The next start probes nothing: the instruments registered before are in the menus from
	// the start on, each once.
	EXPECT_EQ(StartAndWaitForLibrary(), 0);
	EXPECT_TRUE(MenusOffer("VSTi: Synth.so"));
	int32 presets = 0;
	while (gInstrumentDB->GetInstrumentInGroup("Synth.so", presets) != nullptr)
		presets++;
	EXPECT_EQ(presets, 3);
	EXPECT_TRUE(fProgram.Quit());

	// A plug-in that becomes an effect leaves the library and the menus; one that is gone too.
	fs::remove(Plugin("Effect.so"));
	fs::copy_file(TestPluginPath("melvanta_test_threaded_effect"), Plugin("Synth.so"),
		fs::copy_options::overwrite_existing);
	EXPECT_EQ(StartAndWaitForLibrary(), 1);
	EXPECT_EQ(host->FindPlugin(Plugin("Synth.so").c_str()), -1);
	EXPECT_EQ(gInstrumentDB->GetInstrumentInGroup("Synth.so", 0), nullptr);
	EXPECT_FALSE(MenusOffer("VSTi: Synth.so"));
	EXPECT_NE(StatusText().find(
				  "Plug-ins ready: 0 instruments, 1 effect and 1 broken file left out"),
		std::string::npos)
		<< StatusText();
}

// The preset chosen for a track plays through the plug-in in the song's sound file; saved and
// opened again in the next start, the track has the same program and parameters and sounds the
// same.
TEST_F(EditorPluginLibraryTest, APluginTrackSoundsAndKeepsItsProgramAndParametersAcrossASave)
{
	TestPluginHandle plugin(Plugin("Synth.so"));
	ASSERT_NE(plugin.Get(), nullptr);
	const Instrument* preset = StartWithSynth(plugin);
	ASSERT_NE(preset, nullptr);
	int32 trackID = -1;
	VstInstance* instance = nullptr;
	{
		SongLock song(fEditor);
		Track* track = song.Song()->TrackAt(0);
		trackID = track->ID();
		ASSERT_TRUE(PlaceSketchNotes(track, 0, 4 * 256, {{0, 512, 60}, {512, 512, 64}}));
		// Only the plug-in track sounds.
		for (int32 i = 1; i < song.Song()->CountTracks(); i++)
			song.Song()->TrackAt(i)->SetMuted(true);
	}
	// Chosen as the track panel's chooser chooses it: the Mixer page gets the plug-in's row.
	const int32 rows = fEditor->Mixer().Column()->CountChildren();
	RunOnLooper(fEditor->Window(), [&] { EXPECT_TRUE(ChooseInstrument(trackID, preset)); });
	{
		SongLock song(fEditor);
		instance = song.Song()->FindTrackByID(trackID)->GetInstrument()->GetVstInstance();
	}
	ASSERT_NE(instance, nullptr);
	EXPECT_EQ(fEditor->Mixer().Column()->CountChildren(), rows + 1);
	instance->Effect()->setParameter(instance->Effect(), 1, 0.25f);
	EXPECT_EQ(instance->GetProgram(), 2);
	const float before = ExportedPeak("before.wav");
	EXPECT_GT(before, 0.1f);
	// Twice full scale: the file keeps the song's level and clips as the device does, instead of
	// lowering the whole song.
	const float gain = instance->OutputGain();
	instance->SetOutputGain(gain * 2.0f / before);
	EXPECT_GT(ExportedPeak("loud.wav"), 0.9995f);
	instance->SetOutputGain(gain);
	const std::string song = fProgram.Path("Plugged.mvCOMP");
	RunOnLooper(fEditor->Window(), [&] { EXPECT_EQ(fEditor->SaveAs(song.c_str()), P_OK); });
	EXPECT_TRUE(fProgram.Quit());
	plugin->params[1] = 0.0f;

	EXPECT_EQ(StartAndWaitForLibrary(), 0);
	RunOnLooper(fEditor->Window(), [&] { fEditor->OpenCompositionCommand(song.c_str()); });
	{
		SongLock lock(fEditor);
		ASSERT_EQ(std::string(lock.Song()->Name()), "Plugged");
		Track* track = lock.Song()->FindTrackByID(trackID);
		ASSERT_NE(track, nullptr);
		instance = track->GetInstrument()->GetVstInstance();
		ASSERT_NE(instance, nullptr);
		EXPECT_STREQ(track->GetInstrument()->fName, "Init");
	}
	EXPECT_EQ(instance->GetProgram(), 2);
	EXPECT_FLOAT_EQ(plugin->params[1], 0.25f);
	EXPECT_NEAR(ExportedPeak("after.wav"), before, 0.01f);
}

TEST_F(EditorPluginLibraryTest, AWavExportEndsPastAPluginThatHangsInItsAudioCall)
{
#if defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "under the thread sanitizer a plug-in spinning in its own code cannot be "
					"interrupted; the hang is judged in the other builds";
#endif
	TestPluginHandle plugin(Plugin("Synth.so"));
	ASSERT_NE(plugin.Get(), nullptr);
	const Instrument* preset = StartWithSynth(plugin);
	ASSERT_NE(preset, nullptr);
	int32 pluggedID = -1;
	// A second track with the program's own instrument for a new one, to sound beside it.
	int32 otherID = -1;
	RunOnLooper(fEditor->Window(), [&] { otherID = AddMidiTrack(nullptr); });
	ASSERT_GE(otherID, 0);
	{
		SongLock song(fEditor);
		Track* plugged = song.Song()->TrackAt(0);
		pluggedID = plugged->ID();
		ASSERT_TRUE(PlaceSketchNotes(plugged, 0, 4 * 256, {{0, 512, 60}, {512, 512, 64}}));
		ASSERT_TRUE(PlaceSketchNotes(song.Song()->FindTrackByID(otherID), 0, 4 * 256,
			{{0, 512, 48}, {512, 512, 52}}));
	}
	RunOnLooper(fEditor->Window(), [&] { EXPECT_TRUE(ChooseInstrument(pluggedID, preset)); });
	VstInstance* instance = nullptr;
	{
		SongLock song(fEditor);
		instance = song.Song()->FindTrackByID(pluggedID)->GetInstrument()->GetVstInstance();
	}
	ASSERT_NE(instance, nullptr);
	// The device's clock goes on rendering; only the export, on the window's thread, meets the
	// hang.
	RunOnLooper(fEditor->Window(), [&] { plugin->config.faultThread = (uint64_t)pthread_self(); });
	plugin->config.faultCall = kTestFaultProcess;
	plugin->config.faultKind = kTestFaultHang;

	const auto started = std::chrono::steady_clock::now();
	const float peak = ExportedPeak("hung.wav");
	const double seconds =
		std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	EXPECT_GT(peak, 0.01f) << "the other track went silent in the file, or the export failed";
	// The hung call is given up within its bound: the export ends as one without the plug-in.
	EXPECT_LT(seconds, 10.0) << "the export waited on the plug-in";
	EXPECT_EQ(plugin->faults, 1) << "the export's blocks did not meet the hang";
	EXPECT_TRUE(instance->HasFailed());
	char failure[kVstFailureTextSize];
	instance->DescribeFailure(failure, sizeof(failure));
	EXPECT_NE(std::string(failure).find("stopped responding in its audio call"), std::string::npos)
		<< failure;
	// A second export, with the plug-in no longer called, sounds the same.
	EXPECT_NEAR(ExportedPeak("again.wav"), peak, 0.01f);
}
