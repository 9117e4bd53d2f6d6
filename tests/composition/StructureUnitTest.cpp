// Structure units: paths and references, inheritance, copies, naming and subtree queries.
#include "composition/StructureUnit.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "composition/SongStructure.h"

#include "StructureTestSupport.h"

using namespace structuretest;

namespace {

// Root with Verse1 (Line1: A B, Line2: A) and Verse2 (Line1: A).
class UnitTreeTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The tree is built without a layout, so starts and the lengths of verses and lines are
		// not valid until a test calls UpdateStructure. The fragments then give 2816 ticks for
		// Verse1 and 512 for Verse2.
		root = structure.RootUnit();
		verse1 = AddVerse(root, "Verse1", {{1024, 1024}, {768}});
		verse2 = AddVerse(root, "Verse2", {{512}});
	}

	StructureUnit* Line(StructureUnit* verse, int32 index) { return verse->ChildAt(index); }

	RecordingStructure structure;
	StructureUnit* root = nullptr;
	StructureUnit* verse1 = nullptr;
	StructureUnit* verse2 = nullptr;
};

}  // namespace

TEST(StructureUnitBasics, NewUnitDefaults)
{
	StructureUnit unit;
	EXPECT_STREQ(unit.Name(), "");
	EXPECT_EQ(unit.Parent(), nullptr);
	EXPECT_EQ(unit.Children(), nullptr);
	EXPECT_EQ(unit.fDepth, 0);
	// -1 stands for "not set" in both fields, as 0 is a value that a unit can really have.
	EXPECT_EQ(unit.fChordNaming, -1);
	EXPECT_EQ(unit.fVoiceLeadingMode, -1);
	EXPECT_FALSE(unit.fChord.Exists());
	EXPECT_STREQ(unit.fScale.GetName(), "");
	// Whether a unit is real depends on its name alone: a path makes it a reference, while an
	// empty name does not.
	EXPECT_TRUE(unit.IsReal());
	unit.SetName("./Verse1");
	EXPECT_FALSE(unit.IsReal());
	unit.SetName("/Verse1/Line2");
	EXPECT_FALSE(unit.IsReal());
	EXPECT_STREQ(unit.BaseName(), "Line2");
}

TEST(StructureUnitBasics, LongNamesAreCut)
{
	StructureUnit unit;
	std::string longName(300, 'x');
	unit.SetName(longName.c_str());
	// The last byte of the name buffer belongs to the terminator.
	EXPECT_EQ(strlen(unit.Name()), (size_t)kUnitNameSize - 1);
}

TEST_F(UnitTreeTest, AppendChildSetsParentDepthAndOwner)
{
	StructureUnit* line = Line(verse1, 1);
	StructureUnit* fragment = line->ChildAt(0);
	EXPECT_EQ(line->Parent(), verse1);
	EXPECT_EQ(line->fDepth, kUnitDepthLine);
	EXPECT_EQ(fragment->fDepth, kUnitDepthFragment);
	EXPECT_EQ(fragment->Owner(), &structure);
	EXPECT_EQ(root->CountRealChildren(), 2);
}

TEST_F(UnitTreeTest, PathsAndResolution)
{
	char path[kUnitNameSize];
	EXPECT_STREQ(root->GetPath(path, sizeof(path)), "/");
	// The path starts below the root, so the root's own name "Composition" does not appear in it.
	EXPECT_STREQ(Line(verse1, 1)->GetPath(path, sizeof(path)), "/Verse1/Line2");

	EXPECT_EQ(root->Resolve(), root);
	EXPECT_EQ(verse1->Resolve(), verse1);

	StructureUnit* repeat = AddUnit(root, "./Verse1");
	// The path in a reference's name starts at its parent, so "." is the root here.
	EXPECT_EQ(repeat->Resolve(), verse1);

	StructureUnit* absolute = AddUnit(verse2, "/Verse1/Line2");
	EXPECT_EQ(absolute->Resolve(), Line(verse1, 1));

	// A reference standing among the fragments of a line, to that line's sibling.
	StructureUnit* sibling = AddUnit(Line(verse1, 1), "../Line1");
	// From Line2, which holds the reference, ".." leads to Verse1 and from there to Line1.
	EXPECT_EQ(sibling->Resolve(), Line(verse1, 0));

	StructureUnit* twice = AddUnit(root, "././Verse1");
	// A second "./" is not skipped, so the path leads nowhere although Verse1 exists.
	EXPECT_EQ(twice->Resolve(), nullptr);

	// A reference to the line it lies in would hold a copy of itself.
	StructureUnit* dot = AddUnit(Line(verse2, 0), ".");
	EXPECT_EQ(dot->Resolve(), nullptr);

	// With an argument, the path starts at the unit itself, not at its parent. Names are compared
	// with regard to case, and a step above the root or below a fragment without children gives
	// nullptr.
	EXPECT_EQ(root->Resolve("Verse3"), nullptr);
	EXPECT_EQ(root->Resolve("verse1"), nullptr);
	EXPECT_EQ(root->Resolve("Verse1/Line1/B"), Line(verse1, 0)->ChildAt(1));
	EXPECT_EQ(root->Resolve(".."), nullptr);
	EXPECT_EQ(Line(verse1, 0)->ChildAt(0)->Resolve("A"), nullptr);
	EXPECT_EQ(Line(verse1, 0)->Resolve("../../Verse2"), verse2);
}

TEST_F(UnitTreeTest, RealUnitsResolveToTheFirstSiblingOfTheirName)
{
	StructureUnit* unnamed = AddUnit(Line(verse2, 0), "", kBeat);
	unnamed->fTempo = 70.0f;
	// An empty name cannot be looked up among siblings, so the unit has to answer itself;
	// otherwise its own tempo would be lost.
	EXPECT_EQ(unnamed->Resolve(), unnamed);
	EXPECT_FLOAT_EQ(unnamed->InheritedTempo(), 70.0f);
	EXPECT_EQ(verse1->Resolve("Line1/"), Line(verse1, 0));
	EXPECT_EQ(Line(verse1, 0)->Resolve(".."), verse1);

	StructureUnit* twin = AddUnit(root, "Verse1");
	twin->fTempo = 90.0f;
	verse1->fTempo = 140.0f;
	// The lookup goes by name and stops at the first match. The twin therefore answers with
	// verse1's tempo of 140 and its own 90 has no effect.
	EXPECT_EQ(twin->Resolve(), verse1);
	EXPECT_FLOAT_EQ(twin->InheritedTempo(), 140.0f);
}

TEST_F(UnitTreeTest, InheritanceDefaultsAndReferences)
{
	StructureUnit* fragment = Line(verse1, 0)->ChildAt(0);
	// No unit on the way up to the root sets a tempo, meter, scale or chord, so the fallbacks
	// apply: 120, 4 and nullptr.
	EXPECT_FLOAT_EQ(fragment->InheritedTempo(), 120.0f);
	EXPECT_EQ(fragment->InheritedBeatsPerBar(), 4);
	EXPECT_EQ(fragment->InheritedScale(), nullptr);
	EXPECT_EQ(fragment->InheritedChord(), nullptr);
	// The root as the composition makes it names chords with notation 0.
	EXPECT_EQ(fragment->InheritedChordNaming(), 0);

	verse1->fTempo = 96.0f;
	verse1->fBeatsPerBar = 3;
	verse1->fScale = Scale("Major", 0, nullptr);
	verse1->fChord.SetFromNoteList("Major", 0, 4, 7);
	Line(verse1, 0)->fChordNaming = 2;
	EXPECT_FLOAT_EQ(fragment->InheritedTempo(), 96.0f);
	EXPECT_EQ(fragment->InheritedBeatsPerBar(), 3);
	// The result points at the verse's own member and is no copy, so it is valid as long as the
	// verse exists.
	EXPECT_EQ(fragment->InheritedScale(), &verse1->fScale);
	EXPECT_EQ(fragment->InheritedChord(), &verse1->fChord);
	// The nearest ancestor with a value wins: the line's 2 hides the root's 0.
	EXPECT_EQ(fragment->InheritedChordNaming(), 2);

	// A reference answers its target's values, never its own.
	StructureUnit* repeat = AddUnit(root, "./Verse1");
	repeat->fTempo = 60.0f;
	repeat->fBeatsPerBar = 7;
	EXPECT_FLOAT_EQ(repeat->InheritedTempo(), 96.0f);
	EXPECT_EQ(repeat->InheritedBeatsPerBar(), 3);

	// One that does not resolve answers the defaults.
	StructureUnit* lost = AddUnit(root, "./Nowhere");
	lost->fTempo = 60.0f;
	EXPECT_FLOAT_EQ(lost->InheritedTempo(), 120.0f);
	// The root's 0 is not reached: without a target the search does not go on through the parents.
	EXPECT_EQ(lost->InheritedChordNaming(), -1);
}

TEST_F(UnitTreeTest, CopiesAndReferenceCopies)
{
	verse1->fSelected = 1;
	verse1->fTempo = 100.0f;
	// The caller owns the new tree, hence the unique_ptr. The selection is not copied, while the
	// parent is that of the source.
	std::unique_ptr<StructureUnit> copy(StructureUnit::CopyTree(verse1));
	EXPECT_STREQ(copy->Name(), "Verse1");
	EXPECT_EQ(copy->fSelected, 0);
	EXPECT_FLOAT_EQ(copy->fTempo, 100.0f);
	EXPECT_EQ(copy->Parent(), root);
	ASSERT_EQ(copy->CountChildren(), 2);
	EXPECT_EQ(copy->ChildAt(0)->Parent(), copy.get());
	EXPECT_EQ(ChildNames(copy->ChildAt(0)), "A B");
	EXPECT_NE(copy->ChildAt(0), Line(verse1, 0));

	std::unique_ptr<StructureUnit> reference(StructureUnit::CopyAsReference(verse1));
	EXPECT_STREQ(reference->Name(), "/Verse1");
	// Every level is named by its absolute path, so each unit finds its counterpart by itself,
	// even though this tree was not appended anywhere.
	EXPECT_EQ(ChildNames(reference.get()), "/Verse1/Line1 /Verse1/Line2");
	EXPECT_EQ(ChildNames(reference->ChildAt(0)), "/Verse1/Line1/A /Verse1/Line1/B");
	EXPECT_EQ(reference->ChildAt(0)->ChildAt(1)->Resolve(), Line(verse1, 0)->ChildAt(1));
}

TEST_F(UnitTreeTest, UniqueChildNames)
{
	char name[kUnitNameSize];
	StructureUnit* line = Line(verse1, 0);
	line->MakeUniqueChildName(name, sizeof(name));
	EXPECT_STREQ(name, "C");
	// Fills the line up to Z. With all 26 letters in use the naming starts over at A with a number
	// behind it.
	for (char letter = 'C'; letter <= 'Z'; letter++) {
		char text[2] = {letter, '\0'};
		AddUnit(line, text, kBeat);
	}
	line->MakeUniqueChildName(name, sizeof(name));
	EXPECT_STREQ(name, "A1");

	AddUnit(line, "B_1", kBeat);
	AddUnit(line, "B_2", kBeat);
	// A given base gets "_" and the lowest free number; 1 and 2 are taken.
	line->MakeUniqueChildName(name, sizeof(name), "B");
	EXPECT_STREQ(name, "B_3");

	root->MakeUniqueChildName(name, sizeof(name));
	// The generated name contains a blank, so the existing "Verse1" does not collide with it.
	EXPECT_STREQ(name, "Verse 1");
	AddUnit(root, "Verse 1");
	root->MakeUniqueChildName(name, sizeof(name));
	EXPECT_STREQ(name, "Verse 2");
	verse1->MakeUniqueChildName(name, sizeof(name));
	EXPECT_STREQ(name, "Line 1");

	// A fragment has no level below it to name, so the buffer must stay untouched.
	strcpy(name, "kept");
	line->ChildAt(0)->MakeUniqueChildName(name, sizeof(name));
	EXPECT_STREQ(name, "kept");
}

TEST_F(UnitTreeTest, UniqueNamesFromALongBaseKeepTheirNumber)
{
	// The base leaves room for one more character besides the terminator, but "_1" needs two. The
	// base has to be shortened; if the number were cut instead, both calls would return the same
	// name.
	std::string base(kUnitNameSize - 2, 'q');
	StructureUnit* line = Line(verse1, 0);
	char name[kUnitNameSize];
	line->MakeUniqueChildName(name, sizeof(name), base.c_str());
	AddUnit(line, name, kBeat);
	char second[kUnitNameSize];
	line->MakeUniqueChildName(second, sizeof(second), base.c_str());
	EXPECT_STRNE(name, second);
	EXPECT_EQ(std::string(second).substr(strlen(second) - 2), "_2");
}

TEST_F(UnitTreeTest, RenumberNamesSkipsReferencesButCountsThem)
{
	AddUnit(root, "./Verse1");
	AddUnit(root, "Chorus");
	root->RenumberNames();
	// Numbers follow the place among all children: the reference takes up the third place but
	// keeps its path, so "Chorus" in the fourth becomes Verse4.
	EXPECT_EQ(ChildNames(root), "Verse1 Verse2 ./Verse1 Verse4");
	Line(verse1, 0)->RenumberNames();
	EXPECT_EQ(ChildNames(Line(verse1, 0)), "A B");
	verse1->ChildAt(1)->SetName("Bridge");
	verse1->RenumberNames();
	EXPECT_EQ(ChildNames(verse1), "Line1 Line2");
}

TEST_F(UnitTreeTest, SubtreeQueriesAndSelection)
{
	EXPECT_EQ(root->FindByName("Line2"), Line(verse1, 1));
	// The second argument sets where the search begins, so the earlier "A" units of Verse1 are
	// passed over.
	EXPECT_EQ(root->FindByName("A", verse2), Line(verse2, 0)->ChildAt(0));
	EXPECT_EQ(root->FindByName("Nothing"), nullptr);
	EXPECT_EQ(root->FindDescendant(Line(verse2, 0)), Line(verse2, 0));
	EXPECT_EQ(verse1->FindDescendant(Line(verse2, 0)), nullptr);

	AddUnit(root, "./Verse1");
	PList lines;
	root->CollectUnits(&lines, kUnitDepthVerse, kUnitDepthLine, false);
	// Two verses and three lines; false leaves out the reference.
	EXPECT_EQ(lines.CountItems(), 5);
	PList withReferences;
	root->CollectUnits(&withReferences, kUnitDepthVerse, kUnitDepthVerse, true);
	EXPECT_EQ(withReferences.CountItems(), 3);

	structure.UpdateStructure();
	// The end is exclusive: this one tick hits Line2's fragment, which spans 2048 to 2816, but not
	// B, which ends at 2048. The units above a hit are marked as well, as the check on verse1
	// shows.
	root->SelectRange(2048, 2049);
	PList selected;
	root->CollectSelectedUnits(&selected, kUnitDepthFragment, kUnitDepthFragment, false);
	ASSERT_EQ(selected.CountItems(), 1);
	EXPECT_EQ(selected.ItemAt(0), Line(verse1, 1)->ChildAt(0));
	EXPECT_EQ(verse1->fSelected, 1);
	EXPECT_EQ(verse2->fSelected, 0);

	root->ClearSelection();
	PList none;
	root->CollectSelectedUnits(&none, 0, 3, true);
	EXPECT_EQ(none.CountItems(), 0);
	root->SelectAll(verse2);
	root->CollectSelectedUnits(&none, 0, 3, true);
	// The verse, its line and its fragment; the root above them is not selected.
	EXPECT_EQ(none.CountItems(), 3);

	root->SetOwnerAndDepth(&structure, 0);
	// Setting owner and depth anew also clears the selection throughout the subtree.
	EXPECT_EQ(verse2->fSelected, 0);
	EXPECT_EQ(Line(verse2, 0)->ChildAt(0)->fDepth, kUnitDepthFragment);
}

TEST_F(UnitTreeTest, DebugDumpListsTheTree)
{
	structure.UpdateStructure();
	char text[1024] = "";
	// Position and length are printed in beats: 2816 / 256 = 11 and 512 / 256 = 2. The last
	// argument is the indentation level, two blanks per level.
	verse2->DebugDump(text, sizeof(text), 1);
	EXPECT_STREQ(text,
		"  Verse2 (pos=11, len=2)\n    Line1 (pos=11, len=2)\n"
		"      A (pos=11, len=2)\n");
	char small[8] = "";
	verse2->DebugDump(small, sizeof(small), 0);
	// Output that does not fit is cut, and the terminator stays inside the buffer.
	EXPECT_EQ(strlen(small), sizeof(small) - 1);
}

TEST_F(UnitTreeTest, ReferencesToTheUnitsTheyLieInResolveToNothing)
{
	structure.UpdateStructure();
	const int32 length = structure.SongLength();
	struct Case {
		StructureUnit* parent;
		const char* name;
	} cases[] = {
		{Line(verse1, 0), "/.Verse1"},  // the root, through the "." rule
		{Line(verse1, 0), "/"},
		{verse1, "/Verse1"},
		{Line(verse1, 1), "/Verse1/Line2"},
		{verse2, ".."},
	};
	for (const Case& c : cases) {
		// Such a name gets in because AddUnit names the unit before appending it, when it has no
		// ancestors yet.
		StructureUnit* reference = AddUnit(c.parent, c.name);
		EXPECT_TRUE(reference->NamesItsOwnAncestor()) << c.name;
		EXPECT_EQ(reference->Resolve(), nullptr) << c.name;
		// Copying an ancestor would copy the reference along with it, without end, so it must stay
		// childless.
		reference->RebuildReferenceChildren();
		EXPECT_EQ(reference->CountChildren(), 0) << c.name;
		// Removing takes the unit out of the tree without deleting it, so the delete has to
		// follow.
		c.parent->RemoveChild(reference);
		delete reference;
	}
	structure.UpdateStructure();
	// A second update must not change the length either; a reference that holds itself would grow
	// with every pass.
	structure.UpdateStructure();
	EXPECT_EQ(structure.SongLength(), length);

	// Renaming a unit into such a reference is refused; a reference elsewhere is made.
	StructureUnit* repeat = AddUnit(verse2, "./Line1");
	// Verse2 is the parent of this unit, so the new name is dropped and the old one stays.
	repeat->SetName("/Verse2");
	EXPECT_STREQ(repeat->Name(), "./Line1");
	repeat->SetName("/Verse1/Line2");
	EXPECT_STREQ(repeat->Name(), "/Verse1/Line2");
	EXPECT_EQ(repeat->Resolve(), Line(verse1, 1));
}
