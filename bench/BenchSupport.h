// Helpers of the plain benchmark programs: a monotonic stopwatch, the peak memory of the
// process and a temporary folder that is removed again.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace bench {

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
