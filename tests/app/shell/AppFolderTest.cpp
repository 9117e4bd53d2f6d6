// Seeding the user's folder from the shipped data tree.
#include "AppFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs CompleteFolderFrom and FindShippedDataTree against real files under a fresh temporary root
// for each test. SetUp only names the source and target paths inside that root. Write then builds
// trees with whatever folders they need, the call under test fills the target, and Read brings the
// bytes back for comparison. TearDown deletes the root and unsets the data tree variable, which
// belongs to the whole process and would otherwise reach later tests.
class SeedTest : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to
		// a literal.
		char pattern[] = "/tmp/melvanta-seed-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		fSource = fRoot + "/data";
		fTarget = fRoot + "/home/.local/share/Melvanta";
	}
	void TearDown() override
	{
		unsetenv(kDataTreeVariable);
		std::error_code ignored;
		// With an error_code a failed removal is reported there instead of thrown out of TearDown.
		std::filesystem::remove_all(fRoot, ignored);
	}

	void Write(const std::string& path, const std::string& text)
	{
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		// The temporary stream closes at the end of the statement, so the text is in the file
		// before the next call reads it.
		std::ofstream(path, std::ios::binary) << text;
	}
	std::string Read(const std::string& path)
	{
		std::ifstream file(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

	std::string fRoot, fSource, fTarget;
};

}  // namespace

TEST_F(SeedTest, AFirstStartCopiesTheTreeALaterOneOnlyAddsWhatIsMissing)
{
	Write(fSource + "/DB/Chords.mvCHRD", "shipped chords");
	Write(fSource + "/DB/Scales.mvSCAL", "shipped scales");
	Write(fSource + "/Themes/Default.mvTHEM", "theme");
	EXPECT_EQ(CompleteFolderFrom(fSource, fTarget), 3);
	EXPECT_EQ(Read(fTarget + "/DB/Chords.mvCHRD"), "shipped chords");
	EXPECT_EQ(Read(fTarget + "/Themes/Default.mvTHEM"), "theme");

	// The user's own file stays; a file a newer program ships is added.
	Write(fTarget + "/DB/Chords.mvCHRD", "my chords");
	std::filesystem::remove(fTarget + "/DB/Scales.mvSCAL");
	Write(fSource + "/DB/Phrases.mvPHRS", "new phrases");
	// Two are counted: the removed Scales.mvSCAL and the new Phrases.mvPHRS. Chords.mvCHRD and
	// Default.mvTHEM already exist.
	EXPECT_EQ(CompleteFolderFrom(fSource, fTarget), 2);
	EXPECT_EQ(Read(fTarget + "/DB/Chords.mvCHRD"), "my chords");
	EXPECT_EQ(Read(fTarget + "/DB/Scales.mvSCAL"), "shipped scales");
	EXPECT_EQ(Read(fTarget + "/DB/Phrases.mvPHRS"), "new phrases");
	EXPECT_EQ(CompleteFolderFrom(fSource, fTarget), 0);
}

TEST_F(SeedTest, PipesAndFolderLinksInTheTreeAreLeftAlone)
{
	Write(fSource + "/DB/Chords.mvCHRD", "chords");
	// Opening a pipe that has no writer for reading blocks, so a copy that tried it would hang
	// here.
	ASSERT_EQ(mkfifo((fSource + "/DB/pipe").c_str(), 0600), 0);
	std::filesystem::create_directory_symlink(fSource, fSource + "/DB/loop");
	// Returns at once: the pipe is never opened, the link back up never followed.
	EXPECT_EQ(CompleteFolderFrom(fSource, fTarget), 1);
	EXPECT_FALSE(std::filesystem::exists(fTarget + "/DB/pipe"));
	EXPECT_FALSE(std::filesystem::exists(fTarget + "/DB/loop"));
}

TEST_F(SeedTest, TheDataTreeIsFoundWhereTheVariableSaysOrReportsWhereItLooked)
{
	Write(fSource + "/DB/Chords.mvCHRD", "chords");
	setenv(kDataTreeVariable, fSource.c_str(), 1);
	EXPECT_EQ(FindShippedDataTree(nullptr), fSource);
	const std::string nowhere = fRoot + "/nowhere";
	setenv(kDataTreeVariable, nowhere.c_str(), 1);
	std::string looked;
	EXPECT_EQ(FindShippedDataTree(&looked), "");
	EXPECT_EQ(looked, nowhere);
	// A folder that cannot be made (a file stands in its way) is refused.
	Write(fRoot + "/file", "x");
	// A regular file as parent fails for every user, root included, which a folder without write
	// permission would not.
	EXPECT_EQ(CompleteFolderFrom(fSource, fRoot + "/file/Melvanta"), -1);
}
