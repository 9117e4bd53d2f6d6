// Fresh folders and whole-file helpers for the record, chunk and database tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace recordtest {

// A folder of its own for the running test case, removed when the object goes.
class TempFolder {
public:
	TempFolder()
	{
		const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
		std::string name = std::string("melvanta-rec-") + info->test_suite_name() + "-"
			+ info->name() + "-" + std::to_string(getpid());
		for (char& c : name) {
			if (c == '/')
				c = '_';
		}
		fPath = std::filesystem::path(testing::TempDir()) / name;
		std::filesystem::remove_all(fPath);
		std::filesystem::create_directories(fPath);
	}

	~TempFolder()
	{
		std::error_code error;
		std::filesystem::remove_all(fPath, error);
	}

	// The system path of a file inside.
	std::string File(const char* leaf) const { return (fPath / leaf).string(); }
	std::string Path() const { return fPath.string(); }

private:
	std::filesystem::path fPath;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

inline bool Exists(const std::string& path)
{
	return std::filesystem::exists(path);
}

}  // namespace recordtest
