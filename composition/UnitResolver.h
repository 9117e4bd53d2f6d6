// Resolving structure units to the units they stand for during one render, through an index of
// the first child of each name instead of a search of the siblings for every unit.
#pragma once

#include <atomic>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "framework/PTypes.h"

class StructureUnit;

// Gives what StructureUnit::Resolve() gives. Only on the thread that began it and until it ends,
// which a render does while it holds its track: the structure does not change under it then.
// Elsewhere it asks the unit.
class UnitResolver {
public:
	void Begin();
	void End();

	StructureUnit* Resolve(StructureUnit* unit);

private:
	std::atomic<std::thread::id> fThread{};
	const StructureUnit* fParent = nullptr;
	int32 fChildCount = 0;
	// The owner's layout count when the index was made.
	uint32 fLayout = 0;
	// The first child of fParent of each name.
	std::unordered_map<std::string_view, StructureUnit*> fFirstByName;
};
