// Progressions written into the structure's measures and the uniform rebuild.
#include "app/edits/SongHarmonyEdits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"

#include "SongEditorTestSupport.h"

using songeditortest::kBar;
using songeditortest::SongEditorFixture;
using songviewtest::AddUnit;
using songviewtest::MakeChord;

namespace {

// Chords told apart by their roots: 0, 2, 4, 5, 7, ...
ChordProgression Progression(int32 count)
{
	// Both this table and the one in ChordsOf hold the same seven different roots in the same
	// order, so a chord's place in the progression can be read back from its root. The count may
	// not exceed 7, or the loop reads past the table.
	static const int32 kRoots[] = {0, 2, 4, 5, 7, 9, 11};
	ChordProgression progression;
	progression.SetName("Test");
	for (int32 i = 0; i < count; i++)
		progression.AddChord(MakeChord(kRoots[i], {0, 4, 7}, ""));
	return progression;
}

// The chord number (by root) of each real measure of the line.
std::vector<int32> ChordsOf(StructureUnit* line)
{
	static const int32 kRoots[] = {0, 2, 4, 5, 7, 9, 11};
	std::vector<int32> chords;
	for (int32 i = 0; i < line->CountChildren(); i++) {
		StructureUnit* measure = line->ChildAt(i);
		// References are left out, so the result can be shorter than the line's list of children
		// and its positions then no longer match child indices.
		if (!measure->IsReal())
			continue;
		// Stays -1 when the chord has an empty name, whatever its root holds, or when its root is
		// not in the table.
		int32 number = -1;
		for (int32 k = 0; k < 7; k++) {
			if (measure->fChord.GetName()[0] != '\0' && measure->fChord.GetRoot() == kRoots[k])
				number = k;
		}
		chords.push_back(number);
	}
	return chords;
}

// Appends a line whose measures are named A, B, C and so on and are one bar long each. The
// measures have different names, so one counts as a reference only where a test renames it.
StructureUnit* LineOf(StructureUnit* root, int32 measures)
{
	StructureUnit* line = AddUnit(root, "Line");
	for (int32 i = 0; i < measures; i++)
		AddUnit(line, std::string(1, (char)('A' + i)).c_str(), kBar);
	return line;
}

}  // namespace

// The expected counts follow from the powers of two in the measure count. 13 is 8 + 4 + 1, and
// halving the 8 to get four parts gives 4, 4, 4, 1; 7 is 4 + 2 + 1, and joining the small ones to
// get two parts gives 4, 3. With fewer measures than parts the counts stay at 1, so for 2 measures
// they add up to 4 and a caller has to stop at the end of the line itself.
TEST(SongHarmonyEditsTest, DistributeMeasuresSplitsTheBinaryPartsOfTheMeasures)
{
	struct Case {
		int32 measures;
		std::vector<int32> counts;
	};
	const Case cases[] = {
		{8, {2, 2, 2, 2}},
		{16, {8, 4, 4}},
		{7, {4, 3}},
		{12, {4, 4, 4}},
		{13, {4, 4, 4, 1}},
		{2, {1, 1, 1, 1}},
	};
	for (const Case& c : cases) {
		// The vector's size is the number of parts asked for. Filling it with -1 makes an entry
		// that was not written show up as a mismatch.
		std::vector<int32> counts(c.counts.size(), -1);
		SongEditor::DistributeMeasures(counts.data(), (int32)counts.size(), c.measures);
		EXPECT_EQ(counts, c.counts) << c.measures << " measures";
	}
}

TEST(SongHarmonyEditsTest, LineMeasuresTakeTheChordsRepeatedOrDropped)
{
	struct Case {
		int32 measures;
		int32 chords;
		std::vector<int32> expected;
		const char* message;
	};
	// The expected chords are the distributed counts written out: 16 measures and 3 chords split
	// into 8, 4, 4, so chord 0 fills eight measures and the others four each. In the last case the
	// two measures take chords 0 and 1, the other two are dropped, and the message reports it.
	const Case cases[] = {
		{4, 4, {0, 1, 2, 3}, ""},
		{5, 4, {0, 0, 1, 2, 3}, ""},
		{6, 4, {0, 0, 1, 1, 2, 3}, ""},
		{8, 4, {0, 0, 1, 1, 2, 2, 3, 3}, ""},
		{16, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, ""},
		{2, 4, {0, 1}, "Less measures than chords in the progression!"},
	};
	for (const Case& c : cases) {
		StructureUnit root;
		StructureUnit* line = LineOf(&root, c.measures);
		// Zeroed first, so the cases that expect an empty message also hold when the assignment
		// writes nothing to it.
		char message[kAssignMessageSize] = {};
		SongEditor::AssignProgressionToLine(line, Progression(c.chords), message);
		EXPECT_EQ(ChordsOf(line), c.expected) << c.measures << " measures";
		EXPECT_STREQ(message, c.message);
	}

	// Seven measures: one of the two patterns, chosen at random.
	StructureUnit root;
	StructureUnit* line = LineOf(&root, 7);
	char message[kAssignMessageSize] = {};
	SongEditor::AssignProgressionToLine(line, Progression(4), message);
	// As measures per chord these are 3, 2, 1, 1 and 2, 2, 2, 1. Both add up to seven and either
	// must be accepted, since the test does not control the choice.
	const std::vector<int32> tripled = {0, 0, 0, 1, 1, 2, 3};
	const std::vector<int32> doubled = {0, 0, 1, 1, 2, 2, 3};
	EXPECT_TRUE(ChordsOf(line) == tripled || ChordsOf(line) == doubled);

	StructureUnit empty;
	StructureUnit* bare = AddUnit(&empty, "Line");
	SongEditor::AssignProgressionToLine(bare, Progression(4), message);
	EXPECT_STREQ(message, "Line has no measures. Abort.");
}

TEST(SongHarmonyEditsTest, ReferenceMeasuresAreSkipped)
{
	StructureUnit root;
	StructureUnit* line = LineOf(&root, 3);
	// The "./" name turns the middle measure into a reference to A, leaving two real measures for
	// the two chords.
	line->ChildAt(1)->SetName("./A");
	char message[kAssignMessageSize] = {};
	SongEditor::AssignProgressionToLine(line, Progression(2), message);
	EXPECT_EQ(ChordsOf(line), (std::vector<int32>{0, 1}));
	// ChordsOf passes over the reference, so its chord is checked directly: it must have received
	// none.
	EXPECT_EQ(line->ChildAt(1)->fChord.GetName()[0], '\0');
	EXPECT_STREQ(message, "");
}

TEST(SongHarmonyEditsTest, VerseLinesShareAProgressionTooLongForOne)
{
	SongEditorFixture song(0);
	Composition* composition = song.composition.get();
	// The fixture makes the render locker the structure's lock. It is held here while units are
	// added and chords assigned.
	PAutoLocker structure(composition->RenderLocker());
	StructureUnit* verse = AddUnit(composition->RootUnit(), "Verse");
	// Two measures per line against four chords: the first line takes chords 0 and 1, and the
	// second goes on with 2 and 3 instead of starting over.
	StructureUnit* first = LineOf(verse, 2);
	first->SetName("Line1");
	StructureUnit* second = LineOf(verse, 2);
	second->SetName("Line2");
	composition->InvalidateStructure();
	composition->UpdateStructure();

	char message[kAssignMessageSize] = {};
	SongEditor::AssignProgressionToVerse(verse, Progression(4), message);
	EXPECT_EQ(ChordsOf(first), (std::vector<int32>{0, 1}));
	EXPECT_EQ(ChordsOf(second), (std::vector<int32>{2, 3}));
	EXPECT_STREQ(message, "");

	// A line repeated by the next one cannot hand the second half on.
	StructureUnit* lonely = AddUnit(composition->RootUnit(), "Verse2");
	StructureUnit* line = LineOf(lonely, 2);
	composition->InvalidateStructure();
	composition->UpdateStructure();
	// After this the verse has two lines, but the second only repeats the first and has no
	// measures of its own to take chords 2 and 3.
	ASSERT_NE(line->Duplicate(), nullptr);
	ASSERT_EQ(lonely->CountChildren(), 2);
	ASSERT_FALSE(lonely->ChildAt(1)->IsReal());
	SongEditor::AssignProgressionToVerse(lonely, Progression(4), message);
	// The first half is written even though the message reports a failure, so a message does not
	// mean that the structure was left unchanged.
	EXPECT_EQ(ChordsOf(line), (std::vector<int32>{0, 1}));
	EXPECT_STREQ(message, "Could not assign chord progression due to structure restrictions #2");
}

TEST(SongHarmonyEditsTest, UniformRebuildLaysTheOldFragmentsOverTheGrid)
{
	SongEditorFixture song(32);
	Composition* composition = song.composition.get();
	// Four measures to a line and two lines to a verse make eight bars per verse, so 32 bars give
	// four verses.
	SongEditor::RebuildUniformStructure(composition, 4, 2);
	EXPECT_EQ(song.editor.history, std::vector<std::string>{"Structure rebuilt"});
	StructureUnit* root = composition->RootUnit();
	ASSERT_EQ(root->CountChildren(), 4);
	for (int32 v = 0; v < 4; v++) {
		StructureUnit* verse = root->ChildAt(v);
		EXPECT_STREQ(verse->Name(), ("Verse " + std::to_string(v + 1)).c_str());
		ASSERT_EQ(verse->CountChildren(), 2);
		EXPECT_STREQ(verse->ChildAt(0)->Name(), "Line 1");
		EXPECT_STREQ(verse->ChildAt(1)->Name(), "Line 2");
	}
	PList leaves;
	composition->CollectLeafUnits(&leaves);
	ASSERT_EQ(leaves.CountItems(), 32);
	for (int32 bar = 0; bar < 32; bar++) {
		// Start and chord together show that the old fragments kept both their order and their
		// place in time while the verses and lines above them were replaced.
		auto* fragment = (StructureUnit*)leaves.ItemAt(bar);
		EXPECT_EQ(fragment->fStart, bar * kBar);
		EXPECT_EQ(fragment->fChord.GetRoot(), songviewtest::ChordOfBar(bar).GetRoot()) << bar;
	}
	EXPECT_EQ(root->fLength, 32 * kBar);

	// Ten bars: the position reaches the end after three lines.
	SongEditorFixture shorter(10);
	// The lines begin at bars 0, 4 and 8, and the next would begin at 12, past the end at 10. The
	// first verse therefore gets two lines and the second only one.
	SongEditor::RebuildUniformStructure(shorter.composition.get(), 4, 2);
	StructureUnit* shortRoot = shorter.composition->RootUnit();
	ASSERT_EQ(shortRoot->CountChildren(), 2);
	EXPECT_EQ(shortRoot->ChildAt(0)->CountChildren(), 2);
	EXPECT_EQ(shortRoot->ChildAt(1)->CountChildren(), 1);
}

TEST(SongHarmonyEditsTest, UniformRebuildCopiesARepeatedVerseFirst)
{
	SongEditorFixture song(8);
	Composition* composition = song.composition.get();
	{
		// The lock covers only the duplication and the update; the block ends before the rebuild,
		// which is called without it.
		PAutoLocker structure(composition->RenderLocker());
		ASSERT_NE(composition->RootUnit()->ChildAt(0)->Duplicate(), nullptr);
		composition->UpdateStructure();
	}
	// The eight bars form a single verse, so repeating it doubles the length to 16 bars.
	ASSERT_EQ(composition->RootUnit()->fLength, 16 * kBar);
	SongEditor::RebuildUniformStructure(composition, 4, 1);
	PList leaves;
	composition->CollectLeafUnits(&leaves);
	ASSERT_EQ(leaves.CountItems(), 16);
	for (int32 bar = 0; bar < 16; bar++) {
		auto* fragment = (StructureUnit*)leaves.ItemAt(bar);
		// The repeat must have become measures of its own, with bars 8 to 15 carrying the chords
		// of bars 0 to 7. At four measures to a line and one line to a verse, the 16 bars give
		// four verses.
		EXPECT_TRUE(fragment->IsReal());
		EXPECT_EQ(fragment->fChord.GetRoot(), songviewtest::ChordOfBar(bar % 8).GetRoot()) << bar;
	}
	EXPECT_EQ(composition->RootUnit()->CountChildren(), 4);
}

TEST(SongHarmonyEditsTest, AssignmentByNamesReportsAndRecordsByTheUnitsDepth)
{
	TempFolder folder;
	ChordProgressionDB database((folder / "Progressions.mvCHPR").c_str());
	// The assignment looks names up in this global, so the test points it at a local database and
	// puts the old pointer back at the end. The checks in between are EXPECTs on purpose of that:
	// a failing ASSERT would return early and leave the global pointing at a destroyed object.
	ChordProgressionDB* saved = gChordProgressionDB;
	gChordProgressionDB = &database;
	auto* stored = new ChordProgression(Progression(4));
	stored->SetName("Four");
	(void)database.AddProgression(stored, "Tests");

	SongEditorFixture song(8);
	Composition* composition = song.composition.get();
	PAutoLocker lock(song.editor.SongLock());
	// The menu's label of a verse carries one '>' per level; the name matches in any case.
	EXPECT_TRUE(SongEditor::AssignProgression(composition, "four", ">Verse1"));
	StructureUnit* verse = composition->RootUnit()->ChildAt(0);
	// A progression that fits into one line is given whole to both lines, unlike one that is too
	// long and has to be shared between them.
	EXPECT_EQ(ChordsOf(verse->ChildAt(0)), (std::vector<int32>{0, 1, 2, 3}));
	EXPECT_EQ(ChordsOf(verse->ChildAt(1)), (std::vector<int32>{0, 1, 2, 3}));
	EXPECT_TRUE(SongEditor::AssignProgression(composition, "Four", ">>Line2"));
	// The root goes by the composition's name.
	EXPECT_TRUE(
		SongEditor::AssignProgression(composition, "Four", composition->RootUnit()->Name()));
	// The recorded text uses the stored name "Four" even where the call said "four". The kind of
	// unit follows from the depth: no '>' is the composition, one a verse, two a line.
	EXPECT_EQ(song.editor.history,
		(std::vector<std::string>{"Progression 'Four' assigned to verse",
			"Progression 'Four' assigned to line", "Progression 'Four' assigned to composition"}));

	song.editor.history.clear();
	// Three refusals, in the order of the status texts below: an unknown progression, an unknown
	// verse, and a label three levels deep, which is below the lines. They return false and record
	// no history.
	EXPECT_FALSE(SongEditor::AssignProgression(composition, "Five", ">Verse1"));
	EXPECT_FALSE(SongEditor::AssignProgression(composition, "Four", ">Verse9"));
	EXPECT_FALSE(SongEditor::AssignProgression(composition, "Four", ">>>A"));
	EXPECT_TRUE(song.editor.history.empty());
	const std::string error = std::to_string(kStatusError) + " ";
	EXPECT_EQ(song.editor.status,
		(std::vector<std::string>{error + "Invalid Chord Progression",
			error + "Song Fragment Not Found", error + "Invalid Fragment Provided"}));
	gChordProgressionDB = saved;
}
