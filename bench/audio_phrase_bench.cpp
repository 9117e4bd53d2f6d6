// Loading a 10-second stereo WAV at 44.1 kHz into an audio phrase resampled to 48 kHz, with the
// audio's own duration handled per second of work (above 1 the load is faster than real time).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "audio/SoundFile.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseServices.h"

#include "BenchSupport.h"

namespace {

// Writes a 16-bit stereo tone to a temporary file, then times loading it into a fresh phrase. The
// audio service that supplies the output rate is registered before the timed loop and cleared
// after it, and the file is removed last.
constexpr int32 kFileRate = 44100;
constexpr int32 kOutputRate = 48000;
constexpr int32 kSeconds = 10;

class BenchAudio : public PhraseAudioService {
public:
	int32 OutputSampleRate() override { return kOutputRate; }
};

// A 440 Hz tone on the left and 660 Hz on the right.
bool WriteTestFile(const std::string& path)
{
	SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileCreate);
	SoundFormat format;
	format.format = kSampleFormatPCM;
	format.channels = 2;
	format.bitsPerSample = 16;
	format.sampleRate = kFileRate;
	if (file.InitCheck() != P_OK || file.SetFormat(format) != P_OK)
		return false;
	// Samples are interleaved left, right: 2 * 44,100 * 10 = 882,000 values, which make 441,000
	// frames.
	std::vector<int16> frames(2 * (size_t)kFileRate * kSeconds);
	for (size_t i = 0; i < frames.size() / 2; i++) {
		double t = (double)i / kFileRate;
		// The peak of 12,000 fits int16, so the cast cannot overflow.
		frames[2 * i] = (int16)(12000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
		frames[2 * i + 1] = (int16)(12000.0 * std::sin(2.0 * std::numbers::pi * 660.0 * t));
	}
	return file.WriteFrames(frames.data(), (int64)frames.size() / 2) == P_OK;
}

void BM_LoadAndResampleStereoWav(benchmark::State& state)
{
	// The process id keeps benchmarks running at the same time from sharing a file.
	std::string path = (std::filesystem::temp_directory_path()
		/ ("melvanta-audio-bench-" + std::to_string(getpid()) + ".wav"))
						   .string();
	if (!WriteTestFile(path)) {
		state.SkipWithError("cannot write the test file");
		return;
	}
	BenchAudio audio;
	SetPhraseAudioService(&audio);
	int32 frames = 0;
	for (auto _ : state) {
		Phrase phrase;
		if (phrase.LoadAudio(path.c_str(), 120.0f) != P_OK) {
			state.SkipWithError("the test file did not load");
			// Leaves the loop instead of returning, so the cleanup below still runs.
			break;
		}
		frames = phrase.Frames();
		benchmark::DoNotOptimize(phrase.Samples());
	}
	// The registered pointer refers to a local, so it must be cleared before this function ends.
	SetPhraseAudioService(nullptr);
	// With an error code, a failed removal does not throw.
	std::error_code ignored;
	std::filesystem::remove(path, ignored);
	state.counters["output_frames"] = frames;
	// The library multiplies by the iterations and divides by the elapsed time: loads of 20 ms
	// each give 10 / 0.02 = 500.
	state.counters["audio_seconds_per_second"] =
		benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_LoadAndResampleStereoWav)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	return bench::RunBenchmarks(argc, argv);
}
