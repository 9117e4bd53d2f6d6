// Start-up of every database from the shipped data folder against its 50 ms target; loading a
// typed chord database of 1,000 to 20,000 records, whose time per record must not grow with the
// file; then loading, field lookup and saving of a large record-text database, and chunk stream
// writing and reading, with records and bytes per second. Peak memory beside the figures.
// --quick: a few rounds of smaller files and each Google benchmark for a moment, judged on
// nothing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "generators/GeneratorServices.h"
#include "music/ArticulationDB.h"
#include "music/AttributeList.h"
#include "music/ChordDB.h"
#include "music/ChunkStream.h"
#include "music/Database.h"
#include "music/DatabaseRegistry.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/RecordFile.h"

#include "BenchSupport.h"

namespace {

// Records of the large file; fewer in a quick pass.
int32 RecordCount()
{
	return bench::Pick(20000, 2000);
}

// A database that keeps every line as tags and names the record after its "name" tag.
class BenchDB : public Database {
public:
	BenchDB(const char* path, uint32 flags) : Database(path, flags) { InitAndLoad(); }

	~BenchDB() override { Close(); }

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override
	{
		int32 result = Database::ParseRecord(record, reader);
		record->fTags->GetString("name", record->fName);
		return result;
	}
};

std::string BenchFolder()
{
	std::filesystem::path folder = std::filesystem::temp_directory_path()
		/ ("melvanta-database-bench-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	return folder.string();
}

// A file of chord-like records (RecordCount() of them) with lists, quoted texts, sub-records
// and tags.
const std::string& LargeFile(size_t* bytes)
{
	static std::string path;
	static size_t size = 0;
	if (path.empty()) {
		path = BenchFolder() + "/Large.mvCHRD";
		RecordFile writer(path.c_str(), true);
		(void)writer.AddComment("benchmark data");
		RecordFile sub;
		for (int32 i = 0; i < RecordCount(); i++) {
			std::string name = "Chord " + std::to_string(i);
			(void)writer.AddString("name", name.c_str());
			(void)writer.AddString("shortnames", "m7,min7,-7");
			for (int32 n : {0, 3, 7, 10, 14})
				(void)writer.AddInt("intervals", n);
			(void)writer.AddFloat("consonance", 0.125f * (float)(i % 8));
			(void)writer.AddText("description", "Line one\r\nLine \"two\"");
			sub.Reset();
			(void)sub.AddInt("a", i);
			(void)sub.AddInt("b", i * 2);
			(void)writer.AddSubRecord("voicing", &sub);
			(void)writer.AppendRaw("group=Jazz/Seventh; mood=dark; favourite; ");
			(void)writer.EndRecord();
		}
		size = writer.TextLength();
		if (writer.WriteFile() != 0)
			path.clear();
	}
	*bytes = size;
	return path;
}

void BM_LoadDatabase(benchmark::State& state)
{
	size_t bytes = 0;
	const std::string& path = LargeFile(&bytes);
	if (path.empty()) {
		state.SkipWithError("could not write the benchmark file");
		return;
	}
	int32 records = 0;
	for (auto _ : state) {
		BenchDB database(path.c_str(), kDBNoAutoSave | kDBGroupTag);
		records = database.CountRecords();
		benchmark::DoNotOptimize(records);
	}
	state.counters["records"] = records;
	state.counters["file_bytes"] = (double)bytes;
	state.SetItemsProcessed((int64_t)state.iterations() * records);
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

void BM_ReadFieldsOfEveryRecord(benchmark::State& state)
{
	size_t bytes = 0;
	const std::string& path = LargeFile(&bytes);
	RecordFile reader(path.c_str(), false);
	if (reader.GetError() != 0) {
		state.SkipWithError("could not read the benchmark file");
		return;
	}
	const char* start = reader.GetCurrent();
	const char* end = reader.Text() + reader.TextLength();
	int64_t sum = 0;
	for (auto _ : state) {
		reader.SetView(start, end);
		char name[128];
		char text[256];
		RecordFile sub;
		do {
			int32 value = 0;
			float consonance = 0.0f;
			if (reader.GetString("name", name) == 0 && reader.GetInt("intervals", &value, 4) == 0
				&& reader.GetFloat("consonance", &consonance) == 0
				&& reader.GetText("description", text) == 0
				&& reader.GetSubRecord("voicing", &sub) == 0 && sub.GetInt("b", &value) == 0) {
				sum += value;
			}
		} while (reader.NextRecord() == 0 && !reader.AtEnd());
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed((int64_t)state.iterations() * RecordCount());
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_ReadFieldsOfEveryRecord)->Unit(benchmark::kMillisecond);

void BM_SaveDatabase(benchmark::State& state)
{
	size_t bytes = 0;
	const std::string& path = LargeFile(&bytes);
	std::string copy = path + ".copy";
	std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
	BenchDB database(copy.c_str(), kDBNoAutoSave);
	for (auto _ : state) {
		if (database.Save() != 0) {
			state.SkipWithError("save failed");
			break;
		}
	}
	state.counters["records"] = database.CountRecords();
	state.SetItemsProcessed((int64_t)state.iterations() * database.CountRecords());
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond);

void BM_ParseAttributeLine(benchmark::State& state)
{
	const char* line = "name=\"Chord 1234\"; shortnames=\"m7,min7\"; group=Jazz/Seventh; "
					   "mood=dark; favourite; note=\"C; E\"; ";
	AttributeList list;
	char buffer[512];
	for (auto _ : state) {
		list.Parse(line);
		benchmark::DoNotOptimize(list.Format(buffer, sizeof(buffer)));
	}
	state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_ParseAttributeLine);

void BM_ChunkStreamTree(benchmark::State& state)
{
	int32 written = 0;
	for (auto _ : state) {
		ChunkStream stream;
		int32 top = stream.Position();
		stream.BeginChunk("comp", nullptr, 0);
		for (int32 i = 0; i < 1000; i++) {
			int32 start = stream.Position();
			stream.BeginChunk("pdef", nullptr, 0);
			stream.WriteInt32(i);
			stream.WriteFloat(0.5f);
			stream.WriteString("Phrase name");
			stream.EndChunk(start);
		}
		stream.EndChunk(top);
		written = stream.Position();

		ChunkStream reader(stream.Buffer(), written);
		char tag[4];
		int32 size = 0;
		int64_t sum = 0;
		if (reader.OpenChunk(tag, &size) != nullptr) {
			while (reader.OpenChunk(tag, &size) != nullptr) {
				char name[32];
				float value = 0.0f;
				sum += reader.ReadInt32();
				reader.ReadFloat(&value);
				reader.ReadString(name);
				reader.EndChunk(-1);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	state.counters["stream_bytes"] = written;
	state.SetBytesProcessed((int64_t)state.iterations() * written);
}
BENCHMARK(BM_ChunkStreamTree);

constexpr double kInitTargetMs = 50.0;
constexpr double kPerRecordGrowthTarget = 1.5;

// InitDatabases over a copy of the shipped data folder, from cold: the first call of the process.
void ReportInitDatabases()
{
	bench::TempFolder folder("database-init");
	std::filesystem::copy(std::string(MELVANTA_SOURCE_DIR) + "/data", folder.Path(),
		std::filesystem::copy_options::recursive);
	InstallGeneratorServices();
	double before = bench::PeakMemoryMiB();
	double start = bench::Seconds();
	InitDatabases(folder.Path().c_str());
	double ms = (bench::Seconds() - start) * 1000.0;
	std::printf("InitDatabases (shipped data, cold): %.2f ms   target < %.0f ms: %s   "
				"peak memory %.1f MiB (+%.1f MiB)\n",
		ms, kInitTargetMs, bench::Verdict(ms < kInitTargetMs), bench::PeakMemoryMiB(),
		bench::PeakMemoryMiB() - before);
	DeleteDatabases();
	delete gGuitarChordDB;
	gGuitarChordDB = nullptr;
	delete gArticulationDB;
	gArticulationDB = nullptr;
	delete gIdeaDB;
	gIdeaDB = nullptr;
	delete gSongTemplateDB;
	gSongTemplateDB = nullptr;
	delete gRhythmGenerators;
	gRhythmGenerators = nullptr;
}

// A chord file of count records in the form the chord database writes.
std::string ChordFile(const bench::TempFolder& folder, int32 count)
{
	std::string path = folder.File("Chords" + std::to_string(count) + ".mvCHRD");
	std::string text = "#Chord Database\r\n";
	for (int32 i = 0; i < count; i++) {
		text += "name=\"Chord " + std::to_string(i) + "\"; shortname=\"c" + std::to_string(i) + ",k"
			+ std::to_string(i) + "\"; notes=0," + std::to_string(3 + i % 2) + ",7,"
			+ std::to_string(10 + i % 2) + "; group=Generated/Set" + std::to_string(i % 16)
			+ "; mood=dark; \r\n";
	}
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file != nullptr) {
		std::fwrite(text.data(), 1, text.size(), file);
		std::fclose(file);
	}
	return path;
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// Typed loads of growing files, with the time of reading the same file line by line beside.
// Each size keeps the median of its loads; round by round every size loads once, so that the
// machine's pace, which changes over seconds, reaches every size alike.
void ReportChordLoads()
{
	bench::TempFolder folder("database-chords");
	std::printf("\n%-8s %12s %14s %16s %10s\n", "records", "load ms", "us per record",
		"read+walk ms", "peak MiB");
	const std::vector<int32> counts = bench::QuickPass()
		? std::vector<int32>{200, 1000}
		: std::vector<int32>{1000, 4000, 16000, 20000};
	const int rounds = bench::Pick(7, 2);
	std::vector<std::string> paths;
	for (int32 count : counts)
		paths.push_back(ChordFile(folder, count));
	std::vector<std::vector<double>> loads(counts.size());
	std::vector<std::vector<double>> walks(counts.size());
	for (int round = 0; round < rounds; round++) {
		for (size_t k = 0; k < counts.size(); k++) {
			// Which size goes first turns too.
			const size_t i = round % 2 == 0 ? k : counts.size() - 1 - k;
			double start = bench::Seconds();
			{
				ChordDB database(paths[i].c_str());
				benchmark::DoNotOptimize(database.CountRecords());
				// Saving at destruction, when it happens, is not part of loading.
				loads[i].push_back(bench::Seconds() - start);
			}
			start = bench::Seconds();
			RecordFile reader(paths[i].c_str(), false);
			int32 lines = 0;
			while (!reader.AtEnd()) {
				lines++;
				if (reader.NextRecord() != 0)
					break;
			}
			benchmark::DoNotOptimize(lines);
			walks[i].push_back(bench::Seconds() - start);
		}
	}
	double firstPerRecord = 0;
	double lastPerRecord = 0;
	for (size_t i = 0; i < counts.size(); i++) {
		const double load = Median(loads[i]);
		double perRecord = load * 1e6 / counts[i];
		if (firstPerRecord == 0)
			firstPerRecord = perRecord;
		lastPerRecord = perRecord;
		std::printf("%-8d %12.2f %14.3f %16.2f %10.1f\n", (int)counts[i], load * 1000.0, perRecord,
			Median(walks[i]) * 1000.0, bench::PeakMemoryMiB());
	}
	double growth = lastPerRecord / firstPerRecord;
	std::printf("time per record at %d against %d (medians of %d rounds): %.2fx   target <= %.1fx: "
				"%s\n\n",
		(int)counts.back(), (int)counts.front(), rounds, growth, kPerRecordGrowthTarget,
		bench::Verdict(growth <= kPerRecordGrowthTarget));
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	ReportInitDatabases();
	ReportChordLoads();
	if (bench::RunBenchmarks(argc, argv) != 0)
		return 1;
	size_t bytes = 0;
	std::string path = LargeFile(&bytes);
	std::error_code error;
	std::filesystem::remove_all(std::filesystem::path(path).parent_path(), error);
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	return 0;
}
