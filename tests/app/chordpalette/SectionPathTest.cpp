// The section path that names a section of the song in the editor window's open-palette request:
// every unit of a small tree comes back from its own path, and a path that leaves the tree names
// none.
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "app/chordpalette/PaletteMessages.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PMessage.h"

namespace {

StructureUnit* AddUnit(StructureUnit* parent, const char* name)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	parent->AppendChild(unit);
	return unit;
}

}  // namespace

TEST(SectionPathTest, EveryUnitComesBackFromItsPathAndAPathOutsideTheTreeNamesNone)
{
	Composition song;
	StructureUnit* root = song.RootUnit();
	StructureUnit* verse = AddUnit(root, "Verse");
	StructureUnit* chorus = AddUnit(root, "Chorus");
	StructureUnit* line = AddUnit(chorus, "Line");
	std::vector<StructureUnit*> units = {verse, chorus, line};
	for (const char* name : {"A", "B", "C"})
		units.push_back(AddUnit(line, name));
	for (StructureUnit* unit : units) {
		PMessage message(kOpenSectionPaletteWhat);
		AddSectionPath(&message, unit);
		EXPECT_EQ(FindSectionByPath(&message, root), unit) << unit->Name();
	}
	PMessage last(kOpenSectionPaletteWhat);
	AddSectionPath(&last, units.back());
	EXPECT_EQ(last.GetInt32("unitpath", 0), 1);
	EXPECT_EQ(last.GetInt32("unitpath", 2), 2);

	const std::vector<std::vector<int32>> outside = {
		{},         // the root is no section
		{-1},       // before the first child
		{2},        // past the last child
		{0, 0},     // below a unit without children
		{1, 0, 3},  // past the line's last fragment
		{1, 0, 2, 0},
	};
	for (const std::vector<int32>& path : outside) {
		PMessage message(kOpenSectionPaletteWhat);
		for (int32 index : path)
			message.AddInt32("unitpath", index);
		EXPECT_EQ(FindSectionByPath(&message, root), nullptr) << path.size();
	}
}
