// Every registered generator making 64 bars of 4/4 at 120 BPM over a C major chord with its
// default parameters, and the built variations applied one after another, and each alone, to a
// phrase of 1,000 notes. Generators and variations that are not built yet are left out.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/PList.h"
#include "generators/ApplyContext.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "generators/VariationRegistry.h"
#include "music/Chord.h"
#include "music/DatabaseRegistry.h"
#include "music/Scale.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "BenchSupport.h"

namespace {

constexpr int32 kBars = 64;
constexpr int32 kBeatsPerBar = 4;
constexpr int32 kBeatTicks = 256;
// This comes to 64 * 4 * 256 = 65,536 ticks, the length both generator benchmarks ask for.
constexpr int32 kGeneratedTicks = kBars * kBeatsPerBar * kBeatTicks;
constexpr int32 kNoteCount = 1000;
// Four notes a beat.
constexpr int32 kNoteStep = 64;

const int16 kMajorTriad[] = {0, 4, 7};
const int16 kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};

// The benchmarks read these four during the run, so main has to fill them before it calls
// RunBenchmarks. BuildContext hands out the addresses of the chord and the scale.
Chord sChord;
Scale sScale("Major", 7, kMajorScale);
// Benchmarks refer to these by index, so the order must stay fixed between registration and the
// end of the run.
std::vector<std::unique_ptr<Modificator>> sVariations;
Phrase sNotes;

// Describes one placement to the generators: 4/4 at 120 BPM over the shared chord and scale. The
// length serves as the unit length too, so the placement fills its unit from end to end. The
// placement has to be set up by the caller and outlive the use of the context.
void BuildContext(ApplyContext* context, PlacedPhrase* placement, int32 length)
{
	GeneratorContextSource source;
	source.fBeatsPerBar = kBeatsPerBar;
	source.fTempo = 120.0f;
	source.fLength = length;
	source.fChord = &sChord;
	source.fScale = &sScale;
	source.fUnitLength = length;
	source.fPlacement = placement;
	BuildGeneratorContext(context, source);
}

// A rhythm generator writes its events into the placement's source phrase.
void BM_RhythmGenerator(benchmark::State& state, const Phrase* generator)
{
	PlacedPhrase placement;
	placement.SetLength(kGeneratedTicks);
	ApplyContext context;
	BuildContext(&context, &placement, kGeneratedTicks);
	// The benchmark applies its own copy, so the generator held by the database is not the object
	// being run.
	Modificator rhythm(*generator->GetGenerator());
	int64 events = 0;
	for (auto _ : state) {
		rhythm.Apply(&placement, context.fTags, context.fValues);
		// Counts are summed round by round, so the rate is right even when rounds yield different
		// numbers of events. The "events" counter further down shows the last round alone.
		events += placement.GetPhrase()->CountEvents();
		benchmark::DoNotOptimize(placement.GetPhrase()->Events());
	}
	state.SetItemsProcessed(events);
	state.counters["events"] = (double)placement.GetPhrase()->CountEvents();
}

// A note generator runs its rhythm generator, then itself, as a placement regenerates.
void BM_NoteGenerator(benchmark::State& state, const Phrase* generator)
{
	// The database's phrase is const and has its own length, so a local copy is stretched to the
	// 64 bars before the placement receives it.
	Phrase phrase;
	phrase.CopyFrom(*generator);
	phrase.SetLength(kGeneratedTicks);
	PlacedPhrase placement;
	placement.SetPhrase(phrase);
	placement.SetLength(kGeneratedTicks);
	ApplyContext context;
	BuildContext(&context, &placement, kGeneratedTicks);
	int64 events = 0;
	for (auto _ : state) {
		// The flag is set again in every round, so that Generate is asked for new events and not
		// for those of the round before.
		placement.GetPhrase()->AddFlags(kPhraseRegenerate);
		placement.Generate(context.fTags, context.fValues);
		events += placement.GetRendered()->CountEvents();
		benchmark::DoNotOptimize(placement.GetRendered()->Events());
	}
	state.SetItemsProcessed(events);
	state.counters["events"] = (double)placement.GetRendered()->CountEvents();
}

// Chord notes climbing through the chord, four a beat, with the three rhythm levels.
void BuildNotePhrase()
{
	// Note 5, for example, starts at tick 320 with index 2 (5 % 3), offset 1 (5 / 3 % 2) and level
	// code -3. Index and offset together repeat every six notes: the three chord notes at offset
	// 0, then the same three at offset 1.
	for (int32 i = 0; i < kNoteCount; i++) {
		PhraseEvent note;
		note.fStart = i * kNoteStep;
		note.fLength = kNoteStep;
		note.fLevel = 1.0f;
		note.fFlags = 0x11;
		note.fIndex = (int8)(i % 3);
		note.fOffset = (int8)(i / 3 % 2);
		// The four notes of a beat get the codes -1, -3, -2, -3.
		note.fLevelCode = (int8)(i % 4 == 0 ? -1 : i % 2 == 0 ? -2 : -3);
		sNotes.AddEvent(note);
	}
	sNotes.SetName("Benchmark Notes");
	// The length is 64,000 ticks, the end of the last note, so no rest follows it.
	sNotes.SetLength(kNoteCount * kNoteStep);
}

// Applies the variations [first, last) in order to a fresh copy of the notes each round; the
// copy is part of what is timed.
void BM_Variations(benchmark::State& state, size_t first, size_t last)
{
	PlacedPhrase placement;
	placement.SetPhrase(sNotes);
	ApplyContext context;
	BuildContext(&context, &placement, sNotes.Length());
	std::vector<std::unique_ptr<Modificator>> chain;
	// The chain is copied before the timed loop. With last equal to first + 1 it holds a single
	// variation.
	for (size_t i = first; i < last; i++)
		chain.push_back(std::make_unique<Modificator>(*sVariations[i]));
	for (auto _ : state) {
		// Renders the plain notes again, otherwise each round would vary the output of the round
		// before and the work would drift.
		placement.Generate(context.fTags, context.fValues);
		for (auto& variation : chain)
			variation->Apply(&placement, context.fTags, context.fValues);
		benchmark::DoNotOptimize(placement.GetRendered()->Events());
	}
	// Items are the 1,000 notes going in, whatever the chain's length or the number of notes
	// coming out, so the full chain and a single variation are measured by the same unit.
	state.SetItemsProcessed(state.iterations() * kNoteCount);
	state.counters["notes_after"] = (double)placement.GetRendered()->CountEvents();
}

}  // namespace

int main(int argc, char** argv)
{
	sChord.Set("Major", 3, kMajorTriad, kKeyboardChord, -1);
	sChord.SetRoot(0);
	sScale.SetRoot(0);
	BuildNotePhrase();

	// The registry as start-up builds it, without a file to load.
	char folderTemplate[] = "/tmp/melvanta-generator-bench-XXXXXX";
	// mkdtemp fills in the X characters in place and returns the same array, so folder stays valid
	// until main ends.
	const char* folder = mkdtemp(folderTemplate);
	if (folder == nullptr) {
		fprintf(stderr, "generator_bench: no temporary folder\n");
		return 1;
	}
	std::string path = std::string(folder) + "/Phrases.mvPHRS";
	// The list exists before the database is built and is deleted after it.
	gRhythmGenerators = new PList;
	InstallGeneratorServices();
	PhraseDB* database = new PhraseDB(path.c_str());
	database->SetFlag(kDBNoAutoSave, true);

	for (int32 i = 0; i < database->CountRhythmGenerators(); i++) {
		// The lambda keeps this pointer and runs later, inside RunBenchmarks, so the database must
		// not be deleted before that returns.
		const Phrase* generator = database->RhythmGeneratorAt(i);
		benchmark::RegisterBenchmark((std::string("Generate64Bars/") + generator->Name()).c_str(),
			[generator](benchmark::State& state) { BM_RhythmGenerator(state, generator); })
			->Unit(benchmark::kMicrosecond);
	}
	for (int32 i = 0; i < database->CountRecords(); i++) {
		const Phrase* generator = database->PhraseAt(i);
		// The null test has to stand before the calls on the phrase. Records that are not built
		// in, or hold plain notes, are passed over.
		if (!database->RecordAt(i)->fBuiltIn || generator == nullptr || !generator->IsGenerator()
			|| generator->GetGenerator() == nullptr)
			continue;
		benchmark::RegisterBenchmark((std::string("Generate64Bars/") + generator->Name()).c_str(),
			[generator](benchmark::State& state) { BM_NoteGenerator(state, generator); })
			->Unit(benchmark::kMicrosecond);
	}

	for (int32 i = 0; i < CountVariationRows(); i++) {
		const VariationRow* row = VariationRowAt(i);
		// Skipped rows leave no gap: if row 2 has no define function, row 3 becomes
		// sVariations[2]. Indexes from here on are therefore not row numbers.
		if (row->fDefine == nullptr) {
			printf("variation not built yet: %s\n", row->fName);
			continue;
		}
		auto variation = std::make_unique<Modificator>();
		row->fDefine(variation.get());
		sVariations.push_back(std::move(variation));
	}
	// Taken after the last push_back, since the chain benchmark captures the number by value.
	size_t count = sVariations.size();
	benchmark::RegisterBenchmark((std::string("VariationChain1000Notes/") + std::to_string(count)
									 + " variations")
									 .c_str(),
		[count](benchmark::State& state) { BM_Variations(state, 0, count); })
		->Unit(benchmark::kMicrosecond);
	// The range [i, i + 1) picks one variation. The index is captured by value because the loop
	// has ended by the time the benchmark runs.
	for (size_t i = 0; i < count; i++) {
		benchmark::RegisterBenchmark((std::string("Variation1000Notes/")
										 + sVariations[i]->GetName())
										 .c_str(),
			[i](benchmark::State& state) { BM_Variations(state, i, i + 1); })
			->Unit(benchmark::kMicrosecond);
	}

	const int result = bench::RunBenchmarks(argc, argv);

	// Emptied by hand so that the variations go before the database and the generator list, not at
	// static destruction after main.
	sVariations.clear();
	delete database;
	delete gRhythmGenerators;
	gRhythmGenerators = nullptr;
	// With an error code remove_all does not throw, and a folder that can't be removed leaves the
	// exit code alone.
	std::error_code error;
	std::filesystem::remove_all(folder, error);
	return result;
}
