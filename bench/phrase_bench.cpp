// Phrase event storage, copies and the "pdef" chunk, tick snapping and the program's random
// generator: the figures behind the inline-storage and mask-only snapping choices.
#include <benchmark/benchmark.h>

#include "music/ChunkStream.h"
#include "phrases/Phrase.h"
#include "phrases/ProgramRandom.h"
#include "phrases/TickGrid.h"

namespace {

PhraseEvent Note(int32 start)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = 128;
	event.fFlags = kEventChordForm;
	event.fLevel = 1.0f;
	return event;
}

void Fill(Phrase* phrase, int32 count)
{
	for (int32 i = 0; i < count; i++)
		phrase->AddEvent(Note(i * 64));
}

// Up to 20 events stay in the inline array: no allocation.
void BM_AddEvents(benchmark::State& state)
{
	int32 count = (int32)state.range(0);
	for (auto _ : state) {
		Phrase phrase;
		Fill(&phrase, count);
		benchmark::DoNotOptimize(phrase.Events());
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddEvents)->Arg(20)->Arg(21)->Arg(1000);

void BM_InsertEventSorted(benchmark::State& state)
{
	int32 count = (int32)state.range(0);
	for (auto _ : state) {
		Phrase phrase;
		for (int32 i = 0; i < count; i++)
			phrase.InsertEvent(Note((i * 7919) % 4096), true);
		benchmark::DoNotOptimize(phrase.Events());
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertEventSorted)->Arg(20)->Arg(500);

void BM_Assign(benchmark::State& state)
{
	Phrase source;
	Fill(&source, (int32)state.range(0));
	Phrase copy;
	for (auto _ : state) {
		copy.Assign(source, true);
		benchmark::DoNotOptimize(copy.Events());
	}
}
BENCHMARK(BM_Assign)->Arg(8)->Arg(20)->Arg(200);

void BM_PdefRoundTrip(benchmark::State& state)
{
	Phrase source;
	Fill(&source, (int32)state.range(0));
	ChunkStream stream;
	Phrase read;
	for (auto _ : state) {
		stream.Reset();
		source.WriteChunk(&stream);
		ChunkStream reader(stream.Buffer(), stream.Position());
		benchmark::DoNotOptimize(read.ReadChunk(&reader));
	}
	state.SetBytesProcessed(state.iterations() * stream.Position());
}
BENCHMARK(BM_PdefRoundTrip)->Arg(20)->Arg(500);

void BM_SnapTickNearest(benchmark::State& state)
{
	int32 grid = (int32)state.range(0);
	int32 tick = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(SnapTickNearest(tick, grid));
		tick += 37;
	}
}
BENCHMARK(BM_SnapTickNearest)->Arg(64)->Arg(170)->Arg(85);

void BM_Random(benchmark::State& state)
{
	SetRandomSeed(kInitialRandomState);
	for (auto _ : state)
		benchmark::DoNotOptimize(Random());
}
BENCHMARK(BM_Random);

}  // namespace

BENCHMARK_MAIN();
