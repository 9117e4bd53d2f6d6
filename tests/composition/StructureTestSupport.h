// Fixtures of the structure tests: a song structure that records the track-wide work asked of
// it, and helpers that build small trees.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/SongStructure.h"
#include "composition/StructureUnit.h"
#include "framework/PList.h"

namespace structuretest {

constexpr int32 kBeat = 256;

// Records the calls of the hooks the composition supplies.
class RecordingStructure : public SongStructure {
public:
	void DeleteTimeRange(int32 firstTick, int32 length) override
	{
		deletedRanges.push_back({firstTick, length});
	}

	void UpdateRepeatCopies() override { repeatCopyUpdates++; }
	void BuildTempoMap() override { tempoMapBuilds++; }

	using SongStructure::ExchangeRootUnits;

	std::vector<std::pair<int32, int32>> deletedRanges;
	std::vector<std::pair<int32, int32>> invalidatedRanges;
	int32 repeatCopyUpdates = 0;
	int32 tempoMapBuilds = 0;

protected:
	void InvalidateTrackRange(int32 firstTick, int32 endTick) override
	{
		invalidatedRanges.push_back({firstTick, endTick});
	}
};

// Appends a new child with the name and, for a leaf, its length in ticks.
inline StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length = 0)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	parent->AppendChild(unit);
	return unit;
}

// A verse with one line per entry; each line holds fragments A, B, ... of the given lengths.
inline StructureUnit* AddVerse(StructureUnit* root, const char* name,
	const std::vector<std::vector<int32>>& lines)
{
	StructureUnit* verse = AddUnit(root, name);
	for (size_t i = 0; i < lines.size(); i++) {
		std::string lineName = "Line" + std::to_string(i + 1);
		StructureUnit* line = AddUnit(verse, lineName.c_str());
		for (size_t j = 0; j < lines[i].size(); j++) {
			char fragmentName[2] = {(char)('A' + j), '\0'};
			AddUnit(line, fragmentName, lines[i][j]);
		}
	}
	return verse;
}

// The names of a unit's children, joined by blanks.
inline std::string ChildNames(const StructureUnit* unit)
{
	std::string names;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		if (i > 0)
			names += " ";
		names += unit->ChildAt(i)->Name();
	}
	return names;
}

// "name:start:length" of each child, joined by blanks, in beats.
inline std::string ChildSpans(const StructureUnit* unit)
{
	std::string spans;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		const StructureUnit* child = unit->ChildAt(i);
		if (i > 0)
			spans += " ";
		spans += std::string(child->Name()) + ":" + std::to_string(child->fStart / kBeat) + ":"
			+ std::to_string(child->fLength / kBeat);
	}
	return spans;
}

}  // namespace structuretest
