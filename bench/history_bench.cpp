// Storing versions of a composition in the history as editing does: a whole serialisation per
// store, and parameter drags that replace their previous version.
#include <memory>

#include <benchmark/benchmark.h>

#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "BenchSupport.h"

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

}  // namespace

int main(int argc, char** argv)
{
	return bench::RunBenchmarks(argc, argv);
}
