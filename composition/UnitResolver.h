// Resolving structure units to the units they stand for during one render, through an index of
// the first child of each name instead of a search of the siblings for every unit.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>

#include "framework/PTypes.h"

class StructureUnit;

// Gives what StructureUnit::Resolve() gives. Only on the thread that began it and until it ends,
// which a render does while it holds its track: the structure does not change under it then.
// Elsewhere it asks the unit. The index outlives a render, so that a render that regenerates a
// few placements does not index every sibling again: it is made again when the parent, its
// number of children or the structure's layout count changed, or when the child it names no
// longer has the name.
class UnitResolver {
public:
	void Begin();
	void End();

	StructureUnit* Resolve(StructureUnit* unit);

private:
	void _Index(const StructureUnit* parent, uint32 layout);
	// The first child of the name, when the index still names it so; else null.
	StructureUnit* _Find(const StructureUnit* parent, const char* name) const;

	std::atomic<std::thread::id> fThread{};
	const StructureUnit* fParent = nullptr;
	int32 fChildCount = 0;
	// The owner's layout count when the index was made.
	uint32 fLayout = 0;
	// The index among fParent's children of the first child of each name.
	std::unordered_map<std::string, int32> fFirstByName;
};
