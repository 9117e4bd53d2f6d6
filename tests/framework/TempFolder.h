// A fresh folder per test under the test temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

class TempFolder {
public:
	TempFolder()
	{
		// The child of a death test builds its fixture again and dies before the destructor:
		// its folder is named after the test process, which removes it.
		const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
		std::string pattern = testing::TempDir()
			+ (child ? ChildPrefix(getppid()) : std::string("melvanta-")) + "XXXXXX";
		std::vector<char> buffer(pattern.begin(), pattern.end());
		buffer.push_back('\0');
		if (mkdtemp(buffer.data()) != nullptr)
			fPath = buffer.data();
	}

	~TempFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
		// What the death tests' children of this process left.
		const std::string prefix = ChildPrefix(getpid());
		std::filesystem::directory_iterator entry(testing::TempDir(), ignored);
		for (; entry != std::filesystem::directory_iterator(); entry.increment(ignored)) {
			if (entry->path().filename().string().rfind(prefix, 0) == 0)
				std::filesystem::remove_all(entry->path(), ignored);
		}
	}

	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	bool IsValid() const { return !fPath.empty(); }
	// The folder in the system's form ('/').
	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& leaf) const { return fPath + "/" + leaf; }

	void WriteFile(const std::string& leaf, const std::string& content) const
	{
		std::ofstream out(fPath + "/" + leaf, std::ios::binary);
		out << content;
	}

	std::string ReadFile(const std::string& leaf) const
	{
		std::ifstream in(fPath + "/" + leaf, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	bool Exists(const std::string& leaf) const
	{
		return std::filesystem::exists(fPath + "/" + leaf);
	}

private:
	static std::string ChildPrefix(pid_t parent)
	{
		return "melvanta-child-" + std::to_string(parent) + "-";
	}

	std::string fPath;
};
