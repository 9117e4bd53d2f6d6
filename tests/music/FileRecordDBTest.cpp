// Tests of the idea and song-template databases: one record per file, named after the file.
#include "music/FileRecordDB.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/AttributeList.h"
#include "music/ChunkStream.h"

#include "RecordTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// Sorting makes the comparison independent of the order in which the folder's files were loaded.
std::vector<std::string> RecordNames(const Database& database)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < database.CountRecords(); i++)
		names.push_back(database.RecordAt(i)->fName);
	std::sort(names.begin(), names.end());
	return names;
}

}  // namespace

TEST(FileRecordDBTest, TemplatesAreNamedAfterTheirFiles)
{
	TempFolder folder;
	WriteBytes(folder.File("Pop.Song.mvCOMP"), "binary");
	WriteBytes(folder.File("Ballad.mvCOMP"), "binary");
	WriteBytes(folder.File("Notes.txt"), "not a template");
	SongTemplateDB database(folder.Path().c_str());

	// Only the last extension is cut.
	EXPECT_EQ((std::vector<std::string>{"Ballad", "Pop.Song"}), RecordNames(database));
	// The payload of a template record is the path of its file as a C string, equal to the path
	// the database keeps under the record's file index.
	for (int32 i = 0; i < database.CountRecords(); i++) {
		const DBRecord* record = database.RecordAt(i);
		EXPECT_STREQ(database.FileAt(record->fFileIndex), (const char*)record->fPayload);
	}
	EXPECT_STREQ(folder.Path().c_str(), database.GetFolder());

	// This file appears after the database has read the folder, so it has to be loaded by path.
	// The count then goes from two to three.
	WriteBytes(folder.File("Late.mvCOMP"), "binary");
	database.LoadFileQuietly(folder.File("Late.mvCOMP").c_str(), true);
	EXPECT_EQ(3, database.CountRecords());
}

TEST(FileRecordDBTest, IdeasGetEmptyTagsAndAreNeverSaved)
{
	TempFolder folder;
	WriteBytes(folder.File("First.mvIDEA"), "idea");
	{
		// The inner block closes the database before the file is read back, so a write made on
		// closing would show up in the last check.
		IdeaDB database(folder.Path().c_str());
		ASSERT_EQ(1, database.CountRecords());
		const DBRecord* record = database.RecordAt(0);
		EXPECT_STREQ("First", record->fName);
		ASSERT_NE(nullptr, record->fTags);
		EXPECT_EQ(0, record->fTags->CountItems());
		// What was read is no change of it.
		EXPECT_FALSE(database.IsModified());
	}
	// Closing writes nothing over the idea file.
	EXPECT_EQ("idea", ReadBytes(folder.File("First.mvIDEA")));
}

TEST(FileRecordDBTest, AddIdeaWritesTheStream)
{
	TempFolder folder;
	IdeaDB database(folder.Path().c_str());
	ChunkStream stream;
	stream.BeginChunk("idea", nullptr, 0);
	stream.WriteInt32(7);
	stream.EndChunk(0);

	DBRecord* record = database.AddIdea(&stream, "Hook");
	ASSERT_NE(nullptr, record);
	EXPECT_STREQ("Hook", record->fName);
	// A freshly added idea has no tag list at all, while one read from disk has an empty list.
	// Code that goes through the tags must handle both.
	EXPECT_EQ(nullptr, record->fTags);
	std::string bytes = ReadBytes(folder.File("Hook.mvIDEA"));
	// The int32 takes four of the 12 bytes, and the chunk around it adds the other eight. The file
	// is a byte copy of the stream's buffer.
	ASSERT_EQ(12u, bytes.size());
	EXPECT_EQ(0, memcmp(stream.Buffer(), bytes.data(), 12));
	EXPECT_EQ(1, database.CountRecords());

	// A file that cannot be written is reported and gets no record.
	IdeaDB missing(folder.File("Missing").c_str());
	// The folder "Missing" was not created, so the file cannot be opened for writing. The null
	// result goes with an unchanged record count.
	EXPECT_EQ(nullptr, missing.AddIdea(&stream, "Lost"));
	EXPECT_EQ(0, missing.CountRecords());
}

TEST(FileRecordDBTest, RecordNames)
{
	// Sixteen bytes hold 15 characters and the terminator, so the long name in the table is cut to
	// "very-long-templ".
	char name[16];
	const struct {
		const char* path;
		const char* name;
	} cases[] = {
		{"C:\\a/b\\c.d.mvCOMP", "c.d"},
		{"a/b.mvIDEA", "b"},
		{"plain", "plain"},
		{"C:\\x\\.hidden", ""},
		{"C:\\a\\very-long-template-name.mvCOMP", "very-long-templ"},
	};
	for (const auto& c : cases) {
		// Both kinds of slash end the folder part, even mixed in one path. The cut at the last dot
		// also applies when that dot comes first, so ".hidden" leaves an empty name.
		FileRecordName(c.path, name, sizeof(name));
		EXPECT_STREQ(c.name, name) << c.path;
	}
}
