// Storing versions of a composition in the history as editing does: the version an edit's end
// records in a 32-track song of 100 and of 1,000 bars beside its targets (the cost of what the
// edit changed, not of the song), stores of small songs, and parameter drags that replace their
// previous version.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/ChunkStream.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "BenchSupport.h"
#include "CompositionBenchSupport.h"

namespace {

constexpr int32 kBeat = 256;
constexpr int32 kFragments = 32;
constexpr int32 kNotesPerPhrase = 16;

StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	parent->AppendChild(unit);
	return unit;
}

// A song of one verse with one line of four-beat fragments and tracks with a phrase on each.
void BuildSong(Composition* composition, int32 trackCount)
{
	StructureUnit* line = AddUnit(AddUnit(composition->RootUnit(), "Verse1", 0), "Line1", 0);
	for (int32 i = 0; i < kFragments; i++) {
		char name[8];
		snprintf(name, sizeof(name), "F%d", (int)i);
		AddUnit(line, name, 4 * kBeat);
	}
	composition->InvalidateStructure();
	composition->UpdateStructure();

	Phrase phrase;
	phrase.SetName("pattern");
	phrase.SetLength(4 * kBeat);
	for (int32 n = 0; n < kNotesPerPhrase; n++) {
		PhraseEvent event;
		event.fStart = n * kBeat / 4;
		event.fLength = kBeat / 4;
		event.fKey = (int16)(48 + n);
		event.fIndex = (int8)(48 + n);
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		phrase.AddEvent(event);
	}
	for (int32 t = 0; t < trackCount; t++) {
		Track* track = composition->AddTrack(nullptr);
		for (int32 i = 0; i < kFragments; i++) {
			PlacedPhrase* placement = new PlacedPhrase(&phrase);
			if (track->AddPhrase(placement, i * 4 * kBeat) == 0)
				delete placement;
		}
	}
}

void BM_StoreComposition(benchmark::State& state)
{
	Composition composition;
	BuildSong(&composition, (int32)state.range(0));
	History history;
	history.Open(nullptr);
	int32 stores = 0;
	for (auto _ : state) {
		if (history.StoreComposition("Note editing finished", &composition) != 0)
			state.SkipWithError("store failed");
		// Keep the table small so that only the store itself is measured.
		if (++stores % 100 == 0) {
			state.PauseTiming();
			history.Open(nullptr);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreComposition)->Arg(1)->Arg(8)->Arg(32);

void BM_CoalescedParameterDrag(benchmark::State& state)
{
	Composition composition;
	BuildSong(&composition, 8);
	History history;
	history.Open(nullptr);
	for (auto _ : state) {
		if (history.StoreComposition("*Phrase generator parameter changed", &composition) != 0)
			state.SkipWithError("store failed");
	}
	state.counters["versions"] = history.CountVersions();
}
BENCHMARK(BM_CoalescedParameterDrag);

// The recording of a version after a small edit: within a frame, and at 1,000 bars at most
// this much dearer than at 100.
constexpr double kRecordTargetMs = 16.0;
constexpr double kRecordRatioTarget = 1.5;

struct Recording {
	double meanMs = 0;
	double worstMs = 0;
	double wholeWriteMs = 0;
	double megabytes = 0;
	// Means of the parts: regenerating, storing, writing the files.
	double prepareMs = 0;
	double storeMs = 0;
	double flushMs = 0;
	// The writer thread's part after the flush handed the files over.
	double writerMs = 0;
};

// A 32-track song of the bars, with its titled history in the folder; each round one edit
// (a placement in the middle of one track taken out, or put back) and then what the editor does
// at the edit's end: the tracks regenerate what the edit left, the version is stored when the
// song changed and written out at once.
Recording RecordAfterSmallEdits(const bench::SongParts& parts, const std::string& folder,
	int32 bars)
{
	constexpr int32 kTracks = 32;
	const int32 rounds = bench::Pick(12, 2);
	Recording result;
	Composition composition;
	bench::BuildStructure(&composition, bars);
	bench::AddTracks(&composition, parts, kTracks, bars, 4, 256);
	(void)composition.PrepareWindows();
	History history;
	// As the editor writes: behind the edits.
	history.SetWritesInBackground(true);
	history.SetBaseFolder(folder.c_str());
	const std::string path = folder + "/song" + std::to_string(bars) + ".mvCOMP";
	history.Open(path.c_str());
	(void)history.StoreComposition("Composition opened", &composition);
	history.Flush(false);

	{
		ChunkStream whole;
		const double start = bench::Seconds();
		(void)composition.WriteChunks(&whole);
		result.wholeWriteMs = (bench::Seconds() - start) * 1000.0;
		result.megabytes = whole.Position() / (1024.0 * 1024.0);
	}

	double sum = 0;
	PlacedPhrase* taken = nullptr;
	int32 takenAt = 0;
	for (int32 round = 0; round < rounds; round++) {
		Track* track = composition.TrackAt(round / 2 % kTracks);
		if (taken == nullptr) {
			PlacedPhrase* placement = track->PhraseAt(track->CountPhrases() / 2);
			takenAt = placement != nullptr ? placement->GetPosition() : 0;
			taken = placement != nullptr ? track->RemovePhrase(placement, false, true) : nullptr;
		} else {
			if (track->AddPhrase(taken, takenAt) == 0)
				delete taken;
			taken = nullptr;
		}
		const double start = bench::Seconds();
		(void)composition.GeneratePending();
		const double prepared = bench::Seconds();
		bool stored = false;
		(void)history.StoreComposition("Phrases moved", &composition, true, &stored);
		const double storedAt = bench::Seconds();
		history.Flush(false);
		const double end = bench::Seconds();
		const double ms = (end - start) * 1000.0;
		result.prepareMs += (prepared - start) * 1000.0 / rounds;
		result.storeMs += (storedAt - prepared) * 1000.0 / rounds;
		result.flushMs += (end - storedAt) * 1000.0 / rounds;
		// The user's next edit comes later than the writer's end of this one's files.
		history.WaitForWrites();
		result.writerMs += (bench::Seconds() - end) * 1000.0 / rounds;
		if (!stored)
			std::printf("  (round %d stored no version)\n", (int)round);
		sum += ms;
		result.worstMs = std::max(result.worstMs, ms);
	}
	delete taken;
	result.meanMs = sum / rounds;
	history.Close();
	return result;
}

void ReportRecording()
{
	bench::TempFolder folder("history-bench");
	bench::SongParts parts;
	bench::LoadDatabases(folder, &parts);
	if (parts.generators.empty()) {
		std::printf("recording a version: no generator presets in the databases\n\n");
		return;
	}
	const Recording small = RecordAfterSmallEdits(parts, folder.Path(), 100);
	const Recording large = RecordAfterSmallEdits(parts, folder.Path(), 1000);
	for (const auto& [bars, figure] : {std::pair{100, small}, std::pair{1000, large}}) {
		std::printf("recording a version after a small edit, 32 tracks x %5d bars (%.1f MiB): "
					"mean %.2f ms, worst %.2f ms   target < %.0f ms: %s\n"
					"  of which regenerating %.2f ms, storing %.2f ms, handing the files over %.2f "
					"ms; then the writer thread %.2f ms; a whole-song write takes %.2f ms\n",
			bars, figure.megabytes, figure.meanMs, figure.worstMs, kRecordTargetMs,
			bench::Verdict(figure.worstMs < kRecordTargetMs), figure.prepareMs, figure.storeMs,
			figure.flushMs, figure.writerMs, figure.wholeWriteMs);
	}
	const double ratio = small.meanMs > 0 ? large.meanMs / small.meanMs : 0;
	std::printf("recording a version at 1,000 against 100 bars: %.2fx   target <= %.1fx: %s\n\n",
		ratio, kRecordRatioTarget, bench::Verdict(ratio <= kRecordRatioTarget));
}

}  // namespace

int main(int argc, char** argv)
{
	const bool quick = bench::TakeQuick(&argc, argv);
	ReportRecording();
	if (quick) {
		static char kQuick[] = "--quick";
		std::vector<char*> arguments(argv, argv + argc);
		arguments.push_back(kQuick);
		arguments.push_back(nullptr);
		return bench::RunBenchmarks(argc + 1, arguments.data());
	}
	return bench::RunBenchmarks(argc, argv);
}
