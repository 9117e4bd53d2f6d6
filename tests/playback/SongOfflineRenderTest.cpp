// The song player and the synthesizer inside the engine, rendered block by block on the engine's
// own clock: a note sounds from the 64-frame slice at or after its sample time.
#include <cmath>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontImage.h"
#include "playback/SoundFontManager.h"

#include "SongTestSupport.h"

using namespace songtest;

TEST(SongOfflineRenderTest, NoteSoundsFromItsSliceThroughTheEngine)
{
	TempFolder folder;
	// At 48000 Hz these 4800 samples hold exactly 44 cycles of 440 Hz, so the end of the wave
	// meets its start without a jump.
	std::vector<int16> tone(4800);
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (int16)(20000.0 * std::sin(2.0 * M_PI * 440.0 * (double)i / kRate));
	std::vector<uint8> image;
	const SoundFontPresetEntry preset[] = {{"Tone", 0, 0}};
	ASSERT_TRUE(
		BuildSoundFontImage("Tone", preset, 1, tone.data(), (int32)tone.size(), kRate, &image));
	std::string path = folder / "tone.sf2";
	// The stream is a temporary: it is flushed and closed at the end of this statement, so the
	// font is complete on disk before LoadFont opens it.
	std::ofstream(path, std::ios::binary)
		.write((const char*)image.data(), (std::streamsize)image.size());

	AudioRenderer engine;
	ASSERT_EQ(engine.SampleRate(), kRate);
	SoundFontManager synth(1.0f, false, false, nullptr, kRate);
	int32 font = synth.LoadFont(path.c_str());
	ASSERT_GE(font, 0);
	// Channels count from 0 here and from 1 on the track, so 4 matches the track's channel 5
	// below.
	synth.SelectProgram(font, 0, 0, 4);
	MidiDevices midi(false);
	SetInstrumentOutputs(&synth, &midi);
	ASSERT_EQ(engine.AddBlockProcessor(&synth, kAudioStageSynthesizer), P_OK);

	// One note at beat 1.5: engine frame 36000, whose slice starts at 36032.
	std::unique_ptr<Composition> song = MakeSong(4);
	// Tick 384 / 256 is beat 1.5; 36000 / 64 = 562.5 rounds up to slice 563.
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 5, {{384, 128, 69}}, 4 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	engine.AddSource(&player);

	const int32 block = engine.BlockFrames();
	std::vector<float> out;
	std::vector<float> mix((size_t)block * 2);
	for (int32 rendered = 0; rendered < 48000; rendered += block) {
		ASSERT_EQ(engine.RenderOffline(mix.data(), block), P_OK);
		out.insert(out.end(), mix.begin(), mix.end());
	}
	// The engine is declared before the synthesizer and the player and so outlives them; both are
	// detached before they are destroyed.
	engine.ClearSources();
	engine.RemoveBlockProcessor(&synth);
	SetInstrumentOutputs(nullptr, nullptr);

	// Stays -1 when the left channel is silent, which fails the lower bound.
	int64 first = -1;
	for (size_t i = 0; i < out.size() / 2 && first < 0; i++) {
		if (std::fabs(out[i * 2]) > 1e-4f)
			first = (int64)i;
	}
	EXPECT_GE(first, 36032);
	// The sine starts from zero, so it needs a few frames to pass the threshold; 36039 is the last
	// one accepted.
	EXPECT_LT(first, 36032 + 8);
}
