// Structure unit edits: split, insert, duplicate, move, remove, detach and the rebuilding of
// references' children.
#include "composition/StructureUnit.h"

#include <gtest/gtest.h>

#include "composition/SongStructure.h"

#include "StructureTestSupport.h"

using namespace structuretest;

namespace {

// Verse1 (Line1: A 4 beats, B 4 beats; Line2: A 4 beats) and Verse2 (Line1: A 4 beats).
class UnitEditTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The line lengths are 2048 and 1024 ticks in Verse1 and 1024 in Verse2, so Verse2 starts
		// at 3072 and the song is 4096 ticks long. The positions and sums expected below build on
		// this layout.
		root = structure.RootUnit();
		verse1 = AddVerse(root, "Verse1", {{1024, 1024}, {1024}});
		verse2 = AddVerse(root, "Verse2", {{1024}});
		structure.UpdateStructure();
	}

	StructureUnit* Fragment(StructureUnit* verse, int32 line, int32 index)
	{
		// Both indices count from zero and are not checked here, so the line and fragment must
		// exist.
		return verse->ChildAt(line)->ChildAt(index);
	}

	RecordingStructure structure;
	// These pointers lead into the tree held by structure. After an edit that removes a unit, its
	// pointer must not be used again.
	StructureUnit* root = nullptr;
	StructureUnit* verse1 = nullptr;
	StructureUnit* verse2 = nullptr;
};

}  // namespace

TEST_F(UnitEditTest, SplitAFragment)
{
	StructureUnit* line = verse1->ChildAt(0);
	StructureUnit* b = line->ChildAt(1);
	b->fChord.SetFromNoteList("Minor", 0, 3, 7);
	b->fTempo = 90.0f;
	b->fChordNaming = 1;
	StructureUnit* second = nullptr;
	// The offset counts from the start of the unit, not of the song: B begins at beat 4, so 256
	// ticks cut it at beat 5 into one beat and three. The new half takes over chord and tempo but
	// not the chord naming, which goes back to -1.
	ASSERT_EQ(b->SplitAt(256, &second), 1);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(ChildSpans(line), "A:0:4 B:4:1 B_1:5:3");
	EXPECT_STREQ(second->fChord.GetName(), "Minor");
	EXPECT_FLOAT_EQ(second->fTempo, 90.0f);
	EXPECT_EQ(second->fChordNaming, -1);
	EXPECT_EQ(second->Children(), nullptr);
	EXPECT_EQ(second->fDepth, kUnitDepthFragment);
	EXPECT_EQ(second->Owner(), &structure);
	EXPECT_EQ(structure.RootUnit()->fLength, 4 * 1024);
}

TEST_F(UnitEditTest, SplitRefusesBadOffsetsRootAndReferences)
{
	StructureUnit* a = Fragment(verse1, 0, 0);
	// An offset of 0 or of the full length would leave one half empty, so the cut has to lie
	// strictly inside the unit.
	EXPECT_EQ(a->SplitAt(0), 0);
	EXPECT_EQ(a->SplitAt(1024), 0);
	EXPECT_EQ(a->SplitAt(-5), 0);
	EXPECT_EQ(root->SplitAt(100), 0);
	StructureUnit* repeat = AddUnit(root, "./Verse2");
	// The reference needs a laid-out length first. With 1024 ticks taken from Verse2 the offset
	// 256 lies inside it, so the refusal is due to its being a reference.
	structure.InvalidateStructure();
	structure.UpdateStructure();
	EXPECT_EQ(repeat->SplitAt(256), 0);
	EXPECT_EQ(ChildNames(verse1->ChildAt(0)), "A B");
}

TEST_F(UnitEditTest, InsertNewUnits)
{
	// A fragment of a 3/4 line gives a bar of 768 ticks.
	verse1->ChildAt(1)->fBeatsPerBar = 3;
	StructureUnit* fragment = Fragment(verse1, 1, 0)->InsertNewAfter();
	ASSERT_NE(fragment, nullptr);
	EXPECT_STREQ(fragment->Name(), "New Fragment");
	EXPECT_EQ(fragment->fLength, 768);
	EXPECT_EQ(ChildNames(verse1->ChildAt(1)), "A New Fragment");

	StructureUnit* before = Fragment(verse2, 0, 0)->InsertNewBefore();
	EXPECT_EQ(ChildNames(verse2->ChildAt(0)), "New Fragment A");
	// No unit above sets beats per bar here, so the default of 4 gives 4 * 256 = 1024 ticks.
	EXPECT_EQ(before->fLength, 1024);

	// A verse gives a full copy, even when the name is taken.
	root->ChildAt(1)->SetName("New Verse");
	// Verse2 bears the default name by now, so two siblings share it. The lines show that the
	// content was copied from verse1, the unit the call was made on.
	StructureUnit* verse = verse1->InsertNewAfter();
	ASSERT_NE(verse, nullptr);
	EXPECT_EQ(ChildNames(root), "Verse1 New Verse New Verse");
	EXPECT_EQ(ChildNames(verse), "Line1 Line2");
	EXPECT_EQ(verse->fDepth, kUnitDepthVerse);
	EXPECT_EQ(verse->ChildAt(0)->ChildAt(0)->fDepth, kUnitDepthFragment);
	// The copied lines must point to the new verse; a parent left over from the source would lead
	// paths and inheritance astray.
	EXPECT_EQ(verse->ChildAt(0)->Parent(), verse);
	EXPECT_EQ(verse->fStart, verse1->fLength);

	StructureUnit* line = verse1->ChildAt(0)->InsertNewBefore();
	EXPECT_STREQ(line->Name(), "New Line");
	EXPECT_EQ(ChildNames(verse1), "New Line Line1 Line2");
	EXPECT_EQ(root->InsertNewAfter(), nullptr);
}

TEST_F(UnitEditTest, DuplicateMakesRelativeReferences)
{
	StructureUnit* repeat = verse2->Duplicate();
	ASSERT_NE(repeat, nullptr);
	EXPECT_EQ(ChildNames(root), "Verse1 Verse2 ./Verse2");
	EXPECT_EQ(repeat->Resolve(), verse2);
	EXPECT_EQ(structure.repeatCopyUpdates, 1);
	// Its children mirror the target's, each resolving to the unit in the same place.
	ASSERT_EQ(repeat->CountChildren(), 1);
	EXPECT_EQ(repeat->ChildAt(0)->ChildAt(0)->Resolve(), Fragment(verse2, 0, 0));
	// The repetition follows Verse2, which ends at 3072 + 1024. Starts are absolute song
	// positions, so the fragment below has the same one.
	EXPECT_EQ(repeat->fStart, 4 * 1024);
	EXPECT_EQ(repeat->ChildAt(0)->ChildAt(0)->fStart, 4 * 1024);
	EXPECT_EQ(root->fLength, 5 * 1024);

	// Duplicating a reference yields a second reference to the same verse, not one that refers to
	// the first reference.
	StructureUnit* again = repeat->Duplicate();
	EXPECT_STREQ(again->Name(), "./Verse2");
	EXPECT_EQ(ChildNames(root), "Verse1 Verse2 ./Verse2 ./Verse2");

	StructureUnit* line = verse1->ChildAt(1)->Duplicate();
	EXPECT_STREQ(line->Name(), "./Line2");
	EXPECT_EQ(line->Resolve(), verse1->ChildAt(1));

	// Fragments are copied as real units where verses and lines become references, so the new one
	// has a length of its own.
	StructureUnit* fragment = Fragment(verse1, 0, 0)->Duplicate();
	EXPECT_EQ(fragment->fLength, 1024);
	// Unnamed, it receives a default name at layout.
	EXPECT_STREQ(fragment->Name(), "Line1B");
	EXPECT_EQ(ChildNames(verse1->ChildAt(0)), "A Line1B B");
}

TEST_F(UnitEditTest, MoveUnitsUpAndDown)
{
	StructureUnit* line = verse1->ChildAt(0);
	StructureUnit* b = line->ChildAt(1);
	EXPECT_TRUE(b->CanMoveUp());
	EXPECT_FALSE(b->CanMoveDown());
	// The return value is the neighbour that changed places with the unit, here A, and nullptr if
	// there is none on that side.
	StructureUnit* now = b->MoveUp();
	EXPECT_STREQ(now->Name(), "A");
	EXPECT_EQ(ChildSpans(line), "B:0:4 A:4:4");
	EXPECT_FALSE(b->CanMoveUp());
	EXPECT_EQ(b->MoveUp(), nullptr);
	EXPECT_STREQ(b->MoveDown()->Name(), "A");
	EXPECT_EQ(ChildNames(line), "A B");
	EXPECT_FALSE(root->CanMoveUp());
	EXPECT_FALSE(root->CanMoveDown());
	EXPECT_TRUE(verse1->CanMoveDown());
}

TEST_F(UnitEditTest, CanRemoveKeepsOneRealPath)
{
	EXPECT_FALSE(root->CanRemove());
	EXPECT_TRUE(verse1->CanRemove());
	// Verse2's only line and fragment still have Verse1 as an alternative.
	EXPECT_TRUE(Fragment(verse2, 0, 0)->CanRemove());

	// References do not count as an alternative: with one real verse left, that verse and its sole
	// fragment have to stay, while the repetition may go.
	RecordingStructure single;
	StructureUnit* verse = AddVerse(single.RootUnit(), "Verse1", {{1024}});
	StructureUnit* repeat = AddUnit(single.RootUnit(), "./Verse1");
	EXPECT_FALSE(verse->CanRemove());
	EXPECT_FALSE(verse->ChildAt(0)->ChildAt(0)->CanRemove());
	EXPECT_TRUE(repeat->CanRemove());
}

TEST_F(UnitEditTest, RemoveGoesThroughTheOwner)
{
	// The fragment was the last content of Verse2, so the emptied line and verse disappear with it
	// and 3 * 1024 ticks remain.
	Fragment(verse2, 0, 0)->Remove();
	EXPECT_EQ(ChildNames(root), "Verse1");
	EXPECT_EQ(root->fLength, 3 * 1024);
}

TEST_F(UnitEditTest, DetachReferenceMakesAnIndependentCopy)
{
	StructureUnit* repeat = verse2->Duplicate();
	AddUnit(root, "New Verse 1", 1024);
	// The second duplicate lands directly behind verse2 and pushes the first one to index 3.
	verse2->Duplicate();
	EXPECT_EQ(ChildNames(root), "Verse1 Verse2 ./Verse2 ./Verse2 New Verse 1");
	ASSERT_EQ(root->ChildAt(3), repeat);
	repeat->DetachReference();
	EXPECT_EQ(ChildNames(root), "Verse1 Verse2 ./Verse2 New Verse New Verse 1");
	// The copy is fetched by its place, and repeat is not used after the detach.
	StructureUnit* copy = root->ChildAt(3);
	EXPECT_TRUE(copy->IsReal());
	EXPECT_EQ(copy->Resolve(), copy);
	ASSERT_EQ(copy->CountChildren(), 1);
	EXPECT_STREQ(copy->ChildAt(0)->Name(), "Line1");
	EXPECT_STREQ(copy->ChildAt(0)->ChildAt(0)->Name(), "A");
	EXPECT_NE(copy->ChildAt(0)->ChildAt(0), Fragment(verse2, 0, 0));
	EXPECT_EQ(copy->ChildAt(0)->ChildAt(0)->fDepth, kUnitDepthFragment);
	EXPECT_EQ(copy->fStart, 5 * 1024);

	// "New Verse" and "New Verse 1" are both taken, so the next free number is 2.
	root->ChildAt(2)->DetachReference();
	EXPECT_EQ(ChildNames(root), "Verse1 Verse2 New Verse 2 New Verse New Verse 1");

	// A reference that does not resolve is left alone.
	StructureUnit* lost = AddUnit(root, "./Nowhere");
	lost->DetachReference();
	EXPECT_EQ(root->ChildAt(root->CountChildren() - 1), lost);
}

TEST_F(UnitEditTest, RebuildingFollowsTheTarget)
{
	StructureUnit* repeat = verse1->Duplicate();
	EXPECT_EQ(ChildNames(repeat), "/Verse1/Line1 /Verse1/Line2");
	// A new line in the target appears in the repetition at the next update.
	AddVerse(root, "tmp", {});
	StructureUnit* line = AddUnit(verse1, "Line3");
	AddUnit(line, "A", 512);
	structure.InvalidateStructure();
	structure.UpdateStructure();
	EXPECT_EQ(ChildNames(repeat), "/Verse1/Line1 /Verse1/Line2 /Verse1/Line3");
	// The repetition grows with its target: 3072 ticks plus the 512 of the new line.
	EXPECT_EQ(repeat->fLength, 3 * 1024 + 512);
	EXPECT_EQ(repeat->ChildAt(2)->ChildAt(0)->Resolve(), line->ChildAt(0));
	// The empty verse disappeared at the update.
	EXPECT_EQ(root->FindByName("tmp"), nullptr);
}
