// Tests of the shipped databases: every scale, progression, instrument and controller set of
// data/DB reads as meant (copies are read, so that saving never touches the tree).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RecordTestSupport.h"
#include "music/ArticulationDB.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

std::string CopyShipped(const TempFolder& folder, const char* leaf)
{
	std::string path = folder.File(leaf);
	WriteBytes(path, ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf));
	return path;
}

}  // namespace

TEST(ShippedDataTest, ScalesAreAscendingFromTheRoot)
{
	TempFolder folder;
	ScaleDB database(CopyShipped(folder, "Scales.mvSCAL").c_str());
	ASSERT_GT(database.CountScales(), 40);
	for (int32 i = 0; i < database.CountScales(); i++) {
		const Scale* scale = database.ScaleAt(i);
		ASSERT_GE(scale->CountIntervals(), 5) << scale->GetName();
		EXPECT_EQ(0, scale->IntervalAt(0)) << scale->GetName();
		for (int32 n = 1; n < scale->CountIntervals(); n++) {
			EXPECT_LT(scale->IntervalAt(n - 1), scale->IntervalAt(n)) << scale->GetName();
			EXPECT_LT(scale->IntervalAt(n), 12) << scale->GetName();
		}
	}
	Scale scale;
	ASSERT_EQ(P_OK, database.GetScaleByName("Major", &scale));
	EXPECT_EQ(0, scale.GetTonality());
	ASSERT_EQ(P_OK, database.GetScaleByName("Minor", &scale));
	EXPECT_EQ(1, scale.GetTonality());
	ASSERT_EQ(P_OK, database.GetScaleByName("None", &scale));
	EXPECT_EQ(12, scale.CountIntervals());
	database.SetFlag(kDBNoAutoSave, true);
}

TEST(ShippedDataTest, ProgressionsUseKnownChords)
{
	TempFolder folder;
	ChordDB chords(CopyShipped(folder, "Chords.mvCHRD").c_str());
	chords.SetFlag(kDBNoAutoSave, true);
	gChordDB = &chords;
	{
		ChordProgressionDB database(CopyShipped(folder, "ChordProgressions.mvCHPR").c_str());
		database.SetFlag(kDBNoAutoSave, true);
		ASSERT_GT(database.CountProgressions(), 20);
		for (int32 i = 0; i < database.CountProgressions(); i++) {
			const ChordProgression* progression = database.ProgressionAt(i);
			ASSERT_GT(progression->CountChords(), 1) << progression->GetName();
			for (int32 c = 0; c < progression->CountChords(); c++) {
				const Chord* chord = progression->ChordAt(c);
				EXPECT_GE(chord->GetNoteCount(), 3) << progression->GetName() << " " << c;
				EXPECT_TRUE(chord->IsScaleDegree()) << progression->GetName() << " " << c;
			}
			EXPECT_NE(nullptr, database.RecordAt(i)->fTags->GetValue("complexity"));
		}
		ChordProgression blues;
		ASSERT_EQ(P_OK, database.GetProgressionByName("twelve bar blues", &blues));
		EXPECT_EQ(12, blues.CountChords());
		ChordProgression andalusian;
		ASSERT_EQ(P_OK, database.GetProgressionByName("Andalusian", &andalusian));
		const int32 degrees[] = { 0, 6, 5, 4 };
		for (int32 c = 0; c < 4; c++)
			EXPECT_EQ(degrees[c], andalusian.ChordAt(c)->GetRoot());
		EXPECT_STREQ("Minor", andalusian.ChordAt(0)->GetName());
		EXPECT_STREQ("Major", andalusian.ChordAt(1)->GetName());
	}
	gChordDB = nullptr;
}

TEST(ShippedDataTest, GeneralMIDIInstrumentsAndControllers)
{
	TempFolder folder;
	CopyShipped(folder, "GeneralMIDI.mvINST");
	CopyShipped(folder, "GeneralMIDIPercussion.mvINST");
	CopyShipped(folder, "GeneralMIDI.mvCTRL");
	InstrumentDB instruments(folder.Path().c_str());
	for (int32 program = 0; program < 128; program++) {
		const Instrument* instrument = instruments.FindGMInstrument(program);
		ASSERT_NE(nullptr, instrument);
		EXPECT_EQ(program, instrument->fProgram);
		EXPECT_NE(0, instrument->fFunctions) << instrument->fName;
	}
	for (int32 note = 35; note <= 81; note++) {
		const Instrument* instrument = instruments.FindGMPercussion(note);
		ASSERT_NE(nullptr, instrument);
		EXPECT_EQ(note, instrument->fNote);
		EXPECT_EQ(kInstrumentPercussion, instrument->fFunctions) << instrument->fName;
	}

	ArticulationDB controllers(folder.Path().c_str());
	EXPECT_NE(-1, controllers.FindGeneralMIDISet());
	EXPECT_EQ(8, controllers.CountRecords());
}
