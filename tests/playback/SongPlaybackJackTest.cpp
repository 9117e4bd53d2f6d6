// The whole road: a composition of generator phrases on General MIDI instruments played for ten
// seconds by the song player through FluidSynth and the engine on the dummy JACK server, captured
// by a second client; the capture sounds, and its onsets lie where the composition puts notes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/PLooper.h"
#include "framework/TempFolder.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/Chord.h"
#include "music/DatabaseRegistry.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/ModificatorDB.h"
#include "platform/PlatJackAudio.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontManager.h"
#include "support/Databases.h"

#include "EngineTestSupport.h"
#include "SongTestSupport.h"

using namespace songtest;

namespace {

// Under the thread sanitizer the synthesizer renders far slower than real time: the engine
// underruns there whatever it does, so its underruns and the onsets are judged in the other
// builds, and a short song shows that the whole road sounds.
#ifdef __SANITIZE_THREAD__
constexpr bool kRealTime = false;
constexpr int32 kSeconds = 3;
#else
constexpr bool kRealTime = true;
constexpr int32 kSeconds = 10;
#endif

class Capture {
public:
	explicit Capture(int64 frames) : fLeft(new float[frames]()), fCapacity(frames) {}

	bool Open(const char* server)
	{
		return fClient.Open("MelvantaSongCapture", server, _Process, nullptr, this) == 0
			&& fClient.RegisterPorts(2, 0) == 0 && fClient.Activate(false) == 0;
	}
	PlatJackClient& Client() { return fClient; }
	int64 Frames() const { return fWritten.load(); }
	const float* Left() const { return fLeft.get(); }
	// The longest time between two of the server's calls, in microseconds: a plain client's
	// view of a server or machine that stalled.
	int64 LongestGap() const { return fLongestGap.load(); }

private:
	static void _Process(void* cookie, uint32_t frames)
	{
		Capture* self = (Capture*)cookie;
		const int64 now = PlatMonotonicMicroseconds();
		const int64 last = self->fLastCall.exchange(now);
		if (last != 0 && now - last > self->fLongestGap.load())
			self->fLongestGap.store(now - last);
		const float* left = self->fClient.InputBuffer(0, frames);
		int64 at = self->fWritten.load();
		int64 count = std::min<int64>(frames, self->fCapacity - at);
		if (left == nullptr || count <= 0)
			return;
		memcpy(self->fLeft.get() + at, left, (size_t)count * sizeof(float));
		self->fWritten.store(at + count);
	}

	std::unique_ptr<float[]> fLeft;
	int64 fCapacity;
	std::atomic<int64> fWritten{0};
	std::atomic<int64> fLastCall{0};
	std::atomic<int64> fLongestGap{0};
	// Last, so that it is closed (its process callback ended) before the buffer goes.
	PlatJackClient fClient;
};

// Counts the driver's buffer-size notices: another client may change the server's period.
class Notices : public PLooper {
public:
	Notices() : PLooper("songnotices")
	{
		AddHandler(2012, _Count, this);
		Run();
	}
	~Notices() override { Quit(); }
	std::atomic<int32> sizeChanges{0};

private:
	static bool _Count(void* cookie, PMessage*)
	{
		((Notices*)cookie)->sizeChanges++;
		return true;
	}
};

double StepEnergy(const float* samples, int64 count, int64 from, int64 length);

// Whether the bright part of the sound rises at the frame give or take the slack, moved by
// drift; the shift it rose at goes into drift. Underruns delay everything after them by up to a
// period each, so the alignment follows the song.
bool RisesNear(const float* samples, int64 count, int64 at, int64 window, int64 slack, int64* drift)
{
	double best = 0.0;
	int64 bestShift = *drift;
	for (int64 shift = *drift - slack; shift <= *drift + slack; shift += 32) {
		double before = StepEnergy(samples, count, at + shift - window, window);
		double after = StepEnergy(samples, count, at + shift + 64, window);
		double ratio = after / (before + 1e-12);
		if (ratio > best) {
			best = ratio;
			bestShift = shift;
		}
	}
	if (best <= 1.5)
		return false;
	*drift = bestShift;
	return true;
}


// Mean square of the frames [from, from + length).
double Energy(const float* samples, int64 count, int64 from, int64 length)
{
	double sum = 0.0;
	int64 n = 0;
	for (int64 i = std::max<int64>(from, 0); i < std::min(from + length, count); i++, n++)
		sum += (double)samples[i] * samples[i];
	return n > 0 ? sum / (double)n : 0.0;
}


// Mean square of the frame-to-frame steps: the bright part of the sound, where attacks show.
double StepEnergy(const float* samples, int64 count, int64 from, int64 length)
{
	double sum = 0.0;
	int64 n = 0;
	for (int64 i = std::max<int64>(from, 1); i < std::min(from + length, count); i++, n++) {
		double step = (double)samples[i] - samples[i - 1];
		sum += step * step;
	}
	return n > 0 ? sum / (double)n : 0.0;
}

// The program's databases over a copy of the shipped data, for the generator presets.
class Databases {
public:
	Databases()
	{
		std::filesystem::copy(std::filesystem::path(MELVANTA_SOURCE_DIR) / "data", fFolder.Path(),
			std::filesystem::copy_options::recursive);
		InstallGeneratorServices();
		InitDatabases(fFolder.Path().c_str());
		if (gPhraseDB != nullptr)
			gPhraseDB->SetFlag(kDBNoAutoSave, true);
	}
	~Databases() { DeleteEveryDatabase(); }

private:
	TempFolder fFolder;
};

// Places copies of the preset one after the other over the song.
Track* AddGeneratorTrack(Composition* song, const char* preset, uint8 channel, int32 songTicks)
{
	Phrase phrase;
	if (gPhraseDB == nullptr || gPhraseDB->CopyPhraseByName(preset, &phrase) != P_OK) {
		ADD_FAILURE() << "no preset " << preset;
		return nullptr;
	}
	Instrument instrument;
	instrument.fKind = kInstrumentKindSoundFont;
	Track* track = song->AddTrack(&instrument);
	track->SetMidiChannel(channel);
	int32 length = phrase.Length() > 0 ? phrase.Length() : 1024;
	for (int32 tick = 0; tick < songTicks; tick += length) {
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		if (track->AddPhrase(placement, tick) == 0) {
			delete placement;
			ADD_FAILURE() << "placement refused at " << tick;
		}
	}
	return track;
}

}  // namespace


TEST(SongPlaybackJackTest, GeneratorSongSoundsWithItsOnsetsInPlace)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (tools/test.sh starts a server)";
	if (!std::ifstream(kDefaultGMSoundFont).good())
		GTEST_SKIP() << "Debian's FluidR3_GM.sf2 (fluid-soundfont-gm) is not installed";
	setenv("JACK_DEFAULT_SERVER", server, 1);

	Databases databases;
	SetAudioSampleRate(48000);
	const int32 songBeats = kSeconds * 2;
	std::unique_ptr<Composition> song = MakeSong(songBeats);
	const int16 triad[] = {0, 4, 7};
	song->RootUnit()->fChord.Set("Major", 3, triad, kKeyboardChord, -1);
	song->RootUnit()->fChord.SetRoot(0);
	ASSERT_NE(AddGeneratorTrack(song.get(), "Block Chords On Beats", 1, songBeats * kBeat),
		nullptr);
	ASSERT_NE(AddGeneratorTrack(song.get(), "Root Pulse", 2, songBeats * kBeat), nullptr);
	ASSERT_NE(AddGeneratorTrack(song.get(), "Broken Chord Eighths", 3, songBeats * kBeat), nullptr);

	Notices notices;
	AudioRenderer engine;
	engine.InitAsio(&notices);
	ASSERT_EQ(engine.OpenDevice("JACK", server, 0, 0, 0, true), P_OK) << engine.LastError();
	const int32 rate = engine.SampleRate();
	ASSERT_EQ(rate, 48000);

	SoundFontManager synth(0.6f, false, false, nullptr, rate);
	int32 font = synth.LoadFont(kDefaultGMSoundFont);
	ASSERT_GE(font, 0);
	synth.SelectProgram(font, 0, 0, 0);   // piano
	synth.SelectProgram(font, 33, 0, 1);  // finger bass
	synth.SelectProgram(font, 13, 0, 2);  // xylophone: a sharp attack on every eighth
	MidiDevices midi(false);
	SetInstrumentOutputs(&synth, &midi);
	ASSERT_EQ(engine.AddBlockProcessor(&synth, kAudioStageSynthesizer), P_OK);
	// Whatever fails below, the engine lets go of the synthesizer and the player first.
	RTSongRenderer* player = nullptr;
	struct Cleanup {
		AudioRenderer& engine;
		SoundFontManager& synth;
		RTSongRenderer*& player;
		~Cleanup()
		{
			engine.CloseDevice();
			engine.ClearSources();
			engine.RemoveBlockProcessor(&synth);
			delete player;
			SetInstrumentOutputs(nullptr, nullptr);
		}
	} cleanup{engine, synth, player};

	// Where the composition puts its notes: the note-ons of the whole song, in song samples.
	song->RenderAll(0, songBeats * kBeat);
	std::set<int64> onsets;
	for (int32 t = 0; t < song->CountTracks(); t++) {
		EventBuffer* buffer = song->TrackAt(t)->CurrentEventBuffer();
		for (int32 i = 0; i < buffer->CountEvents(); i++) {
			const TrackEvent* event = buffer->EventAt(i);
			if ((event->fKind == kTrackEventNoteOn || event->fKind == 0x90) && event->fValue > 0)
				onsets.insert(song->TickToTime(event->fTick));
		}
	}
	ASSERT_GT(onsets.size(), (size_t)(2 * kSeconds));
	ASSERT_EQ(*onsets.begin(), 0);

	char ports[2][32];
	engine.DriverHost()->Command(kAsioOutputChannelName, 0, (intptr_t)ports[0]);
	engine.DriverHost()->Command(kAsioOutputChannelName, 1, (intptr_t)ports[1]);

	// The server's disturbances are told apart from the engine's own: another test may change
	// the server's period (the engine follows it, as the editor does), the server may miss
	// cycles, or the machine may stall it (the capture client, which does nothing but copy, sees
	// a long gap between its calls). A take the server disturbed is played again. The engine's
	// underruns are its own fault when the server ran steady, or when they are far more than the
	// cycles the server missed (each of which may cost the engine one or two blocks).
	std::unique_ptr<Capture> capture;
	int32 handled = 0;
	bool undisturbed = false;
	int32 serverTakes = 0;
	std::string engineTakes;
	const int64 steadyGap = 4 * 1000000LL * 256 / rate;
	// Without a judgement of timing one take is enough.
	const int32 takes = kRealTime ? 4 : 1;
	for (int32 attempt = 0; attempt < takes && !undisturbed; attempt++) {
		if (player != nullptr) {
			engine.RemoveSource(player);
			delete player;
			player = nullptr;
			// The server that disturbed the last take is given two seconds to calm down.
			PlatSleepMilliseconds(2000);
		}
		capture.reset();
		capture.reset(new Capture(rate * (kSeconds + 4)));
		ASSERT_TRUE(capture->Open(server));
		ASSERT_EQ(capture->Client().Connect(ports[0], capture->Client().InputPortName(0)), 0);
		ASSERT_EQ(capture->Client().Connect(ports[1], capture->Client().InputPortName(1)), 0);
		ASSERT_TRUE(WaitUntil([&] { return engine.RenderedBlocks() > 10; }));
		int32 before = notices.sizeChanges.load();
		engine.ResetStatistics();
		player = new RTSongRenderer(song.get(), false, false, false);
		player->Start(0, 0, -1, false);
		engine.AddSource(player);
		ASSERT_TRUE(WaitUntil(
			[&] {
				if (notices.sizeChanges.load() > handled) {
					handled = notices.sizeChanges.load();
					engine.ResetAsio(0, 0);
				}
				return !player->IsPlaying();
			},
			(kSeconds + 10) * 1000));
		ASSERT_TRUE(
			WaitUntil([&] { return capture->Frames() >= rate * (kSeconds + 1); }, 5 * 1000));
		const bool serverSteady = notices.sizeChanges.load() == before
			&& capture->Client().Xruns() == 0 && capture->LongestGap() <= steadyGap;
		const int32 underruns = engine.Underruns();
		std::printf("take %d: %d missed server cycles, %d period changes, longest gap between the "
					"server's calls %.1f ms; %d engine underruns\n",
			attempt + 1, capture->Client().Xruns(), notices.sizeChanges.load() - before,
			(double)capture->LongestGap() / 1000.0, underruns);
		const int32 missed = capture->Client().Xruns();
		if (!serverSteady)
			serverTakes++;
		if (kRealTime && underruns > 0 && (serverSteady || underruns > 2 * missed + 2)) {
			engineTakes.append(" ").append(std::to_string(underruns));
			engineTakes.append(" in take ").append(std::to_string(attempt + 1));
		}
		undisturbed = serverSteady && (underruns == 0 || !kRealTime);
	}

	const float* left = capture->Left();
	int64 frames = capture->Frames();
	// The song starts at the first sound the capture holds.
	int64 start = -1;
	for (int64 i = 0; i < frames && start < 0; i++) {
		if (std::fabs(left[i]) > 1e-3f)
			start = i;
	}
	ASSERT_GE(start, 0) << "the capture is silent";
	EXPECT_GT(Energy(left, frames, start, (int64)rate * (kSeconds - 1)), 1e-5);
	if (!kRealTime)
		GTEST_SKIP() << "under the thread sanitizer the song sounded; its onset positions and the "
						"engine's underruns are judged in the other builds";
	if (!undisturbed && !engineTakes.empty())
		FAIL() << "the engine underran more than the server's disturbances explain:" << engineTakes;
	if (!undisturbed)
		GTEST_SKIP() << "the server was disturbed in all " << serverTakes
					 << " takes (missed cycles, period changes or stalls); the song sounded, its "
						"onset positions are not judged";

	// Each onset: the 15 ms after it are louder than the 15 ms before (allowing for the slice
	// of 64 frames the synthesizer starts it on and its attack).
	const int64 window = rate * 15 / 1000;
	int32 matched = 0;
	int32 checked = 0;
	int64 drift = 0;
	std::map<int64, int64> drifts;
	for (int64 onset : onsets) {
		if (onset == 0 || onset + window >= (int64)rate * (kSeconds - 1))
			continue;
		checked++;
		if (RisesNear(left, frames, start + onset, window, 384, &drift))
			matched++;
		drifts[onset] = drift;
	}
	ASSERT_GT(checked, 10);
	EXPECT_GE(matched, checked * 3 / 4) << matched << " of " << checked << " onsets found";
	// An eighth of a beat off the onsets (where no other note starts) the rise is rarely there:
	// the check sees timing.
	int32 shiftedMatches = 0;
	for (int64 onset : onsets) {
		if (onset == 0 || onset + window >= (int64)rate * (kSeconds - 1))
			continue;
		int64 shifted = onset + rate / 16;
		if (onsets.lower_bound(shifted - rate / 32) != onsets.upper_bound(shifted + rate / 32))
			continue;
		int64 near = drifts[onset];
		if (RisesNear(left, frames, start + shifted, window, 192, &near))
			shiftedMatches++;
	}
	EXPECT_LT(shiftedMatches, matched / 2);
	std::printf("%d of %d onsets found in place, %d a quarter beat off; %d underruns\n", matched,
		checked, shiftedMatches, engine.Underruns());
}
