// Chord matching against the shipped chord database, chord extraction from a played phrase of
// sixteen bars, and the automatic transposition of a placement, with items per second.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/PList.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"
#include "phrases/ChordMatch.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

#include "BenchSupport.h"

namespace {

constexpr int32 kBars = 16;

// Called by the benchmarks ahead of their timed loops, so loading is not measured.
std::unique_ptr<ChordDB> LoadShippedChords()
{
	std::string path = std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Chords.mvCHRD";
	return std::make_unique<ChordDB>(path.c_str());
}

// The key goes into both fIndex and fKey. fIndex has eight bits, so keys must stay at or below
// 127; those used here run from 55 to 74.
PhraseEvent KeyEvent(int32 start, int32 length, int32 key)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = length;
	event.fFlags = kEventAbsoluteForm;
	event.fIndex = (int8)key;
	event.fKey = (int16)key;
	event.fLevel = 1.0f;
	return event;
}

// A bar of C major, a bar that changes from A minor to D minor at half time, a bar of G7 with
// a passing note, and so on.
void FillPlayedPhrase(Phrase* phrase)
{
	// Every bar plays its own chord and, from the middle, the next one in the table: bar 0 has C
	// major then A minor, bar 3 has G7 then C major.
	const int32 chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {62, 65, 69, 74},
		{55, 59, 62, 65}};
	for (int32 bar = 0; bar < kBars; bar++) {
		int32 start = bar * 1024;
		const int32* first = chords[bar % 4];
		const int32* second = chords[(bar + 1) % 4];
		for (int32 i = 0; i < 4; i++) {
			// Notes of a chord enter 10 ticks apart, as a player's fingers do. The fourth starts
			// at 30 and ends at 530, so it overlaps the chord at 512 by 18 ticks.
			phrase->AddEvent(KeyEvent(start + i * 10, 500, first[i]));
			phrase->AddEvent(KeyEvent(start + 512 + i * 10, 500, second[i]));
		}
		phrase->AddEvent(KeyEvent(start + 900, 60, 71));
	}
	// Needed because the loop adds the two chords alternately, giving starts of 0, 512, 10, 522
	// and so on.
	phrase->SortEvents();
	phrase->SetLength(kBars * 1024);
}

// A minimal track that gives the same chord and scale at every position, with no instrument and no
// tags or values.
class OneChordTrack : public PlacementTrack {
public:
	OneChordTrack()
	{
		fChord.SetFromNoteList("Major", 0, 4, 7);
		fScale = Scale("Major", 0, nullptr);
	}

	int32 Kind() const override { return kTrackKindNone; }
	const Instrument* GetInstrument() const override { return nullptr; }
	void BuildContextForPlacement(PlacedPhrase*, const uint32** tags,
		const uint32** values) override
	{
		*tags = nullptr;
		*values = nullptr;
	}
	bool ChordAndScaleAt(int32, Chord* chord, Scale* scale) override
	{
		*chord = fChord;
		*scale = fScale;
		return true;
	}
	void ValidatePhrases() override {}
	void InvalidateAll() override {}

private:
	Chord fChord;
	Scale fScale;
};

void BM_FindChordCandidates(benchmark::State& state)
{
	std::unique_ptr<ChordDB> database = LoadShippedChords();
	auto result = std::make_unique<ChordMatchResult>();
	for (auto _ : state) {
		// Filled anew in each round, so every search starts from the same table. The keys are C,
		// C, E, G and B flat, and the 48 passed below is the lowest of them.
		int32 keys[kKeyTableSize] = {};
		keys[48] = keys[60] = keys[64] = keys[67] = keys[70] = 1;
		benchmark::DoNotOptimize(
			FindChordCandidates(keys, kChordMatchListMode, 48, database.get(), result.get()));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindChordCandidates);

void BM_FitNotesToChords(benchmark::State& state)
{
	std::unique_ptr<ChordDB> database = LoadShippedChords();
	Phrase played;
	FillPlayedPhrase(&played);
	for (auto _ : state) {
		PlacedPhrase placement(&played);
		PList output;
		// The fitted chords are deleted here in every round, which is part of the time. ItemAt's
		// result is cast so that delete knows the type.
		placement.FitNotesToChords(4, 0, database.get(), &output, true, 48);
		for (int32 i = 0; i < output.CountItems(); i++)
			delete (FittedChord*)output.ItemAt(i);
	}
	// Items are bars, 16 a round.
	state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_FitNotesToChords)->Unit(benchmark::kMillisecond);

void BM_AutoTranspose(benchmark::State& state)
{
	Phrase played;
	FillPlayedPhrase(&played);
	// Declared before the placement, so it is destroyed after the placement that refers to it.
	OneChordTrack track;
	PlacedPhrase placement(&played);
	placement.SetTrack(&track);
	// Generated once before the loop, so that transposing alone is timed. The rounds share this
	// placement and don't reset it.
	placement.Generate(nullptr, nullptr);
	for (auto _ : state)
		benchmark::DoNotOptimize(placement.AutoTranspose(40.0f));
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoTranspose)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
	return bench::RunBenchmarks(argc, argv);
}
