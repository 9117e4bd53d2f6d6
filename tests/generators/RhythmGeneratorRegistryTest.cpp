// The eight rhythm generators as the phrase database registers them at start-up.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/RecordTestSupport.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorTestSupport.h"
#include "RhythmGeneratorTesting.h"

// Builds a database on a file that does not exist in the fresh folder, so the generators come from
// registration alone. Each one is compared with its row by position, and a copy of it is then run.
TEST(RhythmGeneratorRegistryTest, TheEightRhythmGeneratorsExistInTheirOrder)
{
	InstallGeneratorServices();
	recordtest::TempFolder folder;
	generatortest::RhythmListScope rhythmList;
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str());
	// Without this flag a modified database writes its file when it is destroyed.
	database.SetFlag(kDBNoAutoSave, true);

	struct Row {
		const char* fName;
		uint32 fFlags;
		int32 fParams;
	};
	const Row rows[] = {
		{"Schillinger's Interference", 0x880, 10},
		{"Subdivision", 0x80, 2},
		{"Polyrhythm", 0x880, 4},
		{"Triplet Rhythm", 0x880, 1},
		{"Generic Rhythm", 0x80, 3},
		{"Probabilistic Rhythm", 0x80, 3},
		{"Simple Intervals", 0x880, 1},
		{"Toggle Intervals", 0x880, 8},
	};
	// Stops the test before RhythmGeneratorAt is asked for positions that do not exist.
	ASSERT_EQ(database.CountRhythmGenerators(), 8);
	for (int32 i = 0; i < 8; i++) {
		const Phrase* phrase = database.RhythmGeneratorAt(i);
		EXPECT_STREQ(phrase->Name(), rows[i].fName);
		EXPECT_EQ(phrase->Flags(), rows[i].fFlags) << rows[i].fName;
		ASSERT_NE(phrase->GetGenerator(), nullptr);
		EXPECT_STREQ(phrase->GetGenerator()->GetName(), rows[i].fName);
		EXPECT_EQ(phrase->GetGenerator()->fCount, rows[i].fParams) << rows[i].fName;

		// A copy of every registered generator fills a two-bar placement.
		Modificator copy(*phrase->GetGenerator());
		PlacedPhrase placement;
		placement.SetLength(2048);
		copy.Apply(&placement, nullptr, nullptr);
		EXPECT_GT(placement.GetPhrase()->CountEvents(), 0) << rows[i].fName;
	}
}

TEST(RhythmGeneratorRegistryTest, ShippedRhythmPresetsLoadAndPlay)
{
	InstallGeneratorServices();
	recordtest::TempFolder folder;
	generatortest::RhythmListScope rhythmList;
	// The database opens this copy in the temporary folder, so the shipped file stays untouched.
	recordtest::WriteBytes(folder.File("Phrases.mvPHRS"),
		recordtest::ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Phrases.mvPHRS"));
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str());
	database.SetFlag(kDBNoAutoSave, true);

	int32 presets = 0;
	for (int32 i = 0; i < database.CountRecords(); i++) {
		// Compares the whole path, so presets in a subgroup would not be counted.
		if (strcmp(database.RecordAt(i)->fGroupPath, "Rhythm Presets") != 0)
			continue;
		presets++;
		const Phrase* phrase = database.PhraseAt(i);
		ASSERT_NE(phrase->GetRhythmGenerator(), nullptr) << phrase->Name();
		Modificator rhythm(*phrase->GetRhythmGenerator());
		PlacedPhrase placement;
		placement.SetLength(phrase->Length());
		rhythm.Apply(&placement, nullptr, nullptr);
		// Asks for more than one event, as a single one would be no rhythm.
		EXPECT_GT(placement.GetPhrase()->CountEvents(), 1) << phrase->Name();
		if (strcmp(phrase->Name(), "Interference Three Against Two") == 0) {
			// Trains of two and three beats of 256 ticks hit 0, 512, 1024 and 0, 768. Merged, with
			// the shared 0 written once, they give these four starts.
			EXPECT_EQ(Starts(*placement.GetPhrase()), (std::vector<int32>{0, 512, 768, 1024}));
		}
	}
	// Without this the test would pass when no record matched the group.
	EXPECT_GE(presets, 8);
}
