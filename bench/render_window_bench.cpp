// Player windows: peak memory of songs of 32 tracks x 100 and x 1,024 bars; the mean and worst
// 256-tick window at the start and the end of the long song, rendered as the player does
// (TryRenderWindow) and, for comparison, through RenderAll of the window, with and without an
// edit made during the walk; and the longest time the audio side spends in a window while an
// editor thread keeps re-rendering; and the longest block of the song player itself (its
// RenderBlock) while an editor thread edits and re-renders. Each beside its target.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <time.h>

#include "composition/CompositionServices.h"
#include "composition/EventBuffer.h"
#include "framework/PThread.h"
#include "platform/PlatThread.h"
#include "playback/InstrumentOutputs.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"

#include "CompositionBenchSupport.h"

namespace {

constexpr int32 kWindow = 256;
constexpr int32 kWindows = 256;
constexpr double kWorstTargetMs = 0.5;
constexpr double kMemoryTargetMiB = 40.0;
// Memory per bar of the long song against that of the short one: linear in the placements.
constexpr double kMemoryGrowthTarget = 1.2;

struct WindowFigures {
	double mean = 0;
	double worst = 0;
};

// Walks kWindows windows from bar on; with edit set, one placement ahead of the walk is changed
// a quarter of the way in and the editor regenerates it (outside the timed windows).
WindowFigures WalkWindows(Composition* composition, std::vector<EventBuffer*>& buffers, int32 bar,
	bool edit, bool throughRenderAll)
{
	WindowFigures figures;
	int32 from = bar * bench::kBar;
	double total = 0;
	for (int32 w = 0; w < kWindows; w++, from += kWindow) {
		if (edit && w == kWindows / 4) {
			Track* track = composition->TrackAt(5);
			int32 at = from + 8 * bench::kBar;
			track->Invalidate(at, at + 4 * bench::kBar);
			if (!throughRenderAll)
				(void)composition->PrepareWindows();
		}
		double start = bench::Seconds();
		if (throughRenderAll)
			(void)composition->RenderAll(from, from + kWindow);
		else
			(void)composition->TryRenderWindow(from, from + kWindow, buffers.data(),
				(int32)buffers.size());
		double ms = (bench::Seconds() - start) * 1000.0;
		total += ms;
		figures.worst = std::max(figures.worst, ms);
	}
	figures.mean = total / kWindows;
	return figures;
}

// The player's own windows are held to the target; the waiting RenderAll path is printed beside
// them as the baseline it replaced.
void PrintWalk(const char* label, const WindowFigures& first, const WindowFigures& last,
	bool baseline = false)
{
	std::printf("%-44s bar 1: mean %.4f ms worst %.4f ms | bar 1,000: mean %.4f ms worst %.4f ms",
		label, first.mean, first.worst, last.mean, last.worst);
	if (baseline)
		std::printf("   (baseline)\n");
	else
		std::printf("   worst < %.1f ms: %s\n", kWorstTargetMs,
			std::max(first.worst, last.worst) < kWorstTargetMs ? "met" : "MISSED");
}

// CPU time of the calling thread: a block's cost without the time the machine gave to others.
double ThreadCpuMs()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

// The built-in synthesizer's queue stand-in: takes every event and keeps none.
class DiscardingSynth : public SynthEventSink {
public:
	bool QueueEvent(uint64, uint8, uint8, uint8, uint8) override { return true; }
	void DropEventsAfter(uint64) override {}
	void SetEventTimeBase(uint64) override {}
	void ControlChange(int32, int32, int32, int32) override {}
	void AllSoundOff(int32) override {}
};

// Runs work on a thread of the render thread's priority (real time where the system grants it),
// as the engine's "AudioRenderer" thread runs; true when that priority was granted.
template <typename Work>
bool RunAtRenderPriority(Work work)
{
	bool granted = false;
	std::thread thread([&] {
		granted = PlatSetCurrentThreadPriority(P_PRIORITY_TIME_CRITICAL);
		work();
	});
	thread.join();
	return granted;
}

const char* PriorityText(bool granted)
{
	return granted ? "real-time priority" : "normal priority, real time not granted";
}

// The song player's blocks of 480 frames, back to back from bar startBar, while an editor
// thread changes a track, has the player prepare the change and re-renders the whole song, over
// and over. MIDI goes to a scheduler whose timer sends (to no port) at the player's clock.
void PlayerBlocksWhileEditing(Composition* song, int32 startBar)
{
	constexpr int32 kBlockFrames = 480;
	SetAudioSampleRate(48000);
	DiscardingSynth synth;
	MidiDevices midi(true);
	std::atomic<uint64> clock{0};
	midi.Scheduler()->SetClockSource(&clock);
	SetInstrumentOutputs(&synth, &midi);
	{
		RTSongRenderer player(song, false, false, false);
		player.Start(startBar * bench::kBar, 0, -1, false);
		std::vector<float> mix(kBlockFrames * 2, 0.0f);
		// A first block outside the figures, as the engine's first one is.
		player.RenderBlock(0, kBlockFrames, mix.data(), nullptr, nullptr);

		std::atomic<bool> stop{false};
		std::atomic<int32> edits{0};
		std::thread editor([&] {
			int32 bar = startBar;
			while (!stop.load()) {
				Track* track = song->TrackAt(bar % song->CountTracks());
				track->Invalidate(bar * bench::kBar, (bar + 4) * bench::kBar);
				player.CompositionChanged();
				(void)song->RenderAll(0, 1024 * bench::kBar);
				edits++;
				bar = startBar + (bar - startBar + 4) % 16;
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
		});
		double longest = 0;
		double longestCpu = 0;
		double total = 0;
		int32 blocks = 0;
		std::vector<double> times;
		times.reserve(20000);
		uint64 blockStart = kBlockFrames;
		bool granted = RunAtRenderPriority([&] {
			double until = bench::Seconds() + 2.0;
			while (bench::Seconds() < until) {
				clock.store(blockStart);
				double begin = bench::Seconds();
				double beginCpu = ThreadCpuMs();
				player.RenderBlock(blockStart, kBlockFrames, mix.data(), nullptr, nullptr);
				double ms = (bench::Seconds() - begin) * 1000.0;
				longestCpu = std::max(longestCpu, ThreadCpuMs() - beginCpu);
				longest = std::max(longest, ms);
				times.push_back(ms);
				total += ms;
				blocks++;
				blockStart += kBlockFrames;
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
		});
		stop = true;
		editor.join();
		std::sort(times.begin(), times.end());
		double p999 = times[(size_t)((double)(times.size() - 1) * 0.999)];
		// The windows the walk went through; the blocks must have rendered some of them for
		// their times to count.
		player.UpdateCurrentTick();
		int32 windows =
			(player.CurrentTick() - startBar * bench::kBar) / RTSongRenderer::kWindowTicks + 1;
		int32 held = player.SkippedWindows();
		std::printf("player RenderBlock from bar %-5d while editing: longest %.3f ms (%.3f ms on "
					"the CPU), 99.9%% under %.3f ms, mean %.4f ms over %d blocks (%d edits; %d of "
					"%d windows held up, %d events dropped; %s)   longest < %.1f ms with windows "
					"rendered: %s\n",
			startBar + 1, longest, longestCpu, p999, total / blocks, blocks, edits.load(), held,
			windows, player.DroppedEvents(), PriorityText(granted), kWorstTargetMs,
			longest < kWorstTargetMs && held < windows ? "met" : "MISSED");
		player.RequestStop();
		player.RenderBlock(blockStart, kBlockFrames, mix.data(), nullptr, nullptr);
	}
	SetInstrumentOutputs(nullptr, nullptr);
}

}  // namespace

int main()
{
	bench::TempFolder folder("render-window-bench");
	bench::SongParts parts;
	bench::LoadDatabases(folder, &parts);
	double databaseMiB = bench::CurrentMemoryMiB();

	double shortMiB = 0;
	{
		Composition song;
		bench::BuildStructure(&song, 100);
		bench::AddTracks(&song, parts, 32, 100, 4, 256);
		(void)song.PrepareWindows();
		double memory = bench::CurrentMemoryMiB() - databaseMiB;
		shortMiB = memory;
		std::printf("32 x 100 bars: %.1f MiB above the databases   target < %.0f MiB: %s   peak "
					"memory %.1f MiB\n",
			memory, kMemoryTargetMiB, memory < kMemoryTargetMiB ? "met" : "MISSED",
			bench::PeakMemoryMiB());
	}

	Composition song;
	bench::BuildStructure(&song, 1024);
	bench::AddTracks(&song, parts, 32, 1024, 4, 256);
	double start = bench::Seconds();
	(void)song.PrepareWindows();
	double prepare = (bench::Seconds() - start) * 1000.0;
	double longMiB = bench::CurrentMemoryMiB() - databaseMiB;
	double growth = shortMiB > 0 ? (longMiB / 1024.0) / (shortMiB / 100.0) : 0;
	std::printf("32 x 1,024 bars: %.1f MiB above the databases (peak memory %.1f MiB), per bar "
				"%.2fx the 100-bar song's   target <= %.1fx: %s; the editor's regeneration took "
				"%.0f ms\n\n",
		longMiB, bench::PeakMemoryMiB(), growth, kMemoryGrowthTarget,
		growth <= kMemoryGrowthTarget ? "met" : "MISSED", prepare);

	std::vector<EventBuffer*> buffers;
	for (int32 i = 0; i < song.CountTracks(); i++)
		buffers.push_back(new EventBuffer);
	// Warm the buffers to their size, as a running player's are.
	(void)WalkWindows(&song, buffers, 0, false, false);

	PrintWalk("player windows (TryRenderWindow):", WalkWindows(&song, buffers, 0, false, false),
		WalkWindows(&song, buffers, 999, false, false));
	PrintWalk("player windows, an edit during the walk:",
		WalkWindows(&song, buffers, 0, true, false), WalkWindows(&song, buffers, 999, true, false));
	(void)song.PrepareWindows();
	PrintWalk("windows through RenderAll:", WalkWindows(&song, buffers, 0, false, true),
		WalkWindows(&song, buffers, 999, false, true), true);
	PrintWalk("windows through RenderAll, an edit:", WalkWindows(&song, buffers, 0, true, true),
		WalkWindows(&song, buffers, 999, true, true), true);

	// The audio side against an editor that changes the song and re-renders it, again and again.
	for (bool player : {true, false}) {
		(void)song.PrepareWindows();
		std::atomic<bool> stop{false};
		std::thread editor([&] {
			int32 bar = 0;
			while (!stop.load()) {
				Track* track = song.TrackAt(bar % song.CountTracks());
				track->Invalidate(bar * bench::kBar, (bar + 4) * bench::kBar);
				(void)song.PrepareWindows();
				(void)song.RenderAll(0, 1024 * bench::kBar);
				bar = (bar + 4) % 1000;
				// A user edits a few times a second at most.
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
		});
		double longest = 0;
		double longestCpu = 0;
		int32 silent = 0;
		int32 from = 0;
		int32 windows = 0;
		bool granted = RunAtRenderPriority([&] {
			double until = bench::Seconds() + 1.5;
			while (bench::Seconds() < until) {
				double begin = bench::Seconds();
				double beginCpu = ThreadCpuMs();
				if (player) {
					if (!song.TryRenderWindow(from, from + kWindow, buffers.data(),
							(int32)buffers.size()))
						silent++;
				} else
					(void)song.RenderAll(from, from + kWindow);
				longest = std::max(longest, (bench::Seconds() - begin) * 1000.0);
				longestCpu = std::max(longestCpu, ThreadCpuMs() - beginCpu);
				from = (from + kWindow) % (1000 * bench::kBar);
				windows++;
				std::this_thread::sleep_for(std::chrono::microseconds(500));
			}
		});
		stop = true;
		editor.join();
		std::printf("%-44s longest window %.3f ms (%.3f ms on the CPU) over %d windows (%d silent; "
					"%s)",
			player ? "audio side while the editor re-renders:"
				   : "RenderAll windows while the editor re-renders:",
			longest, longestCpu, windows, silent, PriorityText(granted));
		if (player)
			std::printf("   < %.1f ms: %s\n", kWorstTargetMs,
				longest < kWorstTargetMs ? "met" : "MISSED");
		else
			std::printf("   (baseline)\n");
	}

	for (EventBuffer* buffer : buffers)
		delete buffer;

	std::printf("\n");
	for (int32 bar : {0, 999})
		PlayerBlocksWhileEditing(&song, bar);
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	DeleteDatabases();
	return 0;
}
