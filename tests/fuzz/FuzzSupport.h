// Helpers of the fuzz targets: one private folder per process for readers that take a path,
// removed when the process ends, and the shipped databases the readers look things up in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace fuzz {

inline const std::string& Folder()
{
	static const std::string folder = [] {
		std::string pattern =
			std::filesystem::temp_directory_path().string() + "/melvanta-fuzz-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
			abort();
		std::string made = pattern;
		static std::string removeAtExit;
		removeAtExit = made;
		atexit([] {
			std::error_code ignored;
			std::filesystem::remove_all(removeAtExit, ignored);
		});
		return made;
	}();
	return folder;
}

// Writes the bytes as the whole file leaf inside the folder and returns its path.
inline std::string WriteFile(const std::string& leaf, const uint8_t* data, size_t size)
{
	std::string path = Folder() + "/" + leaf;
	FILE* file = fopen(path.c_str(), "wb");
	if (file == nullptr) {
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		file = fopen(path.c_str(), "wb");
	}
	if (file == nullptr)
		abort();
	if (size > 0 && fwrite(data, 1, size, file) != size)
		abort();
	fclose(file);
	return path;
}

inline std::string ShippedData(const char* leaf)
{
	return std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf;
}

}  // namespace fuzz
