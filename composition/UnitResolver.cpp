// Resolving structure units through an index of the first child of each name.
#include "UnitResolver.h"

#include <cstring>

#include "SongStructure.h"
#include "StructureUnit.h"

void UnitResolver::Begin()
{
	fThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
	fParent = nullptr;
	fChildCount = 0;
	fFirstByName.clear();
}

void UnitResolver::End()
{
	fParent = nullptr;
	fFirstByName.clear();
	fThread.store(std::thread::id(), std::memory_order_relaxed);
}

StructureUnit* UnitResolver::Resolve(StructureUnit* unit)
{
	if (unit == nullptr)
		return nullptr;
	StructureUnit* parent = unit->fParent;
	// A reference, or a name that is a path of more than one step, goes the unit's own way.
	bool active = fThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
	if (!active || parent == nullptr || !unit->IsReal() || strchr(unit->fName, '/') != nullptr)
		return unit->Resolve();
	// A layout may name units that had no name: the index is made again after one.
	uint32 layout = parent->fOwner != nullptr ? parent->fOwner->LayoutCount() : 0;
	if (parent != fParent || parent->CountChildren() != fChildCount || layout != fLayout) {
		fFirstByName.clear();
		fParent = parent;
		fChildCount = parent->CountChildren();
		fLayout = layout;
		for (int32 i = 0; i < fChildCount; i++) {
			StructureUnit* child = parent->ChildAt(i);
			fFirstByName.emplace(std::string_view(child->fName), child);
		}
	}
	auto found = fFirstByName.find(std::string_view(unit->fName));
	return found != fFirstByName.end() ? found->second : nullptr;
}
