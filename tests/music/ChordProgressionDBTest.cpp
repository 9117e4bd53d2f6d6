// Tests of the chord progression database: the record format with derived tags, lookups,
// additions, removal and moving between groups.
#include "music/ChordProgressionDB.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"

#include "RecordTestSupport.h"
#include "TheoryTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// Gives each test a temporary folder and the global chords that the symbols in a progression are
// parsed against.
class ChordProgressionDBTest : public testing::Test {
protected:
	ChordProgressionDBTest() : fChords(fFolder) {}

	// Writes the text to a file and opens a database on it. The path stays in fPath, so a test can
	// read the saved bytes or open the same file again.
	std::unique_ptr<ChordProgressionDB> Open(const char* text)
	{
		fPath = fFolder.File("ChordProgressions.mvCHPR");
		WriteBytes(fPath, text);
		return std::make_unique<ChordProgressionDB>(fPath.c_str());
	}

	// Must stay ahead of fChords: members are built in declaration order, and fChords is
	// constructed from the folder. On destruction the folder goes after it.
	TempFolder fFolder;
	theorytest::GlobalChords fChords;
	std::string fPath;
};

}  // namespace

TEST_F(ChordProgressionDBTest, RecordsGetNamesCountsAndComplexity)
{
	std::unique_ptr<ChordProgressionDB> database =
		Open("#Chord Progression Database\r\n"
			 "name=\"*\"; chords=\"I\",\"IV\",\"V\"; \r\n"
			 "name=\"Blues\"; chords=\"C\",\"F\",\"G\"; group=Basic; \r\n"
			 "chords=\"C\"; \r\n"
			 "name=\"Odd\"; chords=\"C\",\"Cxyz\"; \r\n");
	// The third record has no name and is dropped; "Odd" stays although one of its symbols is
	// unknown.
	ASSERT_EQ(3, database->CountProgressions());

	const ChordProgression* numerals = database->ProgressionAt(0);
	// The name "*" is replaced by the chord symbols joined with spaces, in the record as well as
	// in the progression.
	EXPECT_STREQ("I IV V", numerals->GetName());
	EXPECT_STREQ("I IV V", database->RecordAt(0)->fName);
	ASSERT_EQ(3, numerals->CountChords());
	EXPECT_TRUE(numerals->ChordAt(1)->IsScaleDegree());
	// The root of a scale degree is its step counted from 0, so IV is 3 and not the 5 semitones of
	// an F in C.
	EXPECT_EQ(3, numerals->ChordAt(1)->GetRoot());

	const DBRecord* blues = database->RecordAt(1);
	EXPECT_STREQ("3", blues->fTags->GetValue("chordcount"));
	// The parts are 13 * 100000 with three chords, 9 * 1000 for their nine notes, 66 * 10 for the
	// 'B' and 115 % 10 = 5 for the closing 's'.
	EXPECT_STREQ("1309665", blues->fTags->GetValue("complexity"));
	EXPECT_STREQ("Basic", blues->fGroupPath);

	// A symbol that names no quality still gives a chord, without notes.
	const ChordProgression* odd = database->ProgressionAt(2);
	ASSERT_EQ(2, odd->CountChords());
	EXPECT_EQ(0, odd->ChordAt(1)->GetNoteCount());
	EXPECT_EQ(nullptr, database->ProgressionAt(3));
}

TEST_F(ChordProgressionDBTest, ComplexityOfShortNames)
{
	ChordProgression progression;
	progression.SetName("ab");
	progression.AddChord(theorytest::MakeChord("Major", 0, 0, 4, 7));
	// One chord gives 11 and its three notes 3. The first letter counts in upper case, 'A' for
	// "ab", while the last is taken as it stands: 98 % 10 = 8. The sum is 1103658.
	EXPECT_EQ(11 * 100000 + 3 * 1000 + 'A' * 10 + 'b' % 10,
		ChordProgressionDB::ComputeComplexity(progression));
	// An empty name has no first or last letter, so both letter terms drop out.
	progression.SetName("");
	EXPECT_EQ(11 * 100000 + 3 * 1000, ChordProgressionDB::ComputeComplexity(progression));
}

TEST_F(ChordProgressionDBTest, SavedRecordsReadBack)
{
	std::unique_ptr<ChordProgressionDB> database =
		Open("name=\"Turn\"; chords=\"Am\",\"F/A\",\"IV\"; mood=calm; \r\n");
	ASSERT_EQ(P_OK, database->Save());
	std::string text = ReadBytes(fPath);
	// Position 0 means that the header opens the file, although the input had none.
	EXPECT_EQ(0u,
		text.find("#Chord Progression Database\r\n#format: name=<name>; "
				  "chords=<list of chords with short names>;\r\n"));
	EXPECT_NE(std::string::npos, text.find("name=\"Turn\"; chords="));
	EXPECT_NE(std::string::npos, text.find("mood=calm; "));
	// The count was not in the input; it is derived on loading and written out with the other
	// tags.
	EXPECT_NE(std::string::npos, text.find("chordcount=3; "));

	// Closes the first database, so the second one takes everything from the file.
	database.reset();
	ChordProgressionDB again(fPath.c_str());
	ASSERT_EQ(1, again.CountProgressions());
	const ChordProgression* turn = again.ProgressionAt(0);
	ASSERT_EQ(3, turn->CountChords());
	EXPECT_EQ(9, turn->ChordAt(0)->GetRoot());
	EXPECT_STREQ("Minor", turn->ChordAt(0)->GetName());
	// The slash chord keeps root and bass apart: F is 5 and the A below it is 9.
	EXPECT_EQ(5, turn->ChordAt(1)->GetRoot());
	EXPECT_EQ(9, turn->ChordAt(1)->GetBass());
	EXPECT_TRUE(turn->ChordAt(2)->IsScaleDegree());
	// The derived tags are written once, not twice.
	std::string saved = ReadBytes(fPath);
	// First and last occurrence at the same place rule out a repeated tag, as would happen if the
	// derived value were added beside the one read back.
	EXPECT_EQ(saved.find("complexity="), saved.rfind("complexity="));
}

TEST_F(ChordProgressionDBTest, LookupAddRemoveAndMove)
{
	std::unique_ptr<ChordProgressionDB> database =
		Open("name=\"Pop\"; chords=\"I\",\"V\",\"vi\",\"IV\"; \r\n");
	ChordProgression copy;
	// A marker again: the failed lookup must not touch the progression passed in.
	copy.SetName("Keep");
	EXPECT_EQ(P_ERROR, database->GetProgressionByName("Jazz", &copy));
	EXPECT_STREQ("Keep", copy.GetName());
	ASSERT_EQ(P_OK, database->GetProgressionByName("POP", &copy));
	EXPECT_STREQ("Pop", copy.GetName());
	EXPECT_EQ(4, copy.CountChords());

	// The lookup filled a copy, so this one is free to be renamed without changing "Pop" in the
	// database.
	ChordProgression* added = new ChordProgression(copy);
	added->SetName("Mine");
	DBRecord* record = database->AddProgression(added, "User");
	ASSERT_NE(nullptr, record);
	// The database keeps the pointer itself and makes no copy, so the progression has to live as
	// long as its record.
	EXPECT_EQ(added, record->fPayload);
	EXPECT_STREQ("Mine", record->fName);
	EXPECT_STREQ("User", record->fGroupPath);

	// Renames the progression behind the record's back; after the move the record carries the new
	// name along with the new group.
	added->SetName("Renamed");
	database->MoveToGroup(added, "User/Best");
	EXPECT_STREQ("Renamed", record->fName);
	EXPECT_STREQ("User/Best", record->fGroupPath);
	ChordProgression stranger;
	// A progression that is not in the database is ignored, and the call reports nothing.
	database->MoveToGroup(&stranger, "Nowhere");

	EXPECT_EQ(P_NOT_FOUND, database->RemoveProgression(&stranger));
	ASSERT_EQ(P_OK, database->RemoveProgression(added));
	EXPECT_EQ(1, database->CountProgressions());
	// Removal takes out the record but leaves the progression alive, so deleting it falls to the
	// caller.
	delete added;
}

TEST_F(ChordProgressionDBTest, WhatWasReadIsWrittenBackMeaningTheSame)
{
	// "m7b5" is no quality of the loaded chords; the octave comes from the program.
	std::unique_ptr<ChordProgressionDB> database =
		Open("name=\"Odd\"; chords=\"IIm7b5\",\"V\",\"Am\"; \r\n");
	ChordProgression* odd = database->ProgressionAt(0);
	ASSERT_EQ(3, odd->CountChords());
	odd->ChordAt(1)->SetOctave(4);
	odd->ChordAt(2)->SetOctave(3);
	// Copies by value, because the originals go away with the database before the comparison.
	std::vector<Chord> before;
	for (int32 i = 0; i < odd->CountChords(); i++)
		before.push_back(*odd->ChordAt(i));
	ASSERT_EQ(P_OK, database->Save());
	std::string first = ReadBytes(fPath);
	// A symbol whose quality is unknown is written back with its own text, so the quality is not
	// lost.
	EXPECT_NE(std::string::npos, first.find("\"IIm7b5\"")) << first;
	ASSERT_EQ(P_OK, database->Save());
	// Saving twice must give the same bytes: nothing piles up and no order changes.
	EXPECT_EQ(first, ReadBytes(fPath));

	// Destroyed first, so no two databases are open on the file while it is read again.
	database.reset();
	database = std::make_unique<ChordProgressionDB>(fPath.c_str());
	ASSERT_EQ(1, database->CountProgressions());
	const ChordProgression* again = database->ProgressionAt(0);
	ASSERT_EQ(3, again->CountChords());
	for (int32 i = 0; i < 3; i++) {
		EXPECT_TRUE(again->ChordAt(i)->IsIdentical(before[(size_t)i])) << i;
		EXPECT_EQ(before[(size_t)i].GetRoot(), again->ChordAt(i)->GetRoot()) << i;
		EXPECT_EQ(before[(size_t)i].IsScaleDegree(), again->ChordAt(i)->IsScaleDegree()) << i;
	}
	// Written again, the file stays as it was.
	ASSERT_EQ(P_OK, database->Save());
	EXPECT_EQ(first, ReadBytes(fPath));
}
