// RenderAll of a song of 32 tracks x 100 bars (generator presets, variations, controller lanes)
// from cold and after one edit, with peak memory; render time per bar of one track over 64,
// 256 and 1,024 bars: one placement as long as the song, four-bar placements with a dense
// controller lane, one-bar and one-beat placements; adding one placement and a four-bar edit in
// a song of 64 and of 1,024 bars; building a track of placements added one by one; MIDI Echo and
// Join Notes (on a placement and across a track) at 1,000 to 16,000 notes; restoring the links
// of 20,000 placements; the slow inputs the composition fuzz target once found, read and rendered
// as the target does; each beside its target. Then tempo-map conversions as the song player
// makes them and event-buffer insertion in render order and out of order.
//
//     composition_bench [--quick] [benchmark options]
//
// --quick runs every case with fewer rounds, for a check that the benchmark still runs.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "composition/Composition.h"
#include "composition/EventBuffer.h"
#include "composition/TempoMap.h"
#include "framework/PList.h"
#include "generators/VariationRegistry.h"
#include "music/ChunkStream.h"
#include "phrases/PhraseEvent.h"

#include "CompositionBenchSupport.h"

namespace {

constexpr int32 kSegments = 16;
constexpr int32 kSegmentTicks = 4096;
constexpr int32 kBlockFrames = 256;
constexpr int32 kEvents = 10000;

void FillMap(TempoMap* map)
{
	PList* segments = new PList;
	for (int32 i = 0; i < kSegments; i++) {
		TempoSegment* segment = new TempoSegment();
		segment->fStartTick = i * kSegmentTicks;
		segment->fLength = kSegmentTicks;
		segment->fTempo = i % 2 == 0 ? 120.0f : 92.5f;
		segment->fBeatsPerBar = 4;
		segments->AddItem(segment);
	}
	TempoMap::ComputeTempoMapTimes(segments, 48000, 1);
	map->AdoptSegments(segments);
}

void BM_TimeToTickPlayingForward(benchmark::State& state)
{
	TempoMap map;
	FillMap(&map);
	int64 end = map.TickToTime(kSegments * kSegmentTicks);
	int64 time = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.TimeToTick(time));
		time += kBlockFrames;
		if (time >= end)
			time = 0;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeToTickPlayingForward);

void BM_TickToTime(benchmark::State& state)
{
	TempoMap map;
	FillMap(&map);
	int32 tick = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.TickToTime(tick));
		tick = (tick + 97) % (kSegments * kSegmentTicks);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickToTime);

void BM_EventBufferRenderOrder(benchmark::State& state)
{
	EventBuffer buffer;
	for (auto _ : state) {
		buffer.Clear();
		for (int32 i = 0; i < kEvents; i++) {
			buffer.AddAtTick(i * 64, kTrackEventNoteOn, 100, 60);
			buffer.AddAtTick(i * 64 + 64, kTrackEventNoteOff, 0, 60);
		}
		benchmark::DoNotOptimize(buffer.CountEvents());
	}
	state.SetItemsProcessed(state.iterations() * 2 * kEvents);
}
BENCHMARK(BM_EventBufferRenderOrder);

void BM_EventBufferOutOfOrder(benchmark::State& state)
{
	EventBuffer buffer;
	for (auto _ : state) {
		buffer.Clear();
		for (int32 i = 0; i < 1000; i++)
			buffer.AddAtTick((i * 7919) % 100000, 0xB0, 64, 7);
		benchmark::DoNotOptimize(buffer.CountEvents());
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EventBufferOutOfOrder);

}  // namespace

namespace {

constexpr double kColdTargetMs = 50.0;
constexpr double kEditTargetMs = 5.0;
constexpr double kMemoryTargetMiB = 40.0;
constexpr double kPerBarGrowthTarget = 1.5;
constexpr double kEditGrowthTarget = 1.5;
constexpr int32 kSongEnd = 0x7FFFFFF;

// Fewer rounds of every case (--quick).
bool sQuick = false;

int Rounds(int full)
{
	return sQuick ? std::min(full, 3) : full;
}

double RenderMs(Composition* composition)
{
	double start = bench::Seconds();
	(void)composition->RenderAll(0, kSongEnd);
	return (bench::Seconds() - start) * 1000.0;
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// A real edit: the placements of [bar, bar + bars) on the track are removed and placements of
// another preset take their place, placementBars long each.
void ReplaceBars(Track* track, const bench::SongParts& parts, size_t preset, int32 bar, int32 bars,
	int32 placementBars)
{
	for (int32 at = bar; at < bar + bars; at += placementBars) {
		PlacedPhrase* placement = track->PhraseAtTick(at * bench::kBar);
		if (placement != nullptr)
			(void)track->RemovePhrase(placement, true, true);
	}
	for (int32 at = bar; at < bar + bars; at += placementBars)
		(void)bench::AddPlacement(track, parts, preset, at * bench::kBar,
			placementBars * bench::kBar);
}

void ReportSong(const bench::SongParts& parts, double databaseMiB)
{
	constexpr int32 kTracks = 32;
	constexpr int32 kBars = 100;
	// Three songs, each built afresh and rendered once from cold: the median of the three.
	constexpr int kColdRenders = 3;
	std::vector<double> colds;
	double memory = 0;
	double worstEdit = 0;
	double sumEdit = 0;
	constexpr int32 kEdits = 8;
	for (int run = 0; run < kColdRenders; run++) {
		Composition composition;
		bench::BuildStructure(&composition, kBars);
		bench::AddTracks(&composition, parts, kTracks, kBars, 4, 256);
		colds.push_back(RenderMs(&composition));
		if (run > 0)
			continue;
		memory = bench::CurrentMemoryMiB() - databaseMiB;

		// One edit: a four-bar placement in the middle of one track is replaced by one of
		// another preset, and the song rendered again.
		for (int32 e = 0; e < kEdits; e++) {
			int32 t = e * 3 % kTracks;
			Track* track = composition.TrackAt(t);
			double start = bench::Seconds();
			ReplaceBars(track, parts, (size_t)t + 1, 40 + 4 * e, 4, 4);
			(void)composition.RenderAll(0, kSongEnd);
			double ms = (bench::Seconds() - start) * 1000.0;
			worstEdit = std::max(worstEdit, ms);
			sumEdit += ms;
		}
	}
	double cold = Median(colds);
	std::printf("RenderAll 32 tracks x 100 bars, cold:     %8.2f ms (median of %.2f, %.2f, %.2f)   "
				"target < %.0f ms: %s\n",
		cold, colds[0], colds[1], colds[2], kColdTargetMs, cold < kColdTargetMs ? "met" : "MISSED");
	std::
		printf("RenderAll after one edit (mean / worst):  %8.2f / %.2f ms   target < %.0f ms: %s\n",
			sumEdit / kEdits, worstEdit, kEditTargetMs,
			worstEdit < kEditTargetMs ? "met" : "MISSED");
	std::printf("song memory above the databases %.1f MiB   target < %.0f MiB: %s   peak memory "
				"%.1f MiB\n\n",
		memory, kMemoryTargetMiB, memory < kMemoryTargetMiB ? "met" : "MISSED",
		bench::PeakMemoryMiB());
}

// One track: placements of placementTicks (one as long as the song when 0) with a variation,
// and a lane point every lanePoint ticks (none when 0), over 64, 256 and 1,024 bars.
void ReportLinearity(const bench::SongParts& parts, const char* label, int32 placementTicks,
	int32 lanePoint)
{
	const int rounds = Rounds(7);
	std::printf("%s (median of %d renders; the fastest beside it)\n%-8s %12s %14s %15s\n", label,
		rounds, "bars", "render ms", "us per bar", "fastest us/bar");
	// The median of several renders: a render of 64 bars takes a fraction of a millisecond, and
	// the fastest of a few of them says more about the caches than about the code. Round by
	// round, each length renders once, so that the machine's pace, which changes over seconds,
	// reaches every length alike.
	const int32 lengths[3] = {64, 256, 1024};
	std::vector<double> times[3];
	for (int round = 0; round < rounds; round++) {
		for (int k = 0; k < 3; k++) {
			int32 bars = lengths[k];
			Composition composition;
			bench::BuildStructure(&composition, bars);
			(void)bench::AddPlacementTrack(&composition, parts, 0, bars,
				placementTicks == 0 ? bars * bench::kBar : placementTicks, lanePoint);
			times[k].push_back(RenderMs(&composition));
		}
	}
	double first = 0;
	double last = 0;
	for (int k = 0; k < 3; k++) {
		int32 bars = lengths[k];
		std::sort(times[k].begin(), times[k].end());
		double median = times[k][(size_t)rounds / 2];
		double perBar = median * 1000.0 / bars;
		if (first == 0)
			first = perBar;
		last = perBar;
		std::printf("%-8d %12.2f %14.2f %15.2f\n", bars, median, perBar,
			times[k].front() * 1000.0 / bars);
	}
	double growth = last / first;
	std::printf("time per bar at 1,024 against 64 bars: %.2fx   target <= %.1fx: %s   peak memory "
				"%.1f MiB\n\n",
		growth, kPerBarGrowthTarget, growth <= kPerBarGrowthTarget ? "met" : "MISSED",
		bench::PeakMemoryMiB());
}

// One track of one-bar placements over 64 and 1,024 bars, rendered: adding one placement in
// a gap in the middle and rendering the song again, and a four-bar edit (four placements
// replaced by others) and rendering again. The target: each costs what the edit touches,
// whatever the length of the song.
void ReportEdits(const bench::SongParts& parts)
{
	const int rounds = Rounds(15);
	const int32 lengths[2] = {64, 1024};
	struct Song {
		Composition composition;
		Track* track = nullptr;
		std::vector<double> adds;
		std::vector<double> edits;
	};
	Song songs[2];
	for (int k = 0; k < 2; k++) {
		Song& song = songs[k];
		bench::BuildStructure(&song.composition, lengths[k]);
		song.track =
			bench::AddPlacementTrack(&song.composition, parts, 0, lengths[k], bench::kBar, 0);
		(void)RenderMs(&song.composition);
	}
	// Round by round each song takes each edit once, so that the machine's pace reaches both.
	for (int round = 0; round < rounds; round++) {
		for (int k = 0; k < 2; k++) {
			Song& song = songs[k];
			int32 middle = lengths[k] / 2;
			PlacedPhrase* gap = song.track->PhraseAtTick(middle * bench::kBar);
			if (gap != nullptr)
				(void)song.track->RemovePhrase(gap, true, true);
			(void)RenderMs(&song.composition);
			double start = bench::Seconds();
			(void)bench::AddPlacement(song.track, parts, (size_t)round, middle * bench::kBar,
				bench::kBar);
			(void)song.composition.RenderAll(0, kSongEnd);
			song.adds.push_back((bench::Seconds() - start) * 1000.0);

			start = bench::Seconds();
			ReplaceBars(song.track, parts, (size_t)round + 1, middle + 8, 4, 1);
			(void)song.composition.RenderAll(0, kSongEnd);
			song.edits.push_back((bench::Seconds() - start) * 1000.0);
		}
	}
	double adds[2];
	double edits[2];
	std::printf("edits of one track of one-bar placements, each rendered (median of %d)\n%-8s "
				"%18s %18s\n",
		rounds, "bars", "add one ms", "four-bar edit ms");
	for (int k = 0; k < 2; k++) {
		adds[k] = Median(songs[k].adds);
		edits[k] = Median(songs[k].edits);
		std::printf("%-8d %18.3f %18.3f\n", lengths[k], adds[k], edits[k]);
	}
	double addGrowth = adds[1] / adds[0];
	double editGrowth = edits[1] / edits[0];
	std::printf("adding one placement at 1,024 against 64 bars: %.2fx   target <= %.1fx: %s\n",
		addGrowth, kEditGrowthTarget, addGrowth <= kEditGrowthTarget ? "met" : "MISSED");
	std::printf("a four-bar edit at 1,024 against 64 bars: %.2fx   target <= %.1fx: %s\n\n",
		editGrowth, kEditGrowthTarget, editGrowth <= kEditGrowthTarget ? "met" : "MISSED");
}

// Links of 20,000 placements read from a file, each repeating the one after it, and the
// effective length of every placement of that chain.
void ReportLinks()
{
	constexpr int32 kPlacements = 20000;
	Phrase phrase;
	phrase.SetLength(bench::kBar);
	ChunkStream stream;
	{
		std::vector<std::unique_ptr<PlacedPhrase>> written;
		for (int32 i = 0; i < kPlacements; i++)
			written.push_back(std::make_unique<PlacedPhrase>(&phrase));
		for (int32 i = 0; i + 1 < kPlacements; i++)
			(void)written[(size_t)i]->SetLinkedOriginal(written[(size_t)i + 1].get(), 1);
		for (auto& placement : written)
			placement->WriteChunk(&stream);
	}
	ChunkStream reader(stream.Buffer(), stream.Position());
	std::vector<std::unique_ptr<PlacedPhrase>> read;
	PList list;
	for (int32 i = 0; i < kPlacements; i++) {
		read.push_back(std::make_unique<PlacedPhrase>());
		if (read.back()->ReadChunk(&reader) != P_OK)
			break;
		list.AddItem(read.back().get());
	}
	double start = bench::Seconds();
	RestorePlacementLinks(list);
	double links = (bench::Seconds() - start) * 1000.0;
	start = bench::Seconds();
	int32 length = read.front()->GetEffectiveLength();
	double lengths = (bench::Seconds() - start) * 1000.0;
	benchmark::DoNotOptimize(length);
	std::printf("RestorePlacementLinks of %d chained placements: %.2f ms   target < 100 ms: %s; "
				"the effective length at the head of the chain: %.3f ms\n\n",
		(int)list.CountItems(), links, links < 100.0 ? "met" : "MISSED", lengths);
}

// A track of one-bar placements added one by one, each add validating the list: the whole
// build, and the adding apart from making the placements (copies of a generator preset with a
// variation), at 256 and 1,024 placements.
void ReportTrackBuilding(const bench::SongParts& parts)
{
	double perPlacement[2] = {0, 0};
	double total = 0;
	double adding = 0;
	int32 added = 0;
	int32 run = 0;
	for (int32 bars : {256, 1024}) {
		Composition composition;
		bench::BuildStructure(&composition, bars);
		Track* track = composition.AddTrack(nullptr);
		const Phrase* generator = parts.generators.front();
		double start = bench::Seconds();
		std::vector<PlacedPhrase*> placements;
		for (int32 bar = 0; bar < bars; bar++) {
			PlacedPhrase* placement = new PlacedPhrase(generator);
			placement->SetLength(bench::kBar);
			if (!parts.variations.empty())
				(void)placement
					->AddVariation(*parts.variations[(size_t)bar % parts.variations.size()], 0);
			placements.push_back(placement);
		}
		double made = bench::Seconds();
		for (int32 bar = 0; bar < bars; bar++) {
			if (track->AddPhrase(placements[(size_t)bar], bar * bench::kBar) == 0)
				delete placements[(size_t)bar];
		}
		double end = bench::Seconds();
		perPlacement[run++] = (end - made) * 1e6 / bars;
		total = (end - start) * 1000.0;
		adding = (end - made) * 1000.0;
		added = track->CountPhrases();
	}
	double growth = perPlacement[1] / perPlacement[0];
	std::printf("building a track of %d placements: %.2f ms   target < 20 ms: %s\n", (int)added,
		total, total < 20.0 ? "met" : "MISSED");
	// Each add sorts and validates the whole list once, which is linear in its length: four
	// times the placements cost about four times as much per add.
	std::printf("  of which adding them: %.2f ms; us per placement at 256 / 1,024: %.2f / %.2f, "
				"%.2fx (each add validates the whole list: linear per add, 4x expected)\n\n",
		adding, perPlacement[0], perPlacement[1], growth);
}

// MIDI Echo and Join Notes on one placement of n notes, and Join Notes across a track of four
// placements of n notes in all: time per note at 1,000 and 16,000.
void ReportNoteVariations()
{
	constexpr int32 kTrackPlacements = 4;
	const char* const labels[] = {"MIDI Echo", "Join Notes", "Join (track)"};
	std::printf("%-12s %8s %12s %14s\n", "variation", "notes", "ms", "us per note");
	for (int which = 0; which < 3; which++) {
		// Each size keeps the best of five runs; round by round, every size runs once, so that
		// the machine's pace reaches them alike.
		const int32 sizes[3] = {1000, 4000, 16000};
		struct Run {
			Modificator variation;
			std::vector<std::unique_ptr<PlacedPhrase>> placements;
			PList list;
			double best = 1e9;
		};
		Run runs[3];
		bool track = which == 2;
		int32 placementCount = track ? kTrackPlacements : 1;
		for (int k = 0; k < 3; k++) {
			Run& run = runs[k];
			if (which == 0)
				DefineMidiEcho(&run.variation);
			else
				DefineJoinNotes(&run.variation);
			if (track)
				run.variation.fFlags |= kModificatorTargetIsList;
			int32 perPlacement = sizes[k] / placementCount;
			for (int32 p = 0; p < placementCount; p++) {
				run.placements.push_back(std::make_unique<PlacedPhrase>());
				run.placements.back()->SetPosition(p * perPlacement * 64);
				run.list.AddItem(run.placements.back().get());
			}
		}
		for (int round = 0; round < Rounds(5); round++) {
			for (int k = 0; k < 3; k++) {
				Run& run = runs[k];
				int32 perPlacement = sizes[k] / placementCount;
				for (int32 p = 0; p < placementCount; p++) {
					Phrase* rendered = run.placements[(size_t)p]->GetRendered();
					rendered->MakeEmpty();
					rendered->SetLength(perPlacement * 64);
					for (int32 i = 0; i < perPlacement; i++) {
						PhraseEvent note;
						note.fStart = i * 64;
						note.fLength = which == 0 ? 48 : 64;
						note.fFlags = kEventChordForm;
						note.fIndex = (int8)(which == 0 ? i % 3 : i / 4 % 3);
						// Resolved keys in runs of four, which the track join takes together.
						if (track)
							note.fKey = (int16)(60 + i / 4 % 3);
						note.fLevel = 1.0f;
						rendered->AddEvent(note);
					}
				}
				double start = bench::Seconds();
				if (track)
					(void)run.variation.Apply(&run.list, nullptr, nullptr);
				else
					(void)run.variation.Apply(run.placements.front().get(), nullptr, nullptr);
				run.best = std::min(run.best, bench::Seconds() - start);
			}
		}
		double perNote[3];
		for (int k = 0; k < 3; k++) {
			perNote[k] = runs[k].best * 1e6 / sizes[k];
			std::printf("%-12s %8d %12.2f %14.3f\n", labels[which], sizes[k], runs[k].best * 1000.0,
				perNote[k]);
		}
		// Sixteen times the notes: n log n costs about 1.4 times as much per note, n squared 16.
		// From 4,000 to 16,000 notes, beside it: n log n about 1.2 times, n squared 4.
		std::printf("time per note at 16,000 against 1,000: %.2fx (against 4,000: %.2fx)   target "
					"<= 2x (n log n): %s\n",
			perNote[2] / perNote[0], perNote[2] / perNote[1],
			perNote[2] / perNote[0] <= 2.0 ? "met" : "MISSED");
	}
	std::printf("\n");
}

// The inputs kept under tests/fuzz/crashes/composition/ that once made the composition fuzz
// target take seconds, each read, rendered to its end and written again as the target does it:
// the best of five runs beside its target.
void ReportSlowInputs()
{
	struct SlowInput {
		const char* leaf;
		const char* what;
		double targetMs;
	};
	const SlowInput inputs[] = {
		{"timeout-velocity-curve-of-the-longest-placement",
			"a velocity curve over the longest placement", 50.0},
	};
	for (const SlowInput& input : inputs) {
		const std::string path =
			std::string(MELVANTA_SOURCE_DIR) + "/tests/fuzz/crashes/composition/" + input.leaf;
		std::ifstream in(path, std::ios::binary);
		const std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)),
			std::istreambuf_iterator<char>());
		if (bytes.empty()) {
			std::printf("%s: not found, nothing measured\n", path.c_str());
			continue;
		}
		double best = 1e9;
		bool read = false;
		for (int round = 0; round < Rounds(5); round++) {
			const double start = bench::Seconds();
			Composition song;
			ChunkStream stream(bytes.data(), (int32)bytes.size());
			read = song.ReadChunks(&stream) == P_OK;
			if (read) {
				const int32 end = song.SongEnd();
				song.RenderAll(0, end > 0 ? end : 1024);
				ChunkStream out;
				(void)song.WriteChunks(&out);
			}
			best = std::min(best, bench::Seconds() - start);
		}
		std::printf("%s (%zu bytes%s): read, rendered and written in %.2f ms   target < %.0f ms: "
					"%s\n",
			input.what, bytes.size(), read ? "" : ", refused", best * 1000.0, input.targetMs,
			bench::Verdict(best * 1000.0 < input.targetMs));
	}
	std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
	// --quick is this program's own; the rest goes to the benchmark library, which with it
	// runs each benchmark briefly.
	std::vector<char*> arguments;
	static char kBriefly[] = "--benchmark_min_time=0.01";
	for (int i = 0; i < argc; i++) {
		if (i > 0 && std::strcmp(argv[i], "--quick") == 0)
			sQuick = true;
		else
			arguments.push_back(argv[i]);
	}
	if (sQuick)
		arguments.push_back(kBriefly);
	int count = (int)arguments.size();
	{
		bench::TempFolder folder("composition-bench");
		bench::SongParts parts;
		bench::LoadDatabases(folder, &parts);
		double databaseMiB = bench::CurrentMemoryMiB();
		std::printf("databases loaded: %.1f MiB, %zu generator presets, %zu variations\n\n",
			databaseMiB, parts.generators.size(), parts.variations.size());
		ReportSong(parts, databaseMiB);
		ReportLinearity(parts, "one track, one placement as long as the song:", 0, 0);
		ReportLinearity(parts,
			"one track, four-bar placements, a lane point every 64 ticks:", 4 * bench::kBar, 64);
		ReportLinearity(parts, "one track, one-bar placements:", bench::kBar, 0);
		ReportLinearity(parts, "one track, one-beat placements:", bench::kBeat, 0);
		ReportEdits(parts);
		ReportTrackBuilding(parts);
		ReportNoteVariations();
		ReportLinks();
		ReportSlowInputs();
		DeleteDatabases();
	}
	benchmark::Initialize(&count, arguments.data());
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	return 0;
}
