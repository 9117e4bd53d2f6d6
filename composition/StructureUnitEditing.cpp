// The structure unit's edits of itself and its siblings, the rebuilding of references' children
// and the voice leading of the fragment chords.
#include "StructureUnit.h"

#include <cstdio>
#include <cstring>

#include "framework/PStringUtils.h"

#include "SongStructure.h"

// Every tree edit leaves the owner's structure up to date.
void StructureUnit::_Changed(bool layoutToo)
{
	// A detached tree has no owner and therefore nothing to bring up to date.
	if (fOwner == nullptr)
		return;
	fOwner->WillChange();
	fOwner->InvalidateStructure();
	if (layoutToo)
		fOwner->InvalidateLayout();
	fOwner->UpdateStructure();
}

// The offset must lie between 1 and fLength - 1, so that both parts keep at least one tick. With
// fLength 1024 and offset 256 this unit keeps 256 ticks and the new one gets 768, starting 256
// ticks later.
int32 StructureUnit::SplitAt(int32 offset, StructureUnit** second)
{
	if (offset < 1 || offset >= fLength || fParent == nullptr || !IsReal())
		return 0;
	int32 index = fParent->IndexOfChild(this);
	if (index < 0)
		return 0;

	StructureUnit* unit = new StructureUnit;
	fParent->MakeUniqueChildName(unit->fName, sizeof(unit->fName), fName);
	unit->fChord = fChord;
	unit->fScale = fScale;
	unit->fTempo = fTempo;
	unit->fBeatsPerBar = fBeatsPerBar;
	// This needs the old length, so it has to come before fLength is cut to the offset.
	unit->fLength = fLength - offset;
	unit->fStart = fStart + offset;
	fLength = offset;
	StructureUnit* parent = fParent;
	parent->InsertChildAt(unit, index + 1);
	unit->fDepth = fDepth;
	unit->fOwner = fOwner;
	if (second != nullptr)
		*second = unit;
	_Changed(true);
	return 1;
}

StructureUnit* StructureUnit::_InsertNew(bool after)
{
	if (fParent == nullptr)
		return nullptr;
	int32 index = fParent->IndexOfChild(this);
	if (index < 0)
		return nullptr;

	StructureUnit* unit;
	// A new verse or line begins as a copy of the unit this one stands for, so beside a reference
	// the content comes from its target. A fragment begins without a chord and lasts one inherited
	// bar, for example 4 * 256 = 1024 ticks.
	if (fDepth == kUnitDepthVerse || fDepth == kUnitDepthLine) {
		StructureUnit* resolved = Resolve();
		if (resolved == nullptr)
			return nullptr;
		unit = CopyTree(resolved);
		unit->SetName(fDepth == kUnitDepthVerse ? "New Verse" : "New Line");
	} else {
		unit = new StructureUnit;
		unit->SetName("New Fragment");
		unit->fLength = InheritedBeatsPerBar() * kUnitTicksPerBeat;
	}
	StructureUnit* parent = fParent;
	SongStructure* owner = fOwner;
	parent->InsertChildAt(unit, after ? index + 1 : index);
	// The copy may bring a whole subtree, so owner and depth are set on all its levels and not
	// just on the inserted unit.
	unit->SetOwnerAndDepth(owner, parent->fDepth + 1);
	_Changed(true);
	return unit;
}

StructureUnit* StructureUnit::InsertNewAfter()
{
	return _InsertNew(true);
}

StructureUnit* StructureUnit::InsertNewBefore()
{
	return _InsertNew(false);
}

StructureUnit* StructureUnit::Duplicate()
{
	if (fParent == nullptr)
		return nullptr;
	int32 index = fParent->IndexOfChild(this);
	if (index < 0)
		return nullptr;

	StructureUnit* unit;
	if (fDepth == kUnitDepthVerse || fDepth == kUnitDepthLine) {
		StructureUnit* source = fDepth == kUnitDepthVerse ? this : Resolve();
		if (source == nullptr)
			return nullptr;
		unit = CopyAsReference(source);
		// The absolute path given by CopyAsReference is replaced: repeating a real "Verse1" gives
		// "./Verse1", while repeating a reference reuses its name, so both lead to the same target
		// instead of forming a chain.
		if (IsReal()) {
			StrCopy(unit->fName, "./");
			StrAppend(unit->fName, fName);
		} else
			StrCopy(unit->fName, fName);
	} else {
		unit = new StructureUnit;
		unit->fLength = InheritedBeatsPerBar() * kUnitTicksPerBeat;
	}
	StructureUnit* parent = fParent;
	SongStructure* owner = fOwner;
	parent->InsertChildAt(unit, index + 1);
	unit->SetOwnerAndDepth(owner, parent->fDepth + 1);
	_Changed(true);
	if (owner != nullptr)
		owner->UpdateRepeatCopies();
	return unit;
}

// #pragma mark - Moving and removing

bool StructureUnit::CanMoveUp() const
{
	return fDepth != kUnitDepthRoot && fParent != nullptr && fParent->IndexOfChild(this) > 0;
}

bool StructureUnit::CanMoveDown() const
{
	if (fDepth == kUnitDepthRoot || fParent == nullptr)
		return false;
	int32 index = fParent->IndexOfChild(this);
	return index >= 0 && index < fParent->CountChildren() - 1;
}

StructureUnit* StructureUnit::_Move(int32 step)
{
	if (step < 0 ? !CanMoveUp() : !CanMoveDown())
		return nullptr;
	StructureUnit* parent = fParent;
	int32 index = parent->IndexOfChild(this);
	parent->fChildren->RemoveItemAt(index);
	// The removal has already shifted the later siblings, so index + step fits both directions.
	// Moving B down in A, B, C leaves A, C and inserts B at 2; the unit answered is C, now at B's
	// old index 1.
	parent->fChildren->AddItemAt(this, index + step);
	_Changed(true);
	return parent->ChildAt(index);
}

StructureUnit* StructureUnit::MoveUp()
{
	return _Move(-1);
}

StructureUnit* StructureUnit::MoveDown()
{
	return _Move(1);
}

bool StructureUnit::CanRemove() const
{
	if (fDepth == kUnitDepthRoot || fParent == nullptr)
		return false;
	if (!IsReal())
		return true;
	// Any ancestor with two real children is enough: the only fragment of an only line may go as
	// long as the song has another real verse.
	for (const StructureUnit* unit = fParent; unit != nullptr; unit = unit->fParent) {
		if (unit->CountRealChildren() >= 2)
			return true;
	}
	return false;
}

void StructureUnit::Remove()
{
	if (fOwner != nullptr)
		fOwner->RemoveUnit(this);
}

void StructureUnit::DetachReference()
{
	StructureUnit* target = Resolve();
	if (target == nullptr || fParent == nullptr || !fParent->fChildren)
		return;
	StructureUnit* parent = fParent;
	int32 index = parent->IndexOfChild(this);
	if (index < 0)
		return;

	StructureUnit* copy = CopyTree(target);
	const char* base = fDepth == kUnitDepthVerse ? "New Verse"
		: fDepth == kUnitDepthLine               ? "New Line"
												 : "New";
	char name[kUnitNameSize];
	StrCopy(name, base);
	// The bare base name is tried first, then "New Verse 1", "New Verse 2" and so on until no
	// sibling has it.
	for (int32 n = 1; parent->HasChildNamed(name); n++)
		snprintf(name, sizeof(name), "%s %d", base, (int)n);
	copy->SetName(name);

	SongStructure* owner = fOwner;
	parent->fChildren->RemoveItemAt(index);
	parent->InsertChildAt(copy, index);
	copy->SetOwnerAndDepth(owner, parent->fDepth + 1);
	// No field may be read after this, which is why parent and owner were saved in locals and
	// _Changed, a member call, is not used.
	delete this;

	if (owner != nullptr) {
		owner->InvalidateStructure();
		owner->UpdateStructure();
	}
}

// #pragma mark - References

void StructureUnit::RebuildReferenceChildren(StructureUnit* subtree)
{
	StructureUnit* unit = subtree != nullptr ? subtree : this;
	if (!unit->IsReal()) {
		StructureUnit* target = unit->Resolve();
		// A reference without a usable target keeps the children it has, and the loop at the end
		// visits those instead.
		if (target != nullptr && target != unit && target->CountChildren() > 0) {
			for (int32 i = 0; i < unit->CountChildren(); i++)
				delete unit->ChildAt(i);
			if (unit->fChildren)
				unit->fChildren->MakeEmpty();
			for (int32 i = 0; i < target->CountChildren(); i++)
				unit->AppendChild(CopyAsReference(target->ChildAt(i)));
			// No descent is needed here, because CopyAsReference has already filled in the levels
			// below each new child.
			return;
		}
	}
	for (int32 i = 0; i < unit->CountChildren(); i++)
		RebuildReferenceChildren(unit->ChildAt(i));
}

// #pragma mark - Voice leading

void StructureUnit::ApplyVoiceLeading(int32 mode, StructureUnit* unit)
{
	// Each run starts with an empty register, so no chord of an earlier run influences the first
	// fragment.
	fPreviousChord = Chord();
	_VoiceLead(mode, unit != nullptr ? unit : this, this);
	fVoiceLeadingMode = mode;
}

void StructureUnit::_VoiceLead(int32 mode, StructureUnit* unit, StructureUnit* root)
{
	// Children are visited in list order, which makes the register in the root hold the chord that
	// precedes each fragment in the song, even across lines and verses.
	for (int32 i = 0; i < unit->CountChildren(); i++)
		_VoiceLead(mode, unit->ChildAt(i), root);
	if (unit->fDepth != kUnitDepthFragment || !unit->fChord.Exists())
		return;

	Chord& previous = root->fPreviousChord;
	Chord& chord = unit->fChord;
	if (mode == 0) {
		if (previous.GetNoteCount() > 0)
			chord.SetVoiceLeading(false, nullptr, nullptr);
		previous = chord;
		return;
	}

	Scale chromatic("tmp", 0, nullptr);
	Scale* scale = unit->InheritedScale();
	if (scale == nullptr)
		scale = &chromatic;
	if (previous.GetNoteCount() > 0) {
		chord.SetVoiceLeading(true, &previous, scale);
		chord.ComputeVoicing(scale);
		previous = chord;
	} else {
		// The first chord has nothing to be led from, so its voicing is computed in the register's
		// copy only and the fragment's own chord stays as it was.
		previous = chord;
		previous.ComputeVoicing(scale);
	}
}
