// Runs a fuzz target over files and folders of inputs without the fuzzing engine: every input
// that once found a fault is run again by the test script this way, with the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
		std::istreambuf_iterator<char>());
	// A copy of exactly the input's size, so that a read past its end is caught.
	uint8_t* copy = new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)];
	std::copy(bytes.begin(), bytes.end(), copy);
	LLVMFuzzerTestOneInput(copy, bytes.size());
	delete[] copy;
	return 1;
}

}  // namespace

int main(int argc, char** argv)
{
	int runs = 0;
	for (int i = 1; i < argc; i++) {
		std::filesystem::path path(argv[i]);
		std::error_code error;
		if (std::filesystem::is_directory(path, error)) {
			std::vector<std::filesystem::path> files;
			for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
				// Hidden files keep empty folders in the tree; they are no inputs.
				if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
					files.push_back(entry.path());
			}
			std::sort(files.begin(), files.end());
			for (const auto& file : files)
				runs += RunFile(file);
		} else if (std::filesystem::is_regular_file(path, error)) {
			runs += RunFile(path);
		}
	}
	printf("%d inputs ran\n", runs);
	return 0;
}
