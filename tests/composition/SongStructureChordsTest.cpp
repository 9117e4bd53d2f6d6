// Operations on the structure's chords: voice leading, neighbouring scales, preceding chords,
// conversions, refitting to a scale and the live chord.
#include "composition/SongStructure.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Database.h"
#include "music/Scale.h"

#include "StructureTestSupport.h"

using namespace structuretest;

namespace {

// RefittingChordsToAScale depends on what is absent here: no record has the notes 0,4,7,11, so a
// chord refitted to a major seventh is not found.
const char* const kChordRecords =
	"#Chord Database\r\n"
	"name=\"Major\"; shortname=\",M\"; notes=0,4,7; group=Triads; \r\n"
	"name=\"Minor\"; shortname=\"m\"; notes=0,3,7; group=Triads; \r\n"
	"name=\"Diminished\"; shortname=\"dim\"; notes=0,3,6; group=Triads; \r\n"
	"name=\"Seventh\"; shortname=\"7\"; notes=0,4,7,10; group=Sevenths; \r\n";

// A small chord database installed as the global one while the fixture lives.
class GlobalChordDatabase {
public:
	// The global pointer is set last, once the records are on disk and the database has been built
	// from them. It borrows the object fDatabase owns, so it is valid for as long as this fixture
	// lives.
	GlobalChordDatabase()
	{
		const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
		// Suite, test and process id together keep tests that run at the same time in separate
		// processes out of each other's folder.
		std::string name = std::string("melvanta-structure-") + info->test_suite_name() + "-"
			+ info->name() + "-" + std::to_string(getpid());
		fFolder = std::filesystem::path(testing::TempDir()) / name;
		// A process id can come round again, so a folder left by an earlier run is emptied before
		// use.
		std::filesystem::remove_all(fFolder);
		std::filesystem::create_directories(fFolder);
		std::string path = (fFolder / "Chords.mvCHRD").string();
		// The unnamed stream is destroyed at the end of this statement, which flushes and closes
		// the file before ChordDB is given its path.
		std::ofstream(path, std::ios::binary) << kChordRecords;
		fDatabase = std::make_unique<ChordDB>(path.c_str());
		fDatabase->SetFlag(kDBNoAutoSave, true);
		gChordDB = fDatabase.get();
	}

	~GlobalChordDatabase()
	{
		// Cleared before the database is destroyed, so the global never points at a deleted object
		// and later tests run without a database.
		gChordDB = nullptr;
		fDatabase.reset();
		std::error_code error;
		// The overload with an error code does not throw when the folder cannot be removed; an
		// exception leaving a destructor would end the test program.
		std::filesystem::remove_all(fFolder, error);
	}

private:
	std::filesystem::path fFolder;
	std::unique_ptr<ChordDB> fDatabase;
};

// Triads leave d at 255, which fills the place of a fourth note. The root is a semitone value
// until a test calls SetScaleDegree(true) on the chord; from then on it counts scale degrees, so 4
// in C major means the pitch 7.
void SetChord(StructureUnit* unit, const char* name, int32 root, int16 a, int16 b, int16 c,
	int16 d = 255)
{
	unit->fChord.SetFromNoteList(name, a, b, c, d);
	unit->fChord.SetRoot(root);
}

// One verse, one line, four fragments of one beat each.
class StructureChordTest : public testing::Test {
protected:
	// The scale is set on the verse and not on the fragments, so operations on a fragment's chord
	// have to find it through the parents. The update gives the units their starts and lengths
	// before a test begins.
	void SetUp() override
	{
		verse = AddVerse(structure.RootUnit(), "Verse1", {{256, 256, 256, 256}});
		line = verse->ChildAt(0);
		verse->fScale = Scale("Major", 0, nullptr);
		structure.UpdateStructure();
	}

	StructureUnit* Fragment(int32 index) { return line->ChildAt(index); }

	RecordingStructure structure;
	StructureUnit* verse = nullptr;
	StructureUnit* line = nullptr;
};

}  // namespace

// Three major chords on 0, 7 and 5 are written far apart, in octaves 5, 7 and 2, so that voice
// leading has something to bring closer.
TEST_F(StructureChordTest, VoiceLeadingMovesLaterChordsAndRestores)
{
	SetChord(Fragment(0), "Major", 0, 0, 4, 7);
	Fragment(0)->fChord.SetOctave(5);
	SetChord(Fragment(1), "Major", 7, 0, 4, 7);
	Fragment(1)->fChord.SetOctave(7);
	SetChord(Fragment(2), "Major", 5, 0, 4, 7);
	Fragment(2)->fChord.SetOctave(2);

	// The distance without voice leading is measured on copies, because ApplyVoiceLeading changes
	// the chords in the tree. The copy of the first chord also serves for the later comparison,
	// since that chord has no predecessor and is not moved.
	Chord before = Fragment(1)->fChord;
	before.ComputeVoicing(&verse->fScale);
	Chord first = Fragment(0)->fChord;
	first.ComputeVoicing(&verse->fScale);
	int32 farDistance = before.GetVoiceLeadingDistance(first);

	StructureUnit* root = structure.RootUnit();
	root->ApplyVoiceLeading(1);
	EXPECT_EQ(root->fVoiceLeadingMode, 1);
	EXPECT_FALSE(Fragment(0)->fChord.IsVoiceLeadingOn());
	EXPECT_EQ(Fragment(0)->fChord.GetOctave(), 5);
	EXPECT_TRUE(Fragment(1)->fChord.IsVoiceLeadingOn());
	EXPECT_TRUE(Fragment(2)->fChord.IsVoiceLeadingOn());
	EXPECT_LT(Fragment(1)->fChord.GetVoiceLeadingDistance(first), farDistance);
	// After the pass the root holds the last chord it went through, the one on 5 in Fragment(2).
	EXPECT_STREQ(root->fPreviousChord.GetName(), "Major");
	EXPECT_EQ(root->fPreviousChord.GetRoot(), 5);

	// Mode 0 has to bring back the octaves as written, 7 and 2, so voice leading may not overwrite
	// them for good.
	root->ApplyVoiceLeading(0);
	EXPECT_EQ(root->fVoiceLeadingMode, 0);
	EXPECT_FALSE(Fragment(1)->fChord.IsVoiceLeadingOn());
	EXPECT_EQ(Fragment(1)->fChord.GetOctave(), 7);
	EXPECT_EQ(Fragment(2)->fChord.GetOctave(), 2);
}

TEST_F(StructureChordTest, InvalidationReappliesTheRootsVoiceLeading)
{
	SetChord(Fragment(0), "Major", 0, 0, 4, 7);
	SetChord(Fragment(1), "Major", 7, 0, 4, 7);
	Fragment(1)->fChord.SetOctave(8);
	// The mode is written straight into the field, without ApplyVoiceLeading, so the flag expected
	// on Fragment(1) can come from InvalidateRange alone.
	structure.RootUnit()->fVoiceLeadingMode = 1;
	structure.InvalidateRange(0, kSongEndTick);
	EXPECT_TRUE(Fragment(1)->fChord.IsVoiceLeadingOn());
}

// Verse1 has a major scale on 0, Verse2 one on 7 and Verse3 none. The search looks for the scale
// of another verse, not the one the given fragment already stands under.
TEST_F(StructureChordTest, NeighbouringScales)
{
	StructureUnit* verse2 = AddVerse(structure.RootUnit(), "Verse2", {{256, 256}});
	verse2->fScale = Scale("Major", 0, nullptr);
	verse2->fScale.SetRoot(7);
	AddVerse(structure.RootUnit(), "Verse3", {{256}});
	structure.InvalidateStructure();

	Scale out;
	structure.FindNextScale(Fragment(0), &out);
	EXPECT_STREQ(out.GetName(), "Major");
	EXPECT_EQ(out.GetRoot(), 7);

	// The second fragment of Verse2 shares its scale with the first, so the answer is the root 0
	// of Verse1 and not 7.
	structure.FindPreviousScale(verse2->ChildAt(0)->ChildAt(1), &out);
	EXPECT_EQ(out.GetRoot(), 0);
	EXPECT_STREQ(out.GetName(), "Major");

	// Verse3 brings no scale, so out must be emptied; the result of the call before may not remain
	// in it.
	structure.FindNextScale(verse2->ChildAt(0)->ChildAt(0), &out);
	EXPECT_STREQ(out.GetName(), "");
	structure.FindPreviousScale(Fragment(2), &out);
	EXPECT_STREQ(out.GetName(), "");
}

TEST_F(StructureChordTest, PrecedingChords)
{
	SetChord(Fragment(0), "Major", 0, 0, 4, 7);
	SetChord(Fragment(1), "Major", 5, 0, 4, 7);
	SetChord(Fragment(2), "Major", 7, 0, 4, 7);
	SetChord(Fragment(3), "Minor", 9, 0, 3, 7);
	Chord first, second, third;
	// The outputs run in song order: third is the chord directly before the unit and first the one
	// three back. Fragment(3) therefore gives 0, 5 and 7.
	structure.GetPrecedingChords(Fragment(3), &first, &second, &third);
	EXPECT_EQ(first.GetRoot(), 0);
	EXPECT_EQ(second.GetRoot(), 5);
	EXPECT_EQ(third.GetRoot(), 7);

	// Only two units before, and an output not wanted.
	structure.GetPrecedingChords(Fragment(2), &first, nullptr, &third);
	// Before Fragment(2) stand the roots 5 and 0. The nearest goes to third, the 0 would go to the
	// second output that was passed as null, and first is reset, losing the 0 it held.
	EXPECT_EQ(first.GetNoteCount(), 0);
	EXPECT_EQ(third.GetRoot(), 5);

	// The first unit of the song has nothing before it.
	structure.GetPrecedingChords(Fragment(0), &first, &second, &third);
	for (const Chord* chord : {&first, &second, &third}) {
		EXPECT_FALSE(chord->Exists());
		EXPECT_EQ(chord->GetNoteCount(), 0);
	}

	// The walk ends at a unit without a chord.
	Fragment(1)->fChord = Chord();
	structure.GetPrecedingChords(Fragment(3), &first, &second, &third);
	// Fragment(2) still answers with 7, but Fragment(1) is now empty, so the chord on 0 in
	// Fragment(0) is not reached.
	EXPECT_EQ(third.GetRoot(), 7);
	EXPECT_FALSE(second.Exists());
	EXPECT_FALSE(first.Exists());
}

TEST_F(StructureChordTest, ConversionToRelativeReportsWhatDidNotFit)
{
	SetChord(Fragment(0), "Major", 0, 0, 4, 7);
	SetChord(Fragment(1), "Major", 6, 0, 4, 7);
	char report[256] = "old";
	// Root 6 lies between the degrees 5 and 7 of C major and cannot be expressed. The error does
	// not undo the rest: Fragment(0) is converted and Fragment(1) keeps its root.
	EXPECT_EQ(structure.ChordsToRelative(report, sizeof(report)), P_ERROR);
	EXPECT_STREQ(report,
		"1 chord could not be converted to relative\n"
		"because it does not fit in the scale.");
	EXPECT_TRUE(Fragment(0)->fChord.IsScaleDegree());
	EXPECT_FALSE(Fragment(1)->fChord.IsScaleDegree());
	EXPECT_EQ(Fragment(1)->fChord.GetRoot(), 6);
	EXPECT_EQ(structure.ChordsToRelative(nullptr, 0), P_ERROR);

	SetChord(Fragment(2), "Major", 1, 0, 4, 7);
	// Roots 6 and 1 both lie outside the scale now, which also brings out the plural wording of
	// the report.
	EXPECT_EQ(structure.UnitChordsToRelative(line, report, sizeof(report)), P_ERROR);
	EXPECT_STREQ(report,
		"2 chords could not be converted to relative\n"
		"because they do not fit in the scale.");

	Fragment(1)->fChord = Chord();
	Fragment(2)->fChord = Chord();
	SetChord(Fragment(3), "Minor", 9, 0, 3, 7);
	// The count of 2 includes Fragment(0), which is relative already. Root 9 becomes degree 5, its
	// index in 0, 2, 4, 5, 7, 9, 11.
	EXPECT_EQ(structure.ChordsToRelative(report, sizeof(report)), P_OK);
	EXPECT_STREQ(report, "2 chords successfully converted to relative");
	EXPECT_EQ(Fragment(3)->fChord.GetRoot(), 5);
}

TEST_F(StructureChordTest, ConversionToAbsoluteCountsEachChordOnce)
{
	SetChord(Fragment(0), "Major", 4, 0, 4, 7);
	Fragment(0)->fChord.SetScaleDegree(true);
	SetChord(Fragment(1), "Minor", 9, 0, 3, 7);
	// The repetition shows the same two chords again; counting them there too would report 4
	// instead of 2.
	verse->Duplicate();
	char report[128] = "old";
	EXPECT_EQ(structure.ChordsToAbsolute(report, sizeof(report)), P_OK);
	EXPECT_STREQ(report, "2 chords successfully converted to absolute");
	EXPECT_FALSE(Fragment(0)->fChord.IsScaleDegree());
	// Degree 4 of C major is the semitone 7.
	EXPECT_EQ(Fragment(0)->fChord.GetRoot(), 7);

	EXPECT_EQ(structure.UnitChordsToAbsolute(Fragment(1), report, sizeof(report)), P_OK);
	EXPECT_STREQ(report, "1 chord successfully converted to absolute");
	// A unit without a chord is no failure: the status is P_OK and the report is emptied.
	EXPECT_EQ(structure.UnitChordsToAbsolute(Fragment(2), report, sizeof(report)), P_OK);
	EXPECT_STREQ(report, "");
}

TEST_F(StructureChordTest, RefittingChordsToAScale)
{
	GlobalChordDatabase chords;
	Scale major("Major", 0, nullptr);
	// Degree 0 carries a major triad: the minor chord becomes major on its root.
	SetChord(Fragment(0), "Minor", 0, 0, 3, 7);
	Fragment(0)->fChord.SetOctave(5);
	// A scale-degree seventh on the fifth degree finds its minor seventh in the scale.
	SetChord(Fragment(1), "Major", 4, 0, 4, 7, 10);
	Fragment(1)->fChord.SetScaleDegree(true);
	// A root value outside the scale's degrees has no triad: left unchanged.
	SetChord(Fragment(2), "Minor", 9, 0, 3, 7);
	// The major seventh on degree 0 is not in the database: the unit loses its chord.
	SetChord(Fragment(3), "Seventh", 0, 0, 4, 7, 10);

	// On degree 0 the scale gives 0,4,7, and a fourth note makes it 0,4,7,11. On degree 4, pitch
	// 7, the four notes are 7, 11, 14 and 17, which is 0,4,7,10 from the root.
	EXPECT_EQ(structure.FitAllChordsToScale(major), P_OK);
	EXPECT_STREQ(Fragment(0)->fChord.GetName(), "Major");
	EXPECT_EQ(Fragment(0)->fChord.GetRoot(), 0);
	// The octave 5 set above does not survive, because the refitted chord takes the place of the
	// old one.
	EXPECT_FALSE(Fragment(0)->fChord.HasOctave());
	EXPECT_STREQ(Fragment(1)->fChord.GetName(), "Seventh");
	EXPECT_EQ(Fragment(1)->fChord.GetRoot(), 4);
	EXPECT_TRUE(Fragment(1)->fChord.IsScaleDegree());
	EXPECT_STREQ(Fragment(2)->fChord.GetName(), "Minor");
	EXPECT_EQ(Fragment(2)->fChord.GetRoot(), 9);
	EXPECT_FALSE(Fragment(3)->fChord.Exists());
	EXPECT_EQ(Fragment(3)->InheritedChord(), nullptr);
}

TEST_F(StructureChordTest, RefittingWithoutADatabaseChangesNothing)
{
	SetChord(Fragment(0), "Minor", 0, 0, 3, 7);
	// No GlobalChordDatabase is created here, so there are no records to fit to; that counts as
	// P_OK and not as an error.
	EXPECT_EQ(structure.FitChordsToScale(line, Scale("Major", 0, nullptr)), P_OK);
	EXPECT_STREQ(Fragment(0)->fChord.GetName(), "Minor");
}

TEST(StructureLiveChord, HeldKeysBecomeNotes)
{
	RecordingStructure structure;
	Chord chord;
	chord.SetFromNoteList("Major", 0, 4, 7);
	// Without a key table the old notes are still cleared, and the chord becomes an empty keyboard
	// chord in octave 5.
	structure.GetLiveChord(&chord);
	EXPECT_EQ(chord.GetNoteCount(), 0);
	EXPECT_EQ(chord.GetOctave(), 5);
	EXPECT_EQ(chord.GetKind(), kKeyboardChord);

	uint8 keys[128] = {};
	// The values differ on purpose: any non-zero entry counts as held. The notes come out by
	// rising key, not in the order set here.
	keys[67] = 1;
	keys[60] = 100;
	keys[64] = 2;
	structure.SetHeldKeyTable(keys);
	structure.GetLiveChord(&chord);
	ASSERT_EQ(chord.GetNoteCount(), 3);
	EXPECT_EQ(chord.IntervalAt(0), 60);
	EXPECT_EQ(chord.IntervalAt(1), 64);
	EXPECT_EQ(chord.IntervalAt(2), 67);

	// The table is changed without another SetHeldKeyTable, so the structure reads the caller's
	// array itself, which must stay alive as long as it is in use.
	for (int32 key = 0; key < 40; key++)
		keys[key] = 1;
	structure.GetLiveChord(&chord);
	// 43 keys are held but a chord takes 31 of them, filled from the lowest: keys 0 to 30 stay,
	// and 60, 64 and 67 fall out.
	EXPECT_EQ(chord.GetNoteCount(), 31);
	EXPECT_EQ(chord.IntervalAt(30), 30);
	structure.GetLiveChord(nullptr);
}
