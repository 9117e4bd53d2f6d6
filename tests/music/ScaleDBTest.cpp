// Tests of the scale database: the record format, the lookups, additions and the finders by
// histogram, chord and progression; and the scale operations that need the databases.
#include "music/ScaleDB.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/Scale.h"

#include "RecordTestSupport.h"
#include "TheoryTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;
using theorytest::MakeChord;

namespace {

const char* const kScaleFile = "#Scale Database\r\n"
							   "name=\"Major\"; notes=0,2,4,5,7,9,11; group=Major and Minor; \r\n"
							   "name=\"Minor\"; notes=0,2,3,5,7,8,10; group=Major and Minor; \r\n"
							   "name=\"Pentatonic\"; notes=0,2,4,7,9; \r\n"
							   "name=\"Chromatic\"; notes=0,1,2,3,4,5,6,7,8,9,10,11; \r\n";

class ScaleDBTest : public testing::Test {
protected:
	std::unique_ptr<ScaleDB> Open(const char* text)
	{
		fPath = fFolder.File("Scales.mvSCAL");
		WriteBytes(fPath, text);
		return std::make_unique<ScaleDB>(fPath.c_str());
	}

	void TearDown() override { gScaleDB = nullptr; }

	static void DeleteAll(PList* list)
	{
		for (int32 i = 0; i < list->CountItems(); i++)
			delete (Scale*)list->ItemAt(i);
		list->MakeEmpty();
	}

	TempFolder fFolder;
	std::string fPath;
};

}  // namespace

TEST_F(ScaleDBTest, StepListsBecomeIntervalsAndAreSavedAsNotes)
{
	std::unique_ptr<ScaleDB> database =
		Open("name=\"Steps\"; intervals=2,2,1,2,2,2,1; mood=bright; \r\n"
			 "name=\"Short\"; intervals=3,4; \r\n"
			 "name=\"Twelve\"; intervals=1,1,1,1,1,1,1,1,1,1,1,1,1,1; \r\n"
			 "name=\"Huge\"; intervals=1,2147483647; \r\n");
	ASSERT_EQ(4, database->CountScales());

	const Scale* steps = database->ScaleAt(0);
	ASSERT_EQ(7, steps->CountIntervals());
	const int16 major[] = {0, 2, 4, 5, 7, 9, 11};
	for (int32 i = 0; i < 7; i++)
		EXPECT_EQ(major[i], steps->IntervalAt(i));
	// A step list that never reaches the octave loses its last sum.
	const Scale* shortScale = database->ScaleAt(1);
	ASSERT_EQ(2, shortScale->CountIntervals());
	EXPECT_EQ(3, shortScale->IntervalAt(1));
	EXPECT_EQ(12, database->ScaleAt(2)->CountIntervals());
	// A step beyond any octave ends the list like any step that reaches it.
	ASSERT_EQ(2, database->ScaleAt(3)->CountIntervals());
	EXPECT_EQ(1, database->ScaleAt(3)->IntervalAt(1));
	EXPECT_EQ(nullptr, database->ScaleAt(4));

	ASSERT_EQ(P_OK, database->Save());
	std::string text = ReadBytes(fPath);
	EXPECT_EQ(0u,
		text.find("#Scale Database\r\n#format: name=<scale name>; "
				  "[notes=<list of notes 0..11]|[intervals=<list of intervals>]\r\n"));
	EXPECT_NE(std::string::npos,
		text.find("name=\"Steps\"; notes=0,2,4,5,7,9,11; mood=bright; \r\n"));
	EXPECT_EQ(std::string::npos, text.find("; intervals="));

	// What was saved reads back the same.
	database.reset();
	ScaleDB again(fPath.c_str());
	ASSERT_EQ(4, again.CountScales());
	EXPECT_TRUE(again.ScaleAt(0)->Equals(Scale("Steps", 7, major)));
	EXPECT_EQ(2, again.ScaleAt(1)->CountIntervals());

	// A line that is no scale is left out, and the file that held it is never saved over.
	database = Open("name=\"Steps\"; intervals=2,2,1,2,2,2,1; \r\nnotes=0,1,2; \r\n");
	EXPECT_EQ(1, database->CountScales());
	EXPECT_EQ(P_ERROR, database->Save());
}

TEST_F(ScaleDBTest, LookupsByName)
{
	std::unique_ptr<ScaleDB> database = Open(kScaleFile);
	Scale scale;
	ASSERT_EQ(P_OK, database->GetScaleByName("minor", &scale));
	EXPECT_STREQ("Minor", scale.GetName());
	EXPECT_EQ(7, scale.CountIntervals());

	// "None" falls back to "Chromatic"; other unknown names leave the output alone.
	ASSERT_EQ(P_OK, database->GetScaleByName("None", &scale));
	EXPECT_STREQ("Chromatic", scale.GetName());
	EXPECT_EQ(P_ERROR, database->GetScaleByName("none", &scale));
	EXPECT_EQ(P_ERROR, database->GetScaleByName("Lydian", &scale));
	EXPECT_STREQ("Chromatic", scale.GetName());

	gScaleDB = database.get();
	Scale set;
	ASSERT_EQ(P_OK, set.SetByName("MAJOR", 7));
	EXPECT_STREQ("Major", set.GetName());
	EXPECT_EQ(7, set.GetRoot());
	EXPECT_EQ(P_ERROR, set.SetByName("Lydian", 2));
	EXPECT_EQ(7, set.GetRoot());
}

TEST_F(ScaleDBTest, AddScaleNamesGroupsAndIgnoresTinyScales)
{
	std::unique_ptr<ScaleDB> database = Open(kScaleFile);
	const int16 one[] = {0};
	EXPECT_EQ(nullptr, database->AddScale(Scale("One", 1, one), "Mine"));

	const int16 fifth[] = {0, 7};
	DBRecord* record = database->AddScale(Scale(nullptr, 2, fifth), "Mine");
	ASSERT_NE(nullptr, record);
	EXPECT_STREQ("New Scale", record->fName);
	EXPECT_STREQ("Mine", record->fGroupPath);
	EXPECT_STREQ("Mine", record->fTags->GetValue("group"));
	EXPECT_EQ(5, database->CountScales());
	EXPECT_STREQ("New Scale", database->ScaleAt(4)->GetName());

	DBRecord* plain = database->AddScale(Scale("Plain", 2, fifth), nullptr);
	ASSERT_NE(nullptr, plain);
	EXPECT_STREQ("", plain->fGroupPath);
}

TEST_F(ScaleDBTest, BestScaleForAHistogram)
{
	std::unique_ptr<ScaleDB> database = Open(kScaleFile);
	int64 histogram[12] = {};
	histogram[0] = 10;
	histogram[4] = 5;
	histogram[7] = 7;

	// Every visit with score 0 replaces the best: the last is A minor.
	Scale best;
	database->FindBestScale(histogram, &best, nullptr);
	EXPECT_STREQ("Minor", best.GetName());
	EXPECT_EQ(9, best.GetRoot());

	// With a preference a root must be preferred strictly over the best one's.
	int32 preference[12] = {};
	preference[7] = 3;
	database->FindBestScale(histogram, &best, preference);
	EXPECT_STREQ("Major", best.GetName());
	EXPECT_EQ(7, best.GetRoot());

	// A heavy C sharp: the lowest score (E left out) wins, the last of equal ones.
	histogram[1] = 100;
	database->FindBestScale(histogram, &best, nullptr);
	EXPECT_STREQ("Minor", best.GetName());
	EXPECT_EQ(5, best.GetRoot());

	// The preference only breaks ties: a preferred C never beats a lower score, and never
	// leaves the empty scale. Among the equal A flat major and F minor the first stays...
	int32 preferC[12] = {};
	preferC[0] = 5;
	database->FindBestScale(histogram, &best, preferC);
	EXPECT_STREQ("Major", best.GetName());
	EXPECT_EQ(8, best.GetRoot());
	// ...unless the later one's root is strictly preferred.
	preferC[5] = 6;
	database->FindBestScale(histogram, &best, preferC);
	EXPECT_STREQ("Minor", best.GetName());
	EXPECT_EQ(5, best.GetRoot());

	// Scores beyond the starting bound (five weights of 2^50 left out) still find a scale.
	int64 heavy[12];
	for (int64& weight : heavy)
		weight = (int64)1 << 50;
	database->FindBestScale(heavy, &best, preferC);
	EXPECT_TRUE(best.IsValid());

	std::unique_ptr<ScaleDB> none =
		Open("name=\"Chromatic\"; notes=0,1,2,3,4,5,6,7,8,9,10,11; \r\n");
	none->FindBestScale(histogram, &best, nullptr);
	EXPECT_FALSE(best.IsValid());
}

TEST_F(ScaleDBTest, ScalesThatHoldAChord)
{
	std::unique_ptr<ScaleDB> database = Open(kScaleFile);
	Chord cMajor = MakeChord("Major", 0, 0, 4, 7);

	PList list;
	database->ListScalesWithChord(cMajor, &list, true, false);
	const struct {
		const char* name;
		int32 root;
	} expected[] = {
		{"Major", 0},
		{"Major", 5},
		{"Major", 7},
		{"Minor", 2},
		{"Minor", 4},
		{"Minor", 9},
	};
	ASSERT_EQ(6, list.CountItems());
	for (int32 i = 0; i < 6; i++) {
		const Scale* scale = (const Scale*)list.ItemAt(i);
		EXPECT_STREQ(expected[i].name, scale->GetName());
		EXPECT_EQ(expected[i].root, scale->GetRoot());
	}
	DeleteAll(&list);

	// All scales but "None" and "Chromatic": the pentatonic scale joins on C only.
	database->ListScalesWithChord(cMajor, &list, false, false);
	ASSERT_EQ(7, list.CountItems());
	EXPECT_STREQ("Pentatonic", ((Scale*)list.ItemAt(6))->GetName());
	EXPECT_EQ(0, ((Scale*)list.ItemAt(6))->GetRoot());
	DeleteAll(&list);

	Chord cluster = MakeChord("Cluster", 0, 0, 1, 2);
	database->ListScalesWithChord(cluster, &list, false, false);
	EXPECT_EQ(0, list.CountItems());
	database->ListScalesWithChord(cluster, &list, false, true);
	ASSERT_EQ(1, list.CountItems());
	EXPECT_STREQ("Chromatic", ((Scale*)list.ItemAt(0))->GetName());
	DeleteAll(&list);
}

TEST_F(ScaleDBTest, ScalesThatHoldAProgression)
{
	std::unique_ptr<ScaleDB> database = Open(kScaleFile);
	PList list;
	database->ListScalesWithChords(nullptr, &list, false, true);
	EXPECT_EQ(0, list.CountItems());

	ChordProgression progression;
	progression.AddChord(MakeChord("Major", 0, 0, 4, 7));
	progression.AddChord(MakeChord("Major", 7, 0, 4, 7));
	database->ListScalesWithChords(&progression, &list, true, true);
	const struct {
		const char* name;
		int32 root;
	} expected[] = {{"Major", 0}, {"Major", 7}, {"Minor", 4}, {"Minor", 9}};
	ASSERT_EQ(4, list.CountItems());
	for (int32 i = 0; i < 4; i++) {
		EXPECT_STREQ(expected[i].name, ((Scale*)list.ItemAt(i))->GetName());
		EXPECT_EQ(expected[i].root, ((Scale*)list.ItemAt(i))->GetRoot());
	}
	DeleteAll(&list);

	// Chords that share no scale give nothing, or the "None" scale when asked.
	progression.AddChord(MakeChord("Major", 6, 0, 4, 7));
	database->ListScalesWithChords(&progression, &list, true, false);
	EXPECT_EQ(0, list.CountItems());
	database->ListScalesWithChords(&progression, &list, true, true);
	ASSERT_EQ(1, list.CountItems());
	EXPECT_STREQ("Chromatic", ((Scale*)list.ItemAt(0))->GetName());
	DeleteAll(&list);
}

TEST_F(ScaleDBTest, TonicChordComesFromTheChordDatabase)
{
	theorytest::GlobalChords chords(fFolder);
	const int16 major[] = {0, 2, 4, 5, 7, 9, 11};
	const int16 minor[] = {0, 2, 3, 5, 7, 8, 10};
	const int16 wholeTone[] = {0, 2, 4, 6, 8, 10};
	const int16 diminished[] = {0, 3, 6, 9};

	Chord chord;
	Scale g("Major", 7, major);
	g.SetRoot(7);
	g.GetTonicChord(&chord);
	EXPECT_STREQ("Major", chord.GetName());
	EXPECT_EQ(7, chord.GetRoot());

	Scale a("Minor", 7, minor);
	a.SetRoot(9);
	a.GetTonicChord(&chord);
	EXPECT_STREQ("Minor", chord.GetName());
	EXPECT_EQ(9, chord.GetRoot());

	// Neither major nor minor: the first stored chord on the root that fits.
	Scale dim("Diminished", 4, diminished);
	dim.SetRoot(2);
	EXPECT_EQ(-1, dim.GetTonality());
	dim.GetTonicChord(&chord);
	EXPECT_STREQ("Diminished", chord.GetName());
	EXPECT_EQ(2, chord.GetRoot());

	// No stored chord fits the whole-tone scale: "Major" on root 0.
	Scale whole("Whole Tone", 6, wholeTone);
	whole.SetRoot(5);
	EXPECT_EQ(-1, whole.GetTonality());
	whole.GetTonicChord(&chord);
	EXPECT_STREQ("Major", chord.GetName());
	EXPECT_EQ(0, chord.GetRoot());
}
