// The audio engine's block cost at 64, 128 and 256 frames (median and 99th percentile beside the
// period's duration) with 32 sounding notes: 24 held on the SoundFont synthesizer (strings,
// organ, choir and pad, six each) and 8 on a plug-in instrument (Debian's Kars, struck again
// every half second so that none dies away), and, as the baseline, the engine with one sine.
// Then the underruns of the same 32 notes played through the driver path on a dummy JACK
// server at 64 and 256 frames, with a plain JACK client beside the engine on the same server:
// the cycles the machine disturbed (late or missed) are counted there, and each underrun of the
// engine is told apart as one beside such a disturbance or one of the engine's own.
// Targets: 99th percentile below 25% of the period at 64 frames; no underruns of the engine's
// own. The server is the tests' (MELVANTA_TEST_JACK_SERVER) when it runs at the period, else
// one started here; MELVANTA_BENCH_SECONDS sets the seconds per period (25). --quick: a few
// hundred blocks and two seconds on the tests' server only, judged on nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

#include "phrases/TrackEvent.h"
#include "platform/PlatTime.h"
#include "playback/AudioRenderer.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "BenchSupport.h"
#include "JackBenchSupport.h"

namespace {

constexpr int32 kRate = 48000;
constexpr double kCostTarget = 0.25;
const char* const kPluginPaths[] = {"/usr/lib/vst/Kars-vst.so", "/usr/lib/vst/Nekobi-vst.so"};

int32 TimedBlocks()
{
	return bench::Pick(20000, 300);
}

int32 WarmBlocks()
{
	return bench::Pick(500, 20);
}

class SineSource : public AudioSource {
public:
	void RenderBlock(uint64, int32, float*, float*, float*) override {}
	void PostBlock(uint64, int32 frames, float* mix) override
	{
		for (int32 i = 0; i < frames; i++) {
			float value = (float)(0.5 * sin(fPhase));
			fPhase += 2.0 * M_PI * 440.0 / kRate;
			if (fPhase > 2.0 * M_PI)
				fPhase -= 2.0 * M_PI;
			mix[2 * i] += value;
			mix[2 * i + 1] += value;
		}
	}

private:
	double fPhase = 0.0;
};

// The 32 notes, made once and attached to each engine in turn.
class SoundingNotes {
public:
	static constexpr int32 kSynthChannels = 4;
	static constexpr int32 kNotesPerChannel = 6;
	static constexpr int32 kPluginNotes = 8;

	SoundingNotes() : fSynth(0.08f, false, false, nullptr, kRate), fHost(nullptr) {}

	~SoundingNotes()
	{
		if (fInstance != nullptr)
			fHost.ReleaseInstance(fInstance);
	}

	// False without the General MIDI font; a missing plug-in leaves its notes out.
	bool Prepare()
	{
		fFont = fSynth.LoadFont(kDefaultGMSoundFont);
		if (fFont < 0)
			return false;
		const int32 programs[kSynthChannels] = {48, 19, 52, 89};
		for (int32 c = 0; c < kSynthChannels; c++) {
			fSynth.SelectProgram(fFont, programs[c], 0, c);
			for (int32 n = 0; n < kNotesPerChannel; n++)
				fSynth.NoteOn(fFont, c, 48 + 12 * (c % 2) + 3 * n, 90);
		}
		fHost.SetEditorsEnabled(false);
		if (fHost.Start() != P_OK)
			return true;
		for (const char* path : kPluginPaths) {
			if (access(path, R_OK) != 0)
				continue;
			fInstance = fHost.CreateInstance(path, true, nullptr, 1, true);
			if (fInstance != nullptr) {
				fPluginPath = path;
				break;
			}
		}
		return true;
	}

	// Not on the render thread; the engine must not be rendering offline meanwhile.
	void Attach(AudioRenderer* engine)
	{
		(void)engine->AddBlockProcessor(&fSynth, kAudioStageSynthesizer);
		fHost.AttachToEngine(engine);
		fEngine = engine;
	}

	void Detach()
	{
		if (fEngine == nullptr)
			return;
		fHost.AttachToEngine(nullptr);
		fEngine->RemoveBlockProcessor(&fSynth);
		fEngine = nullptr;
	}

	// The plug-in's notes again, from the start of the next block.
	void Strike()
	{
		if (fInstance == nullptr)
			return;
		for (int32 n = 0; n < kPluginNotes; n++) {
			const uint8 key = (uint8)(45 + 5 * n);
			(void)fInstance->AddTimedEvent(0, kTrackEventNoteOff, 0, key, 0);
			(void)fInstance->AddTimedEvent(0, kTrackEventNoteOn, 24, key, 0);
		}
	}

	int32 CountNotes() const
	{
		return kSynthChannels * kNotesPerChannel + (fInstance != nullptr ? kPluginNotes : 0);
	}
	const char* PluginPath() const { return fPluginPath; }

private:
	SoundFontManager fSynth;
	VstHost fHost;
	int32 fFont = -1;
	VstInstance* fInstance = nullptr;
	const char* fPluginPath = "none (neither Kars nor Nekobi is installed)";
	AudioRenderer* fEngine = nullptr;
};

struct Figures {
	double median = -1;
	double p99 = -1;
	double rms = 0;
};

// Microseconds per block, rendered offline exactly as the render thread renders; the notes are
// struck again every half second of the sound.
Figures MeasureBlocks(AudioRenderer& engine, int32 frames, SoundingNotes* notes)
{
	std::vector<float> out((size_t)frames * 2);
	const int32 strikeEvery = std::max(1, kRate / 2 / frames);
	for (int32 i = 0; i < WarmBlocks(); i++) {
		if (notes != nullptr && i % strikeEvery == 0)
			notes->Strike();
		if (engine.RenderOffline(out.data(), frames) != P_OK)
			return {};
	}
	std::vector<double> times((size_t)TimedBlocks());
	double squares = 0;
	for (int32 i = 0; i < TimedBlocks(); i++) {
		if (notes != nullptr && i % strikeEvery == 0)
			notes->Strike();
		auto start = std::chrono::steady_clock::now();
		if (engine.RenderOffline(out.data(), frames) != P_OK)
			return {};
		auto end = std::chrono::steady_clock::now();
		times[(size_t)i] = std::chrono::duration<double, std::micro>(end - start).count();
		for (float sample : out)
			squares += (double)sample * sample;
	}
	std::sort(times.begin(), times.end());
	Figures figures;
	figures.median = times[times.size() / 2];
	figures.p99 = times[(size_t)((double)times.size() * 0.99)];
	figures.rms = std::sqrt(squares / ((double)TimedBlocks() * frames * 2));
	return figures;
}

void BlockCost(SoundingNotes* notes)
{
	printf("Block cost of the renderer (%d blocks each, %d Hz); %d sounding notes, the plug-in: "
		   "%s\n",
		(int)TimedBlocks(), kRate, (int)notes->CountNotes(), notes->PluginPath());
	printf("%-8s %-18s %10s %10s %10s %12s %10s\n", "frames", "sources", "median us", "p99 us",
		"period us", "p99/period", "rms");
	for (int32 frames : {64, 128, 256}) {
		for (int32 scenario = 0; scenario < 2; scenario++) {
			AudioRenderer engine;
			SineSource sine;
			if (scenario == 0)
				notes->Attach(&engine);
			else
				engine.AddSource(&sine);
			Figures figures = MeasureBlocks(engine, frames, scenario == 0 ? notes : nullptr);
			notes->Detach();
			engine.ClearSources();
			const double period = frames * 1000000.0 / kRate;
			printf("%-8d %-18s %10.2f %10.2f %10.1f %11.1f%% %10.4f", (int)frames,
				scenario == 0 ? "32 sounding notes" : "1 sine (baseline)", figures.median,
				figures.p99, period, 100.0 * figures.p99 / period, figures.rms);
			if (scenario == 0 && frames == 64)
				printf("   target < %.0f%%: %s", 100 * kCostTarget,
					bench::Verdict(figures.p99 >= 0 && figures.p99 < kCostTarget * period
						&& figures.rms > 1e-3));
			if (scenario == 0 && figures.rms <= 1e-3)
				printf("   SILENT: the notes did not sound");
			printf("\n");
		}
	}
}

int32 EngineUnderruns(const void* engine)
{
	return static_cast<const AudioRenderer*>(engine)->Underruns();
}

void Underruns(SoundingNotes* notes, const bench::JackServerChoice& server, int32 period)
{
	const char* secondsText = getenv("MELVANTA_BENCH_SECONDS");
	int32 seconds = secondsText != nullptr ? atoi(secondsText) : 25;
	if (seconds < 1 || seconds > 3600)
		seconds = 25;
	seconds = bench::Pick(seconds, 2);
	if (!server.IsReady()) {
		printf("Underruns on a dummy JACK server at %d frames: skipped (%s)\n", (int)period,
			server.Reason());
		return;
	}
	setenv("JACK_DEFAULT_SERVER", server.Name(), 1);
	AudioRenderer engine;
	engine.InitAsio(nullptr);
	if (engine.OpenDevice("JACK", server.Name(), 0, 0, 0, true) != P_OK) {
		printf("Underruns on a dummy JACK server at %d frames: the server did not open (%s)\n",
			(int)period, engine.LastError());
		return;
	}
	notes->Attach(&engine);
	bench::CycleWatch watch;
	const bool watching = watch.Open(server.Name(), EngineUnderruns, &engine);
	// Past the start-up (the first two requests always find the FIFO empty).
	int64 deadline = PlatMonotonicMicroseconds() + 2000000;
	while (engine.RenderedBlocks() < 20 && PlatMonotonicMicroseconds() < deadline)
		PlatSleepMilliseconds(10);
	engine.ResetStatistics();
	engine.ResetPeaks();
	watch.Reset();
	float peak = 0;
	const uint64 startClock = engine.DeviceClock();
	for (int32 half = 0; half < 2 * seconds; half++) {
		notes->Strike();
		PlatSleepMilliseconds(500);
		peak = std::max(peak, std::fabs(engine.PeakLeft()));
		engine.ResetPeaks();
	}
	const uint64 played = engine.DeviceClock() - startClock;
	const int32 underruns = engine.Underruns();
	printf("Underruns on %s at %d frames (%d Hz, %d s, %d sounding notes, loudest sample %.2f):\n",
		server.Whose(), (int)engine.BlockFrames(), (int)engine.SampleRate(), (int)seconds,
		(int)notes->CountNotes(), peak);
	printf("  frames played %llu (%.1f s), blocks rendered %lld, missing frames %d, idle "
		   "blocks %lld, dropped blocks %lld, trimmed %d, longest answer to a request %lld us "
		   "(the period %lld us), blocks rendered on the device's thread %lld\n",
		(unsigned long long)played, (double)played / engine.SampleRate(),
		(long long)engine.RenderedBlocks(), (int)engine.MissingFrames(),
		(long long)engine.IdleBlocks(), (long long)engine.DroppedBlocks(),
		(int)engine.TrimmedBuffers(), (long long)engine.LongestAnswer(),
		(long long)engine.BlockFrames() * 1000000 / engine.SampleRate(),
		(long long)engine.DirectBlocks());
	if (watching) {
		const int32 beside = std::min(watch.GrowthBesideDisturbance(), underruns);
		const int32 own = underruns - beside;
		printf("  the machine (a plain client beside the engine): %lld late cycles and %d missed "
			   "of %lld\n",
			(long long)watch.LateCycles(), (int)watch.Xruns(), (long long)watch.Cycles());
		printf("  the engine: %d underruns, %d beside a disturbance of the machine, %d of its "
			   "own   target 0 of its own: %s\n",
			(int)underruns, (int)beside, (int)own, bench::Verdict(own == 0 && peak > 1e-3f));
		if (own > 0)
			printf("  (the nearest of its own came %lld cycles after a disturbance)\n",
				(long long)watch.NearestDisturbanceOfTheRest());
	} else {
		printf("  the engine: %d underruns (the plain client could not join the server, so the "
			   "machine's part is unknown)   target 0: %s\n",
			(int)underruns, bench::Verdict(underruns == 0 && peak > 1e-3f));
	}
	if (peak <= 1e-3f)
		printf("  SILENT: the notes did not sound\n");
	engine.CloseDevice();
	notes->Detach();
	engine.ClearSources();
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	SoundingNotes notes;
	if (!notes.Prepare()) {
		printf("audio_engine_bench: %s is missing (fluid-soundfont-gm)\n", kDefaultGMSoundFont);
		return 0;
	}
	BlockCost(&notes);
	bench::JackServerChoice at64(64);
	bench::JackServerChoice at256(256);
	Underruns(&notes, at64, 64);
	Underruns(&notes, at256, 256);
	return 0;
}
