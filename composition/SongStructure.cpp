// The song structure of the document: dirty flags and the structure update, unit lengths and
// layout in ticks, lookups by tick and the collections of units.
#include "SongStructure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PSystem.h"
#include "music/Chord.h"
#include "platform/PlatDebug.h"

#include "StructureUnit.h"

namespace {

// What a reference whose target cannot be found counts in the length check.
constexpr int32 kUnresolvedReferenceLength = 4096;
// References are followed at most this deep while lengths and leaves are gathered, so that a
// reference to one of its own ancestors cannot recurse without end.
constexpr int32 kMaxReferenceLevels = 16;

// No layout runs past this: starts and lengths summed from it cannot overflow 32 bits.
constexpr int64 kLongestLayout = INT32_MAX / 2;

// A sum of lengths, saturated at the longest layout.
int32 AddLength(int64 sum, int64 length)
{
	// The sum is formed in 64 bits and clamped before it is narrowed. The limit is 1073741823, so
	// a start plus a length reaches at most 2147483646, which still fits.
	return (int32)std::clamp<int64>(sum + length, -kLongestLayout, kLongestLayout);
}

// The content length of a unit as the length check counts it, without changing the tree.
int32 CountedLength(StructureUnit* unit, int32 level)
{
	// No child list means a leaf with its own length; an empty list is a unit without content and
	// counts 0.
	if (unit->Children() == nullptr)
		return unit->fLength;
	int32 sum = 0;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		StructureUnit* child = unit->ChildAt(i);
		if (child->IsReal()) {
			sum = AddLength(sum, CountedLength(child, level));
			continue;
		}
		StructureUnit* target = child->Resolve();
		if (target == nullptr)
			sum = AddLength(sum, kUnresolvedReferenceLength);
		else if (target->fLength > 0 || level >= kMaxReferenceLevels)
			sum = AddLength(sum, target->fLength);
		else
			sum = AddLength(sum, CountedLength(target, level + 1));
	}
	return sum;
}

}  // namespace

SongStructure::SongStructure() :
	fRootUnit(std::make_unique<StructureUnit>()),
	fCachedUnit(nullptr),
	fStructureLock(nullptr),
	fHeldKeys(nullptr),
	fNamesDirty(true),
	fLayoutDirty(true),
	fTempoMapDirty(true)
{
	fRootUnit->SetName("Composition");
	fRootUnit->fOwner = this;
	fRootUnit->fChordNaming = 0;
	fRootUnit->fVoiceLeadingMode = 0;
}

SongStructure::~SongStructure()
{
}

int32 SongStructure::SongLength() const
{
	return fRootUnit->fLength;
}

int32 SongStructure::SongEnd() const
{
	// The end is exclusive: the last tick that belongs to the song is SongEnd() - 1.
	return fRootUnit->fStart + fRootUnit->fLength;
}

// #pragma mark - Edits

void SongStructure::SetEditsRequired(bool required)
{
	fEditsRequired.store(required, std::memory_order_relaxed);
}

// Edits nest on one thread: a further call from the thread that holds the edit only raises the
// depth, and as many CloseEdit calls are needed to end it. A call from another thread while an
// edit is open goes against the check below.
void SongStructure::OpenEdit()
{
	const uint32 self = CurrentThreadId();
	if (fEditDepth.load(std::memory_order_acquire) > 0
		&& fEditThread.load(std::memory_order_acquire) == self) {
		fEditDepth.fetch_add(1, std::memory_order_acq_rel);
		return;
	}
	P_VERIFY(fEditDepth.load(std::memory_order_acquire) == 0);
	// The thread is stored before the depth, so a reader that sees the new depth also sees whose
	// edit it is.
	fEditThread.store(self, std::memory_order_release);
	fEditDepth.store(1, std::memory_order_release);
}

void SongStructure::CloseEdit()
{
	// A close from a thread that does not hold the edit, or without an open one, changes nothing.
	if (fEditThread.load(std::memory_order_acquire) != CurrentThreadId()
		|| fEditDepth.load(std::memory_order_acquire) < 1)
		return;
	// fetch_sub returns the depth before the subtraction, so 1 means that the outermost edit has
	// just ended.
	if (fEditDepth.fetch_sub(1, std::memory_order_acq_rel) == 1)
		fEditThread.store(0, std::memory_order_release);
}

bool SongStructure::IsEditOpen() const
{
	// Until edits are required, every thread counts as having one open, and WillChange passes its
	// check.
	if (!fEditsRequired.load(std::memory_order_relaxed))
		return true;
	return fEditDepth.load(std::memory_order_acquire) > 0
		&& fEditThread.load(std::memory_order_acquire) == CurrentThreadId();
}

void SongStructure::WillChange()
{
	fChangeCount.fetch_add(1, std::memory_order_relaxed);
	P_VERIFY(IsEditOpen());
}

// #pragma mark - Dirty flags

void SongStructure::AssertStructureLocked() const
{
	// A structure that has been given no lock passes, so the check binds only once fStructureLock
	// is set.
	P_VERIFY(fStructureLock == nullptr || fStructureLock->IsLockedByCurrentThread());
}

// Marks the work and leaves it to the next UpdateStructure, so several changes can share one
// update. The cached unit is dropped at once because the change may have deleted it. The caller
// must hold the structure lock if there is one.
void SongStructure::InvalidateStructure()
{
	AssertStructureLocked();
	fNamesDirty = true;
	fLayoutDirty = true;
	fCachedUnit = nullptr;
	InvalidateRange(0, kSongEndTick);
}

// Leaves fNamesDirty alone: the next update then recomputes starts and lengths but neither removes
// empty units nor rebuilds references.
void SongStructure::InvalidateLayout()
{
	AssertStructureLocked();
	fLayoutDirty = true;
	fCachedUnit = nullptr;
}

void SongStructure::InvalidateTempoMap()
{
	AssertStructureLocked();
	fTempoMapDirty = true;
}

void SongStructure::InvalidateRange(int32 firstTick, int32 endTick)
{
	AssertStructureLocked();
	InvalidateTrackRange(firstTick, endTick);
	// Voice leading is applied from the root whatever range was passed.
	fRootUnit->ApplyVoiceLeading(fRootUnit->fVoiceLeadingMode);
}

// Lookups call this first, so it must stay cheap when nothing is dirty, and the lock is demanded
// only when there is work. The order matters: empty units go and references are rebuilt before the
// layout gives out starts, and the tempo map comes after the layout.
void SongStructure::UpdateStructure()
{
	// Kept in a variable because both flags are cleared before the layout count and the tempo map
	// need the answer.
	bool changed = fNamesDirty || fLayoutDirty;
	if (changed || fTempoMapDirty)
		AssertStructureLocked();
	if (fNamesDirty) {
		ComputeUnitLengths();
		RebuildReferenceUnits();
		fNamesDirty = false;
	}
	if (fLayoutDirty) {
		LayoutUnits();
		fLayoutDirty = false;
	}
	// CollectOccurrences compares this count to tell whether its stored answer about references
	// still holds.
	if (changed)
		fLayoutCount.fetch_add(1, std::memory_order_relaxed);
	if (changed || fTempoMapDirty) {
		BuildTempoMap();
		fTempoMapDirty = false;
	}
}

void SongStructure::DeleteTimeRange(int32, int32)
{
}

void SongStructure::UpdateRepeatCopies()
{
}

void SongStructure::BuildTempoMap()
{
}

void SongStructure::InvalidateTrackRange(int32, int32)
{
}

// Both structures check their lock, so the caller must hold both. The units still name their
// former owner after the swap, so owner and depth are set again before the invalidation works on
// the new roots. The layout itself waits for each structure's next update.
void SongStructure::ExchangeRootUnits(SongStructure* other)
{
	if (other == nullptr || other == this)
		return;
	fRootUnit.swap(other->fRootUnit);
	fRootUnit->SetOwnerAndDepth(this, 0);
	other->fRootUnit->SetOwnerAndDepth(other, 0);
	InvalidateStructure();
	other->InvalidateStructure();
}

// #pragma mark - Lengths and layout

int32 SongStructure::ComputeUnitLengths(StructureUnit* unit)
{
	return _ComputeLengths(unit != nullptr ? unit : fRootUnit.get());
}

// Returns the content length without storing it; _Layout writes fLength. Its lasting effect is
// that children of length 0 are deleted from the bottom up: a line whose only leaf is empty sums
// to 0 itself and is removed by its verse in turn. The unit passed in stays, since removal is up
// to the parent's loop.
int32 SongStructure::_ComputeLengths(StructureUnit* unit)
{
	PList* children = unit->Children();
	if (children == nullptr)
		return unit->fLength;
	int32 sum = 0;
	for (int32 i = 0; i < children->CountItems();) {
		StructureUnit* child = (StructureUnit*)children->ItemAt(i);
		int32 length;
		if (child->IsReal())
			length = _ComputeLengths(child);
		else {
			// A reference counts what its target holds; a target that was never laid out
			// counts its content, so that a fresh repetition is not taken for empty.
			StructureUnit* target = child->Resolve();
			if (target == nullptr)
				length = kUnresolvedReferenceLength;
			else if (target->fLength > 0)
				length = target->fLength;
			else
				length = CountedLength(target, 1);
		}
		if (length == 0) {
			// The next child moves into index i, so the loop continues without advancing.
			children->RemoveItemAt(i);
			// The cached unit may lie anywhere below the removed child, so the whole subtree is
			// searched before the delete.
			if (fCachedUnit != nullptr && child->FindDescendant(fCachedUnit) != nullptr)
				fCachedUnit = nullptr;
			delete child;
			continue;
		}
		sum = AddLength(sum, length);
		i++;
	}
	return sum;
}

void SongStructure::RebuildReferenceUnits()
{
	fRootUnit->RebuildReferenceChildren();
}

void SongStructure::LayoutUnits(StructureUnit* unit)
{
	_Layout(unit != nullptr ? unit : fRootUnit.get(), false);
}

void SongStructure::LayoutUnitsToBeats(StructureUnit* unit)
{
	_Layout(unit != nullptr ? unit : fRootUnit.get(), true);
}

// Sets start, depth and owner on the way down and sums lengths on the way up. A real leaf keeps
// its length; a unit with a child list has its own overwritten by the sum of its children.
void SongStructure::_Layout(StructureUnit* unit, bool toBeats)
{
	PList* children = unit->Children();
	if (children == nullptr) {
		if (!unit->IsReal()) {
			// A reference that does not resolve keeps the room the length check gives it,
			// so that it stays visible and can be removed.
			StructureUnit* target = unit->Resolve();
			if (target != nullptr)
				unit->fLength = target->fLength;
			else if (unit->fLength <= 0)
				unit->fLength = kUnresolvedReferenceLength;
		}
		return;
	}

	int32 sum = 0;
	int32 count = children->CountItems();
	bool rising = true;
	for (int32 i = 0; i < count; i++) {
		StructureUnit* child = (StructureUnit*)children->ItemAt(i);
		// Only an empty name is filled in, so given names survive. The root's first child becomes
		// "Verse1", a verse's second child "Line2", and the third child of that "Line2C".
		if (child->fName[0] == '\0') {
			if (unit->fDepth == kUnitDepthRoot)
				snprintf(child->fName, sizeof(child->fName), "Verse%d", (int)(i + 1));
			else if (unit->fDepth == kUnitDepthVerse)
				snprintf(child->fName, sizeof(child->fName), "Line%d", (int)(i + 1));
			else
				snprintf(child->fName, sizeof(child->fName), "%.126s%c", unit->fName,
					(char)('A' + i));
		}
		// Owner, depth and start must be in place before the recursion, which derives the values
		// of the next level from them.
		child->fOwner = this;
		child->fDepth = unit->fDepth + 1;
		child->fStart = AddLength(unit->fStart, sum);
		_Layout(child, toBeats);
		// A negative length would make the next child start earlier than this one, and the binary
		// search in FindUnitAt relies on ascending starts.
		rising = rising && child->fLength >= 0;
		sum = AddLength(sum, child->fLength);
	}
	if (toBeats && unit->fDepth < kUnitDepthFragment && count > 0 && sum % kUnitTicksPerBeat != 0) {
		// The last child takes the padding, so the starts already given out stay valid. With 256
		// ticks to a beat, a sum of 1000 gains 24.
		int32 padding = kUnitTicksPerBeat - sum % kUnitTicksPerBeat;
		StructureUnit* last = (StructureUnit*)children->ItemAt(count - 1);
		last->fLength = AddLength(last->fLength, padding);
		sum = AddLength(sum, padding);
	}
	unit->fLength = sum;
	// FindUnitAt compares this with the current number of children; -1 matches no count and so
	// rules out the binary search.
	unit->fLaidOutChildren = rising ? count : -1;
}

// #pragma mark - Lookups

StructureUnit* FindUnitAt(int32 tick, StructureUnit* unit, int32 depth)
{
	// The end tick belongs to the next unit, and a unit of length 0 holds no tick.
	if (unit == nullptr || tick < unit->fStart || tick >= unit->fStart + unit->fLength)
		return nullptr;
	// A negative depth descends as far as the tree goes. A branch that ends above the requested
	// depth answers with its leaf.
	if (depth >= 0 && unit->fDepth == depth)
		return unit;
	if (unit->CountChildren() == 0)
		return unit;
	int32 count = unit->CountChildren();
	// A count that differs from the laid-out one means that children were added or removed since,
	// so their starts cannot be relied on to ascend.
	if (unit->fLaidOutChildren == count && count > 8) {
		// As laid out, one child follows the other: the one that holds the tick is the last
		// that starts at or before it, when the one after it starts later.
		int32 low = 0;
		int32 high = count;
		while (low < high) {
			int32 middle = low + (high - low) / 2;
			if (unit->ChildAt(middle)->fStart <= tick)
				low = middle + 1;
			else
				high = middle;
		}
		// low is now the first child that starts after the tick. With starts 0, 256, 512 and tick
		// 300 it is 2, so child 1 is searched.
		if (low > 0 && (low == count || unit->ChildAt(low)->fStart > tick)) {
			StructureUnit* answer = FindUnitAt(tick, unit->ChildAt(low - 1), depth);
			if (answer != nullptr)
				return answer;
		}
	}
	// The scan does not stop at the first hit: where children overlap, the last one that holds the
	// tick wins. If none does, the unit itself is the answer.
	StructureUnit* found = nullptr;
	for (int32 i = 0; i < count; i++) {
		StructureUnit* answer = FindUnitAt(tick, unit->ChildAt(i), depth);
		if (answer != nullptr)
			found = answer;
	}
	return found != nullptr ? found : unit;
}

StructureUnit* SongStructure::UnitAt(int32 tick, int32 depth)
{
	UpdateStructure();
	StructureUnit* found = FindUnitAt(tick, fRootUnit.get(), depth);
	fCachedUnit.store(found, std::memory_order_relaxed);
	return found;
}

StructureUnit* SongStructure::UnitAtClamped(int32 tick, int32 depth)
{
	UpdateStructure();
	if (tick > SongEnd() - 1)
		tick = SongEnd() - 1;
	// The lower bound is applied last, so an empty song, whose SongEnd() - 1 lies before its
	// start, yields the start tick; no unit holds it and the result is null.
	if (tick < fRootUnit->fStart)
		tick = fRootUnit->fStart;
	StructureUnit* found = FindUnitAt(tick, fRootUnit.get(), depth);
	fCachedUnit.store(found, std::memory_order_relaxed);
	return found;
}

StructureUnit* SongStructure::UnitAtNoUpdate(int32 tick, int32 depth) const
{
	// Reads the layout as it stands: dirty flags are not worked off and the cached unit stays
	// untouched.
	return FindUnitAt(tick, fRootUnit.get(), depth);
}

// #pragma mark - Collections

void SongStructure::CollectLeafUnits(PList* list, StructureUnit* unit)
{
	if (list == nullptr)
		return;
	UpdateStructure();
	_CollectLeaves(unit != nullptr ? unit : fRootUnit.get(), list);
}

// Adds pointers to the units themselves, so the list is good only until the structure changes. The
// starting unit is not added even when it has no children, and a unit with an empty child list
// adds nothing.
void SongStructure::_CollectLeaves(StructureUnit* unit, PList* list)
{
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		StructureUnit* child = unit->ChildAt(i);
		if (!child->IsReal())
			continue;
		if (child->Children() == nullptr)
			list->AddItem(child);
		else
			_CollectLeaves(child, list);
	}
}

// Unlike CollectLeafUnits this does not update the structure first. With references, a leaf is
// listed once for each path that leads to it.
void SongStructure::CollectResolvedLeafUnits(PList* list, bool withReferences, StructureUnit* unit)
{
	if (list != nullptr)
		_CollectResolvedLeaves(unit != nullptr ? unit : fRootUnit.get(), list, withReferences, 0);
}

void SongStructure::_CollectResolvedLeaves(StructureUnit* unit, PList* list, bool withReferences,
	int32 level)
{
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		StructureUnit* child = unit->ChildAt(i);
		if (!withReferences && !child->IsReal())
			continue;
		StructureUnit* resolved = child->Resolve();
		if (resolved == nullptr)
			continue;
		if (resolved->Children() == nullptr)
			list->AddItem(resolved);
		else if (level < kMaxReferenceLevels * 4)
			_CollectResolvedLeaves(resolved, list, withReferences,
				resolved == child ? level : level + 1);
	}
}

void SongStructure::CollectOccurrences(StructureUnit* unit, PList* list)
{
	if (unit == nullptr || list == nullptr)
		return;
	UpdateStructure();
	// Without a reference in the tree each unit occurs once: every placement added would
	// otherwise walk the whole tree. What was found holds until the structure changes.
	uint32 layout = LayoutCount();
	// The walk for references is repeated only after the layout count has moved.
	if (!fReferencesCounted || fReferencesLayout != layout) {
		fHoldsReferences = _HoldsReferences(fRootUnit.get());
		fReferencesLayout = layout;
		fReferencesCounted = true;
	}
	if (fHoldsReferences) {
		_CollectOccurrences(fRootUnit.get(), unit, list);
		return;
	}
	// Climbing to the top shows whether the unit belongs to this tree; one from elsewhere adds
	// nothing.
	const StructureUnit* top = unit;
	while (top->fParent != nullptr)
		top = top->fParent;
	if (top == fRootUnit.get())
		list->AddItem(unit);
}

bool SongStructure::_HoldsReferences(const StructureUnit* unit)
{
	if (!unit->IsReal())
		return true;
	const PList* children = unit->Children();
	if (children == nullptr)
		return false;
	void* const* items = children->Items();
	for (int32 i = 0; i < children->CountItems(); i++) {
		if (_HoldsReferences(static_cast<const StructureUnit*>(items[i])))
			return true;
	}
	return false;
}

void SongStructure::_CollectOccurrences(StructureUnit* at, StructureUnit* unit, PList* list)
{
	// The placement is listed, not its target: a reference to the unit adds the reference. Nothing
	// below a match is searched.
	if (at == unit || (!at->IsReal() && at->Resolve() == unit)) {
		list->AddItem(at);
		return;
	}
	const PList* children = at->Children();
	if (children == nullptr)
		return;
	// Every placement added walks the whole tree: read the child list directly.
	void* const* items = children->Items();
	int32 count = children->CountItems();
	for (int32 i = 0; i < count; i++)
		_CollectOccurrences(static_cast<StructureUnit*>(items[i]), unit, list);
}

StructureUnit* SongStructure::FindUnitByName(const char* name) const
{
	return fRootUnit->FindByName(name);
}

// The list receives new Chord objects that the caller must delete. Chords already in it count as
// known, so one list can gather from several calls; its items must all be chords.
void SongStructure::CollectDistinctChords(PList* list)
{
	if (list == nullptr)
		return;
	PList leaves;
	CollectLeafUnits(&leaves);
	for (int32 i = 0; i < leaves.CountItems(); i++) {
		Chord* chord = ((StructureUnit*)leaves.ItemAt(i))->InheritedChord();
		if (chord == nullptr)
			continue;
		bool known = false;
		for (int32 j = 0; j < list->CountItems() && !known; j++) {
			const Chord* listed = (const Chord*)list->ItemAt(j);
			// Comparing the note counts first keeps memcmp within both arrays. Chords that agree
			// in count and intervals count as the same, whatever else differs.
			known = listed->GetNoteCount() == chord->GetNoteCount()
				&& memcmp(listed->Intervals(), chord->Intervals(),
					   (size_t)chord->GetNoteCount() * sizeof(int16))
					== 0;
		}
		if (!known)
			list->AddItem(new Chord(*chord));
	}
}
