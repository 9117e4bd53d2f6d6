// Tests of file-system entries: open modes, reading and writing, folders, listings and removal.
#include "framework/PFile.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

// Gives each test a fresh temporary folder, and List to read a listing whole. Expected names can
// then be compared as sets, whatever order the system returns them in.
class PFileTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fFolder.IsValid()); }

	// Starts over with GetFirstEntry on each call, so one open folder can be listed again with
	// another pattern. The loop ends at the first status that is not P_OK, so an error and the end
	// of the listing look alike here.
	std::set<std::string> List(PFile* directory, const char* pattern)
	{
		std::set<std::string> names;
		char name[P_FILE_NAME_SIZE];
		for (status_t status = directory->GetFirstEntry(name, pattern, nullptr); status == P_OK;
			 status = directory->GetNextEntry(name, nullptr))
			names.insert(name);
		return names;
	}

	TempFolder fFolder;
};

typedef std::set<std::string> Names;

}  // namespace

TEST_F(PFileTest, PathsAreSystemPathsAndStoredBackslashesAreSlashes)
{
	fFolder.WriteFile("b.txt", "data");
	std::string path = fFolder / "b.txt";
	PFile file(path.c_str(), P_FILE_READ);
	ASSERT_EQ(file.InitCheck(), P_OK);
	EXPECT_STREQ(file.Path(), path.c_str());
	// A path as an older version stored it opens the same file, and reads as the system's.
	std::string stored = path;
	for (char& c : stored) {
		if (c == '/')
			c = '\\';
	}
	PFile old(stored.c_str(), P_FILE_READ);
	EXPECT_EQ(old.InitCheck(), P_OK);
	EXPECT_STREQ(old.Path(), path.c_str());
	EXPECT_STREQ(file.Leaf(), "b.txt");
	EXPECT_TRUE(file.Exists());
	EXPECT_TRUE(file.IsFile());
	char buffer[8] = {};
	// Eight bytes are asked for and four exist, so 4 is returned. The zeroed buffer supplies the
	// end of the string for the next check.
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 4);
	EXPECT_STREQ(buffer, "data");

	// Folder and name may also be given apart.
	PFile entry(fFolder.Path().c_str(), "b.txt", P_FILE_READ);
	EXPECT_EQ(entry.InitCheck(), P_OK);
	EXPECT_EQ(entry.GetSize(), 4);

	// An array, not a pointer to a literal, because the text is changed in place.
	char text[] = "DB\\Sounds/b.sf2";
	PathToSlashes(text);
	EXPECT_STREQ(text, "DB/Sounds/b.sf2");
}

TEST_F(PFileTest, MissingFileFailsEveryOperation)
{
	PFile file((fFolder / "absent").c_str(), P_FILE_READ);
	EXPECT_EQ(file.InitCheck(), P_NOT_FOUND);
	EXPECT_FALSE(file.Exists());
	char buffer[4];
	void* data = nullptr;
	// The status of the failed open is passed on by each operation, so the cause is not lost.
	EXPECT_EQ(file.Read(buffer, 4), P_NOT_FOUND);
	EXPECT_EQ(file.Write(buffer, 4), P_NOT_FOUND);
	EXPECT_EQ(file.Seek(0, 0), P_NOT_FOUND);
	EXPECT_EQ(file.GetSize(), P_NOT_FOUND);
	EXPECT_EQ(file.ReadAll(&data, nullptr), P_NOT_FOUND);
	// A failed ReadAll leaves the caller's pointer alone.
	EXPECT_EQ(data, nullptr);
	// Read-write and truncation need the file to exist too.
	EXPECT_EQ(PFile((fFolder / "absent").c_str(), P_FILE_READ_WRITE).InitCheck(), P_NOT_FOUND);
	EXPECT_EQ(PFile((fFolder / "absent").c_str(), 0x201).InitCheck(), P_NOT_FOUND);
	// None of the failed opens may have created the file.
	EXPECT_FALSE(fFolder.Exists("absent"));

	// An entry that was never given a path reports a general error instead of a missing file, and
	// its path is null.
	PFile never;
	EXPECT_EQ(never.InitCheck(), P_ERROR);
	EXPECT_EQ(never.Read(buffer, 4), P_ERROR);
	EXPECT_EQ(never.Path(), nullptr);
}

TEST_F(PFileTest, OpenModesCreateTruncateOrKeep)
{
	std::string path = fFolder / "f";
	{
		// Mode 0x102 makes the missing file. Each entry here lives in a block of its own, so it is
		// closed before the file is read back or opened in another mode.
		PFile created(path.c_str(), 0x102);
		ASSERT_EQ(created.InitCheck(), P_OK);
		EXPECT_EQ(created.Write("hello world", 11), 11);
	}
	EXPECT_EQ(fFolder.ReadFile("f"), "hello world");
	{
		PFile kept(path.c_str(), P_FILE_READ_WRITE);
		ASSERT_EQ(kept.InitCheck(), P_OK);
		EXPECT_EQ(kept.GetSize(), 11);
		// Writing starts at the beginning and replaces one byte; the ten bytes after it stay.
		EXPECT_EQ(kept.Write("J", 1), 1);
	}
	EXPECT_EQ(fFolder.ReadFile("f"), "Jello world");
	{
		PFile writeOnly(path.c_str(), P_FILE_WRITE);
		ASSERT_EQ(writeOnly.InitCheck(), P_OK);
		char c;
		// An open file still refuses the direction its mode leaves out.
		EXPECT_EQ(writeOnly.Read(&c, 1), P_ERROR);
	}
	{
		PFile readOnly(path.c_str(), P_FILE_READ);
		EXPECT_EQ(readOnly.Write("x", 1), P_ERROR);
	}
	{
		PFile emptied(path.c_str(), 0x202);
		ASSERT_EQ(emptied.InitCheck(), P_OK);
		// Mode 0x202 empties a file that exists, where P_FILE_READ_WRITE above kept its 11 bytes.
		EXPECT_EQ(emptied.GetSize(), 0);
	}
	{
		PFile replaced(path.c_str(), 0x302);
		ASSERT_EQ(replaced.InitCheck(), P_OK);
		EXPECT_EQ(replaced.Write("ab", 2), 2);
	}
	EXPECT_EQ(fFolder.ReadFile("f"), "ab");
}

TEST_F(PFileTest, ReadersShareAFileAWriterHoldsItAlone)
{
	fFolder.WriteFile("f", "keep");
	std::string path = fFolder / "f";
	PFile reader(path.c_str(), P_FILE_READ);
	ASSERT_EQ(reader.InitCheck(), P_OK);
	// This second reader is a temporary and closes at the end of the statement, so only the first
	// one still holds the file.
	EXPECT_EQ(PFile(path.c_str(), P_FILE_READ).InitCheck(), P_OK);
	// A refused open empties nothing.
	EXPECT_NE(PFile(path.c_str(), 0x302).InitCheck(), P_OK);
	EXPECT_EQ(fFolder.ReadFile("f"), "keep");
	// Without this the reader would still hold the file and the writer below would be refused.
	reader.Unset();

	PFile writer(path.c_str(), P_FILE_READ_WRITE);
	ASSERT_EQ(writer.InitCheck(), P_OK);
	// The rule also holds within one process: a second writer is turned away while the first is
	// open.
	EXPECT_NE(PFile(path.c_str(), P_FILE_READ_WRITE).InitCheck(), P_OK);
}

TEST_F(PFileTest, FolderOpensAsADirectoryAndRefusesFileOperations)
{
	// A folder opens in either mode, and the file operations then name the reason instead of
	// giving a general error.
	for (uint32 mode : {P_FILE_READ, P_FILE_READ_WRITE}) {
		PFile folder(fFolder.Path().c_str(), mode);
		ASSERT_EQ(folder.InitCheck(), P_OK);
		EXPECT_TRUE(folder.IsDirectory());
		EXPECT_TRUE(folder.Exists());
		char buffer[4];
		void* data = nullptr;
		EXPECT_EQ(folder.Read(buffer, 4), P_IS_A_DIRECTORY);
		EXPECT_EQ(folder.Write(buffer, 4), P_IS_A_DIRECTORY);
		EXPECT_EQ(folder.ReadAt(0, buffer, 4), P_IS_A_DIRECTORY);
		EXPECT_EQ(folder.WriteAt(0, buffer, 4), P_IS_A_DIRECTORY);
		EXPECT_EQ(folder.Seek(0, 0), P_IS_A_DIRECTORY);
		EXPECT_EQ(folder.Position(), P_IS_A_DIRECTORY);
		EXPECT_EQ(folder.GetSize(), P_IS_A_DIRECTORY);
		EXPECT_EQ(folder.ReadAll(&data, nullptr), P_IS_A_DIRECTORY);
		// Returns nothing to compare; the call only has to come back without doing harm.
		folder.SetSize();
	}
}

TEST_F(PFileTest, FileEntryRefusesFolderOperations)
{
	fFolder.WriteFile("f", "x");
	PFile file((fFolder / "f").c_str(), P_FILE_READ_WRITE);
	char name[P_FILE_NAME_SIZE];
	EXPECT_EQ(file.GetFirstEntry(name, nullptr, nullptr), P_ERROR);
	EXPECT_EQ(file.GetNextEntry(name, nullptr), P_ERROR);
	// Creating reports that the entry is no folder, while listing and emptying give the general
	// error.
	EXPECT_EQ(file.CreateFileIn("g", nullptr), P_NOT_A_DIRECTORY);
	EXPECT_EQ(file.CreateDirectoryIn("g", nullptr), P_NOT_A_DIRECTORY);
	EXPECT_EQ(file.RemoveContents(nullptr), P_ERROR);
	// The refused RemoveContents must not have touched the file itself.
	EXPECT_EQ(fFolder.ReadFile("f"), "x");
}

TEST_F(PFileTest, PositionedTransfersKeepThePosition)
{
	fFolder.WriteFile("f", "0123456789abcdefghij");
	PFile file((fFolder / "f").c_str(), P_FILE_READ_WRITE);
	// Whence 2 counts from the end, which gives 20, and whence 1 from the current position: 20 -
	// 10 = 10.
	EXPECT_EQ(file.Seek(0, 2), 20);
	EXPECT_EQ(file.Seek(-10, 1), 10);
	char buffer[4] = {};
	// Reads "234" from offset 2 while the position stays at 10. Callers can mix both kinds of
	// transfer without seeking back.
	EXPECT_EQ(file.ReadAt(2, buffer, 3), 3);
	EXPECT_STREQ(buffer, "234");
	EXPECT_EQ(file.Position(), 10);
	EXPECT_EQ(file.WriteAt(0, "AB", 2), 2);
	EXPECT_EQ(file.Position(), 10);
	// Continues at 10, just behind the digits, and this time the position moves on.
	EXPECT_EQ(file.Read(buffer, 3), 3);
	EXPECT_STREQ(buffer, "abc");
	// Any whence other than 0 and 1 counts from the end.
	EXPECT_EQ(file.Seek(-1, 7), 19);
	EXPECT_EQ(file.Seek(5, 0), 5);
	// Cuts the file at the current position, here 5. What remains is "01234" with "AB" written
	// over its first two bytes.
	file.SetSize();
	EXPECT_EQ(file.GetSize(), 5);
	EXPECT_EQ(file.Sync(), P_OK);
	file.Unset();
	EXPECT_EQ(fFolder.ReadFile("f"), "AB234");
}

TEST_F(PFileTest, ReadAllTakesFilesOfOneByteUpToTheLimit)
{
	fFolder.WriteFile("empty", "");
	fFolder.WriteFile("small", "abc");
	void* data = nullptr;
	// An odd start value, to show below that neither the failed call nor the one with a null data
	// pointer writes a size.
	int64 size = -5;
	EXPECT_EQ(PFile((fFolder / "empty").c_str(), P_FILE_READ).ReadAll(&data, &size), P_ERROR);
	EXPECT_EQ(data, nullptr);

	PFile small((fFolder / "small").c_str(), P_FILE_READ);
	// With nowhere to put the data the call succeeds but does nothing.
	EXPECT_EQ(small.ReadAll(nullptr, &size), P_OK);
	EXPECT_EQ(size, -5);
	ASSERT_EQ(small.ReadAll(&data, &size), P_OK);
	EXPECT_EQ(size, 3);
	EXPECT_EQ(memcmp(data, "abc", 3), 0);
	// ReadAll allocates the block and the caller releases it with free.
	free(data);
	// Reset so that the null check after the next failed call proves something.
	data = nullptr;

	// Sparse files: nothing is written to the disk.
	std::string over = fFolder / "over";
	fFolder.WriteFile("over", "");
	// One byte above the limit is refused; exactly the limit, set further down, is read.
	std::filesystem::resize_file(over, P_READ_ALL_LIMIT + 1);
	EXPECT_EQ(PFile(over.c_str(), P_FILE_READ).ReadAll(&data, &size), P_ERROR);
	EXPECT_EQ(data, nullptr);
	std::filesystem::resize_file(over, P_READ_ALL_LIMIT);
	PFile limit(over.c_str(), P_FILE_READ);
	ASSERT_EQ(limit.ReadAll(&data, &size), P_OK);
	EXPECT_EQ(size, P_READ_ALL_LIMIT);
	free(data);
}

TEST_F(PFileTest, ListingSkipsDotEntriesAndMatchesPatternsWithoutCase)
{
	PFile folder(fFolder.Path().c_str(), P_FILE_READ_WRITE);
	char name[P_FILE_NAME_SIZE];
	// An empty folder has no first entry, because "." and ".." are not reported.
	EXPECT_EQ(folder.GetFirstEntry(name, nullptr, nullptr), P_ERROR);
	EXPECT_EQ(folder.GetFirstEntry(nullptr, nullptr, nullptr), P_ERROR);

	fFolder.WriteFile("Chords.mvCHRD", "");
	fFolder.WriteFile("Scales.MVSCAL", "");
	fFolder.WriteFile("a1.txt", "");
	fFolder.WriteFile("a22.txt", "");
	std::filesystem::create_directory(fFolder / "Sub");
	// Folders are listed along with files.
	EXPECT_EQ(List(&folder, nullptr),
		(Names{"Chords.mvCHRD", "Scales.MVSCAL", "a1.txt", "a22.txt", "Sub"}));
	EXPECT_EQ(List(&folder, "*"), List(&folder, nullptr));
	// As on the system the patterns come from, "*.*" means every name.
	EXPECT_EQ(List(&folder, "*.*"), List(&folder, nullptr));
	EXPECT_EQ(List(&folder, "*.mvchrd"), (Names{"Chords.mvCHRD"}));
	EXPECT_EQ(List(&folder, "*.MvScAl"), (Names{"Scales.MVSCAL"}));
	// A question mark stands for exactly one character, so a22.txt does not match.
	EXPECT_EQ(List(&folder, "A?.TXT"), (Names{"a1.txt"}));
	EXPECT_EQ(List(&folder, "a*.txt"), (Names{"a1.txt", "a22.txt"}));
	EXPECT_EQ(List(&folder, "sub"), (Names{"Sub"}));
	EXPECT_EQ(List(&folder, "*.none"), Names{});

	bool isDirectory = false;
	// The flag is written on each success: true for the folder here, false for the file in the
	// next call.
	ASSERT_EQ(folder.GetFirstEntry(name, "SUB", &isDirectory), P_OK);
	EXPECT_TRUE(isDirectory);
	ASSERT_EQ(folder.GetFirstEntry(name, "a1*", &isDirectory), P_OK);
	EXPECT_FALSE(isDirectory);
	// The listing has ended; it stays ended.
	EXPECT_EQ(folder.GetNextEntry(name, nullptr), P_ERROR);
	EXPECT_EQ(folder.GetNextEntry(name, nullptr), P_ERROR);
}

TEST_F(PFileTest, PatternSuffixTestIgnoresCaseAndTheDot)
{
	struct Case {
		const char* name;
		const char* pattern;
		bool matches;
	};
	// A pattern that starts with a star is compared with the end of the name, and a dot after the
	// star is not required: "ChordsmvCHRD" matches "*.MVCHRD". "ab" is shorter than the ending and
	// fails. Without a star the whole name must match.
	const Case cases[] = {
		{"Chords.mvCHRD", "*.MVCHRD", true},
		{"ChordsmvCHRD", "*.MVCHRD", true},
		{"ab", "*.MVCHRD", false},
		{"song.mid", "*mid", true},
		{"song.mid", "SONG.MID", true},
		{"song.mid", "song", false},
		{"", "*", true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(PathMatchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
	// Here the dot counts. The star takes "hords" and the question mark the "C" of "CHRD".
	EXPECT_TRUE(PathMatchesWildcard("Chords.mvCHRD", "c*.MV?HRD"));
	// The "D" is left over, and a name must be used up to its end.
	EXPECT_FALSE(PathMatchesWildcard("Chords.mvCHRD", "c*.MV?HR"));
	EXPECT_TRUE(PathMatchesWildcard("aXbXc", "a*b*c"));
	// A question mark cannot stand for nothing.
	EXPECT_FALSE(PathMatchesWildcard("abc", "abc?"));
}

TEST_F(PFileTest, CreateEntriesInAFolder)
{
	PFile folder(fFolder.Path().c_str(), P_FILE_READ_WRITE);
	PFile created;
	// The new entry comes back open and can be written at once; null may be passed when it is not
	// needed.
	ASSERT_EQ(folder.CreateFileIn("new.txt", &created), P_OK);
	EXPECT_TRUE(created.IsFile());
	EXPECT_EQ(created.Write("x", 1), 1);
	ASSERT_EQ(folder.CreateFileIn("other.txt", nullptr), P_OK);
	EXPECT_TRUE(fFolder.Exists("other.txt"));

	PFile sub;
	ASSERT_EQ(folder.CreateDirectoryIn("Sub", &sub), P_OK);
	EXPECT_TRUE(sub.IsDirectory());
	// The entry for the new folder is itself usable as a parent.
	EXPECT_EQ(sub.CreateFileIn("inner", nullptr), P_OK);
	EXPECT_TRUE(fFolder.Exists("Sub/inner"));
	// A folder that exists already cannot be made again.
	EXPECT_EQ(folder.CreateDirectoryIn("Sub", nullptr), P_ERROR);

	PFile missing((fFolder / "absent").c_str(), P_FILE_READ);
	// A missing parent counts as not being a folder, so the answer differs from the P_NOT_FOUND of
	// reading.
	EXPECT_EQ(missing.CreateFileIn("x", nullptr), P_NOT_A_DIRECTORY);
}

TEST_F(PFileTest, RemoveNeedsAnEmptyFolderAndRemoveContentsEmptiesIt)
{
	std::filesystem::create_directories(fFolder / "top/sub/deeper");
	fFolder.WriteFile("top/a", "1");
	fFolder.WriteFile("top/sub/b", "2");
	fFolder.WriteFile("top/sub/deeper/c", "3");
	fFolder.WriteFile("outside", "keep");
	// A link inside is removed itself, never followed.
	ASSERT_EQ(symlink((fFolder / "outside").c_str(), (fFolder / "top/link").c_str()), 0);

	PFile top((fFolder / "top").c_str(), P_FILE_READ_WRITE);
	// Fails as long as anything is inside, and removes none of it.
	EXPECT_EQ(top.Remove(), P_ERROR);
	EXPECT_TRUE(fFolder.Exists("top/a"));
	// Empties the folder at every depth but keeps the folder itself.
	EXPECT_EQ(top.RemoveContents(nullptr), P_OK);
	EXPECT_TRUE(std::filesystem::is_empty(fFolder / "top"));
	EXPECT_EQ(fFolder.ReadFile("outside"), "keep");
	// Emptying an empty folder succeeds too.
	EXPECT_EQ(top.RemoveContents(nullptr), P_OK);
	EXPECT_EQ(top.Remove(), P_OK);
	// The entry reports the removal itself, without being opened again.
	EXPECT_FALSE(top.Exists());
	EXPECT_FALSE(fFolder.Exists("top"));

	PFile file((fFolder / "outside").c_str(), P_FILE_READ_WRITE);
	EXPECT_EQ(file.Remove(), P_OK);
	EXPECT_FALSE(fFolder.Exists("outside"));
	// The entry is gone, so a second removal fails.
	EXPECT_EQ(file.Remove(), P_ERROR);
}

TEST_F(PFileTest, RenameAndMoveReopenTheEntry)
{
	fFolder.WriteFile("old.txt", "text");
	std::filesystem::create_directory(fFolder / "target");
	PFile file((fFolder / "old.txt").c_str(), P_FILE_READ);
	// Takes just the new name. The entry then refers to the renamed file, and the size check shows
	// that it is open again.
	ASSERT_EQ(file.Rename("new.txt"), P_OK);
	EXPECT_STREQ(file.Leaf(), "new.txt");
	EXPECT_TRUE(fFolder.Exists("new.txt"));
	EXPECT_FALSE(fFolder.Exists("old.txt"));
	EXPECT_EQ(file.GetSize(), 4);

	// A slash at the end of the target folder is accepted.
	std::string target = fFolder / "target/";
	ASSERT_EQ(file.MoveTo(target.c_str()), P_OK);
	EXPECT_TRUE(fFolder.Exists("target/new.txt"));
	EXPECT_EQ(file.GetSize(), 4);
	// A target folder that does not exist is not created.
	EXPECT_EQ(file.MoveTo((fFolder / "absent").c_str()), P_ERROR);

	PFile folder((fFolder / "target").c_str(), P_FILE_READ_WRITE);
	// Renaming a folder takes its contents along, as the path checked below shows.
	ASSERT_EQ(folder.Rename("renamed"), P_OK);
	EXPECT_TRUE(folder.IsDirectory());
	EXPECT_TRUE(fFolder.Exists("renamed/new.txt"));
}

TEST_F(PFileTest, NamesHoldingABackslashNeverLeaveTheirFolder)
{
	// On this system '\' is an ordinary byte of a name, but the program's paths use it as the
	// separator: a name like "..\victim" must never become a step out of the folder.
	std::filesystem::create_directories(fFolder / "history/sub");
	std::filesystem::create_directories(fFolder / "victim");
	fFolder.WriteFile("victim/precious", "keep");
	// The doubled backslash is a single byte in the name. Read as a separator, the name would lead
	// from history up and into the victim folder beside it.
	fFolder.WriteFile("history/..\\victim", "bait");
	// The same from one level deeper: two steps up from history/sub again reach victim.
	fFolder.WriteFile("history/sub/..\\..\\victim", "bait");
	fFolder.WriteFile("history/plain", "1");

	PFile history((fFolder / "history").c_str(), P_FILE_READ_WRITE);
	// A listing hands out no name the program could not address as one component.
	EXPECT_EQ(List(&history, nullptr), (Names{"plain", "sub"}));
	EXPECT_EQ(history.RemoveContents(nullptr), P_OK);
	// The folder must end up empty although the listing showed only two names, so removal has to
	// cover the names that a listing holds back.
	EXPECT_TRUE(std::filesystem::is_empty(fFolder / "history"));
	EXPECT_EQ(fFolder.ReadFile("victim/precious"), "keep");

	// Entries are made by one-component names only.
	EXPECT_EQ(history.CreateDirectoryIn("..\\victim\\made", nullptr), P_ERROR);
	EXPECT_EQ(history.CreateFileIn("..\\outside.txt", nullptr), P_ERROR);
	// Holds no separator at all, yet it is refused too, since it names the parent folder.
	EXPECT_EQ(history.CreateFileIn("..", nullptr), P_ERROR);
	// A refused call must leave nothing behind at the place the name would have led to.
	EXPECT_FALSE(fFolder.Exists("victim/made"));
	EXPECT_FALSE(fFolder.Exists("outside.txt"));
}
