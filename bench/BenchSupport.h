// Helpers of the benchmark programs: the quick pass, a monotonic stopwatch, the peak memory of
// the process, a temporary folder that is removed again, and the main of the Google Benchmark
// programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace bench {

// --quick: a short pass over every case that judges no target, so that the test script can run
// every benchmark and none of them rots. Set once by TakeQuick, before any case runs.
inline bool& QuickPass()
{
	static bool sQuick = false;
	return sQuick;
}

// Takes --quick out of the arguments, so that what parses them later never sees it.
inline bool TakeQuick(int* argc, char** argv)
{
	int kept = 1;
	for (int i = 1; i < *argc; i++) {
		if (std::strcmp(argv[i], "--quick") == 0)
			QuickPass() = true;
		else
			argv[kept++] = argv[i];
	}
	*argc = kept;
	argv[kept] = nullptr;
	return QuickPass();
}

// The verdict beside a figure: "met" or "MISSED", and in a quick pass neither.
inline const char* Verdict(bool met)
{
	if (QuickPass())
		return "not judged (quick pass)";
	return met ? "met" : "MISSED";
}

// A count of rounds, items or seconds: the full one, or the quick pass's.
template <typename T>
T Pick(T full, T quick)
{
	return QuickPass() ? quick : full;
}

// The main of the Google Benchmark programs; with --quick each benchmark runs for a moment.
inline int RunBenchmarks(int argc, char** argv)
{
	(void)TakeQuick(&argc, argv);
	std::vector<char*> arguments(argv, argv + argc);
	char minTime[] = "--benchmark_min_time=0.005";
	if (QuickPass())
		arguments.push_back(minTime);
	arguments.push_back(nullptr);
	int count = (int)arguments.size() - 1;
	benchmark::Initialize(&count, arguments.data());
	if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

inline double Seconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

// The peak resident memory of the process so far, in MiB.
inline double PeakMemoryMiB()
{
	struct rusage usage {};
	getrusage(RUSAGE_SELF, &usage);
	return (double)usage.ru_maxrss / 1024.0;
}

// The resident memory of the process right now, in MiB.
inline double CurrentMemoryMiB()
{
	long pages = 0;
	long resident = 0;
	FILE* file = std::fopen("/proc/self/statm", "r");
	if (file != nullptr) {
		if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose(file);
	}
	return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Microseconds of a memcpy of one width x height frame of 32-bit pixels, the best of rounds of
// repeats: the baseline the drawing benchmarks print beside their figures.
inline double FrameCopyMicroseconds(int width, int height, int rounds, int repeats)
{
	std::vector<unsigned> source((size_t)width * height, 0x11223344);
	std::vector<unsigned> destination((size_t)width * height, 0);
	double best = 1e30;
	for (int round = 0; round < rounds; round++) {
		const double start = Seconds();
		for (int i = 0; i < repeats; i++) {
			source[(size_t)i] = (unsigned)i;
			std::memcpy(destination.data(), source.data(), source.size() * 4);
		}
		best = std::min(best, (Seconds() - start) * 1e6 / repeats);
	}
	if (destination[1] == 0x5A5A5A5A)
		std::printf(" ");
	return best;
}

class TempFolder {
public:
	explicit TempFolder(const char* name)
	{
		fPath = std::filesystem::temp_directory_path()
			/ (std::string("melvanta-") + name + "-" + std::to_string(getpid()));
		std::filesystem::remove_all(fPath);
		std::filesystem::create_directories(fPath);
	}
	~TempFolder()
	{
		std::error_code error;
		std::filesystem::remove_all(fPath, error);
	}

	std::string Path() const { return fPath.string(); }
	std::string File(const std::string& name) const { return (fPath / name).string(); }

private:
	std::filesystem::path fPath;
};

}  // namespace bench
