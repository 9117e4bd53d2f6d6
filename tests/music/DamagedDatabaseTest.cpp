// Damaged database files: a file that was not read whole is never saved over, its copy is kept
// beside it as it was, and the start hears which file and where the copy lies. The shipped
// single-file databases, which rewrite themselves at every close, with a byte set to 0 and with
// random bit flips; a folder database's file cut by a NUL; the new files a killed save left.
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PDamagedFile.h"
#include "music/AttributeList.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/Database.h"
#include "music/RecordFile.h"
#include "music/ScaleDB.h"
#include "platform/PlatFile.h"

#include "RecordTestSupport.h"

using recordtest::Exists;
using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

struct ShippedDatabase {
	const char* leaf;
	// Makes the database over path, loads it, and closes (saves) it when the pointer goes.
	std::unique_ptr<Database> (*open)(const char* path);
};

const ShippedDatabase kShipped[] = {
	{"Scales.mvSCAL",
		[](const char* path) -> std::unique_ptr<Database> {
			return std::make_unique<ScaleDB>(path);
		}},
	{"ChordProgressions.mvCHPR",
		[](const char* path) -> std::unique_ptr<Database> {
			return std::make_unique<ChordProgressionDB>(path);
		}},
	{"Chords.mvCHRD",
		[](const char* path) -> std::unique_ptr<Database> {
			return std::make_unique<ChordDB>(path);
		}},
};

// The progressions read their chords through the global chord database.
class DamagedDatabaseTest : public testing::Test {
protected:
	void SetUp() override
	{
		WriteBytes(fFolder.File("Chords.chords"), Shipped("Chords.mvCHRD"));
		fChords = std::make_unique<ChordDB>(fFolder.File("Chords.chords").c_str());
		fChords->SetFlag(kDBNoAutoSave, true);
		gChordDB = fChords.get();
		(void)PTakeDamagedFileNotes();
	}
	void TearDown() override
	{
		gChordDB = nullptr;
		(void)PTakeDamagedFileNotes();
	}

	static std::string Shipped(const char* leaf)
	{
		return ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf);
	}

	TempFolder fFolder;
	std::unique_ptr<ChordDB> fChords;
};

// The names of the record lines of a text, each with the byte range of its line and its line
// end.
struct RecordLine {
	size_t start, end;
	std::string name;
};

std::vector<RecordLine> RecordLines(const std::string& text)
{
	std::vector<RecordLine> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find("\r\n", start);
		end = end == std::string::npos ? text.size() : end + 2;
		RecordFile line(text.data() + start, text.data() + end);
		char name[kRecordNameSize];
		if (text[start] != '#' && line.GetString("name", name) == 0)
			lines.push_back({start, end, name});
		start = end;
	}
	return lines;
}

std::set<std::string> RecordNames(const Database& database)
{
	std::set<std::string> names;
	for (int32 i = 0; i < database.CountRecords(); i++)
		names.insert(database.RecordAt(i)->fName);
	return names;
}

bool Noted(const std::vector<PDamagedFileNote>& notes, const std::string& path,
	const std::string& keptAt)
{
	for (const PDamagedFileNote& note : notes) {
		if (note.path == path && note.keptAt == keptAt)
			return true;
	}
	return false;
}

}  // namespace

TEST_F(DamagedDatabaseTest, AByteSetToZeroLeavesTheFileAsItWasAndKeepsACopy)
{
	for (const ShippedDatabase& shipped : kShipped) {
		SCOPED_TRACE(shipped.leaf);
		std::string text = Shipped(shipped.leaf);
		const std::vector<RecordLine> lines = RecordLines(text);
		ASSERT_GT(lines.size(), 20u);
		// A zero in a field of a record half-way down the file.
		const RecordLine& hit = lines[lines.size() / 2];
		text[hit.start + (hit.end - hit.start) / 2] = '\0';
		const std::string path = fFolder.File(shipped.leaf);
		WriteBytes(path, text);
		size_t read = 0;
		{
			std::unique_ptr<Database> database = shipped.open(path.c_str());
			EXPECT_TRUE(database->HadLoadError());
			// Every record but the damaged one is there for the session.
			std::set<std::string> names = RecordNames(*database);
			read = (size_t)database->CountRecords();
			EXPECT_EQ(names.count(lines.back().name), 1u);
			EXPECT_EQ(names.count(hit.name), 0u);
			database->SetModified(true);
		}
		EXPECT_GE(read + 1, lines.size());
		EXPECT_EQ(ReadBytes(path), text) << "saved over";
		const std::string copy = path + kDamagedFileSuffix;
		EXPECT_EQ(ReadBytes(copy), text);
		EXPECT_TRUE(Noted(PTakeDamagedFileNotes(), path, copy));

		// The next start finds the copy it kept and keeps no second one.
		{
			std::unique_ptr<Database> again = shipped.open(path.c_str());
		}
		EXPECT_FALSE(Exists(path + kDamagedFileSuffix + "2"));
		EXPECT_TRUE(Noted(PTakeDamagedFileNotes(), path, copy));
	}
}

TEST_F(DamagedDatabaseTest, RandomBitFlipsNeverLoseAnIntactRecord)
{
	std::mt19937 random(51);
	for (const ShippedDatabase& shipped : kShipped) {
		SCOPED_TRACE(shipped.leaf);
		const std::string original = Shipped(shipped.leaf);
		const std::vector<RecordLine> lines = RecordLines(original);
		for (int32 trial = 0; trial < 25; trial++) {
			SCOPED_TRACE(trial);
			std::string text = original;
			std::set<size_t> flipped;
			for (int32 flip = 0; flip < 12; flip++) {
				const size_t at = random() % text.size();
				text[at] = (char)(text[at] ^ (1 << (random() % 8)));
				flipped.insert(at);
			}
			// A line is intact when no flip fell into it, its line end or the one before.
			std::set<std::string> intact;
			for (const RecordLine& line : lines) {
				auto next = flipped.lower_bound(line.start >= 2 ? line.start - 2 : 0);
				if (next == flipped.end() || *next >= line.end)
					intact.insert(line.name);
			}
			const std::string path = fFolder.File(shipped.leaf);
			WriteBytes(path, text);
			(void)PlatRemoveFile((path + kDamagedFileSuffix).c_str());
			bool damaged = false;
			{
				std::unique_ptr<Database> database = shipped.open(path.c_str());
				damaged = database->HadLoadError();
			}
			const std::string after = ReadBytes(path);
			if (damaged) {
				EXPECT_EQ(after, text) << "saved over";
				EXPECT_EQ(ReadBytes(path + kDamagedFileSuffix), text);
				continue;
			}
			// Rewritten as read: every intact record is in it.
			std::unique_ptr<Database> reread = shipped.open(path.c_str());
			reread->SetFlag(kDBNoAutoSave, true);
			const std::set<std::string> names = RecordNames(*reread);
			for (const std::string& name : intact)
				EXPECT_EQ(names.count(name), 1u) << name;
		}
	}
}

TEST_F(DamagedDatabaseTest, AFolderFileCutByANulIsNotSavedOver)
{
	const std::string path = fFolder.File("Strings.mvINST");
	const char raw[] = "name=First; \r\nname=Cut\0off; \r\nname=Last; \r\n";
	const std::string text(raw, sizeof(raw) - 1);
	WriteBytes(path, text);
	{
		Database database(fFolder.Path().c_str(), "*.mvINST", kDBFolder);
		database.InitAndLoad();
		// The line after the cut is read too.
		ASSERT_EQ(database.CountRecords(), 2);
		EXPECT_STREQ(database.RecordAt(1)->fTags->GetValue("name"), "Last");
		database.RecordChanged(database.RecordAt(0));
		EXPECT_EQ(database.Save(), -1);
		database.Close();
	}
	EXPECT_EQ(ReadBytes(path), text);
	EXPECT_EQ(ReadBytes(path + kDamagedFileSuffix), text);
}

TEST_F(DamagedDatabaseTest, AStartRemovesTheNewFilesAKilledSaveLeft)
{
	const std::string path = fFolder.File("Scales.mvSCAL");
	WriteBytes(path, Shipped("Scales.mvSCAL"));
	// What a save killed before its rename leaves, and names that only look alike.
	const std::vector<std::string> stale = {path + ".0badf00d.tmp", path + ".12345678.tmp"};
	const std::vector<std::string> others = {path + ".0BADF00D.tmp", path + ".1234567.tmp",
		fFolder.File("Other.mvSCAL.0badf00d.tmp"), path + ".damaged"};
	for (const std::string& file : stale)
		WriteBytes(file, "half a save");
	for (const std::string& file : others)
		WriteBytes(file, "not ours");
	{
		ScaleDB database(path.c_str());
		database.SetFlag(kDBNoAutoSave, true);
	}
	for (const std::string& file : stale)
		EXPECT_FALSE(Exists(file)) << file;
	for (const std::string& file : others)
		EXPECT_TRUE(Exists(file)) << file;
}
