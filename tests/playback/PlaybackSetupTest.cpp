// The instruments wired into the engine, and where the default SoundFonts come from.
#include "playback/PlaybackSetup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "playback/MidiDevices.h"
#include "playback/SoundFontManager.h"

#include "EngineTestSupport.h"

// Runs the instruments against an engine opened on the "None" device, then looks up the default
// fonts in a temporary home folder. The first test needs its order: open, attach, wait for the
// clock, detach, close.
TEST(PlaybackSetupTest, SchedulerFollowsTheEngineClockAndTheSynthesizerRenders)
{
	AudioRenderer engine;
	ASSERT_EQ(engine.OpenDevice("None", "", 44100, 10, 0, true), P_OK);
	MidiDevices midi(false);
	SoundFontManager synth(1.0f, false, false, nullptr, 48000);
	ASSERT_EQ(AttachInstrumentsToEngine(&engine, &midi, &synth), P_OK);
	// Built for 48000, the synthesizer has taken over the device's rate on being attached.
	EXPECT_EQ(synth.SampleRate(), 44100);
	// 4410 frames are 100 ms at 44100.
	ASSERT_TRUE(WaitUntil([&] { return engine.DeviceClock() > 4410; }));
	EXPECT_GE(midi.Scheduler()->Clock(), 4410u);
	// The synthesizer's counter runs with the blocks it renders.
	EXPECT_TRUE(WaitUntil([&] { return synth.SampleCounter() > 0; }));
	DetachInstrumentsFromEngine(&engine, &midi, &synth);
	EXPECT_EQ(midi.Scheduler()->Clock(), 0u);
	engine.CloseDevice();
}


TEST(PlaybackSetupTest, DefaultFontsComeFromTheUserFolderFirst)
{
	TempFolder home;
	const char* old = getenv("MELVANTA_HOME");
	// Copied, since setenv may invalidate the string getenv returned.
	std::string saved = old != nullptr ? old : "";
	setenv("MELVANTA_HOME", home.Path().c_str(), 1);

	std::string click = EnsureUserClickSoundFont();
	EXPECT_EQ(click, home / "Soundfonts/MVClick.sf2");
	EXPECT_TRUE(std::filesystem::is_regular_file(click));
	std::ofstream(home / "Soundfonts/default-GM.sf2") << "RIFF";
	EXPECT_EQ(FindDefaultSoundFont(), home / "Soundfonts/default-GM.sf2");
	std::filesystem::remove(home / "Soundfonts/default-GM.sf2");
	std::string system = FindDefaultSoundFont();
	// A machine without the system font skips this check.
	if (std::filesystem::exists(kDefaultGMSoundFont)) {
		EXPECT_EQ(system, kDefaultGMSoundFont);
	}

	// An empty saved string could mean unset or set to empty; only the pointer tells which to
	// restore.
	if (old != nullptr)
		setenv("MELVANTA_HOME", saved.c_str(), 1);
	else
		unsetenv("MELVANTA_HOME");
}
