// Player windows: peak memory of songs of 32 tracks x 100 and x 1,024 bars, with the events every
// track publishes to the player; the mean and worst block of the song player (RenderBlock, 480
// frames: each window it enters is filled from the published events) at the start and the end
// of the long song, with and without an edit handed over during the walk, and, for comparison,
// the 256-tick windows through RenderAll; the longest block of the player while an editor thread
// keeps changing the song, handing it over and re-rendering it, with the windows held up
// (silent) counted against it; and the longest block played at real speed so that the MIDI
// scheduler takes in what it is sent as it would on a device, while an editor thread edits and
// re-renders, with held-up windows and dropped events counted against it. Wall time and the
// thread's CPU time beside each other; each figure beside its target. --quick: small songs and
// short walks, judged on nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <time.h>

#include "composition/CompositionServices.h"
#include "framework/PLocker.h"
#include "framework/PThread.h"
#include "platform/PlatThread.h"
#include "playback/InstrumentOutputs.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"

#include "CompositionBenchSupport.h"

namespace {

constexpr int32 kWindow = 256;
constexpr double kWorstTargetMs = 0.5;
constexpr double kMemoryTargetMiB = 40.0;
// Memory per bar of the long song against that of the short one: linear in the placements.
constexpr double kMemoryGrowthTarget = 1.2;

// Windows of a walk, songs' lengths and how long the audio side plays against the editor.
int32 Windows()
{
	return bench::Pick(256, 16);
}

int32 LongBars()
{
	return bench::Pick(1024, 128);
}

int32 ShortBars()
{
	return bench::Pick(100, 16);
}

int32 Tracks()
{
	return bench::Pick(32, 4);
}

// The bar the walks at the end of the long song start at.
int32 EndBar()
{
	return LongBars() - 25;
}

// CPU time of the calling thread: a block's cost without the time the machine gave to others.
double ThreadCpuMs()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

struct WindowFigures {
	double mean = 0;
	double worst = 0;
	double meanCpu = 0;
	double worstCpu = 0;
};

// The baseline: Windows() 256-tick windows from bar on through RenderAll; with edit set, one
// placement ahead of the walk is changed a quarter of the way in.
WindowFigures WalkRenderAll(Composition* composition, int32 bar, bool edit)
{
	WindowFigures figures;
	int32 from = bar * bench::kBar;
	double total = 0;
	double totalCpu = 0;
	for (int32 w = 0; w < Windows(); w++, from += kWindow) {
		if (edit && w == Windows() / 4) {
			Track* track = composition->TrackAt(5 % composition->CountTracks());
			int32 at = from + 8 * bench::kBar;
			track->Invalidate(at, at + 4 * bench::kBar);
		}
		const double start = bench::Seconds();
		const double startCpu = ThreadCpuMs();
		(void)composition->RenderAll(from, from + kWindow);
		const double ms = (bench::Seconds() - start) * 1000.0;
		const double cpu = ThreadCpuMs() - startCpu;
		total += ms;
		totalCpu += cpu;
		figures.worst = std::max(figures.worst, ms);
		figures.worstCpu = std::max(figures.worstCpu, cpu);
	}
	figures.mean = total / Windows();
	figures.meanCpu = totalCpu / Windows();
	return figures;
}

// The player's windows are held to the target; the waiting RenderAll path is printed beside
// them as the baseline it replaced. Wall time, then the CPU time in brackets.
void PrintWalk(const char* label, const WindowFigures& first, const WindowFigures& last,
	bool baseline = false)
{
	std::printf("%-41s bar 1: mean %.4f (%.4f) worst %.4f (%.4f) ms | bar %d: mean %.4f (%.4f) "
				"worst %.4f (%.4f) ms",
		label, first.mean, first.meanCpu, first.worst, first.worstCpu, (int)EndBar() + 1, last.mean,
		last.meanCpu, last.worst, last.worstCpu);
	if (baseline)
		std::printf("   (baseline)\n");
	else
		std::printf("   worst < %.1f ms: %s\n", kWorstTargetMs,
			bench::Verdict(std::max(first.worst, last.worst) < kWorstTargetMs));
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

constexpr int32 kBlockFrames = 480;
constexpr int32 kRate = 48000;

// The player's instruments: the synthesizer's queue takes everything and keeps nothing, MIDI
// goes to a scheduler whose timer sends (to no port) at the clock the blocks move.
struct PlayerOutputs {
	PlayerOutputs() : midi(true)
	{
		SetAudioSampleRate(kRate);
		midi.Scheduler()->SetClockSource(&clock);
		SetInstrumentOutputs(&synth, &midi);
	}
	~PlayerOutputs() { SetInstrumentOutputs(nullptr, nullptr); }

	DiscardingSynth synth;
	MidiDevices midi;
	std::atomic<uint64> clock{0};
};

// Blocks of the player from bar on, back to back (Windows() windows' worth); with edit set, a
// placement ahead of the walk is changed and handed over a quarter of the way in (outside the
// timed blocks).
WindowFigures WalkPlayerBlocks(Composition* song, int32 bar, bool edit)
{
	PlayerOutputs outputs;
	RTSongRenderer player(song, false, false, false);
	player.Start(bar * bench::kBar, 0, -1, false);
	std::vector<float> mix(kBlockFrames * 2, 0.0f);
	const uint64 beat =
		(uint64)(song->TickToTime((bar + 1) * bench::kBar) - song->TickToTime(bar * bench::kBar))
		/ 4;
	const int32 blocks = (int32)((uint64)Windows() * beat / kBlockFrames);
	WindowFigures figures;
	double total = 0;
	double totalCpu = 0;
	uint64 blockStart = 0;
	for (int32 b = 0; b < blocks; b++, blockStart += kBlockFrames) {
		if (edit && b == blocks / 4) {
			Track* track = song->TrackAt(5 % song->CountTracks());
			int32 at = bar * bench::kBar + (int32)((uint64)b * kBlockFrames * 256 / beat)
				+ 8 * bench::kBar;
			track->Invalidate(at, at + 4 * bench::kBar);
			player.CompositionChanged();
		}
		outputs.clock.store(blockStart);
		const double start = bench::Seconds();
		const double startCpu = ThreadCpuMs();
		player.RenderBlock(blockStart, kBlockFrames, mix.data(), nullptr, nullptr);
		const double ms = (bench::Seconds() - start) * 1000.0;
		const double cpu = ThreadCpuMs() - startCpu;
		// The first block starts the run: as the engine's, outside the figures.
		if (b == 0)
			continue;
		total += ms;
		totalCpu += cpu;
		figures.worst = std::max(figures.worst, ms);
		figures.worstCpu = std::max(figures.worstCpu, cpu);
	}
	figures.mean = total / std::max(blocks - 1, 1);
	figures.meanCpu = totalCpu / std::max(blocks - 1, 1);
	player.RequestStop();
	player.RenderBlock(blockStart, kBlockFrames, mix.data(), nullptr, nullptr);
	return figures;
}

// The song player's blocks of 480 frames from bar startBar, one every 10 ms as a device asks
// for them, while an editor thread changes a track, has the player prepare the change and
// re-renders the whole song, over and over. MIDI goes to a scheduler whose timer sends (to no
// port) at the player's clock, which moves with the blocks as a device's would.
void PlayerBlocksWhileEditing(Composition* song, int32 startBar)
{
	PlayerOutputs outputs;
	std::atomic<uint64>& clock = outputs.clock;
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
				(void)song->RenderAll(0, LongBars() * bench::kBar);
				edits++;
				bar = startBar + (bar - startBar + 4) % 16;
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
		});
		double longest = 0;
		double longestCpu = 0;
		double total = 0;
		double totalCpu = 0;
		int32 blocks = 0;
		std::vector<double> times;
		const int32 blockCount = (int32)(bench::Pick(5.0, 0.3) * kRate / kBlockFrames);
		times.reserve((size_t)blockCount);
		uint64 blockStart = kBlockFrames;
		bool granted = RunAtRenderPriority([&] {
			const auto period = std::chrono::microseconds(1000000LL * kBlockFrames / kRate);
			auto due = std::chrono::steady_clock::now();
			for (int32 b = 0; b < blockCount; b++) {
				std::this_thread::sleep_until(due);
				due += period;
				clock.store(blockStart);
				double begin = bench::Seconds();
				double beginCpu = ThreadCpuMs();
				player.RenderBlock(blockStart, kBlockFrames, mix.data(), nullptr, nullptr);
				double ms = (bench::Seconds() - begin) * 1000.0;
				double cpu = ThreadCpuMs() - beginCpu;
				longestCpu = std::max(longestCpu, cpu);
				longest = std::max(longest, ms);
				times.push_back(ms);
				total += ms;
				totalCpu += cpu;
				blocks++;
				blockStart += kBlockFrames;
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
		// Every held-up window sent nothing new in its block: the player's silent windows.
		const int32 held = player.SkippedWindows();
		const int32 dropped = player.DroppedEvents();
		std::printf("player RenderBlock from bar %-5d at real speed while editing: longest %.3f ms "
					"(%.3f ms on the CPU), 99.9%% under %.3f ms, mean %.4f ms (%.4f ms on the CPU) "
					"over %d blocks (%d edits; %s)\n"
					"  %d of %d windows held up (silent), %d events dropped   longest < %.1f ms, "
					"no window held up, no event dropped: %s\n",
			startBar + 1, longest, longestCpu, p999, total / blocks, totalCpu / blocks, blocks,
			edits.load(), PriorityText(granted), held, windows, dropped, kWorstTargetMs,
			bench::Verdict(longest < kWorstTargetMs && held == 0 && dropped == 0));
		player.RequestStop();
		player.RenderBlock(blockStart, kBlockFrames, mix.data(), nullptr, nullptr);
	}
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	bench::TempFolder folder("render-window-bench");
	bench::SongParts parts;
	bench::LoadDatabases(folder, &parts);
	double databaseMiB = bench::CurrentMemoryMiB();

	double shortMiB = 0;
	{
		Composition song;
		bench::BuildStructure(&song, ShortBars());
		bench::AddTracks(&song, parts, Tracks(), ShortBars(), 4, 256);
		(void)song.PrepareWindows();
		double memory = bench::CurrentMemoryMiB() - databaseMiB;
		shortMiB = memory;
		std::printf("%d x %d bars: %.1f MiB above the databases   target < %.0f MiB: %s   peak "
					"memory %.1f MiB\n",
			(int)Tracks(), (int)ShortBars(), memory, kMemoryTargetMiB,
			bench::Verdict(memory < kMemoryTargetMiB), bench::PeakMemoryMiB());
	}

	Composition song;
	bench::BuildStructure(&song, LongBars());
	bench::AddTracks(&song, parts, Tracks(), LongBars(), 4, 256);
	double start = bench::Seconds();
	(void)song.PrepareWindows();
	double prepare = (bench::Seconds() - start) * 1000.0;
	double longMiB = bench::CurrentMemoryMiB() - databaseMiB;
	double growth =
		shortMiB > 0 ? (longMiB / (double)LongBars()) / (shortMiB / (double)ShortBars()) : 0;
	std::printf("%d x %d bars: %.1f MiB above the databases (peak memory %.1f MiB), per bar "
				"%.2fx the %d-bar song's   target <= %.1fx: %s; the editor's regeneration took "
				"%.0f ms\n",
		(int)Tracks(), (int)LongBars(), longMiB, bench::PeakMemoryMiB(), growth, (int)ShortBars(),
		kMemoryGrowthTarget, bench::Verdict(growth <= kMemoryGrowthTarget), prepare);
	std::printf("window times: wall time, the thread's CPU time in brackets\n\n");

	// The player's walks at the render thread's priority, as the engine plays them.
	WindowFigures walks[4];
	(void)RunAtRenderPriority([&] {
		for (int32 i = 0; i < 4; i++)
			walks[i] = WalkPlayerBlocks(&song, i % 2 == 0 ? 0 : EndBar(), i >= 2);
	});
	PrintWalk("player blocks (RenderBlock, 480 frames):", walks[0], walks[1]);
	PrintWalk("player blocks, an edit handed over:", walks[2], walks[3]);
	(void)song.PrepareWindows();
	PrintWalk("windows through RenderAll:", WalkRenderAll(&song, 0, false),
		WalkRenderAll(&song, EndBar(), false), true);
	PrintWalk("windows through RenderAll, an edit:", WalkRenderAll(&song, 0, true),
		WalkRenderAll(&song, EndBar(), true), true);

	// The audio side against an editor that changes the song, hands it over and re-renders it,
	// again and again; the player's blocks back to back (twice real speed), RenderAll's windows
	// as the baseline.
	for (bool player : {true, false}) {
		(void)song.PrepareWindows();
		PlayerOutputs outputs;
		RTSongRenderer songPlayer(&song, false, false, false);
		songPlayer.Start(0, 0, -1, true);
		std::atomic<bool> stop{false};
		std::thread editor([&] {
			int32 bar = 0;
			while (!stop.load()) {
				Track* track = song.TrackAt(bar % song.CountTracks());
				{
					PAutoLocker renderLocker(song.RenderLocker());
					track->Invalidate(bar * bench::kBar, (bar + 4) * bench::kBar);
				}
				if (player)
					songPlayer.CompositionChanged();
				else
					(void)song.PrepareWindows();
				(void)song.RenderAll(0, LongBars() * bench::kBar);
				bar = (bar + 4) % EndBar();
				// A user edits a few times a second at most.
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
		});
		double longest = 0;
		double longestCpu = 0;
		double total = 0;
		double totalCpu = 0;
		int32 from = 0;
		int32 steps = 0;
		std::vector<float> mix(kBlockFrames * 2, 0.0f);
		bool granted = RunAtRenderPriority([&] {
			double until = bench::Seconds() + bench::Pick(1.5, 0.2);
			uint64 blockStart = 0;
			while (bench::Seconds() < until) {
				double begin = bench::Seconds();
				double beginCpu = ThreadCpuMs();
				if (player) {
					outputs.clock.store(blockStart);
					songPlayer.RenderBlock(blockStart, kBlockFrames, mix.data(), nullptr, nullptr);
					blockStart += kBlockFrames;
				} else {
					(void)song.RenderAll(from, from + kWindow);
					from = (from + kWindow) % (EndBar() * bench::kBar);
				}
				const double ms = (bench::Seconds() - begin) * 1000.0;
				const double cpu = ThreadCpuMs() - beginCpu;
				if (steps > 0) {
					longest = std::max(longest, ms);
					longestCpu = std::max(longestCpu, cpu);
				}
				total += ms;
				totalCpu += cpu;
				steps++;
				std::this_thread::sleep_for(std::chrono::microseconds(5000));
			}
		});
		stop = true;
		editor.join();
		const int32 held = songPlayer.SkippedWindows();
		songPlayer.RequestStop();
		songPlayer.RenderBlock(0, kBlockFrames, mix.data(), nullptr, nullptr);
		std::printf("%-46s longest %.3f ms (%.3f), mean %.4f ms (%.4f) over %d %s (%s)",
			player ? "player blocks while the editor hands over:"
				   : "RenderAll windows while the editor re-renders:",
			longest, longestCpu, total / std::max(steps, 1), totalCpu / std::max(steps, 1), steps,
			player ? "blocks" : "windows", PriorityText(granted));
		if (player)
			std::printf(", %d windows held up   longest < %.1f ms and none held up: %s\n", held,
				kWorstTargetMs, bench::Verdict(longest < kWorstTargetMs && held == 0));
		else
			std::printf("   (baseline)\n");
	}

	std::printf("\n");
	for (int32 bar : {0, EndBar()})
		PlayerBlocksWhileEditing(&song, bar);
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	DeleteDatabases();
	return 0;
}
