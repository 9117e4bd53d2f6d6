// What guarding a plug-in's audio call costs: the block cost of Debian's amsynth and of a DPF
// instrument (Kars) with eight held notes, through the instance's guarded call (RenderBlock:
// the block's events and its processing inside one guarded, bounded call) against the same
// calls made straight into the plug-in, the way the host called it before. The two ways take
// turns block by block on the same instance, so that both see the same sound and the same
// machine. Target: the guarded median within 10% of the straight one. --quick: a few hundred
// blocks, judged on nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include "phrases/TrackEvent.h"
#include "platform/PlatFaultGuard.h"
#include "playback/VstInstance.h"

#include "BenchSupport.h"

namespace {

constexpr int32 kRate = 48000;
constexpr int32 kNotes = 8;
const char* const kPlugins[] = {"/usr/lib/vst/amsynth_vst.so", "/usr/lib/vst/Kars-vst.so"};

int32 Blocks()
{
	return bench::Pick(20000, 400);
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0.0 : values[values.size() / 2];
}

void Strike(VstInstance* instance, int32 round)
{
	for (int32 n = 0; n < kNotes; n++) {
		const uint8 key = (uint8)(45 + 5 * n);
		(void)instance->AddTimedEvent(0, kTrackEventNoteOff, 0, key, 0);
		(void)instance->AddTimedEvent(0, kTrackEventNoteOn, (uint8)(60 + round % 20), key, 0);
	}
}

void MeasurePlugin(const char* path, int32 frames)
{
	if (access(path, R_OK) != 0) {
		printf("  %-28s %5d  not installed\n", path, (int)frames);
		return;
	}
	VstInstance instance(path, kVstLoadInstrument | kVstLoadNoEditor);
	if (instance.Status() != kVstStatusLoaded) {
		printf("  %-28s %5d  did not load (%d)\n", path, (int)frames, (int)instance.Status());
		return;
	}
	instance.SetSampleRateAndBlockSize(kRate, frames);
	VstEventPool pool;
	std::vector<float> left((size_t)frames), right((size_t)frames);
	float* inputs[kVstOutputPointers] = {};
	float* outputs[kVstOutputPointers] = {};
	AEffect* effect = instance.Effect();
	std::vector<double> straight, guarded;
	const int32 strikeEvery = std::max(1, kRate / 2 / frames);
	const int32 warm = Blocks() / 10;
	uint64 time = 0;
	for (int32 block = 0; block < warm + Blocks(); block++) {
		if (block % strikeEvery == 0)
			Strike(&instance, block / strikeEvery);
		outputs[0] = left.data();
		outputs[1] = right.data();
		const bool viaGuard = block % 2 == 0;
		auto start = std::chrono::steady_clock::now();
		if (viaGuard)
			instance.RenderBlock(&pool, time, inputs, outputs, frames);
		else {
			// The straight way, as the host made these calls before they were guarded.
			if (instance.DrainEvents(&pool, time, frames) > 0)
				effect->dispatcher(effect, kVstEffProcessEvents, 0, 0, pool.block.Events(), 0.0f);
			// The inputs and outputs past two stay as the guarded block before set them.
			effect->processReplacing(effect, inputs, outputs, frames);
		}
		auto end = std::chrono::steady_clock::now();
		if (block >= warm)
			(viaGuard ? guarded : straight)
				.push_back(std::chrono::duration<double, std::micro>(end - start).count());
		time += (uint64)frames;
	}
	const double plain = Median(straight);
	const double guard = Median(guarded);
	const double ratio = plain > 0.0 ? guard / plain : 0.0;
	printf("  %-28s %5d  %10.2f %10.2f %9.3f   within 10%%: %s%s\n", path, (int)frames, plain,
		guard, ratio, bench::Verdict(ratio > 0.0 && ratio <= 1.10),
		instance.HasFailed() ? " (the plug-in failed)" : "");
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	PlatStartGuardWatchdog();
	printf("Block cost of a plug-in's audio call, guarded against straight (%d blocks each way, "
		   "%d Hz, %d held notes)\n",
		(int)(Blocks() / 2), (int)kRate, (int)kNotes);
	printf("  %-28s %5s  %10s %10s %9s\n", "plug-in", "frames", "straight us", "guarded us",
		"ratio");
	for (const char* path : kPlugins) {
		for (int32 frames : {64, 256})
			MeasurePlugin(path, frames);
	}
	return 0;
}
