// Resolving units during a render: the same units StructureUnit::Resolve gives.
#include "composition/UnitResolver.h"

#include <gtest/gtest.h>

#include "composition/StructureUnit.h"

#include "StructureTestSupport.h"

namespace {

StructureUnit* Child(StructureUnit* parent, const char* name)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	parent->AppendChild(unit);
	return unit;
}

TEST(UnitResolverTest, GivesWhatEachUnitResolvesToWhileActiveAndAsksTheUnitOtherwise)
{
	// Repeated names resolve to the first of them, an empty name to the first unnamed child, a
	// path name and references by their paths.
	StructureUnit root;
	StructureUnit* verse = Child(&root, "Verse1");
	StructureUnit* line = Child(verse, "Line1");
	Child(line, "A");
	Child(line, "B");
	Child(line, "A");
	Child(line, "");
	Child(line, "");
	Child(line, "./B");
	Child(line, "/Verse1/Line1/A");
	Child(line, "Line1/A");
	Child(line, "C");
	StructureUnit* other = Child(verse, "Line2");
	Child(other, "B");
	Child(other, "A");

	UnitResolver resolver;
	resolver.Begin();
	for (StructureUnit* parent : {line, other, line}) {
		for (int32 i = 0; i < parent->CountChildren(); i++) {
			StructureUnit* unit = parent->ChildAt(i);
			EXPECT_EQ(resolver.Resolve(unit), unit->Resolve()) << unit->Name() << " " << i;
		}
	}
	EXPECT_EQ(resolver.Resolve(line->ChildAt(2)), line->ChildAt(0));
	EXPECT_EQ(resolver.Resolve(verse), verse);
	EXPECT_EQ(resolver.Resolve(&root), &root);
	EXPECT_EQ(resolver.Resolve(nullptr), nullptr);

	// A child added under the index is seen.
	StructureUnit* late = Child(line, "D");
	EXPECT_EQ(resolver.Resolve(late), late);
	resolver.End();
	// Inactive, a rename is seen at once.
	line->ChildAt(0)->SetName("Z");
	EXPECT_EQ(resolver.Resolve(line->ChildAt(2)), line->ChildAt(2));
}

TEST(UnitResolverTest, ALayoutThatNamesUnitsIsSeen)
{
	structuretest::RecordingStructure structure;
	StructureUnit* line = Child(Child(structure.RootUnit(), "Verse1"), "Line1");
	StructureUnit* first = Child(line, "");
	StructureUnit* second = Child(line, "");
	first->fLength = 1024;
	second->fLength = 1024;
	UnitResolver resolver;
	resolver.Begin();
	EXPECT_EQ(resolver.Resolve(second), first);
	structure.InvalidateStructure();
	structure.UpdateStructure();
	ASSERT_STRNE(second->Name(), "");
	EXPECT_EQ(resolver.Resolve(second), second);
	EXPECT_EQ(resolver.Resolve(first), first);
	resolver.End();
}

}  // namespace
