// The time from a live note (AudioRenderer::StartPreviewNote, the path a keyboard or a preview
// button takes) and from the song player's Start to sound, on a dummy JACK server at 64 and 256
// frames, measured from outside: a JACK client of the benchmark's own captures the engine's
// output and takes the time of the first sample that sounds (its cycle's start plus its place in
// the buffer), against the time of the call. The note is a square lead on the SoundFont
// synthesizer, whose sample sounds from its first frames; what silence the note itself begins
// with (measured offline, the same for every call) is told and taken off, so that the figure is
// the engine's: from the call to the note's first sample at the device. Each of the trials calls
// at another point of the period. Beside each figure the floor: JACK's process thread renders
// the block it plays in its own period, so a call sounds with the next period, up to one period
// after it is made (through a render thread a block ahead it would be one to two). Target: the
// median within two periods. The same for a live note through a plug-in instrument (Debian's
// amsynth, its calls guarded as the program makes them), its own onset measured offline the same
// way. The server is the tests' (MELVANTA_TEST_JACK_SERVER) when it runs at the period, else one
// started here. --quick: three trials on the tests' server only, judged on nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/Track.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TrackEvent.h"
#include "platform/PlatTime.h"
#include "playback/AudioRenderer.h"
#include "playback/InstrumentOutputs.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "BenchSupport.h"
#include "CompositionBenchSupport.h"
#include "EngineBenchSupport.h"
#include "JackBenchSupport.h"

namespace {

constexpr int32 kLead = 80;
constexpr int32 kKey = 60;
// The capture's threshold of sound.
constexpr float kSounding = 1e-4f;
constexpr const char* kPluginPath = "/usr/lib/vst/amsynth_vst.so";

int32 Trials()
{
	return bench::Pick(24, 3);
}

// One bar of 4/4 at 120 BPM holding one lead note from its first tick, on channel 1.
std::unique_ptr<Composition> MakeSong()
{
	std::unique_ptr<Composition> song(new Composition);
	song->RootUnit()->fTempo = 120.0f;
	song->RootUnit()->fBeatsPerBar = 4;
	bench::BuildStructure(song.get(), 1);
	song->BuildTempoMap();
	Instrument instrument;
	instrument.fKind = kInstrumentKindSoundFont;
	instrument.fProgram = kLead;
	Track* track = song->AddTrack(&instrument);
	track->SetMidiChannel(1);
	Phrase phrase;
	phrase.SetName("Note");
	phrase.SetLength(4 * bench::kBeat);
	PhraseEvent event;
	event.fStart = 0;
	event.fLength = 4 * bench::kBeat;
	event.fKey = kKey;
	event.fIndex = kKey;
	event.fFlags = kEventAbsoluteForm;
	event.fLevel = 0.8f;
	event.fLevelCode = 127;
	phrase.AddEvent(event);
	track->AddPhrase(new PlacedPhrase(&phrase), 0);
	return song;
}

// How long a note on the plug-in takes to sound above the threshold from its first sample,
// rendered offline on an instance of its own.
double PluginOnsetMs(int32 rate)
{
	VstInstance instance(kPluginPath, kVstLoadInstrument | kVstLoadNoEditor);
	if (instance.Status() != kVstStatusLoaded)
		return 0.0;
	instance.SetSampleRateAndBlockSize(rate, 64);
	VstEventPool pool;
	std::vector<float> left(64), right(64);
	float* inputs[kVstOutputPointers] = {};
	float* outputs[kVstOutputPointers] = {left.data(), right.data()};
	(void)instance.AddTimedEvent(0, kTrackEventNoteOn, 100, kKey, 0);
	for (int32 b = 0; b < 1000; b++) {
		outputs[0] = left.data();
		outputs[1] = right.data();
		instance.RenderBlock(&pool, (uint64)b * 64, inputs, outputs, 64);
		for (int32 i = 0; i < 64; i++) {
			if (std::max(std::fabs(left[(size_t)i]), std::fabs(right[(size_t)i])) > kSounding)
				return (b * 64 + i) * 1000.0 / rate;
		}
	}
	return 0.0;
}

struct Latencies {
	std::vector<double> ms;
	int32 missed = 0;
};

// How long the note takes to sound above the capture's threshold from its first sample, as the
// synthesizer renders it offline: the note's own, whatever the engine does.
double NoteOnsetMs(int32 rate)
{
	SoundFontManager synth(0.5f, false, false, nullptr, rate);
	const int32 font = synth.LoadFont(kDefaultGMSoundFont);
	if (font < 0)
		return 0.0;
	synth.SelectProgram(font, kLead, 0, 0);
	std::vector<float> block(64 * 2);
	(void)synth.Render(block.data(), 64);
	synth.NoteOn(font, 0, kKey, 100);
	for (int32 b = 0; b < 1000; b++) {
		(void)synth.Render(block.data(), 64);
		for (int32 i = 0; i < 64; i++) {
			if (std::max(std::fabs(block[2 * i]), std::fabs(block[2 * i + 1])) > kSounding)
				return (b * 64 + i) * 1000.0 / rate;
		}
	}
	return 0.0;
}

// Runs the trials: start makes the sound, stop ends it; each trial waits for silence, arms the
// capture, waits a random part of a period and calls start, with the clock read just before.
template <typename Start, typename Stop>
Latencies Measure(bench::OnsetCapture* capture, int32 period, Start start, Stop stop)
{
	Latencies result;
	std::mt19937 random(1234);
	std::uniform_int_distribution<int32> phase(0, (int32)(period * 1000000LL / bench::kJackRate));
	for (int32 trial = 0; trial < Trials(); trial++) {
		const int64 quietBy = PlatMonotonicMicroseconds() + 3000000;
		const int64 quietFrom = capture->QuietCycles();
		while ((capture->QuietCycles() < 8 || capture->QuietCycles() <= quietFrom)
			&& PlatMonotonicMicroseconds() < quietBy)
			PlatSleepMilliseconds(5);
		capture->Arm();
		usleep((useconds_t)phase(random));
		const int64 called = bench::MonotonicMicroseconds();
		start();
		const int64 deadline = PlatMonotonicMicroseconds() + 1000000;
		while (capture->Onset() < 0 && PlatMonotonicMicroseconds() < deadline)
			PlatSleepMilliseconds(1);
		const int64 onset = capture->Onset();
		if (onset < 0)
			result.missed++;
		else
			result.ms.push_back((double)(onset - called) / 1000.0);
		stop();
	}
	return result;
}

void Report(const char* name, const Latencies& latencies, int32 period, double onsetMs)
{
	const double periodMs = period * 1000.0 / bench::kJackRate;
	if (latencies.ms.empty()) {
		printf("  %-24s no sound in %d trials   target: %s\n", name, (int)latencies.missed,
			bench::Verdict(false));
		return;
	}
	std::vector<double> ms = latencies.ms;
	for (double& value : ms)
		value -= onsetMs;
	std::sort(ms.begin(), ms.end());
	const double median = ms[ms.size() / 2];
	const std::string silent =
		latencies.missed > 0 ? ", " + std::to_string(latencies.missed) + " silent" : "";
	printf("  %-24s median %6.2f ms (%4.1f periods), fastest %6.2f ms, slowest %6.2f ms over %d "
		   "trials%s   floor 0-%.2f ms; median within two periods: %s\n",
		name, median, median / periodMs, ms.front(), ms.back(), (int)ms.size(), silent.c_str(),
		periodMs, bench::Verdict(latencies.missed == 0 && median <= 2 * periodMs + 1e-9));
}

// A live note through the plug-in, as a keyboard on its track plays it: the event for the next
// block, into its guarded audio call.
void MeasurePlugin(AudioRenderer* engine, bench::OnsetCapture* capture, int32 period, int32 rate)
{
	if (access(kPluginPath, R_OK) != 0) {
		printf("  live note through amsynth: skipped (%s is not installed)\n", kPluginPath);
		return;
	}
	const double onset = PluginOnsetMs(rate);
	VstHost host(nullptr);
	host.SetEditorsEnabled(false);
	VstInstance* instance = nullptr;
	if (host.Start() == P_OK) {
		host.AttachToEngine(engine);
		instance = host.CreateInstance(kPluginPath, true, nullptr, 1, true);
	}
	if (instance == nullptr) {
		printf("  live note through amsynth: skipped (it did not load)\n");
		host.AttachToEngine(nullptr);
		return;
	}
	printf("  amsynth's note itself begins with %.2f ms below the threshold (taken off below)\n",
		onset);
	Report("live note through amsynth:",
		Measure(
			capture, period,
			[&] { (void)instance->AddTimedEvent(0, kTrackEventNoteOn, 100, kKey, 0); },
			[&] { (void)instance->AddTimedEvent(0, kTrackEventNoteOff, 0, kKey, 0); }),
		period, onset);
	if (instance->HasFailed())
		printf("  (amsynth failed meanwhile)\n");
	host.AttachToEngine(nullptr);
	host.ReleaseInstance(instance);
}

void MeasurePeriod(const bench::JackServerChoice& server, int32 period)
{
	if (!server.IsReady()) {
		printf("Latency on a dummy JACK server at %d frames: skipped (%s)\n", (int)period,
			server.Reason());
		return;
	}
	// As the program starts: the instruments are in the engine before the device opens.
	bench::JackEngine playing(server.Name(), 0.5f);
	AudioRenderer& engine = playing.engine;
	SoundFontManager& synth = playing.synth;
	const int32 font = playing.font;
	if (!playing.open) {
		printf("Latency on a dummy JACK server at %d frames: the server did not open (%s)\n",
			(int)period, engine.LastError());
		return;
	}
	synth.SelectProgram(font, kLead, 0, 0);
	const int32 rate = engine.SampleRate();
	std::unique_ptr<Composition> song = MakeSong();
	RTSongRenderer player(song.get(), false, false, false);
	engine.AddSource(&player);

	// Closed before the server it joined stops (the server was made first).
	auto capture = std::make_unique<bench::OnsetCapture>();
	const bool open = capture->Open(server.Name(), playing.ports[0], playing.ports[1]);
	const int64 settle = PlatMonotonicMicroseconds() + 2000000;
	while (engine.RenderedBlocks() < 20 && PlatMonotonicMicroseconds() < settle)
		PlatSleepMilliseconds(10);
	printf("Latency on %s at %d frames (%d Hz, one period %.2f ms):\n", server.Whose(),
		(int)engine.BlockFrames(), (int)rate, engine.BlockFrames() * 1000.0 / rate);
	if (!open || font < 0) {
		printf("  skipped: %s\n",
			font < 0 ? "the General MIDI font is missing" : "the capture client did not connect");
	} else {
		const double onset = NoteOnsetMs(rate);
		printf("  the note itself begins with %.2f ms below the threshold (taken off below)\n",
			onset);
		Instrument lead;
		lead.fKind = kInstrumentKindSoundFont;
		lead.fProgram = kLead;
		Report("live note to sound:",
			Measure(
				capture.get(), period,
				[&] { engine.StartPreviewNote(&lead, 1, kKey, 100, 0xFFFFFFFF); },
				[&] {
					engine.StopPreviewNotes(&lead, 1);
					synth.AllSoundOff(0);
				}),
			period, onset);
		Report("Start to sound:",
			Measure(
				capture.get(), period, [&] { player.Start(0, 0, -1, false); },
				[&] {
					player.RequestStop();
					const int64 stopBy = PlatMonotonicMicroseconds() + 2000000;
					while (player.IsPlaying() && PlatMonotonicMicroseconds() < stopBy)
						PlatSleepMilliseconds(2);
					synth.AllSoundOff(0);
				}),
			period, onset);
		MeasurePlugin(&engine, capture.get(), period, rate);
		printf("  underruns meanwhile: %d\n", (int)engine.Underruns());
	}
	capture.reset();
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	if (access(kDefaultGMSoundFont, R_OK) != 0) {
		printf("audio_latency_bench: %s is missing (fluid-soundfont-gm)\n", kDefaultGMSoundFont);
		return 0;
	}
	bench::JackServerChoice at64(64);
	bench::JackServerChoice at256(256);
	MeasurePeriod(at64, 64);
	MeasurePeriod(at256, 256);
	return 0;
}
