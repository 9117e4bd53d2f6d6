// The structure edits of the document that work on ticks: inserting a fragment, deleting a tick
// range, and removing or detaching units together with their sibling references.
#include "SongStructure.h"

#include "framework/PList.h"

#include "StructureUnit.h"

// Splices the child lists of units and then marks the structure dirty. An insertion works inside
// one line: it trims, splits or deletes the fragments it covers and hands what sticks out to the
// next line by calling itself. A range deletion cuts the units at both ends and then removes units
// at the first tick until the range is used up. Removing and detaching share _TakeOut and differ
// in who owns the units afterwards. Apart from DeleteUnits, the public edits need the structure
// lock, where one is set, and an open edit, where one is required.
status_t SongStructure::InsertFragmentAt(int32 tick, StructureUnit* fragment)
{
	AssertStructureLocked();
	WillChange();
	if (fragment == nullptr)
		return P_ERROR;
	fragment->fStart = tick;
	StructureUnit* unit = UnitAtNoUpdate(tick, -1);
	// Only a fragment of a real line takes the insertion: the children of a repetition are
	// rebuilt from the section it repeats, so an insertion there would silently vanish.
	if (unit == nullptr || unit->fDepth != kUnitDepthFragment || unit->fParent == nullptr
		|| !unit->IsReal() || !unit->fParent->IsReal() || unit->fParent->IndexOfChild(unit) < 0) {
		delete fragment;
		return P_ERROR;
	}

	StructureUnit* line = unit->fParent;
	line->MakeUniqueChildName(fragment->fName, sizeof(fragment->fName));
	int32 index = line->IndexOfChild(unit);
	int32 unitEnd = unit->fStart + unit->fLength;
	int32 fragmentEnd = tick + fragment->fLength;
	int32 lineEnd = line->fStart + line->fLength;
	// Units of this line may be deleted below, and a later lookup must not hand out a cached
	// pointer to one of them.
	fCachedUnit = nullptr;

	bool cut = false;
	// The unit keeps its part before the tick, and index moves on to the place behind it.
	if (tick != unit->fStart) {
		unit->fLength = tick - unit->fStart;
		index++;
		cut = true;
	}

	if (fragmentEnd == unitEnd) {
		if (!cut) {
			line->RemoveChild(unit);
			delete unit;
		}
		line->InsertChildAt(fragment, index);
	} else if (fragmentEnd < unitEnd) {
		line->InsertChildAt(fragment, index);
		if (cut) {
			// For a unit from 0 to 960 and a fragment of 240 at tick 240, the unit keeps 0 to 240,
			// the fragment takes 240 to 480 and this copy becomes 480 to 960.
			StructureUnit* rest = StructureUnit::CopyTree(unit);
			line->MakeUniqueChildName(rest->fName, sizeof(rest->fName));
			rest->fStart = fragmentEnd;
			rest->fLength = unitEnd - fragmentEnd;
			line->InsertChildAt(rest, index + 1);
		} else {
			unit->fStart = fragmentEnd;
			unit->fLength -= fragment->fLength;
		}
	} else {
		bool placed = false;
		// The index stays put, because removing a covered unit moves the next one into its place.
		while (index < line->CountChildren()) {
			StructureUnit* covered = line->ChildAt(index);
			int32 coveredEnd = covered->fStart + covered->fLength;
			if (coveredEnd == fragmentEnd) {
				line->RemoveChild(covered);
				delete covered;
				line->InsertChildAt(fragment, index);
				placed = true;
				break;
			}
			if (coveredEnd > fragmentEnd) {
				covered->fLength = coveredEnd - fragmentEnd;
				covered->fStart = fragmentEnd;
				line->InsertChildAt(fragment, index);
				placed = true;
				break;
			}
			line->RemoveChild(covered);
			delete covered;
		}
		if (!placed) {
			line->AppendChild(fragment);
			if (fragmentEnd > lineEnd) {
				// The part beyond the line continues into the following lines; past the end
				// of the song it is dropped.
				StructureUnit* beyond = StructureUnit::CopyTree(fragment);
				// With a line ending at 1920, a fragment of 480 at tick 1680 keeps 240 here, and
				// the other 240 go in at 1920.
				fragment->fLength = lineEnd - tick;
				beyond->fLength = fragmentEnd - lineEnd;
				InvalidateStructure();
				(void)InsertFragmentAt(lineEnd, beyond);
				return P_OK;
			}
		}
	}
	InvalidateStructure();
	return P_OK;
}

void SongStructure::DeleteRange(int32 firstTick, int32 length)
{
	AssertStructureLocked();
	WillChange();
	// The ticks below pick units by their layout, which must be current for that.
	UpdateStructure();
	if (firstTick < 0)
		firstTick = 0;
	int32 songLength = SongLength();
	if (firstTick >= songLength || length < 1)
		return;
	if (firstTick + length > songLength)
		length = songLength - firstTick;
	int32 endTick = firstTick + length;

	DeleteTimeRange(firstTick, length);

	StructureUnit* first = UnitAt(firstTick);
	if (first == nullptr)
		return;
	StructureUnit* last = UnitAt(endTick);
	if (last == nullptr)
		last = UnitAt(endTick - 1);
	if (last == nullptr)
		return;
	// When the range ends on a unit boundary, the unit starting there stays whole, and the last
	// one to go is the unit before it.
	if (last->fStart == endTick)
		last = UnitAt(endTick - 1);
	else
		last->SplitAt(endTick - last->fStart);
	if (last == nullptr)
		return;
	if (first->fStart != firstTick)
		first->SplitAt(firstTick - first->fStart);

	int32 removed = 0;
	// RemoveUnit lays the song out again, so the following unit moves up to firstTick and the
	// lookup repeats at the same tick.
	for (;;) {
		// An earlier pass may have deleted last along with the unit it refers to; the search
		// compares addresses and does not read through the pointer.
		if (fRootUnit->FindDescendant(last) == nullptr)
			break;
		StructureUnit* unit = UnitAt(firstTick);
		if (unit == nullptr)
			break;
		removed += unit->fLength;
		// Decided before RemoveUnit, which may delete both units.
		bool isLast = unit == last
			|| (last->fParent == unit->fParent && !last->IsReal() && last->Resolve() == unit);
		RemoveUnit(unit);
		if (isLast || removed >= length)
			break;
	}
}

void SongStructure::_TakeOut(StructureUnit* unit, PList* detached)
{
	StructureUnit* parent = unit->fParent;
	if (parent == nullptr || parent->IndexOfChild(unit) < 0)
		return;

	// References are gathered before anything is removed: they resolve by name, which needs the
	// unit still in its parent.
	PList references;
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		StructureUnit* sibling = parent->ChildAt(i);
		if (sibling != unit && !sibling->IsReal() && sibling->Resolve() == unit)
			references.AddItem(sibling);
	}
	references.AddItem(unit);
	for (int32 i = 0; i < references.CountItems(); i++) {
		StructureUnit* taken = (StructureUnit*)references.ItemAt(i);
		parent->RemoveChild(taken);
		if (detached != nullptr) {
			taken->fParent = nullptr;
			detached->AddItem(taken);
		} else
			delete taken;
	}
	// An emptied parent is deleted even when its child was detached, and this can climb several
	// levels; the root stays, having no parent.
	if (parent->CountChildren() == 0 && parent->fParent != nullptr)
		_TakeOut(parent, nullptr);
}

void SongStructure::RemoveUnit(StructureUnit* unit)
{
	AssertStructureLocked();
	WillChange();
	if (unit == nullptr || unit->fParent == nullptr)
		return;
	fCachedUnit = nullptr;
	_TakeOut(unit, nullptr);
	InvalidateStructure();
	InvalidateLayout();
	UpdateStructure();
}

// The caller owns the units on the list afterwards: the references come first, the unit itself
// last.
void SongStructure::DetachUnit(StructureUnit* unit, PList* list)
{
	AssertStructureLocked();
	WillChange();
	if (unit == nullptr || unit->fParent == nullptr || list == nullptr)
		return;
	fCachedUnit = nullptr;
	_TakeOut(unit, list);
	InvalidateStructure();
	InvalidateLayout();
	UpdateStructure();
}

// The units must be out of any tree, and none may lie below another on the list, or it would be
// deleted twice.
void SongStructure::DeleteUnits(PList* list)
{
	if (list == nullptr)
		return;
	for (int32 i = 0; i < list->CountItems(); i++)
		delete (StructureUnit*)list->ItemAt(i);
	list->MakeEmpty();
}
