// Tests of the global database registry: creation from an application folder, the basic chords
// and scales, saving and what stays after deletion.
#include "music/DatabaseRegistry.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/InstrumentDB.h"
#include "music/ModificatorDB.h"
#include "music/ScaleDB.h"
#include "support/Databases.h"

#include "RecordTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// Counts over the whole process and is not reset between tests, so another test that installs this
// factory has to take the earlier calls into account.
int32 sFactoryCalls = 0;
std::string sFactoryPath;

Database* MakePhraseDatabase(const char* path)
{
	// Returning null stands for a registry without a phrase database; creation of the others has
	// to carry on after it.
	sFactoryCalls++;
	sFactoryPath = path;
	return nullptr;
}

std::vector<std::string> Names(const Database* database)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < database->CountRecords(); i++)
		names.push_back(database->RecordAt(i)->fName);
	return names;
}

}  // namespace

TEST(DatabaseRegistryTest, EmptyFolderGetsTheBasicChordsAndScales)
{
	TempFolder folder;
	// The folder is there but empty, so the chords and scales checked below can come only from the
	// registry itself, not from a file.
	std::filesystem::create_directories(folder.File("DB"));
	SetPhraseDatabaseFactory(MakePhraseDatabase);
	InitDatabases(folder.Path().c_str());
	SetPhraseDatabaseFactory(nullptr);

	// These two must stop the test on failure, because Names reads through the pointers.
	ASSERT_NE(gChordDB, nullptr);
	ASSERT_NE(gScaleDB, nullptr);
	EXPECT_EQ(Names(gChordDB), (std::vector<std::string>{"Major", "Minor"}));
	EXPECT_EQ(Names(gScaleDB), (std::vector<std::string>{"Major", "Minor"}));
	EXPECT_NE(gChordProgressionDB, nullptr);
	EXPECT_NE(gInstrumentDB, nullptr);
	EXPECT_NE(gModificatorDB, nullptr);
	EXPECT_NE(gIdeaDB, nullptr);
	EXPECT_NE(gSongTemplateDB, nullptr);
	ASSERT_NE(gRhythmGenerators, nullptr);
	EXPECT_EQ(sFactoryCalls, 1);
	EXPECT_EQ(sFactoryPath, folder.Path() + "/DB/Phrases.mvPHRS");

	// The basic records count as a modification: neither file existed before, and both have to
	// hold the names after this call.
	SaveModifiedDatabases();
	std::string chords = ReadBytes(folder.File("DB/Chords.mvCHRD"));
	std::string scales = ReadBytes(folder.File("DB/Scales.mvSCAL"));
	EXPECT_NE(chords.find("Major"), std::string::npos);
	EXPECT_NE(chords.find("Minor"), std::string::npos);
	EXPECT_NE(scales.find("Major"), std::string::npos);
	EXPECT_NE(scales.find("Minor"), std::string::npos);

	DeleteDatabases();
	EXPECT_EQ(gChordDB, nullptr);
	EXPECT_EQ(gScaleDB, nullptr);
	// The guitar chords and controller sets stay reachable.
	EXPECT_NE(gGuitarChordDB, nullptr);
	EXPECT_NE(gArticulationDB, nullptr);
	// DeleteDatabases leaves some globals set, so this second call is needed to keep them from
	// reaching the next test.
	DeleteEveryDatabase();
}

TEST(DatabaseRegistryTest, StoredBasicChordIsNotAddedTwice)
{
	TempFolder folder;
	std::filesystem::create_directories(folder.File("DB"));
	InitDatabases(folder.Path().c_str());
	SaveModifiedDatabases();
	// The databases have to be gone before the second InitDatabases, so that its records come from
	// the edited file.
	DeleteEveryDatabase();

	// Rename the stored major chord; the lookup ignores case.
	std::string path = folder.File("DB/Chords.mvCHRD");
	std::string text = ReadBytes(path);
	size_t at = text.find("\"Major\"");
	ASSERT_NE(at, std::string::npos);
	// The search text is seven characters long with its quotes, and so is the replacement; the
	// rest of the file keeps its place.
	text.replace(at, 7, "\"major\"");
	WriteBytes(path, text);

	InitDatabases(folder.Path().c_str());
	// A lookup that minded case would miss "major" and add "Major" as a third name.
	EXPECT_EQ(Names(gChordDB), (std::vector<std::string>{"major", "Minor"}));
	DeleteEveryDatabase();
}
