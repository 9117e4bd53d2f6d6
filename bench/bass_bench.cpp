// The bass generator's working steps at their largest: grouping a full table of 128 events into
// a few notes, and a whole run of the generator over a 128-event rhythm, in events per second.
#include <benchmark/benchmark.h>

#include "generators/ApplyContext.h"
#include "generators/BassGenerator.h"
#include "generators/GeneratorRegistry.h"
#include "generators/NoteGrouping.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "BenchSupport.h"

namespace {

// Lengths that vary so that every merge rule comes into play.
void FillLengths(int32* lengths)
{
	const int32 pattern[] = {256, 128, 64, 64, 192, 32, 32, 512};
	for (int32 i = 0; i < kMaxSpreadEvents; i++)
		lengths[i] = pattern[i % 8];
}

void BM_GroupEventsByLength(benchmark::State& state)
{
	int32 lengths[kMaxSpreadEvents];
	int32 labels[kMaxSpreadEvents];
	FillLengths(lengths);
	int32 groups = (int32)state.range(0);
	for (auto _ : state) {
		GroupEventsByLength(kMaxSpreadEvents, lengths, groups, labels);
		benchmark::DoNotOptimize(labels);
	}
	state.SetItemsProcessed(state.iterations() * kMaxSpreadEvents);
}
BENCHMARK(BM_GroupEventsByLength)->Arg(3)->Arg(8);

void BM_ApplyBassGenerator(benchmark::State& state)
{
	Phrase owner;
	Modificator* generator = DefineBassGenerator(&owner);
	// "Use All Scale Notes", "Up-Down", "Alternating", a two-note lead-in.
	const float values[] = {6.0f, 3.0f, 2.0f, 3.0f, 1.0f, 2.0f};
	for (int32 i = 0; i < kBassParamCount; i++) {
		generator->SetParamConstant(i, values[i]);
		generator->fParams[i].fSeed = 0x5EED + (uint32)i;
		generator->fParams[i].fFlags |= kParamSeedFixed;
	}
	const int32 major[] = {0, 2, 4, 5, 7, 9, 11};
	ApplyContext context;
	context.Add(FourCC('C', 'h', 'd', 'N'), 3);
	context.Add(FourCC('C', 't', 'B', 'a'), 48);
	context.Add(FourCC('C', 't', '0', '0'), 48);
	context.Add(FourCC('S', 'c', 'l', 'N'), 7);
	context.AddIndexed(FourCC('S', 'c', '0', '0'), 7, major);
	context.Add(FourCC('X', 'n', 'o', 't'), 57);
	context.Add(FourCC('X', 'f', 'l', 'g'), 0x11);

	int32 lengths[kMaxSpreadEvents];
	FillLengths(lengths);
	Phrase rhythm;
	int32 start = 0;
	for (int32 i = 0; i < kMaxSpreadEvents; i++) {
		PhraseEvent event;
		event.fStart = start;
		event.fLength = lengths[i];
		event.fLevel = 1.0f;
		event.fLevelCode = -1;
		rhythm.AddEvent(event);
		start += lengths[i];
	}
	rhythm.SetLength(start);

	PlacedPhrase placement;
	placement.SetLength(start);
	for (auto _ : state) {
		Phrase* phrase = placement.GetPhrase();
		phrase->MakeEmpty();
		for (int32 i = 0; i < rhythm.CountEvents(); i++)
			phrase->AddEvent(*rhythm.GetEvent(i));
		ApplyBassGenerator(generator, &placement, context.fTags, context.fValues);
		benchmark::DoNotOptimize(phrase->Events());
	}
	state.SetItemsProcessed(state.iterations() * kMaxSpreadEvents);
}
BENCHMARK(BM_ApplyBassGenerator);

}  // namespace

int main(int argc, char** argv)
{
	return bench::RunBenchmarks(argc, argv);
}
