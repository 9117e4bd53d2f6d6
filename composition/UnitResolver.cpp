// Resolving structure units through an index of the first child of each name.
#include "UnitResolver.h"

#include <cstring>

#include "SongStructure.h"
#include "StructureUnit.h"

void UnitResolver::Begin()
{
	fThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void UnitResolver::End()
{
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
	bool fresh = false;
	if (parent != fParent || parent->CountChildren() != fChildCount || layout != fLayout) {
		_Index(parent, layout);
		fresh = true;
	}
	StructureUnit* child = _Find(parent, unit->fName);
	if (child == nullptr && !fresh) {
		// Renamed since the index was made, or never there: ask a fresh index.
		_Index(parent, layout);
		child = _Find(parent, unit->fName);
	}
	return child;
}

void UnitResolver::_Index(const StructureUnit* parent, uint32 layout)
{
	fFirstByName.clear();
	fParent = parent;
	fChildCount = parent->CountChildren();
	fLayout = layout;
	for (int32 i = 0; i < fChildCount; i++)
		fFirstByName.emplace(std::string(parent->ChildAt(i)->fName), i);
}

StructureUnit* UnitResolver::_Find(const StructureUnit* parent, const char* name) const
{
	auto found = fFirstByName.find(std::string(name));
	if (found == fFirstByName.end())
		return nullptr;
	StructureUnit* child = parent->ChildAt(found->second);
	return child != nullptr && strcmp(child->fName, name) == 0 ? child : nullptr;
}
