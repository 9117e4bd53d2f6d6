// Every shipped database file is in the form the program writes: loading a copy and saving it
// gives the same bytes, so starting and quitting never rewrites what was shipped.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/InstrumentDB.h"
#include "music/RecordTestSupport.h"
#include "music/ScaleDB.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// Copies the shipped database files into a temporary folder, loads them through their database
// classes, saves them and compares the bytes with the shipped originals. SetUp makes the copies
// and publishes the chord database through gChordDB before a test body runs. Single-file databases
// go through ExpectSavedAsShipped, while the folder databases have each record marked dirty first
// so that Save writes their files again.
std::string Shipped(const char* leaf)
{
	return ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf);
}

class ShippedRoundTripTest : public testing::Test {
protected:
	void SetUp() override
	{
		for (const char* leaf :
			{"Chords.mvCHRD", "ChordProgressions.mvCHPR", "Scales.mvSCAL", "GeneralMIDI.mvINST",
				"GeneralMIDIPercussion.mvINST", "GeneralMIDI.mvCTRL", "Phrases.mvPHRS"})
			WriteBytes(fFolder.File(leaf), Shipped(leaf));
		fChords = std::make_unique<ChordDB>(fFolder.File("Chords.mvCHRD").c_str());
		fChords->SetFlag(kDBNoAutoSave, true);
		gChordDB = fChords.get();
	}

	// Runs before the fixture's members are destroyed, so the global is cleared while the ChordDB
	// it points to still exists.
	void TearDown() override { gChordDB = nullptr; }

	// Saves the loaded database and compares the file with what was shipped.
	void ExpectSavedAsShipped(Database* database, const char* leaf)
	{
		database->SetFlag(kDBNoAutoSave, true);
		// A failed ASSERT leaves only this helper, so the calling test goes on to the next file.
		ASSERT_EQ(P_OK, database->Save()) << leaf;
		// Comparing inside EXPECT_TRUE keeps the contents of both files out of the failure
		// message.
		EXPECT_TRUE(ReadBytes(fFolder.File(leaf)) == Shipped(leaf)) << leaf
																	<< " is not in the "
																	   "form the program writes";
	}

	// Declared before fChords, so the database is destroyed while its folder object still exists.
	TempFolder fFolder;
	std::unique_ptr<ChordDB> fChords;
};

}  // namespace

TEST_F(ShippedRoundTripTest, RecordFilesReadBackUnchanged)
{
	ExpectSavedAsShipped(fChords.get(), "Chords.mvCHRD");
	ChordProgressionDB progressions(fFolder.File("ChordProgressions.mvCHPR").c_str());
	ExpectSavedAsShipped(&progressions, "ChordProgressions.mvCHPR");
	ScaleDB scales(fFolder.File("Scales.mvSCAL").c_str());
	ExpectSavedAsShipped(&scales, "Scales.mvSCAL");
	InstallGeneratorServices();
	PhraseDB phrases(fFolder.File("Phrases.mvPHRS").c_str());
	ExpectSavedAsShipped(&phrases, "Phrases.mvPHRS");
}

TEST_F(ShippedRoundTripTest, FolderDatabasesReadBackUnchanged)
{
	InstrumentDB instruments(fFolder.Path().c_str());
	instruments.SetFlag(kDBNoAutoSave, true);
	// Loading is a separate call here, made after the flag is set; the ArticulationDB below has
	// its records counted straight after construction.
	instruments.InitAndLoad();
	// Every file is written again, as if each had been edited.
	ASSERT_GE(instruments.CountRecords(), 128 + 47);
	for (int32 i = 0; i < instruments.CountRecords(); i++)
		instruments.SetRecordFileDirty(instruments.RecordAt(i), true);
	ASSERT_EQ(P_OK, instruments.Save());
	EXPECT_TRUE(ReadBytes(fFolder.File("GeneralMIDI.mvINST")) == Shipped("GeneralMIDI.mvINST"));
	EXPECT_TRUE(ReadBytes(fFolder.File("GeneralMIDIPercussion.mvINST"))
		== Shipped("GeneralMIDIPercussion.mvINST"));
	ArticulationDB articulations(fFolder.Path().c_str());
	articulations.SetFlag(kDBNoAutoSave, true);
	ASSERT_GT(articulations.CountRecords(), 0);
	for (int32 i = 0; i < articulations.CountRecords(); i++)
		articulations.SetRecordFileDirty(articulations.RecordAt(i), true);
	ASSERT_EQ(P_OK, articulations.Save());
	EXPECT_TRUE(ReadBytes(fFolder.File("GeneralMIDI.mvCTRL")) == Shipped("GeneralMIDI.mvCTRL"));
}
