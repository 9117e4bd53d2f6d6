// Player windows: peak memory of songs of 32 tracks x 100 and x 1,024 bars; the mean and worst
// 256-tick window at the start and the end of the long song, rendered as the player does
// (TryRenderWindow) and, for comparison, through RenderAll of the window, with and without an
// edit made during the walk; and the longest time the audio side spends in a window while an
// editor thread keeps re-rendering. Each beside its target.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "composition/EventBuffer.h"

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

void PrintWalk(const char* label, const WindowFigures& first, const WindowFigures& last)
{
	std::printf("%-44s bar 1: mean %.4f ms worst %.4f ms | bar 1,000: mean %.4f ms worst %.4f ms"
				"   worst < %.1f ms: %s\n",
		label, first.mean, first.worst, last.mean, last.worst, kWorstTargetMs,
		std::max(first.worst, last.worst) < kWorstTargetMs ? "met" : "MISSED");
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
		WalkWindows(&song, buffers, 999, false, true));
	PrintWalk("windows through RenderAll, an edit:", WalkWindows(&song, buffers, 0, true, true),
		WalkWindows(&song, buffers, 999, true, true));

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
		int32 silent = 0;
		int32 from = 0;
		double until = bench::Seconds() + 1.5;
		int32 windows = 0;
		while (bench::Seconds() < until) {
			double begin = bench::Seconds();
			if (player) {
				if (!song.TryRenderWindow(from, from + kWindow, buffers.data(),
						(int32)buffers.size()))
					silent++;
			} else
				(void)song.RenderAll(from, from + kWindow);
			longest = std::max(longest, (bench::Seconds() - begin) * 1000.0);
			from = (from + kWindow) % (1000 * bench::kBar);
			windows++;
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
		stop = true;
		editor.join();
		std::printf("%-44s longest window %.3f ms over %d windows (%d silent)   < %.1f ms: %s\n",
			player ? "audio side while the editor re-renders:"
				   : "RenderAll windows while the editor re-renders:",
			longest, windows, silent, kWorstTargetMs, longest < kWorstTargetMs ? "met" : "MISSED");
	}

	for (EventBuffer* buffer : buffers)
		delete buffer;
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	DeleteDatabases();
	return 0;
}
