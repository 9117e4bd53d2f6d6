// Structure edits by tick: inserting fragments, deleting ranges, removing and detaching units.
#include "composition/SongStructure.h"

#include <gtest/gtest.h>

#include "StructureTestSupport.h"

using namespace structuretest;

namespace {

StructureUnit* NewFragment(int32 length)
{
	StructureUnit* fragment = new StructureUnit;
	fragment->fLength = length;
	return fragment;
}

// Verse1 with Line1 (A, B of 4 beats) and Line2 (A of 4 beats), Verse2 with Line1 (A, 4 beats).
class StructureEditTest : public testing::Test {
protected:
	void SetUp() override
	{
		root = structure.RootUnit();
		verse1 = AddVerse(root, "Verse1", {{1024, 1024}, {1024}});
		verse2 = AddVerse(root, "Verse2", {{1024}});
		structure.UpdateStructure();
	}

	StructureUnit* Line(StructureUnit* verse, int32 index) { return verse->ChildAt(index); }

	RecordingStructure structure;
	StructureUnit* root = nullptr;
	StructureUnit* verse1 = nullptr;
	StructureUnit* verse2 = nullptr;
};

}  // namespace

TEST_F(StructureEditTest, InsertInsideAFragmentCutsItInThree)
{
	StructureUnit* a = Line(verse1, 0)->ChildAt(0);
	a->fChord.SetFromNoteList("Major", 0, 4, 7);
	ASSERT_EQ(structure.InsertFragmentAt(256, NewFragment(512)), P_OK);
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(Line(verse1, 0)), "A:0:1 C:1:2 D:3:1 B:4:4");
	EXPECT_STREQ(Line(verse1, 0)->ChildAt(2)->fChord.GetName(), "Major");
	EXPECT_EQ(Line(verse1, 0)->ChildAt(1)->fDepth, kUnitDepthFragment);
	EXPECT_EQ(root->fLength, 4 * 1024);
}

TEST_F(StructureEditTest, InsertAtAFragmentStart)
{
	// Shorter: the old fragment keeps the rest.
	ASSERT_EQ(structure.InsertFragmentAt(1024, NewFragment(256)), P_OK);
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(Line(verse1, 0)), "A:0:4 C:4:1 B:5:3");

	// Equal: the old fragment is replaced.
	ASSERT_EQ(structure.InsertFragmentAt(0, NewFragment(1024)), P_OK);
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(Line(verse1, 0)), "D:0:4 C:4:1 B:5:3");

	// Ending where the cut fragment ends.
	ASSERT_EQ(structure.InsertFragmentAt(1536, NewFragment(512)), P_OK);
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(Line(verse1, 0)), "D:0:4 C:4:1 B:5:1 A:6:2");
}

TEST_F(StructureEditTest, InsertAcrossFragmentsReplacesWhatItCovers)
{
	StructureUnit* line = Line(verse1, 0);
	AddUnit(line, "C", 1024);
	structure.InvalidateStructure();
	structure.UpdateStructure();
	// From beat 2 of A to beat 2 of C: A is cut, B goes, C starts later.
	ASSERT_EQ(structure.InsertFragmentAt(512, NewFragment(2048)), P_OK);
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(line), "A:0:2 D:2:8 C:10:2");
	EXPECT_EQ(root->fLength, 5 * 1024);
}

TEST_F(StructureEditTest, InsertCoveringTwoAndAHalfLinesContinuesIntoTheNextLines)
{
	// Ten beats from tick 0: Line1 (8 beats) and Line2 (4 beats) of Verse1.
	ASSERT_EQ(structure.InsertFragmentAt(0, NewFragment(10 * kBeat)), P_OK);
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(Line(verse1, 0)), "C:0:8");
	EXPECT_EQ(ChildSpans(Line(verse1, 1)), "B:8:2 A:10:2");

	// From the middle of Verse1's last line through Verse2 and past the song end.
	ASSERT_EQ(structure.InsertFragmentAt(11 * kBeat, NewFragment(20 * kBeat)), P_OK);
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(Line(verse1, 1)), "B:8:2 A:10:1 C:11:1");
	EXPECT_EQ(ChildSpans(Line(verse2, 0)), "B:12:4");
	EXPECT_EQ(root->fLength, 16 * kBeat);
}

TEST_F(StructureEditTest, InsertWithoutAFragmentThereFails)
{
	EXPECT_EQ(structure.InsertFragmentAt(1 << 20, NewFragment(256)), P_ERROR);
	EXPECT_EQ(structure.InsertFragmentAt(-1, NewFragment(256)), P_ERROR);
	EXPECT_EQ(structure.InsertFragmentAt(0, nullptr), P_ERROR);
	// A fragment inside a repetition would be lost at the next rebuild.
	verse2->Duplicate();
	EXPECT_EQ(structure.InsertFragmentAt(4 * 1024 + 256, NewFragment(256)), P_ERROR);
	EXPECT_EQ(root->fLength, 4 * 1024 + 1024);
}

TEST_F(StructureEditTest, DeleteAWholeFragmentWithItsReferences)
{
	StructureUnit* line = Line(verse1, 0);
	AddUnit(line, "./A", 0);
	structure.InvalidateStructure();
	structure.UpdateStructure();
	EXPECT_EQ(ChildSpans(line), "A:0:4 B:4:4 ./A:8:4");

	structure.DeleteRange(0, 1024);
	ASSERT_EQ(structure.deletedRanges.size(), 1u);
	EXPECT_EQ(structure.deletedRanges[0], std::make_pair(0, 1024));
	EXPECT_EQ(ChildSpans(line), "B:0:4");
	EXPECT_EQ(root->fLength, 3 * 1024);
}

TEST_F(StructureEditTest, DeleteThePartsOfFragments)
{
	// From beat 2 of A to beat 1 of B.
	structure.DeleteRange(512, 768);
	EXPECT_EQ(ChildSpans(Line(verse1, 0)), "A:0:2 B_1:2:3");
	EXPECT_EQ(root->fLength, 4 * 1024 - 768);

	// Inside one fragment.
	structure.DeleteRange(kBeat, kBeat);
	EXPECT_EQ(ChildSpans(Line(verse1, 0)), "A:0:1 B_1:1:3");
}

TEST_F(StructureEditTest, DeletingTheLastFragmentRemovesTheLineAndVerse)
{
	structure.DeleteRange(3 * 1024, 1024);
	EXPECT_EQ(ChildNames(root), "Verse1");
	structure.DeleteRange(2 * 1024, 5000);
	EXPECT_EQ(ChildNames(verse1), "Line1");
	EXPECT_EQ(structure.deletedRanges.back(), std::make_pair(2048, 1024));
	// Nothing happens outside the song or for an empty length.
	structure.DeleteRange(1 << 20, 256);
	structure.DeleteRange(0, 0);
	EXPECT_EQ(structure.deletedRanges.size(), 2u);
	EXPECT_EQ(root->fLength, 2 * 1024);
}

TEST_F(StructureEditTest, RemoveUnitTakesSiblingReferencesAndEmptiedParents)
{
	verse2->Duplicate();
	StructureUnit* elsewhere = AddUnit(Line(verse1, 1), "/Verse2/Line1/A", 0);
	(void)elsewhere;
	structure.InvalidateStructure();
	structure.UpdateStructure();
	EXPECT_EQ(ChildNames(root), "Verse1 Verse2 ./Verse2");

	structure.RemoveUnit(verse2);
	EXPECT_EQ(ChildNames(root), "Verse1");
	// A reference elsewhere stays and no longer resolves.
	ASSERT_EQ(Line(verse1, 1)->CountChildren(), 2);
	EXPECT_EQ(Line(verse1, 1)->ChildAt(1)->Resolve(), nullptr);

	structure.RemoveUnit(root);
	EXPECT_EQ(ChildNames(root), "Verse1");
	structure.RemoveUnit(nullptr);
}

TEST_F(StructureEditTest, DetachUnitHandsTheUnitsOver)
{
	verse2->Duplicate();
	PList detached;
	StructureUnit* fragment = Line(verse2, 0)->ChildAt(0);
	structure.DetachUnit(verse2, &detached);
	ASSERT_EQ(detached.CountItems(), 2);
	EXPECT_STREQ(((StructureUnit*)detached.ItemAt(0))->Name(), "./Verse2");
	EXPECT_EQ(detached.ItemAt(1), verse2);
	EXPECT_EQ(verse2->Parent(), nullptr);
	EXPECT_EQ(verse2->FindDescendant(fragment), fragment);
	EXPECT_EQ(ChildNames(root), "Verse1");

	// The last fragment of a line: the emptied line itself is deleted, not handed over.
	PList single;
	structure.DetachUnit(Line(verse1, 1)->ChildAt(0), &single);
	EXPECT_EQ(single.CountItems(), 1);
	EXPECT_EQ(ChildNames(verse1), "Line1");

	SongStructure::DeleteUnits(&detached);
	SongStructure::DeleteUnits(&single);
	EXPECT_EQ(detached.CountItems(), 0);
}
