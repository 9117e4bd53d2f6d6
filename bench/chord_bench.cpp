// Chord recognition over the shipped chord database, the voice-leading search and the distance
// between pitch lists of different lengths, in chords per second.
#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "music/Chord.h"
#include "music/ChordDB.h"

#include "BenchSupport.h"

namespace {

// The shipped chords, read from a copy that is gone once loaded; the database never saves.
ChordDB* ShippedChords()
{
	static ChordDB* sDatabase = nullptr;
	if (sDatabase == nullptr) {
		std::filesystem::path folder = std::filesystem::temp_directory_path()
			/ ("melvanta-chord-bench-" + std::to_string(getpid()));
		std::filesystem::create_directories(folder);
		std::filesystem::path file = folder / "Chords.mvCHRD";
		std::filesystem::copy_file(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Chords.mvCHRD",
			file, std::filesystem::copy_options::overwrite_existing);
		sDatabase = new ChordDB(file.string().c_str());
		sDatabase->SetFlag(kDBNoAutoSave, true);
		std::error_code error;
		std::filesystem::remove_all(folder, error);
	}
	return sDatabase;
}

// Played chords in inversions and spreads, the case MIDI recording and import meet most.
void BM_FindChordByNotes(benchmark::State& state)
{
	ChordDB* database = ShippedChords();
	const uint8 chords[][5] = {{52, 55, 60, 64, 0}, {45, 60, 64, 67, 71}, {50, 57, 65, 72, 0},
		{43, 59, 65, 74, 0}, {61, 62, 63, 64, 0}};
	const int32 counts[] = {4, 5, 4, 4, 4};
	Chord out;
	for (auto _ : state) {
		for (int32 i = 0; i < 5; i++)
			benchmark::DoNotOptimize(database->FindChordByNotes(chords[i], counts[i], &out, true));
	}
	state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_FindChordByNotes);

// Switching voice leading on searches 8 octaves times up to 6 patterns.
void BM_SetVoiceLeading(benchmark::State& state)
{
	const int16 seventh[4] = {0, 4, 7, 10};
	const int16 ninth[5] = {0, 3, 7, 10, 14};
	Chord previous;
	previous.Set("Dominant 7th", 4, seventh, kKeyboardChord, kChordNoBass);
	previous.SetRoot(7);
	previous.ComputeVoicing(nullptr);
	Chord chord;
	chord.Set("Minor 9th", 5, ninth, kKeyboardChord, kChordNoBass);
	chord.SetRoot(2);
	for (auto _ : state) {
		chord.SetVoiceLeading(true, &previous, nullptr);
		chord.SetVoiceLeading(false, nullptr, nullptr);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetVoiceLeading);

// Every order-keeping choice of k of n positions is tried up to 14 notes; 16 against 8 (12,870
// choices) takes the position-by-position search.
void BM_VoiceLeadingDistance(benchmark::State& state)
{
	int16 longer[kChordMaxNotes];
	int16 shorter[kChordMaxNotes];
	int32 n = (int32)state.range(0);
	int32 k = n / 2;
	for (int32 i = 0; i < n; i++)
		longer[i] = (int16)(36 + 3 * i);
	for (int32 i = 0; i < k; i++)
		shorter[i] = (int16)(40 + 5 * i);
	int32 total;
	for (auto _ : state)
		benchmark::DoNotOptimize(VoiceLeadingDistance(shorter, k, longer, n, &total));
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VoiceLeadingDistance)->Arg(6)->Arg(10)->Arg(16);

}  // namespace

int main(int argc, char** argv)
{
	return bench::RunBenchmarks(argc, argv);
}
