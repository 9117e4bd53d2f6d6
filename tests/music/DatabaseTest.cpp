// Tests of the database base: loading single files and folders, COMMON lines, parse results,
// saving, groups, tag names, listeners, views and the one-record-per-file mode.
#include "music/Database.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/RecordFile.h"

#include "RecordTestSupport.h"

using recordtest::Exists;
using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// The two literals join into one line ending in CR LF. The save tests compare whole files with it,
// so any change to the written header has to be made here too. When a saved file is loaded again,
// the line gives no record.
const char* const kHeader =
	"#This is a database file. Feel free to edit it in a text editor as long as you know what "
	"you are doing.\r\n";

// A database whose records take their name from the "name" tag; a "stop" tag stops the file,
// a "drop" tag drops the line. The payload is a counted integer.
class TestDB : public Database {
public:
	// Loading starts here and not in the base constructor, because a virtual call made there would
	// not reach this class's ParseRecord.
	TestDB(const char* path, uint32 flags) : Database(path, flags) { InitAndLoad(); }

	TestDB(const char* folder, const char* pattern, uint32 flags) : Database(folder, pattern, flags)
	{
		InitAndLoad();
	}

	// Close has to run while this class still exists: once the base destructor runs, a virtual
	// call no longer reaches DeletePayload here and the payloads would not be freed or counted.
	~TestDB() override { Close(); }

	// Serves two ways of loading. With a reader, the base method fills the tags from the next line
	// and the marker tags then decide the result. Without one, the record's file index names the
	// file to open. Name and payload are set only on records that are kept.
	int32 ParseRecord(DBRecord* record, RecordFile* reader) override
	{
		if (reader == nullptr) {
			// One record per file: the record is the file itself.
			RecordFile file(FileAt(record->fFileIndex), false);
			// Tags and payload are created only after this check, so a dropped record leaves
			// neither behind. The file "b.mvIDEA" with just "other=1" goes this way.
			if (file.GetError() != 0 || file.GetString("name", record->fName) != 0)
				return kParseDrop;
			record->fTags = new AttributeList;
			record->fPayload = new int32(1);
			return kParseKeep;
		}
		int32 result = Database::ParseRecord(record, reader);
		// Tested before "drop", so a line with both tags ends the file.
		if (record->fTags->Has("stop"))
			return kParseStop;
		if (record->fTags->Has("drop"))
			return kParseDrop;
		record->fTags->GetString("name", record->fName);
		record->fPayload = new int32(7);
		return result;
	}

	void DeletePayload(DBRecord* record) override
	{
		// The cast gives delete the type the payload was created with. The counter rises for a
		// null payload too, as it counts calls and not freed integers.
		delete (int32*)record->fPayload;
		sDeleted++;
	}

	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (int32 i = 0; i < CountRecords(); i++)
			names.push_back(RecordAt(i)->fName);
		return names;
	}

	std::vector<std::string> Tags() const
	{
		std::vector<std::string> names;
		for (int32 i = 0; i < CountTagNames(); i++)
			names.push_back(TagNameAt(i));
		return names;
	}

	// Static, so that a test can read it after the database has been destroyed. It is not reset by
	// itself; a test that checks it sets it to zero first.
	static int32 sDeleted;
};

int32 TestDB::sDeleted = 0;

// Adds a record with the given tags the way the program's databases do.
DBRecord* AddTagged(Database* database, const char* name, const char* tags, int32 file = -1)
{
	// The group path is worked out from the tags before the record is added, since adding it
	// already tells listeners and views. The record then stays with the database: a test deletes
	// it only after taking it out with RemoveRecord. File index -1 means that it comes from no
	// listed file.
	DBRecord* record = new DBRecord;
	StrCopy(record->fName, name);
	record->fTags = new AttributeList(tags);
	record->fFileIndex = file;
	database->UpdateGroupPath(record);
	database->AddRecord(record);
	return record;
}

// Passed as the owner pointer of a listener. Both listener functions cast that pointer back to
// this type, so they may be registered only with a CallLog.
struct CallLog {
	std::vector<std::string> fCalls;
};

void FirstListener(Database*, void* owner)
{
	((CallLog*)owner)->fCalls.push_back("first");
}

void SecondListener(Database*, void* owner)
{
	((CallLog*)owner)->fCalls.push_back("second");
}

class CountingView : public DatabaseBrowserView {
public:
	void RefillRecords(Database* database) override
	{
		fRefills++;
		fLastCount = database->CountRecords();
	}

	int32 fRefills = 0;
	// The start value -1 cannot be a real count, which tells "not refilled yet" from "refilled
	// while empty".
	int32 fLastCount = -1;
};

int32 sFontCalls = 0;

void FontHook()
{
	sFontCalls++;
}

}  // namespace

TEST(DatabaseTest, SingleFileParseResults)
{
	TempFolder folder;
	std::string path = folder.File("Chords.txt");
	// The header and the empty line give no record. Major is kept, Gone is dropped and reading
	// goes on, Minor is kept, and Halt ends the file, so Never is not reached.
	WriteBytes(path,
		"#head\r\nname=Major; mood=happy; _harmony=3; \r\n\r\nname=Gone; drop; \r\n"
		"name=Minor; Mood=sad; group=Basic; \r\nname=Halt; stop; \r\nname=Never; \r\n");
	TestDB::sDeleted = 0;
	{
		TestDB database(path.c_str(), kDBGroupTag);
		EXPECT_EQ(database.Names(), (std::vector<std::string>{"Major", "Minor"}));
		EXPECT_TRUE(database.HadLoadError());
		EXPECT_EQ(database.CountFiles(), 1);
		EXPECT_EQ(database.RecordAt(0)->fFileIndex, 0);
		// Serials run over the kept records: Major has 0 and Minor 1, although the dropped line
		// stood between them.
		EXPECT_EQ(database.RecordAt(0)->fSerial, 0);
		EXPECT_EQ(database.RecordAt(1)->fSerial, 1);
		EXPECT_STREQ(database.RecordAt(1)->fGroupPath, "Basic");
		EXPECT_STREQ(database.RecordAt(0)->fGroupPath, "");
		// mood once (whatever its case), never _harmony, sorted without case.
		EXPECT_EQ(database.Tags(), (std::vector<std::string>{"group", "mood", "name"}));
		// What was read is no change of it.
		EXPECT_FALSE(database.IsModified());
		// The file stopped early and is never saved over.
		EXPECT_EQ(database.Save(), -1);
	}
	EXPECT_EQ(ReadBytes(path).find("name=Never;") != std::string::npos, true);
	// The two kept records had their payloads deleted at Close.
	EXPECT_EQ(TestDB::sDeleted, 2);
}

TEST(DatabaseTest, SingleFileSaveRoundTrip)
{
	TempFolder folder;
	std::string path = folder.File("Scales.txt");
	// The lines end in LF here, while the save writes CR LF, so the comparison below also shows
	// that line ends are made uniform.
	WriteBytes(path, "name=Major; kind=1; favourite; \nname=Minor; note=\"C; E\"; \n");
	{
		TestDB database(path.c_str(), 0);
		ASSERT_EQ(database.CountRecords(), 2);
		DBRecord* builtIn = AddTagged(&database, "Generated", "name=Generated; ");
		// A built-in record lives in memory only. Save succeeds, but the expected file holds just
		// the two records that were read, and loading it again gives two and not three.
		builtIn->fBuiltIn = true;
		ASSERT_EQ(database.Save(), 0);
		EXPECT_TRUE(database.IsModified());
		EXPECT_EQ(ReadBytes(path),
			std::string(kHeader)
				+ "name=Major; kind=1; favourite; \r\nname=Minor; note=\"C; E\"; \r\n");
		EXPECT_FALSE(Exists(path + ".tmp"));
	}
	TestDB again(path.c_str(), 0);
	ASSERT_EQ(again.CountRecords(), 2);
	// The semicolon inside the quotes must not split the value, and the quotes themselves are no
	// part of what GetValue returns.
	EXPECT_STREQ(again.RecordAt(1)->fTags->GetValue("note"), "C; E");
}

TEST(DatabaseTest, MissingFileStartsEmptyAndIsCreated)
{
	TempFolder folder;
	std::string path = folder.File("New.txt");
	{
		TestDB database(path.c_str(), 0);
		EXPECT_EQ(database.CountRecords(), 0);
		// A missing file is no load error, and it is not listed until something has been saved.
		// This is what sets it apart from a file that exists but cannot be read.
		EXPECT_EQ(database.CountFiles(), 0);
		EXPECT_FALSE(database.HadLoadError());
		EXPECT_FALSE(database.IsModified());
		AddTagged(&database, "One", "name=One; ");
	}
	// Close saved it, since the added record made the database modified.
	EXPECT_EQ(ReadBytes(path), std::string(kHeader) + "name=One; \r\n");
}

TEST(DatabaseTest, UnreadableFileIsNeverSavedOver)
{
	TempFolder folder;
	// A folder where the file should be cannot be read.
	std::string path = folder.File("Blocked.txt");
	// The inner folder gives the test something to find afterwards: if the save had removed or
	// replaced the blocking folder, "keep" would be gone with it.
	std::filesystem::create_directories(path + "/keep");
	TestDB database(path.c_str(), 0);
	EXPECT_TRUE(database.HadLoadError());
	// Gives the database something to save, so that the -1 below is a refusal and not a save with
	// nothing to do.
	AddTagged(&database, "One", "name=One; ");
	EXPECT_EQ(database.Save(), -1);
	EXPECT_TRUE(Exists(path + "/keep"));
}

TEST(DatabaseTest, LinksAreWrittenThroughOrLeftAloneNeverReplaced)
{
	TempFolder folder;
	std::string real = folder.File("Real.txt");
	WriteBytes(real, "name=One; \n");
	std::string link = folder.File("Link.txt");
	std::filesystem::create_symlink(real, link);
	{
		// Through a link to a good file: the file takes the save, the link stays.
		TestDB database(link.c_str(), kDBNoAutoSave);
		// Auto-save is off in this block, so the explicit Save below is the only write to the file
		// and its result can be checked.
		EXPECT_FALSE(database.HadLoadError());
		ASSERT_EQ(database.CountRecords(), 1);
		AddTagged(&database, "Two", "name=Two; ");
		ASSERT_EQ(database.Save(), 0);
	}
	// A save that moved a new file onto the path would leave a plain file here and the old text in
	// Real.txt.
	EXPECT_TRUE(std::filesystem::is_symlink(link));
	EXPECT_EQ(ReadBytes(real), std::string(kHeader) + "name=One; \r\nname=Two; \r\n");

	// A link to nothing or in a loop is no missing file: it is told and never saved over, in a
	// single file as in a folder.
	std::filesystem::create_symlink(folder.File("Nothing.txt"), folder.File("Dangling.txt"));
	// Loop1 leads to Loop2 and Loop2 back to Loop1, so following either one never arrives at a
	// file.
	std::filesystem::create_symlink(folder.File("Loop2.txt"), folder.File("Loop1.txt"));
	std::filesystem::create_symlink(folder.File("Loop1.txt"), folder.File("Loop2.txt"));
	for (const char* leaf : {"Dangling.txt", "Loop1.txt"}) {
		std::string path = folder.File(leaf);
		TestDB database(path.c_str(), kDBNoAutoSave);
		EXPECT_TRUE(database.HadLoadError()) << leaf;
		// Adding a record makes the refusal of Save meaningful, as the database then has a change
		// to write.
		AddTagged(&database, "Three", "name=Three; ");
		EXPECT_EQ(database.Save(), -1) << leaf;
		EXPECT_TRUE(std::filesystem::is_symlink(path)) << leaf;
	}
	// Writing through the dangling link would have created its target.
	EXPECT_FALSE(Exists(folder.File("Nothing.txt")));
	std::string listedFolder = folder.File("Listed");
	std::filesystem::create_directory(listedFolder);
	WriteBytes(listedFolder + "/Good.txt", "name=Good; \n");
	std::filesystem::create_symlink(folder.File("Nothing.txt"), listedFolder + "/Dangling.txt");
	TestDB listed(listedFolder.c_str(), "*.txt", kDBFolder | kDBNoAutoSave);
	EXPECT_TRUE(listed.HadLoadError());
	EXPECT_EQ(listed.Names(), (std::vector<std::string>{"Good"}));
	// The dangling link sets the load error but takes no file index, and the good file next to it
	// is still loaded.
	EXPECT_EQ(listed.CountFiles(), 1);
}

TEST(DatabaseTest, NoAutoSaveKeepsTheFile)
{
	TempFolder folder;
	std::string path = folder.File("Fixed.txt");
	WriteBytes(path, "name=A; \n");
	{
		TestDB database(path.c_str(), kDBNoAutoSave);
		AddTagged(&database, "B", "name=B; ");
		// Returns 0, the result of success, although the added record is not written. The
		// unchanged text below, without even a header, shows that neither this call nor Close
		// touched the file.
		EXPECT_EQ(database.SaveIfModified(), 0);
	}
	EXPECT_EQ(ReadBytes(path), "name=A; \n");
}

TEST(DatabaseTest, FolderWithCommonLinesAndFileGroups)
{
	TempFolder folder;
	// A COMMON line gives its tags to the records after it until the next COMMON line replaces
	// them all. Violin stands before the first one and keeps its own group. Cello takes category
	// Piano and group Solo. Viola takes Solo too, but its own category wins. After "COMMON
	// other=1" Bass has neither category nor group.
	WriteBytes(folder.File("Strings.mvINST"),
		"#x\r\nname=Violin; group=Ensemble; \r\nCOMMON category=Piano; group=Solo; \r\n"
		"name=Cello; \r\nname=Viola; category=Bowed; \r\nCOMMON other=1; \r\nname=Bass; \r\n");
	// The ending is in lower case on purpose: the pattern "*.mvINST" has to match it all the same.
	WriteBytes(folder.File("Brass.mvinst"), "name=Horn; \r\n");
	WriteBytes(folder.File("notes.txt"), "name=Ignored; \r\n");
	// A folder whose name matches the pattern must not be taken for a file; the file count of 2
	// below shows that it was passed over.
	std::filesystem::create_directories(folder.File("Sub.mvINST"));

	TestDB database(folder.Path().c_str(), "*.mvINST", kDBFolder | kDBGroupByFile);
	EXPECT_EQ(database.Names(),
		(std::vector<std::string>{"Horn", "Violin", "Cello", "Viola", "Bass"}));
	ASSERT_EQ(database.CountFiles(), 2);

	struct Expected {
		const char* name;
		const char* group;
		const char* category;
	};
	// With kDBGroupByFile the path begins with the file's name without its ending, followed by the
	// group tag if there is one: "Strings" and "Ensemble" give "Strings/Ensemble", and Bass
	// without a group gives just "Strings".
	const Expected expected[] = {
		{"Horn", "Brass", nullptr},
		{"Violin", "Strings/Ensemble", nullptr},
		{"Cello", "Strings/Solo", "Piano"},
		{"Viola", "Strings/Solo", "Bowed"},
		{"Bass", "Strings", nullptr},
	};
	for (const Expected& e : expected) {
		DBRecord* record = database.FindRecordByName(e.name);
		ASSERT_NE(record, nullptr) << e.name;
		EXPECT_STREQ(record->fGroupPath, e.group) << e.name;
		const char* category = record->fTags->GetValue("category");
		// Null in the table means that the tag must be absent, which is not the same as an empty
		// value.
		if (e.category == nullptr)
			EXPECT_EQ(category, nullptr) << e.name;
		else
			EXPECT_STREQ(category, e.category) << e.name;
		// Files load in name order: Brass first.
		EXPECT_EQ(record->fFileIndex, strcmp(e.name, "Horn") == 0 ? 0 : 1) << e.name;
	}
	// Lookups of files: the whole path ignoring case, else a suffix, else 0.
	EXPECT_EQ(database.FileIndexOf("STRINGS.MVINST"), 1);
	// A name that fits no file gives -1, and so does null, so a caller has to check the result
	// before using it as an index.
	EXPECT_EQ(database.FileIndexOf("nothing"), -1);
	EXPECT_EQ(database.FileIndexOf(nullptr), -1);
}

TEST(DatabaseTest, GroupPathWithoutFileGroups)
{
	TempFolder folder;
	WriteBytes(folder.File("Strings.mvINST"), "name=Violin; group=Ensemble; \r\nname=Solo; \r\n");
	TestDB database(folder.Path().c_str(), "*.mvINST", kDBFolder);
	ASSERT_EQ(database.CountRecords(), 2);
	// Without kDBGroupByFile the file's name plays no part: the path is the group tag alone, or
	// empty when there is none.
	EXPECT_STREQ(database.RecordAt(0)->fGroupPath, "Ensemble");
	EXPECT_STREQ(database.RecordAt(1)->fGroupPath, "");
}

TEST(DatabaseTest, FolderSaveWritesDirtyFilesOnly)
{
	TempFolder folder;
	std::string strings = folder.File("Strings.mvINST");
	std::string brass = folder.File("Brass.mvINST");
	WriteBytes(strings, "name=Violin; \r\n");
	WriteBytes(brass, "name=Horn; \r\n");
	// The files are plain text although the flag asks for scrambling. Loading copes with that, and
	// the flag shows only in what Save writes.
	TestDB database(folder.Path().c_str(), "*.mvINST", kDBFolder | kDBScrambled);
	DBRecord* violin = database.FindRecordByName("violin");
	ASSERT_NE(violin, nullptr);
	violin->fTags->Set("tuned", "1");
	database.SetFlag(kDBHeaderWritten, true);
	// Setting a tag on the record does not tell the database. RecordChanged is the call that marks
	// the record's file as dirty, and Save goes by that mark.
	database.RecordChanged(violin);
	EXPECT_TRUE(database.IsFileDirty(violin->fFileIndex));
	ASSERT_EQ(database.Save(), 0);
	// The flag was set by hand before the save. Save has to clear it and still write the header
	// line, as the comparison below shows.
	EXPECT_EQ(database.GetFlags() & kDBHeaderWritten, 0u);

	// Brass had no change, so it keeps its old bytes and does not even gain a header.
	EXPECT_EQ(ReadBytes(brass), "name=Horn; \r\n");
	std::string bytes = ReadBytes(strings);
	// Scramble undoes itself: running it once more over the saved bytes gives the plain text back.
	RecordFile::Scramble(bytes.data(), (int32)bytes.size());
	EXPECT_EQ(bytes, std::string(kHeader) + "name=Violin; tuned=1; \r\n");
	// Reading it back descrambles it.
	TestDB again(folder.Path().c_str(), "*.mvINST", kDBFolder);
	// The second database was opened without kDBScrambled, so the loader has to recognise a
	// scrambled file by itself.
	DBRecord* record = again.FindRecordByName("Violin");
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->fTags->GetValue("tuned"), "1");
}

TEST(DatabaseTest, OneRecordPerFile)
{
	TempFolder folder;
	WriteBytes(folder.File("a.mvIDEA"), "name=\"First idea\"; \r\n");
	// Has no "name" tag, so ParseRecord drops the record of this file.
	WriteBytes(folder.File("b.mvIDEA"), "other=1; \r\n");
	WriteBytes(folder.File("c.mvIDEA"), "#c\r\nname=\"Third\"; \r\n");
	TestDB database(folder.Path().c_str(), "*.mvIDEA", kDBFolder | kDBRecordPerFile);
	EXPECT_EQ(database.Names(), (std::vector<std::string>{"First idea", "Third"}));
	// Every file is listed, also the one whose record was dropped.
	EXPECT_EQ(database.CountFiles(), 3);
	// Record and file indexes differ here: the second record belongs to the third file, because
	// the file between them gave no record. Code must go through fFileIndex to get from one to the
	// other.
	EXPECT_NE(strstr(database.FileAt(database.RecordAt(1)->fFileIndex), "c.mvIDEA"), nullptr);
	EXPECT_EQ(database.LoadFile(folder.File("missing.mvIDEA").c_str()), -1);
	EXPECT_EQ(database.LoadFile(nullptr), -1);
}

TEST(DatabaseTest, GroupsAndSubgroups)
{
	TempFolder folder;
	TestDB database(folder.File("none.txt").c_str(), kDBNoAutoSave);
	AddTagged(&database, "r1", "group=A/x; ");
	AddTagged(&database, "r2", "group=A/y; ");
	AddTagged(&database, "r3", "group=B; ");
	AddTagged(&database, "r4", "");
	AddTagged(&database, "r5", "group=A; ");
	// Groups are counted by the first part of the path. A/x, A/y and A are one group, B is
	// another, and the record without a group tag adds the empty name as the third.
	ASSERT_EQ(database.GetGroupCount(), 3);
	EXPECT_STREQ(database.GetGroupName(0), "A");
	EXPECT_STREQ(database.GetGroupName(1), "B");
	EXPECT_STREQ(database.GetGroupName(2), "");
	EXPECT_EQ(database.GetGroupName(3), nullptr);
	// Negative indexes are set entries and not groups of the database; -2 and -1 have fixed names,
	// whatever records there are.
	EXPECT_STREQ(database.GetGroupName(-2), "Any Group");
	EXPECT_STREQ(database.GetGroupName(-1), "No Group");
	EXPECT_STREQ(database.GetTopGroup(nullptr), "Group");

	AddTagged(&database, "j1", "group=Jazz; ");
	AddTagged(&database, "j2", "group=Jazz/Modal; ");
	// Begins with the letters of "Jazz" but is a group of its own. The counts below would come out
	// one higher if groups were compared by their first letters and not by whole parts of the
	// path.
	AddTagged(&database, "j3", "group=Jazzy; ");
	EXPECT_EQ(database.GetGroupCount(), 5);
	EXPECT_EQ(database.CountRecordsInGroup("Jazz", true), 2);
	// With false only the exact path counts, so j1 is found and j2 in Jazz/Modal is not.
	EXPECT_EQ(database.CountRecordsInGroup("Jazz", false), 1);
	// A null group means no restriction, even when subgroups are left out.
	EXPECT_EQ(database.CountRecordsInGroup(nullptr, false), database.CountRecords());
	EXPECT_STREQ(database.RecordInGroup(1, "Jazz", true)->fName, "j2");
	EXPECT_EQ(database.RecordInGroup(2, "Jazz", true), nullptr);
	EXPECT_STREQ(database.RecordInGroup(0, "A", true)->fName, "r1");
	// The index counts matching records only, in the order of the database: r1 is 0, r2 is 1, and
	// r5 is 2, with r3 and r4 passed over.
	EXPECT_STREQ(database.RecordInGroup(2, "A", true)->fName, "r5");
}

TEST(DatabaseTest, RenameGroup)
{
	TempFolder folder;
	TestDB database(folder.File("none.txt").c_str(), kDBNoAutoSave);
	DBRecord* modal = AddTagged(&database, "m", "group=Jazz/Modal; ");
	DBRecord* other = AddTagged(&database, "o", "group=Jazz/Modal/Deep; ");
	DBRecord* top = AddTagged(&database, "t", "group=Rock; ");
	CountingView view;
	// Added after the records, so the refill count starts at zero and rises only through the
	// renames.
	database.AddView(&view);
	// The first argument is a whole path, the second only the new last part. Jazz/Modal with
	// "Lydian" becomes Jazz/Lydian, in the path and in the tag alike. A record one level deeper
	// keeps its old path, since only an exact match is renamed.
	database.RenameGroup("Jazz/Modal", "Lydian");
	EXPECT_STREQ(modal->fGroupPath, "Jazz/Lydian");
	EXPECT_STREQ(modal->fTags->GetValue("group"), "Jazz/Lydian");
	EXPECT_STREQ(other->fGroupPath, "Jazz/Modal/Deep");
	EXPECT_EQ(view.fRefills, 1);
	database.RenameGroup("Rock", "Pop");
	EXPECT_STREQ(top->fGroupPath, "Pop");
	EXPECT_EQ(view.fRefills, 2);
	// Nothing in the group: no refresh.
	database.RenameGroup("Absent", "X");
	EXPECT_EQ(view.fRefills, 2);
	// The view is declared after the database and is destroyed before it, so it has to be taken
	// out first or the database would keep a pointer to a dead object.
	database.RemoveView(&view);
}

TEST(DatabaseTest, RenameGroupUnderAFileGroup)
{
	TempFolder folder;
	WriteBytes(folder.File("Strings.mvINST"), "name=Violin; group=Ensemble; \r\nname=Cello; \r\n");
	TestDB database(folder.Path().c_str(), "*.mvINST", kDBFolder | kDBGroupByFile | kDBNoAutoSave);
	DBRecord* violin = database.FindRecordByName("Violin");
	DBRecord* cello = database.FindRecordByName("Cello");
	// The path given includes the file's part, but the tag holds only what follows it. The path
	// therefore becomes "Strings/Section" while the tag becomes "Section"; with the file's name
	// written into the tag, the next load would put it there twice.
	database.RenameGroup("Strings/Ensemble", "Section");
	EXPECT_STREQ(violin->fGroupPath, "Strings/Section");
	EXPECT_STREQ(violin->fTags->GetValue("group"), "Section");
	EXPECT_TRUE(database.IsFileDirty(violin->fFileIndex));
	// The file's own group is its name, which a tag cannot change.
	database.RenameGroup("Strings", "Other");
	EXPECT_STREQ(cello->fGroupPath, "Strings");
}

TEST(DatabaseTest, ListenersAndViews)
{
	TempFolder folder;
	TestDB database(folder.File("none.txt").c_str(), kDBNoAutoSave);
	CallLog log;
	CallLog otherLog;
	database.AddListener(&log, FirstListener);
	database.AddListener(&otherLog, SecondListener);
	// The same owner may register several functions. A pair is made of owner and function, and the
	// pairs are called in the order in which they were added.
	database.AddListener(&log, SecondListener);
	CountingView view;
	database.AddView(&view);
	// Adding the same view again has no effect: one new record refills it once, and a single
	// RemoveView at the end brings the view count to zero.
	database.AddView(&view);

	DBRecord* record = AddTagged(&database, "a", "");
	EXPECT_EQ(log.fCalls, (std::vector<std::string>{"first", "second"}));
	EXPECT_EQ(otherLog.fCalls.size(), 1u);
	EXPECT_EQ(view.fRefills, 1);
	// The count of 1 shows that the record is already in the list when the views are refilled.
	EXPECT_EQ(view.fLastCount, 1);

	// Removing the first pair of an owner leaves its second.
	database.RemoveListener(&log);
	log.fCalls.clear();
	database.RecordChanged(record);
	EXPECT_EQ(log.fCalls, (std::vector<std::string>{"second"}));
	EXPECT_EQ(view.fRefills, 2);

	// Removal notifies the listeners but leaves the views alone.
	database.RemoveRecord(record);
	// One entry comes from RecordChanged above and one from this removal.
	EXPECT_EQ(log.fCalls.size(), 2u);
	EXPECT_EQ(view.fRefills, 2);
	EXPECT_EQ(database.CountRecords(), 0);
	// RemoveRecord only takes the record out of the list; from then on the caller has to delete
	// it.
	delete record;

	// With notification off additions are silent.
	database.SetNotify(false);
	AddTagged(&database, "quiet", "");
	EXPECT_EQ(log.fCalls.size(), 2u);
	EXPECT_EQ(view.fRefills, 2);
	database.RemoveView(&view);
	EXPECT_EQ(database.CountViews(), 0);
}

TEST(DatabaseTest, LookupsAndQuery)
{
	TempFolder folder;
	TestDB database(folder.File("none.txt").c_str(), kDBNoAutoSave);
	// These stand in for real payloads, so that lookups can be checked by address. They are local
	// variables and must never reach DeletePayload.
	int32 first = 1;
	int32 second = 2;
	DBRecord* major = AddTagged(&database, "Major", "mood=happy; ");
	major->fPayload = &first;
	DBRecord* minor = AddTagged(&database, "Minor", "mood=sad; dark; ");
	minor->fPayload = &second;
	EXPECT_EQ(database.FindRecordByName("MAJOR"), major);
	// The whole name has to match; its beginning is not enough, although case does not matter.
	EXPECT_EQ(database.FindRecordByName("Maj"), nullptr);
	EXPECT_EQ(database.FindRecordByPayload(&second), minor);
	EXPECT_EQ(database.FindRecordByPayload(nullptr), nullptr);
	char name[8];
	database.GetRecordName(minor, name, sizeof(name));
	EXPECT_STREQ(name, "Minor");

	// "dark" stands in the tags without a value, and kHas asks only whether the tag is there. Of
	// the two records just Minor has it.
	FilterCondition dark = {FilterCondition::kAnd, FilterCondition::kHas, "dark", ""};
	PList found;
	EXPECT_EQ(database.Query(1, &dark, &found), 1);
	// The result list holds payloads, not records.
	EXPECT_EQ(found.ItemAt(0), &second);
	PList all;
	// No conditions at all let every record through.
	EXPECT_EQ(database.Query(0, nullptr, &all), 2);
	// The payloads belong to the test.
	major->fPayload = nullptr;
	// Close hands each record to DeletePayload, which would call delete on the address of a local
	// variable. Null makes that delete do nothing.
	minor->fPayload = nullptr;
}

TEST(DatabaseTest, FileDirtyFlags)
{
	TempFolder folder;
	TestDB database(folder.File("none.txt").c_str(), kDBNoAutoSave);
	int32 index = database.AddFile("C:\\x\\One.mvINST");
	EXPECT_EQ(index, 0);
	EXPECT_FALSE(database.IsFileDirty(0));
	// Never added to the database, so it may live on the stack; only its file index is used.
	DBRecord record;
	record.fFileIndex = 0;
	database.SetRecordFileDirty(&record, true);
	EXPECT_TRUE(database.IsFileDirty(0));
	EXPECT_TRUE(database.IsModified());
	database.ClearFileDirty(0);
	// There is no file 5, and the call has to pass over such an index quietly.
	database.ClearFileDirty(5);
	EXPECT_FALSE(database.IsFileDirty(0));
	// Index 9 has no file either. The call is accepted all the same, and the database counts as
	// unmodified after it.
	record.fFileIndex = 9;
	database.SetRecordFileDirty(&record, false);
	EXPECT_FALSE(database.IsModified());
	// Found by the end of its path, past a backslash and without regard to case.
	EXPECT_EQ(database.FileIndexOf("one.mvinst"), 0);
}

TEST(DatabaseTest, FontHookRunsOnce)
{
	TempFolder folder;
	sFontCalls = 0;
	// Installed before the first database is created, as creation is what calls it. The databases
	// of the tests above had no hook, and that does not use up its one call.
	SetDatabaseFontHook(FontHook);
	{
		TestDB first(folder.File("a.txt").c_str(), kDBNoAutoSave);
		TestDB second(folder.File("b.txt").c_str(), kDBNoAutoSave);
	}
	// Taken out again so that databases in later tests cannot call it.
	SetDatabaseFontHook(nullptr);
	EXPECT_EQ(sFontCalls, 1);
}

TEST(DatabaseTest, FolderFileThatStoppedIsNotSavedOver)
{
	TempFolder folder;
	std::string damaged = folder.File("A.mvINST");
	std::string good = folder.File("B.mvINST");
	std::string text = "name=First; \r\nname=Bad; stop; \r\nname=Lost; \r\n";
	WriteBytes(damaged, text);
	WriteBytes(good, "name=Fine; \r\n");
	TestDB database(folder.Path().c_str(), "*.mvINST", kDBFolder | kDBNoAutoSave);
	EXPECT_EQ(database.Names(), (std::vector<std::string>{"First", "Fine"}));
	// Both files are marked as changed, so the save has a reason to write each of them and only
	// the early stop tells them apart.
	database.RecordChanged(database.FindRecordByName("First"));
	database.RecordChanged(database.FindRecordByName("Fine"));
	// The result is -1 for the whole save, yet B.mvINST is written. One refused file does not keep
	// the others from being saved, so -1 does not mean that nothing changed on disk.
	EXPECT_EQ(database.Save(), -1);
	EXPECT_EQ(ReadBytes(damaged), text);
	EXPECT_EQ(ReadBytes(good), std::string(kHeader) + "name=Fine; \r\n");
}
