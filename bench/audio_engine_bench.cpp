// The audio engine's block cost at 64, 128 and 256 frames (median and 99th percentile beside the
// period's duration), with 32 silent sources and with one sine; then the underruns of a sine
// played for 60 s through the driver path on the JACK server named by MELVANTA_TEST_JACK_SERVER
// (source tools/test-services.sh and run melvanta_services_start first). Plain main: the figures
// are percentiles. Target: 99th percentile below 25% of the period at 64 frames; no underruns.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/PlatTime.h"
#include "playback/AudioRenderer.h"

namespace {

constexpr int32 kRate = 48000;
constexpr int32 kTimedBlocks = 20000;
constexpr int32 kWarmBlocks = 500;

// A source whose audio is silence: it walks the mix as an audio track without sound would.
class SilentSource : public AudioSource {
public:
	void RenderBlock(uint64, int32, float*, float*, float*) override {}
	void PostBlock(uint64, int32 frames, float* mix) override
	{
		for (int32 i = 0; i < 2 * frames; i++)
			mix[i] += 0.0f;
	}
};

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

struct Figures {
	double median;
	double p99;
};

// Microseconds per block, rendered offline exactly as the render thread renders.
Figures MeasureBlocks(AudioRenderer& engine, int32 frames)
{
	std::vector<float> out((size_t)frames * 2);
	for (int32 i = 0; i < kWarmBlocks; i++) {
		if (engine.RenderOffline(out.data(), frames) != P_OK)
			return {-1.0, -1.0};
	}
	std::vector<double> times(kTimedBlocks);
	for (int32 i = 0; i < kTimedBlocks; i++) {
		auto start = std::chrono::steady_clock::now();
		if (engine.RenderOffline(out.data(), frames) != P_OK)
			return {-1.0, -1.0};
		auto end = std::chrono::steady_clock::now();
		times[i] = std::chrono::duration<double, std::micro>(end - start).count();
	}
	std::sort(times.begin(), times.end());
	return {times[kTimedBlocks / 2], times[(size_t)(kTimedBlocks * 0.99)]};
}

void BlockCost()
{
	printf("Block cost of the renderer (%d blocks each, %d Hz)\n", kTimedBlocks, kRate);
	printf("%-8s %-16s %10s %10s %10s %12s\n", "frames", "sources", "median us", "p99 us",
		"period us", "p99/period");
	for (int32 frames : {64, 128, 256}) {
		for (int32 scenario = 0; scenario < 2; scenario++) {
			AudioRenderer engine;
			std::vector<std::unique_ptr<AudioSource>> sources;
			if (scenario == 0) {
				for (int32 i = 0; i < 32; i++)
					sources.emplace_back(new SilentSource());
			} else {
				sources.emplace_back(new SineSource());
			}
			for (auto& source : sources)
				engine.AddSource(source.get());
			Figures figures = MeasureBlocks(engine, frames);
			engine.ClearSources();
			double period = frames * 1000000.0 / kRate;
			printf("%-8d %-16s %10.2f %10.2f %10.1f %11.1f%%", (int)frames,
				scenario == 0 ? "32 silent" : "1 sine", figures.median, figures.p99, period,
				100.0 * figures.p99 / period);
			if (frames == 64)
				printf("   target < 25%%: %s", figures.p99 < 0.25 * period ? "met" : "NOT MET");
			printf("\n");
		}
	}
}

void Underruns()
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	const char* secondsText = getenv("MELVANTA_BENCH_SECONDS");
	int32 seconds = secondsText != nullptr ? atoi(secondsText) : 60;
	if (seconds < 1 || seconds > 3600)
		seconds = 60;
	if (server == nullptr || server[0] == '\0') {
		printf(
			"Underruns under the dummy JACK server: skipped (MELVANTA_TEST_JACK_SERVER is unset)\n");
		return;
	}
	setenv("JACK_DEFAULT_SERVER", server, 1);
	AudioRenderer engine;
	engine.InitAsio(nullptr);
	if (engine.OpenDevice("JACK", server, 0, 0, 0, true) != P_OK) {
		printf("Underruns under the dummy JACK server: the server did not open (%s)\n",
			engine.LastError());
		return;
	}
	SineSource sine;
	// Past the start-up (the first two requests always find the FIFO empty).
	int64 deadline = PlatMonotonicMicroseconds() + 2000000;
	while (engine.RenderedBlocks() < 20 && PlatMonotonicMicroseconds() < deadline)
		PlatSleepMilliseconds(10);
	engine.ResetStatistics();
	engine.AddSource(&sine);
	uint64 startClock = engine.DeviceClock();
	PlatSleepMilliseconds((int64)seconds * 1000);
	uint64 played = engine.DeviceClock() - startClock;
	printf("Underruns under the dummy JACK server (%d Hz, %d frames, %d s, one sine):\n",
		(int)engine.SampleRate(), (int)engine.BlockFrames(), (int)seconds);
	printf("  frames played %llu (%.1f s), blocks rendered %lld\n", (unsigned long long)played,
		(double)played / engine.SampleRate(), (long long)engine.RenderedBlocks());
	printf(
		"  underruns %d (target 0), missing frames %d, silent blocks %lld, dropped blocks %lld, trimmed %d\n",
		(int)engine.Underruns(), (int)engine.MissingFrames(), (long long)engine.SilentBlocks(),
		(long long)engine.DroppedBlocks(), (int)engine.TrimmedBuffers());
	engine.CloseDevice();
	engine.ClearSources();
}

}  // namespace

int main()
{
	BlockCost();
	Underruns();
	return 0;
}
