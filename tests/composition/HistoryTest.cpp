// The version history: adding, flushing, coalescing, branches, navigation, deletion, temporary
// versions, the last-session marker and moving an untitled history to a file.
#include "composition/History.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "composition/HistoryWriter.h"
#include "framework/PDamagedFile.h"
#include "platform/PlatTime.h"

namespace {

namespace fs = std::filesystem;

// The one clock behind every history that is given TestClock. Tests move time by writing to it
// instead of sleeping, so gaps of exactly 2 or 10 seconds can be set. It outlives a single test,
// which is why SetUp sets the time of day again.
HistoryTime sNow = {126, 12, 19, 10, 0, 0};

void TestClock(HistoryTime* now)
{
	*now = sNow;
}

// Turns seconds since midnight into hour, minute and second and leaves the date fields alone:
// 40020 gives 11, 7 and 0. The value must stay below 86400, since nothing here carries into the
// next day.
void SetSeconds(int32 secondsOfDay)
{
	sNow.hour = (uint8)(secondsOfDay / 3600);
	sNow.minute = (uint8)(secondsOfDay / 60 % 60);
	sNow.second = (uint8)(secondsOfDay % 60);
}

// Reads in binary mode so that bytes, NULs included, compare exactly. A file that can't be opened
// gives an empty string, so comparing with non-empty text also fails when the file is missing.
std::string ReadFile(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HistoryTest : public testing::Test {
protected:
	void SetUp() override
	{
		// Unique per process: the same test may run from several build folders at once.
		const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
		std::string pattern = testing::TempDir() + "history-" + info->name() + "-XXXXXX";
		// mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable
		// string ending in them, and it holds the real folder name only after this call.
		ASSERT_NE(nullptr, mkdtemp(pattern.data()));
		fFolder = pattern;
		fs::create_directories(fFolder / "SettingsV2");
		fSongPath = (fFolder / "Song.mvCOMP").string();
		fHistoryFolder = fFolder / "Song.mvCOMP.history";
		SetSeconds(36000);
		// The clock and the base folder are set here, but the history is left unopened: each test
		// chooses a song path, or nullptr for an untitled history, as its first step.
		fHistory.SetTimeSource(TestClock);
		fHistory.SetBaseFolder((fFolder / "SettingsV2").string().c_str());
	}

	void TearDown() override { fs::remove_all(fFolder); }

	// A version whose data is its description, so that loads can be told apart.
	status_t Store(const std::string& text)
	{
		// The size leaves out the terminating NUL, so a version's file holds just the text and can
		// be compared with it directly.
		return fHistory.AddVersion(text.c_str(), text.data(), (int32)text.size());
	}

	std::string Data(int32 id)
	{
		uint8* data = nullptr;
		int32 size = 0;
		if (fHistory.LoadVersionData(id, &data, &size) != 0)
			return "<none>";
		return std::string((const char*)data, (size_t)size);
	}

	// Lists the version IDs in table order. GetVersionInfo takes a position counted from 0, not an
	// ID, so after version 2 of 1..5 is deleted the list is 1, 3, 4, 5. Outputs that aren't wanted
	// are passed as nullptr.
	std::vector<int32> IDs() const
	{
		std::vector<int32> ids;
		for (int32 n = 0; n < fHistory.CountVersions(); n++) {
			int32 id = 0;
			EXPECT_EQ(0,
				fHistory.GetVersionInfo(n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
					nullptr, &id, nullptr));
			ids.push_back(id);
		}
		return ids;
	}

	int32 Branch(int32 id) const
	{
		// IndexOfVersion counts from 1 and GetVersionInfo from 0. With versions 1..6 stored,
		// version 6 has index 6 and is asked for at position 5.
		int32 n = fHistory.IndexOfVersion(id) - 1;
		int32 branch = -1;
		EXPECT_EQ(0,
			fHistory.GetVersionInfo(n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
				nullptr, nullptr, &branch));
		return branch;
	}

	// Versions 1..5 on the main line, 5 current.
	void StoreMainLine()
	{
		// All five are stored at the same clock time, so only version 1 is written by the
		// ten-second rule and 2..5 wait in memory. Tests that look at files afterwards need a
		// Flush(true) or a step that writes. The descriptions have no leading star, so none
		// replaces another.
		for (int32 i = 1; i <= 5; i++)
			ASSERT_EQ(0, Store(std::string("v").append(std::to_string(i))));
	}

	fs::path fFolder;
	std::string fSongPath;
	fs::path fHistoryFolder;
	History fHistory;
};

TEST_F(HistoryTest, FreshTitledHistoryWritesHeaderAndMarker)
{
	fHistory.Open(fSongPath.c_str());
	// The index starts with a header as large as one version record, so a history of n versions
	// has an index of n + 1 records. With no version yet it is the header alone.
	EXPECT_EQ((uintmax_t)kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));
	std::string marker = ReadFile(fFolder / "SettingsV2" / "LastSession.txt");
	// The marker file holds the path and its terminating NUL. The NUL is added as a one-character
	// string because a "\0" literal would append nothing.
	EXPECT_EQ(fSongPath + std::string(1, '\0'), marker);
	ASSERT_NE(nullptr, fHistory.ReadLastSession());
	EXPECT_STREQ(fSongPath.c_str(), fHistory.ReadLastSession());

	ASSERT_EQ(0, Store("Project created"));
	EXPECT_EQ(1, fHistory.CurrentVersionID());
	EXPECT_EQ(1, fHistory.LastVersionID());
	EXPECT_EQ(1, fHistory.CountVersions());
	std::string index = ReadFile(fHistoryFolder / "index");
	ASSERT_EQ((size_t)2 * kHistoryEntrySize, index.size());
	HistoryEntry header;
	header.Decode((const uint8*)index.data());
	// The header is stored in the form of a version record: its id is the current version and its
	// branch the next ID to hand out, here 1 and 2 after a single store.
	EXPECT_EQ(1, header.id);
	EXPECT_EQ(2, header.branch);
	EXPECT_EQ("Project created", ReadFile(fHistoryFolder / "1"));

	// Closing removes the marker, so a marker found at a later start means that the session was
	// not closed.
	fHistory.Close();
	EXPECT_FALSE(fs::exists(fFolder / "SettingsV2" / "LastSession.txt"));
	EXPECT_EQ(nullptr, fHistory.ReadLastSession());
	EXPECT_EQ(-1, fHistory.CurrentVersionID());
}

// Version 1 is written at 36000. The stores 1 and 5 seconds later stay in memory, and the one at
// 36010, exactly ten seconds after the write, takes 2 and 3 to disk along with 4. The index goes
// from 2 records to 5.
TEST_F(HistoryTest, StoresFlushAtMostOncePerTenSeconds)
{
	fHistory.Open(fSongPath.c_str());
	ASSERT_EQ(0, Store("one"));
	SetSeconds(36001);
	ASSERT_EQ(0, Store("two"));
	SetSeconds(36005);
	ASSERT_EQ(0, Store("three"));
	EXPECT_TRUE(fs::exists(fHistoryFolder / "1"));
	EXPECT_FALSE(fs::exists(fHistoryFolder / "2"));
	EXPECT_FALSE(fs::exists(fHistoryFolder / "3"));
	EXPECT_EQ((uintmax_t)2 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));
	// Version 2 has no file yet, so this load has to come from memory.
	EXPECT_EQ("two", Data(2));

	SetSeconds(36010);
	ASSERT_EQ(0, Store("four"));
	EXPECT_EQ("two", ReadFile(fHistoryFolder / "2"));
	EXPECT_EQ("three", ReadFile(fHistoryFolder / "3"));
	EXPECT_EQ("four", ReadFile(fHistoryFolder / "4"));
	EXPECT_EQ((uintmax_t)5 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));

	// A second process reads the versions back from the folder.
	History reopened;
	reopened.SetBaseFolder((fFolder / "SettingsV2").string().c_str());
	reopened.Open(fSongPath.c_str());
	EXPECT_EQ(4, reopened.CountVersions());
	EXPECT_EQ(4, reopened.CurrentVersionID());
	uint8* data = nullptr;
	int32 size = 0;
	ASSERT_EQ(0, reopened.StepBack(&data, &size));
	EXPECT_EQ("three", std::string((const char*)data, (size_t)size));
	EXPECT_EQ(3, reopened.CurrentVersionID());
}

TEST_F(HistoryTest, CoalescesRepeatedStarDescriptionsWithinTwoSeconds)
{
	// A store replaces the last version only if both descriptions are the same, they begin with a
	// star, and less than two seconds lie between them. Each row after the first two breaks one of
	// these conditions: the gap, the equality, the star.
	struct Case {
		const char* first;
		const char* second;
		int32 seconds;
		int32 versions;
	} cases[] = {
		{"*Phrase generator parameter changed", "*Phrase generator parameter changed", 1, 1},
		{"*Phrase generator parameter changed", "*Phrase generator parameter changed", 0, 1},
		{"*Phrase generator parameter changed", "*Phrase generator parameter changed", 2, 2},
		{"*Tempo changed", "*Phrase generator parameter changed", 1, 2},
		{"Note editing finished", "Note editing finished", 1, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.first) + " / " + c.second);
		// A new untitled history for each row keeps the versions of one case from being coalesced
		// with, or counted in, the next.
		History history;
		history.SetTimeSource(TestClock);
		history.Open(nullptr);
		SetSeconds(50000);
		ASSERT_EQ(0, history.AddVersion(c.first, "first", 5));
		SetSeconds(50000 + c.seconds);
		ASSERT_EQ(0, history.AddVersion(c.second, "second", 6));
		EXPECT_EQ(c.versions, history.CountVersions());
		uint8* data = nullptr;
		int32 size = 0;
		ASSERT_EQ(0, history.LoadVersionData(history.LastVersionID(), &data, &size));
		// Holds for replaced and added versions alike: coalescing keeps the newer data, not the
		// older.
		EXPECT_EQ("second", std::string((const char*)data, (size_t)size));
	}
}

TEST_F(HistoryTest, CoalescingNeverReplacesAVersionOfAnotherBranch)
{
	fHistory.Open(nullptr);
	ASSERT_EQ(0, Store("a"));
	ASSERT_EQ(0, Store("b"));
	ASSERT_EQ(0, fHistory.StepBack(nullptr, nullptr));
	ASSERT_EQ(0, Store("*drag"));  // branch version 3 forked from 1
	ASSERT_EQ(0, fHistory.SelectVersion(2, nullptr, nullptr));
	// Version 3 has the same description and the same time, but the current version is now 2, on
	// the other line. Replacing 3 would lose a branch the user is not on, so a fourth version is
	// added.
	ASSERT_EQ(0, Store("*drag"));
	EXPECT_EQ(4, fHistory.CountVersions());
	EXPECT_EQ("*drag", Data(3));
}

TEST_F(HistoryTest, UndoThenStoreStartsABranch)
{
	fHistory.Open(fSongPath.c_str());
	StoreMainLine();
	ASSERT_EQ(0, fHistory.StepBack(nullptr, nullptr));
	EXPECT_EQ(4, fHistory.CurrentVersionID());

	ASSERT_EQ(0, Store("branch"));
	EXPECT_EQ(6, fHistory.CurrentVersionID());
	// Version 5 already follows 4, so a store made at 4 can't continue the line and becomes
	// version 6 with 4 as its fork point. Walking back from 6 therefore leads to 4, not to 5, the
	// ID just below it.
	EXPECT_EQ(4, Branch(6));
	EXPECT_EQ(4, fHistory.PreviousOnBranch(6));
	EXPECT_EQ(-1, fHistory.PreviousOnBranch(1));
	EXPECT_EQ(3, fHistory.PreviousOnBranch(4));
	// The branch reaches the disk at once, records in table order.
	EXPECT_EQ("branch", ReadFile(fHistoryFolder / "6"));
	EXPECT_EQ((uintmax_t)7 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));
	std::string index = ReadFile(fHistoryFolder / "index");
	for (int32 i = 1; i <= 6; i++) {
		HistoryEntry entry;
		// Record 0 is the header, so version i starts i whole records into the file.
		entry.Decode((const uint8*)index.data() + i * kHistoryEntrySize);
		EXPECT_EQ(i, entry.id);
	}
	// A later flush appends only what came after.
	SetSeconds(36030);
	ASSERT_EQ(0, Store("after the branch"));
	EXPECT_EQ((uintmax_t)8 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));

	uint8* data = nullptr;
	int32 size = 0;
	ASSERT_EQ(0, fHistory.SelectVersion(4, &data, &size));
	// Both 5 and 6 come after 4. A step forward follows the line that 4 itself is on, so it
	// reaches 5 and not the branch.
	ASSERT_EQ(0, fHistory.StepForward(&data, &size));
	EXPECT_EQ(5, fHistory.CurrentVersionID());
	EXPECT_EQ("v5", std::string((const char*)data, (size_t)size));
	// The second argument is the possible ancestor. The way back from 6 is 4, 3, 2, 1, which
	// passes 2 but never 5.
	EXPECT_TRUE(fHistory.IsAncestor(6, 2));
	EXPECT_FALSE(fHistory.IsAncestor(6, 5));
}

TEST_F(HistoryTest, MovesFailWithoutChangingTheCurrentVersion)
{
	fHistory.Open(fSongPath.c_str());
	ASSERT_EQ(0, Store("one"));
	SetSeconds(36020);
	ASSERT_EQ(0, Store("two"));
	EXPECT_EQ(-1, fHistory.StepForward(nullptr, nullptr));
	EXPECT_EQ(-1, fHistory.SelectVersion(99, nullptr, nullptr));
	fs::remove(fHistoryFolder / "1");
	// The step back needs version 1's data even though no output is asked for. With its file gone
	// the move fails, and the current version must still be 2 rather than one that can't be
	// loaded.
	EXPECT_EQ(-1, fHistory.StepBack(nullptr, nullptr));
	EXPECT_EQ(2, fHistory.CurrentVersionID());
	EXPECT_EQ(-1, fHistory.NextOnBranch(77));
	EXPECT_EQ(-1, fHistory.AddBranchVersion(77, "x", "x", 1));
	EXPECT_EQ(4, fHistory.LastVersionID() + 1);  // the failed branch still took an ID
}

TEST_F(HistoryTest, DeleteVersionSparesTheCurrentOne)
{
	fHistory.Open(fSongPath.c_str());
	StoreMainLine();
	// Puts every version on disk first. Otherwise the missing file of version 2 below would only
	// show that it had never been written.
	fHistory.Flush(true);
	// Version 5 is current, so this changes nothing, and neither does the unknown ID 42 further
	// down. Only deleting 2 removes a file and leaves an index of 4 versions and the header.
	fHistory.DeleteVersion(5);
	EXPECT_EQ(5, fHistory.CountVersions());
	fHistory.DeleteVersion(2);
	EXPECT_EQ((std::vector<int32>{1, 3, 4, 5}), IDs());
	EXPECT_FALSE(fs::exists(fHistoryFolder / "2"));
	EXPECT_EQ((uintmax_t)5 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));
	fHistory.DeleteVersion(42);
	EXPECT_EQ(4, fHistory.CountVersions());
}

TEST_F(HistoryTest, DeleteVersionTreeRemovesLaterVersionsAndTheirBranches)
{
	fHistory.Open(fSongPath.c_str());
	StoreMainLine();  // 1..5
	ASSERT_EQ(0, fHistory.SelectVersion(4, nullptr, nullptr));
	ASSERT_EQ(0, Store("from 4"));   // 6, forked from 4
	ASSERT_EQ(0, Store("after 6"));  // 7
	ASSERT_EQ(0, fHistory.SelectVersion(3, nullptr, nullptr));
	ASSERT_EQ(0, Store("from 3"));  // 8, forked from 3
	ASSERT_EQ(0, fHistory.SelectVersion(5, nullptr, nullptr));
	fHistory.Flush(true);

	// Removes what follows 3 on its own line, 4 and 5, and then what hangs from those: 6 forked
	// from 4, and 7 after it. Version 3 stays, and so does 8, which forked from 3 itself. The
	// current version 5 is among those removed, so 3 takes its place.
	fHistory.DeleteVersionTree(3);
	EXPECT_EQ((std::vector<int32>{1, 2, 3, 8}), IDs());
	EXPECT_EQ(3, fHistory.CurrentVersionID());
	for (const char* gone : {"4", "5", "6", "7"})
		EXPECT_FALSE(fs::exists(fHistoryFolder / gone)) << gone;
	EXPECT_TRUE(fs::exists(fHistoryFolder / "8"));
	EXPECT_EQ((uintmax_t)5 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));

	// The current version stays when it is not among the removed ones: 8 forks from 3 itself.
	ASSERT_EQ(0, fHistory.SelectVersion(8, nullptr, nullptr));
	fHistory.DeleteVersionTree(3);
	EXPECT_EQ(8, fHistory.CurrentVersionID());
	EXPECT_EQ((std::vector<int32>{1, 2, 3, 8}), IDs());
	fHistory.DeleteVersionTree(1);
	EXPECT_EQ(1, fHistory.CurrentVersionID());
	EXPECT_EQ((std::vector<int32>{1}), IDs()) << "8 forks from 3, which went";
}

// What a "No" to saving leaves: every version made after the save goes, branches from the
// saved version itself included, and the saved one is current; what was there before stays.
TEST_F(HistoryTest, DiscardVersionsAfterKeepsOnlyWhatWasThereAtTheSave)
{
	fHistory.Open(fSongPath.c_str());
	StoreMainLine();  // 1..5
	ASSERT_EQ(0, fHistory.SelectVersion(2, nullptr, nullptr));
	ASSERT_EQ(0, Store("from 2"));  // 6, forked from 2 before the save
	ASSERT_EQ(0, fHistory.SelectVersion(5, nullptr, nullptr));
	// The last ID handed out, 6, marks the save. It is the limit rather than the saved version 5,
	// because version 6 existed by then on another branch and has to survive.
	const int32 lastAtSave = fHistory.LastVersionID();
	ASSERT_EQ(0, Store("after the save"));  // 7
	ASSERT_EQ(0, fHistory.SelectVersion(5, nullptr, nullptr));
	ASSERT_EQ(0, Store("from the saved one"));  // 8, forked from 5
	ASSERT_EQ(0, Store("and on"));              // 9

	// Drops every ID above 6: 7, which continued the main line, and 8 and 9 on the branch from the
	// saved version. The second argument, 5, becomes current.
	fHistory.DiscardVersionsAfter(lastAtSave, 5);
	EXPECT_EQ((std::vector<int32>{1, 2, 3, 4, 5, 6}), IDs());
	EXPECT_EQ(5, fHistory.CurrentVersionID());
	EXPECT_EQ(-1, fHistory.NextOnBranch(-1));
	for (const char* gone : {"7", "8", "9"})
		EXPECT_FALSE(fs::exists(fHistoryFolder / gone)) << gone;

	// Read back as the next start opens it: the same versions, the saved one current.
	History reopened;
	reopened.SetBaseFolder((fFolder / "SettingsV2").string().c_str());
	reopened.Open(fSongPath.c_str());
	EXPECT_EQ(6, reopened.CountVersions());
	EXPECT_EQ(5, reopened.CurrentVersionID());
	EXPECT_EQ(-1, reopened.NextOnBranch(-1));
	reopened.Close();

	// Nothing kept at all: a file opened without versions, then edited and not saved.
	fHistory.DiscardVersionsAfter(0, 0);
	EXPECT_EQ(0, fHistory.CountVersions());
	EXPECT_EQ(-1, fHistory.PreviousOnBranch(-1));
}

TEST_F(HistoryTest, KeepOnlyDescendantsMakesANewRoot)
{
	fHistory.Open(fSongPath.c_str());
	StoreMainLine();
	ASSERT_EQ(0, fHistory.SelectVersion(4, nullptr, nullptr));
	ASSERT_EQ(0, Store("from 4"));  // 6
	ASSERT_EQ(0, fHistory.SelectVersion(2, nullptr, nullptr));
	ASSERT_EQ(0, Store("from 2"));  // 7
	ASSERT_EQ(0, fHistory.SelectVersion(2, nullptr, nullptr));

	// Refused because the current version, 2, is not 3 or a descendant of it and would be among
	// those removed. Nothing is deleted when the call fails.
	EXPECT_EQ(-1, fHistory.KeepOnlyDescendants(3));
	EXPECT_EQ(7, fHistory.CountVersions());

	ASSERT_EQ(0, fHistory.SelectVersion(5, nullptr, nullptr));
	// With 5 current the call goes through. Version 6 forked from 4 and stays, while 7 forked from
	// 2 and goes with 1 and 2. Version 3 then has no predecessor.
	EXPECT_EQ(0, fHistory.KeepOnlyDescendants(3));
	EXPECT_EQ((std::vector<int32>{3, 4, 5, 6}), IDs());
	EXPECT_FALSE(fs::exists(fHistoryFolder / "1"));
	EXPECT_FALSE(fs::exists(fHistoryFolder / "7"));
	EXPECT_EQ(-1, fHistory.PreviousOnBranch(3));
	EXPECT_EQ(5, fHistory.CurrentVersionID());
}

TEST_F(HistoryTest, TemporaryVersionsLeaveTheHistoryAsItWas)
{
	fHistory.Open(fSongPath.c_str());
	StoreMainLine();
	fHistory.Flush(true);
	for (bool midBranch : {false, true}) {
		SCOPED_TRACE(midBranch ? "from version 3" : "from the last version");
		ASSERT_EQ(0, fHistory.SelectVersion(midBranch ? 3 : 5, nullptr, nullptr));
		int32 before = fHistory.CurrentVersionID();
		// Taken after the move to the starting version, so that the check below judges only the
		// temporary versions and not anything the move may write.
		fs::file_time_type indexTime = fs::last_write_time(fHistoryFolder / "index");
		fHistory.BeginTemporaryVersions();
		for (int32 i = 0; i < 3; i++) {
			// The stores are 20 seconds apart, past the ten-second limit, so ordinary versions
			// would reach the disk here. The unchanged index time shows that temporary ones do
			// not.
			SetSeconds(40000 + 20 * i);
			ASSERT_EQ(0, Store("temporary " + std::to_string(i)));
		}
		EXPECT_EQ(8, fHistory.CountVersions());
		fHistory.EndTemporaryVersions();
		EXPECT_EQ((std::vector<int32>{1, 2, 3, 4, 5}), IDs());
		EXPECT_EQ(before, fHistory.CurrentVersionID());
		EXPECT_FALSE(fHistory.IsMemoryOnly());
		EXPECT_EQ(indexTime, fs::last_write_time(fHistoryFolder / "index"));
		for (const fs::directory_entry& entry : fs::directory_iterator(fHistoryFolder))
			EXPECT_LE(entry.path().filename().string().size(), 5u) << entry.path();
		EXPECT_EQ((uintmax_t)6 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));
	}
}

TEST_F(HistoryTest, UntitledHistoryMovesToTheRecoveredFile)
{
	fHistory.Open(nullptr);
	EXPECT_TRUE(fHistory.IsMemoryOnly());
	ASSERT_EQ(0, Store("one"));
	SetSeconds(36020);
	ASSERT_EQ(0, Store("two"));
	EXPECT_FALSE(fs::exists(fFolder / "SettingsV2" / "LastSession.txt"));

	std::string recovered = (fFolder / "Recovered.mvCOMP").string();
	fs::create_directories(recovered + ".history");
	std::ofstream(recovered + ".history/stale") << "old";
	// An untitled history keeps its versions when it is given a path: what the folder held before
	// is removed, then versions 1 and 2 and an index of 3 records are written. The later Reopen
	// starts from a history that already has a file, so it carries nothing over.
	fHistory.Reopen(recovered.c_str());
	EXPECT_FALSE(fHistory.IsMemoryOnly());
	fs::path folder = recovered + ".history";
	EXPECT_FALSE(fs::exists(folder / "stale"));
	EXPECT_EQ("one", ReadFile(folder / "1"));
	EXPECT_EQ("two", ReadFile(folder / "2"));
	EXPECT_EQ((uintmax_t)3 * kHistoryEntrySize, fs::file_size(folder / "index"));
	EXPECT_STREQ(recovered.c_str(), fHistory.ReadLastSession());

	// A further reopen opens that path's history afresh.
	fHistory.Reopen(fSongPath.c_str());
	EXPECT_EQ(0, fHistory.CountVersions());
	EXPECT_STREQ(fSongPath.c_str(), fHistory.ReadLastSession());
}

TEST_F(HistoryTest, DescriptionsAreCutAndRenamed)
{
	fHistory.Open(fSongPath.c_str());
	std::string longText(100, 'x');
	ASSERT_EQ(0, Store(longText));
	const char* description = nullptr;
	ASSERT_EQ(0,
		fHistory.GetVersionInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
			&description, nullptr, nullptr));
	// A description keeps at most 63 characters, so 37 of these 100 are dropped.
	EXPECT_EQ(std::string(63, 'x'), description);

	fHistory.RenameVersion(1, "Renamed");
	// An unknown ID and a null name are both ignored, so version 1 keeps "Renamed". The second
	// history reads that from disk although no Flush was asked for, so a rename writes the index
	// itself.
	fHistory.RenameVersion(9, "Nobody");
	fHistory.RenameVersion(1, nullptr);
	History reopened;
	reopened.Open(fSongPath.c_str());
	ASSERT_EQ(0,
		reopened.GetVersionInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
			&description, nullptr, nullptr));
	EXPECT_STREQ("Renamed", description);
	EXPECT_EQ(-1,
		reopened.GetVersionInfo(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
			nullptr, nullptr));
}

TEST_F(HistoryTest, DamagedIndexIsReadSafely)
{
	fs::create_directories(fHistoryFolder);
	// A header claiming next ID 1 over a stored version 3, then half a record.
	HistoryEntry header = {};
	header.id = 3;
	header.branch = 1;
	HistoryEntry version = {};
	version.id = 3;
	version.size = 1000000;
	version.dataReference = 0xDEADBEEF;
	memset(version.description, 'y', sizeof(version.description));
	uint8 bytes[2 * kHistoryEntrySize + 40] = {};
	header.Encode(bytes);
	version.Encode(bytes + kHistoryEntrySize);
	std::ofstream(fHistoryFolder / "index", std::ios::binary)
		.write((const char*)bytes, sizeof(bytes));
	std::ofstream(fHistoryFolder / "3", std::ios::binary) << "three";

	(void)PTakeDamagedFileNotes();
	fHistory.Open(fSongPath.c_str());
	EXPECT_EQ(1, fHistory.CountVersions());
	EXPECT_EQ("three", Data(3));
	// The repaired index replaces the damaged one on disk, which is kept beside it as it was.
	EXPECT_EQ((uintmax_t)2 * kHistoryEntrySize, fs::file_size(fHistoryFolder / "index"));
	const std::string kept = (fHistoryFolder / "index.damaged").string();
	EXPECT_EQ(std::string((const char*)bytes, sizeof(bytes)), ReadFile(kept));
	const std::vector<PDamagedFileNote> notes = PTakeDamagedFileNotes();
	ASSERT_EQ(1u, notes.size());
	EXPECT_EQ((fHistoryFolder / "index").string(), notes[0].path);
	EXPECT_EQ(kept, notes[0].keptAt);
	History second;
	// Opening the repaired index must find nothing to repair: no new note, and no second kept copy
	// beside the first.
	second.Open(fSongPath.c_str());
	EXPECT_TRUE(PTakeDamagedFileNotes().empty());
	EXPECT_FALSE(fs::exists(fHistoryFolder / "index.damaged2"));
	EXPECT_EQ(4, second.LastVersionID() + 1);
	const char* description = nullptr;
	ASSERT_EQ(0,
		fHistory.GetVersionInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
			&description, nullptr, nullptr));
	EXPECT_EQ(63u, strlen(description));
	// The next ID was raised from the header's 1 to 4, one past the stored version. Taking the
	// header at its word would in time hand out 3 again and overwrite that version's file.
	ASSERT_EQ(0, Store("new"));
	EXPECT_EQ(4, fHistory.CurrentVersionID());
	EXPECT_EQ("three", ReadFile(fHistoryFolder / "3"));

	// An empty index starts over.
	History other;
	std::string otherPath = (fFolder / "Other.mvCOMP").string();
	fs::create_directories(otherPath + ".history");
	std::ofstream(otherPath + ".history/index", std::ios::binary) << "";
	other.Open(otherPath.c_str());
	EXPECT_EQ(0, other.CountVersions());
	EXPECT_EQ(0, other.AddVersion("a", "a", 1));
	EXPECT_EQ(1, other.CurrentVersionID());
}

TEST_F(HistoryTest, IndexAtTheLargestIDHandsOutNoWrappedIDs)
{
	// A header whose next ID is the largest integer, and one whose record holds it while the
	// header lags behind: neither may count on into negative IDs.
	const struct {
		int32 next;
		int32 stored;
	} cases[] = {{INT32_MAX, 5}, {1, INT32_MAX}};
	for (const auto& c : cases) {
		fs::remove_all(fHistoryFolder);
		fs::create_directories(fHistoryFolder);
		HistoryEntry header = {};
		header.id = c.stored;
		header.branch = c.next;
		HistoryEntry version = {};
		version.id = c.stored;
		uint8 bytes[2 * kHistoryEntrySize] = {};
		header.Encode(bytes);
		version.Encode(bytes + kHistoryEntrySize);
		std::ofstream(fHistoryFolder / "index", std::ios::binary)
			.write((const char*)bytes, sizeof(bytes));
		std::ofstream(fHistoryFolder / std::to_string(c.stored), std::ios::binary) << "kept";

		History history;
		history.SetTimeSource(TestClock);
		history.Open(fSongPath.c_str());
		EXPECT_GT(history.LastVersionID(), 0) << c.stored;
		// Both ways of adding are refused, and the version already stored stays the only one and
		// the current one.
		EXPECT_EQ(-1, history.AddVersion("more", "more", 4)) << c.stored;
		EXPECT_EQ(-1, history.AddBranchVersion(c.stored, "fork", "fork", 4)) << c.stored;
		EXPECT_EQ(1, history.CountVersions()) << c.stored;
		EXPECT_EQ(c.stored, history.CurrentVersionID()) << c.stored;
		history.Close();
	}
}

TEST_F(HistoryTest, ClosingWritesTheVersionsStillInMemory)
{
	fHistory.Open(fSongPath.c_str());
	ASSERT_EQ(0, Store("one"));
	SetSeconds(36001);
	ASSERT_EQ(0, Store("two"));
	fHistory.BeginTemporaryVersions();
	ASSERT_EQ(0, Store("temporary"));
	EXPECT_FALSE(fs::exists(fHistoryFolder / "2"));
	// Close writes version 2, stored one second after the last write and still waiting, but drops
	// the temporary version 3. Reopening therefore finds 2 as the last and current version.
	fHistory.Close();

	History reopened;
	reopened.Open(fSongPath.c_str());
	EXPECT_EQ(2, reopened.CountVersions());
	EXPECT_EQ(2, reopened.CurrentVersionID());
	EXPECT_EQ("two", ReadFile(fHistoryFolder / "2"));
	EXPECT_FALSE(fs::exists(fHistoryFolder / "3"));
}

TEST_F(HistoryTest, GrowingKeepsEveryVersion)
{
	// Three times the first capacity, held in memory and then written out whole.
	constexpr int32 kVersions = 3 * 129;
	fHistory.Open(nullptr);
	for (int32 i = 1; i <= kVersions; i++)
		ASSERT_EQ(0, Store(std::string("v").append(std::to_string(i))));
	ASSERT_EQ(kVersions, fHistory.CountVersions());
	std::vector<int32> ids = IDs();
	for (int32 i = 0; i < kVersions; i++)
		ASSERT_EQ(i + 1, ids[(size_t)i]);
	EXPECT_EQ("v1", Data(1));
	EXPECT_EQ("v200", Data(200));

	fHistory.Reopen(fSongPath.c_str());
	EXPECT_EQ((uintmax_t)(kVersions + 1) * kHistoryEntrySize,
		fs::file_size(fHistoryFolder / "index"));
	EXPECT_EQ("v1", ReadFile(fHistoryFolder / "1"));
	EXPECT_EQ(std::string("v").append(std::to_string(kVersions)),
		ReadFile(fHistoryFolder / std::to_string(kVersions)));
}

TEST_F(HistoryTest, DisabledHistoryDoesNothing)
{
	fHistory.Open(nullptr);
	ASSERT_EQ(0, Store("one"));
	// Switching off hides the history rather than clearing it: counts, moves and stores act as if
	// there were none, yet version 1 is back once it is enabled again. The refused "two" is not.
	fHistory.SetEnabled(false);
	EXPECT_EQ(-1, Store("two"));
	EXPECT_EQ(0, fHistory.CountVersions());
	EXPECT_EQ(-1, fHistory.CurrentVersionID());
	EXPECT_EQ(-1, fHistory.StepBack(nullptr, nullptr));
	EXPECT_EQ(-1, fHistory.KeepOnlyDescendants(1));
	fHistory.SetEnabled(true);
	EXPECT_EQ(1, fHistory.CountVersions());
}

}  // namespace

TEST_F(HistoryTest, WritesInBackgroundLeaveTheFilesOfWritesInPlace)
{
	// The same work in two histories, one writing on its own thread: the same files, and every
	// read and move sees what was handed to the writer.
	const auto work = [](History* history, const std::string& song) {
		history->SetTimeSource(TestClock);
		history->Open(song.c_str());
		for (int32 i = 1; i <= 6; i++) {
			// Steps of 11 seconds take each store past the ten-second limit. Both histories run
			// through the same clock times, so times recorded in the index can't make their files
			// differ.
			SetSeconds(36000 + 11 * i);
			char text[8];
			snprintf(text, sizeof(text), "v%d", (int)i);
			EXPECT_EQ(0, history->AddVersion(text, text, (int32)strlen(text)));
			history->Flush(false);
		}
		uint8* data = nullptr;
		int32 size = 0;
		EXPECT_EQ(0, history->StepBack(&data, &size));
		EXPECT_EQ("v5", std::string((const char*)data, (size_t)size));
		// After the step back to 5 this store forks as version 7. It is loaded right away, when
		// the writer thread may still have it in hand.
		EXPECT_EQ(0, history->AddVersion("branch", "branch", 6));
		EXPECT_EQ(0, history->LoadVersionData(history->CurrentVersionID(), &data, &size));
		EXPECT_EQ("branch", std::string((const char*)data, (size_t)size));
		history->RenameVersion(2, "renamed");
		history->DeleteVersion(3);
		history->Close();
	};
	History inPlace;
	inPlace.SetBaseFolder((fFolder / "SettingsV2").string().c_str());
	work(&inPlace, (fFolder / "InPlace.mvCOMP").string());
	History behind;
	behind.SetWritesInBackground(true);
	ASSERT_TRUE(behind.WritesInBackground());
	behind.SetBaseFolder((fFolder / "SettingsV2").string().c_str());
	work(&behind, (fFolder / "Behind.mvCOMP").string());

	std::vector<std::string> names;
	for (const fs::directory_entry& entry :
		fs::directory_iterator(fFolder / "InPlace.mvCOMP.history"))
		names.push_back(entry.path().filename().string());
	// The index and versions 1, 2, 4, 5, 6 and 7, since 3 was deleted. Only these names are
	// compared, so the other folder is checked separately for a leftover 3.
	EXPECT_EQ(7u, names.size());
	for (const std::string& name : names) {
		EXPECT_EQ(ReadFile(fFolder / "InPlace.mvCOMP.history" / name),
			ReadFile(fFolder / "Behind.mvCOMP.history" / name))
			<< name;
	}
	EXPECT_FALSE(fs::exists(fFolder / "Behind.mvCOMP.history" / "3"));
}

// The writer keeps the data buffer of a write it is done with for the next version, once, and
// only for a version it holds room for; the file holds the version's bytes alone.
TEST_F(HistoryTest, TheWriterGivesAWrittenVersionsBufferToTheNextOnce)
{
	HistoryWriter writer;
	ASSERT_TRUE(writer.IsRunning());
	HistoryWrite write;
	std::unique_ptr<uint8[]> data(new uint8[64]);
	memset(data.get(), 'x', 64);
	memcpy(data.get(), "0123456789", 10);
	const fs::path path = fFolder / "1";
	// Only 10 of the buffer's 64 bytes belong to the version. The size decides what is written,
	// and the capacity decides which later version the buffer can serve.
	write.files.push_back({path.string(), std::move(data), 10, 64, nullptr});
	writer.Post(std::move(write));
	// The buffer comes back only when its write is done, so TakeBuffer is asked after the wait.
	writer.Wait();
	EXPECT_EQ("0123456789", ReadFile(path));
	int32 capacity = 0;
	// 65 bytes don't fit into 64, and this refusal leaves the buffer where it is. The request for
	// 40 then gets it with its full capacity of 64, and after that even a single byte finds
	// nothing.
	EXPECT_EQ(nullptr, writer.TakeBuffer(65, &capacity));
	EXPECT_NE(nullptr, writer.TakeBuffer(40, &capacity));
	EXPECT_EQ(64, capacity);
	EXPECT_EQ(nullptr, writer.TakeBuffer(1, &capacity));
}

// What the history lets go of with a write is freed on the writer's thread once it is written.
TEST_F(HistoryTest, TheWriterFreesWhatAWriteReleasesOnItsOwnThread)
{
	HistoryWriter writer;
	ASSERT_TRUE(writer.IsRunning());
	std::atomic<uint32> freedOn{0};
	HistoryWrite write;
	const fs::path path = fFolder / "1";
	std::unique_ptr<uint8[]> data(new uint8[4]);
	memcpy(data.get(), "one", 4);
	write.files.push_back({path.string(), std::move(data), 3, 4, nullptr});
	// The deleter notes the thread it runs on. It holds freedOn by reference, so the write must be
	// finished before this test's locals go, which the Wait below ensures.
	write.released.push_back(std::shared_ptr<const void>(new int(1), [&](const int* freed) {
		freedOn.store(PlatCurrentThreadId());
		delete freed;
	}));
	writer.Post(std::move(write));
	writer.Wait();
	EXPECT_EQ("one", ReadFile(path));
	// Zero would mean that nothing had been freed by the time Wait returned. This is checked
	// first, because zero would also pass as "another thread" in the next comparison.
	EXPECT_NE(0u, freedOn.load()) << "freed";
	EXPECT_NE(PlatCurrentThreadId(), freedOn.load());
}

// Behind a version being written, an index alone is handed over without waiting for it, and a
// read of a file already on disk does not wait either; a read of the file being written waits
// for it, and the writes land in the order they were handed over.
TEST_F(HistoryTest, AnIndexAloneAndAReadOfAnotherFileDoNotWaitForAVersionBeingWritten)
{
	HistoryWriter writer;
	ASSERT_TRUE(writer.IsRunning());
	const fs::path earlier = fFolder / "1";
	const fs::path large = fFolder / "2";
	const fs::path index = fFolder / "index";
	{
		HistoryWrite write;
		std::unique_ptr<uint8[]> data(new uint8[4]);
		memcpy(data.get(), "one", 4);
		write.files.push_back({earlier.string(), std::move(data), 4, 4, nullptr});
		writer.Post(std::move(write));
		writer.Wait();
	}
	// Large enough that its write is still under way when the calls below return.
	constexpr int32 kLargeSize = 64 << 20;
	HistoryWrite version;
	std::unique_ptr<uint8[]> data(new uint8[kLargeSize]);
	memset(data.get(), 'v', kLargeSize);
	version.files.push_back({large.string(), std::move(data), kLargeSize, kLargeSize, nullptr});
	version.indexPath = index.string();
	version.wholeIndex = true;
	version.records.assign(kHistoryEntrySize, 'a');
	writer.Post(std::move(version));

	HistoryWrite moved;
	moved.indexPath = index.string();
	moved.wholeIndex = true;
	moved.records.assign(kHistoryEntrySize, 'b');
	writer.Post(std::move(moved));
	writer.WaitForFile(earlier.string());
	// The large file is absent only if the second Post and the wait for the earlier file both came
	// back before the writer had it in place. Waiting for it by name must then give the file at
	// its full size.
	EXPECT_FALSE(fs::exists(large)) << "the index alone or the read waited for the version";
	writer.WaitForFile(large.string());
	EXPECT_EQ((uintmax_t)kLargeSize, fs::file_size(large));
	writer.Wait();
	// The version's own index holds 'a' and the later one 'b', so finding 'b' shows that the
	// second was not written ahead of the first.
	EXPECT_EQ(std::string(kHistoryEntrySize, 'b'), ReadFile(index));
}
