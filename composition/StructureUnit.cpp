// The structure unit: identity, paths and references, inheritance, children, subtree queries,
// copies and naming.
#include "StructureUnit.h"

#include <cstdio>
#include <cstring>

#include "framework/PStringUtils.h"

#include "SongStructure.h"

namespace {

// Resolution follows at most this many path steps, so that a path can never send it round
// in circles.
constexpr int32 kMaxResolveHops = 256;

}  // namespace

// The start values mean "not set": tempo 0, beats per bar 0 and chord naming -1 make the
// inheritance lookups go on to the parent.
StructureUnit::StructureUnit() :
	fParent(nullptr),
	fDepth(0),
	fOwner(nullptr),
	fSelected(0),
	fRecordMark(0),
	fTempo(0.0f),
	fBeatsPerBar(0),
	fLength(0),
	fStart(0),
	fChordNaming(-1),
	fVoiceLeadingMode(-1)
{
	fName[0] = '\0';
	fStoredParentName[0] = '\0';
}

// A unit owns its children, so deleting it deletes the whole subtree. It does not take itself off
// its parent's list; whoever deletes it must call RemoveChild first.
StructureUnit::~StructureUnit()
{
	if (fChildren) {
		for (int32 i = 0; i < fChildren->CountItems(); i++)
			delete (StructureUnit*)fChildren->ItemAt(i);
	}
}

// #pragma mark - Identity

void StructureUnit::SetName(const char* name)
{
	// The unit's own buffer passed back in is no change, and copying it onto itself is avoided.
	if (name == fName)
		return;
	// Setting the same name again is not counted as a change.
	if (fOwner != nullptr && strcmp(name != nullptr ? name : "", fName) != 0)
		fOwner->WillChange();
	char previous[kUnitNameSize];
	StrCopy(previous, fName);
	StrCopy(fName, name);
	// A reference to a unit this one lies in is refused: the name stays as it was.
	if (NamesItsOwnAncestor())
		StrCopy(fName, previous);
}

// For "../Verse1/A" this gives "A". The pointer leads into fName and follows any later change of
// the name.
const char* StructureUnit::BaseName() const
{
	const char* slash = strrchr(fName, '/');
	return slash != nullptr ? slash + 1 : fName;
}

// Joins the names from below the root down to this unit, as in "/Verse1/Line2/A"; the root itself
// gives "/".
char* StructureUnit::GetPath(char* buffer, size_t bufferSize) const
{
	if (buffer == nullptr || bufferSize == 0)
		return buffer;
	buffer[0] = '\0';
	if (fParent == nullptr) {
		StrCopy(buffer, "/", bufferSize);
		return buffer;
	}
	// Gathered from the unit upwards and written out in reverse, with room for 64 levels.
	const StructureUnit* chain[64];
	int32 count = 0;
	for (const StructureUnit* unit = this;
		 unit != nullptr && unit->fParent != nullptr && count < 64; unit = unit->fParent)
		chain[count++] = unit;
	for (int32 i = count - 1; i >= 0; i--) {
		StrAppend(buffer, "/", bufferSize);
		StrAppend(buffer, chain[i]->fName, bufferSize);
	}
	return buffer;
}

// #pragma mark - Resolution

StructureUnit* StructureUnit::Resolve(const char* path)
{
	// Without a path the unit's own name is looked up from its parent. A plain name thus finds the
	// first sibling that bears it, normally the unit itself, and a reference finds its target.
	if (path == nullptr) {
		if (fParent == nullptr)
			return this;
		StructureUnit* target = fParent->_ResolvePath(fName, 0);
		// A reference never stands for a unit it lies in (or itself): that unit would hold a
		// copy of itself, and the song would grow at every layout.
		if (target != nullptr && !IsReal() && target->_HoldsOrIs(this))
			return nullptr;
		return target;
	}
	return _ResolvePath(path, 0);
}

// Walks up from the given unit, so the cost depends on its depth and not on the size of this
// subtree.
bool StructureUnit::_HoldsOrIs(const StructureUnit* unit) const
{
	for (const StructureUnit* step = unit; step != nullptr; step = step->fParent) {
		if (step == this)
			return true;
	}
	return false;
}

bool StructureUnit::NamesItsOwnAncestor() const
{
	if (IsReal() || fParent == nullptr)
		return false;
	// Uses _ResolvePath directly, because Resolve answers null in just the case this has to
	// detect.
	StructureUnit* target = fParent->_ResolvePath(fName, 0);
	return target != nullptr && target->_HoldsOrIs(this);
}

StructureUnit* StructureUnit::_TopUnit()
{
	// The owner's root comes first, so absolute paths work for a unit that has an owner but hangs
	// in no tree, such as a fresh copy.
	if (fOwner != nullptr && fOwner->RootUnit() != nullptr)
		return fOwner->RootUnit();
	StructureUnit* unit = this;
	while (unit->fParent != nullptr)
		unit = unit->fParent;
	return unit;
}

// Takes one step of the path and calls itself on the unit reached with the rest. "../Line2/A" goes
// to the parent, then to its child "Line2", then to that unit's child "A". A null result means
// that some step found nothing.
StructureUnit* StructureUnit::_ResolvePath(const char* path, int32 hops)
{
	if (hops > kMaxResolveHops)
		return nullptr;
	if (path[0] == '.' && path[1] == '/')
		path += 2;
	if (path[0] == '\0') {
		// An empty rest ("Verse1/", "../") names the unit reached so far; an empty name of
		// its own is compared like any other, so an unnamed unit resolves to itself.
		if (hops > 0)
			return this;
		for (int32 i = 0; i < CountChildren(); i++) {
			if (ChildAt(i)->fName[0] == '\0')
				return ChildAt(i);
		}
		return nullptr;
	}

	if (path[0] != '.' && path[0] != '/') {
		if (!fChildren)
			return nullptr;
		const char* slash = strchr(path, '/');
		size_t length = slash != nullptr ? (size_t)(slash - path) : strlen(path);
		for (int32 i = 0; i < fChildren->CountItems(); i++) {
			StructureUnit* child = (StructureUnit*)fChildren->ItemAt(i);
			// Both length and text must agree, so "A" does not match "A1". A step holds no slash,
			// so children named by a path are passed over. The first match is final: if the rest
			// fails below it, later children of the same name are not tried.
			if (strlen(child->fName) == length && strncmp(child->fName, path, length) == 0) {
				if (slash == nullptr)
					return child;
				return child->_ResolvePath(slash + 1, hops + 1);
			}
		}
		return nullptr;
	}

	// One leading "./" was taken off above; a second one in a row is refused.
	if (path[0] == '.' && path[1] == '/')
		return nullptr;
	if (path[0] == '/')
		return _TopUnit()->_ResolvePath(path + 1, hops + 1);
	if (path[1] == '.') {
		if (fParent == nullptr)
			return nullptr;
		// For ".." the rest is the empty string, which then names the parent; for "../A" it is
		// "A".
		const char* rest = path[2] == '\0' ? path + 2 : path + 3;
		return fParent->_ResolvePath(rest, hops + 1);
	}
	// A lone "." stands for the unit reached so far.
	return this;
}

// #pragma mark - Inheritance

Scale* StructureUnit::InheritedScale()
{
	// The search starts at the resolved unit, so a reference takes its scale from the place of its
	// target and not from its own parents.
	return InheritedScaleFrom(Resolve());
}

// Split off so that a caller with an already resolved unit can skip the path lookup. The result
// points into the tree: writing through it changes the scale for the units that inherit it. A null
// unit gives null.
Scale* StructureUnit::InheritedScaleFrom(StructureUnit* resolved)
{
	for (StructureUnit* unit = resolved; unit != nullptr; unit = unit->fParent) {
		if (unit->fScale.GetName()[0] != '\0')
			return &unit->fScale;
	}
	return nullptr;
}

float StructureUnit::InheritedTempo()
{
	return InheritedTempoFrom(Resolve());
}

float StructureUnit::InheritedTempoFrom(StructureUnit* resolved)
{
	// A tempo of 0 passes the question on to the parent; the default applies when no unit up to
	// the root has one, or when the reference did not resolve.
	for (StructureUnit* unit = resolved; unit != nullptr; unit = unit->fParent) {
		if (unit->fTempo > 0.0f)
			return unit->fTempo;
	}
	return kDefaultUnitTempo;
}

int32 StructureUnit::InheritedBeatsPerBar()
{
	return InheritedBeatsPerBarFrom(Resolve());
}

int32 StructureUnit::InheritedBeatsPerBarFrom(StructureUnit* resolved)
{
	for (StructureUnit* unit = resolved; unit != nullptr; unit = unit->fParent) {
		// Values below 1 count as not set.
		if (unit->fBeatsPerBar >= 1)
			return unit->fBeatsPerBar;
	}
	return kDefaultUnitBeatsPerBar;
}

Chord* StructureUnit::InheritedChord()
{
	return InheritedChordFrom(Resolve());
}

// Returns the address of the nearest chord at or above the unit, so two units under one chord get
// the same pointer.
Chord* StructureUnit::InheritedChordFrom(StructureUnit* resolved)
{
	for (StructureUnit* unit = resolved; unit != nullptr; unit = unit->fParent) {
		if (unit->fChord.Exists())
			return &unit->fChord;
	}
	return nullptr;
}

int32 StructureUnit::InheritedChordNaming()
{
	// 0 is a valid setting here, which is why "not set" is negative.
	for (StructureUnit* unit = Resolve(); unit != nullptr; unit = unit->fParent) {
		if (unit->fChordNaming >= 0)
			return unit->fChordNaming;
	}
	return -1;
}

// #pragma mark - Children

int32 StructureUnit::CountChildren() const
{
	return fChildren ? fChildren->CountItems() : 0;
}

StructureUnit* StructureUnit::ChildAt(int32 index) const
{
	return fChildren ? (StructureUnit*)fChildren->ItemAt(index) : nullptr;
}

int32 StructureUnit::IndexOfChild(const StructureUnit* child) const
{
	return fChildren ? fChildren->IndexOf(child) : -1;
}

void StructureUnit::AppendChild(StructureUnit* child)
{
	// Relies on AddItemAt taking -1 as the end of the list.
	InsertChildAt(child, -1);
}

// Takes ownership of the child but does not remove it from a former parent; that must happen
// first, or two parents would delete it.
void StructureUnit::InsertChildAt(StructureUnit* child, int32 index)
{
	if (child == nullptr)
		return;
	if (!fChildren)
		fChildren = std::make_unique<PList>();
	fChildren->AddItemAt(child, index);
	child->fParent = this;
	// Depth and owner are set on the child alone. A subtree moved to another level or document
	// also needs SetOwnerAndDepth for the units below.
	child->fDepth = fDepth + 1;
	child->fOwner = fOwner;
}

// Hands ownership back to the caller. The child's fParent still points here until it is cleared or
// the child is inserted elsewhere.
bool StructureUnit::RemoveChild(StructureUnit* child)
{
	return fChildren && fChildren->RemoveItem(child);
}

bool StructureUnit::HasChildNamed(const char* name) const
{
	if (!fChildren || name == nullptr)
		return false;
	for (int32 i = 0; i < fChildren->CountItems(); i++) {
		if (strcmp(((StructureUnit*)fChildren->ItemAt(i))->fName, name) == 0)
			return true;
	}
	return false;
}

int32 StructureUnit::CountRealChildren() const
{
	int32 count = 0;
	for (int32 i = 0; i < CountChildren(); i++) {
		if (ChildAt(i)->IsReal())
			count++;
	}
	return count;
}

// #pragma mark - Subtree queries

StructureUnit* StructureUnit::FindByName(const char* name, StructureUnit* subtree)
{
	// A null subtree stands for this unit, and the unit itself is tested before its children, so
	// the match nearest the front in tree order wins.
	StructureUnit* unit = subtree != nullptr ? subtree : this;
	if (name == nullptr)
		return nullptr;
	if (strcmp(unit->fName, name) == 0)
		return unit;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		StructureUnit* found = FindByName(name, unit->ChildAt(i));
		if (found != nullptr)
			return found;
	}
	return nullptr;
}

// Compares addresses and does not read wanted, so it can tell whether a pointer kept from before
// an edit is still in the tree.
StructureUnit* StructureUnit::FindDescendant(const StructureUnit* wanted, StructureUnit* subtree)
{
	StructureUnit* unit = subtree != nullptr ? subtree : this;
	if (wanted == nullptr)
		return nullptr;
	if (unit == wanted)
		return unit;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		StructureUnit* found = FindDescendant(wanted, unit->ChildAt(i));
		if (found != nullptr)
			return found;
	}
	return nullptr;
}

namespace {

void Collect(StructureUnit* unit, PList* list, int32 lowest, int32 highest, bool withReferences,
	bool selectedOnly)
{
	// The tests decide what is listed, not where the walk goes: children of a reference or of an
	// unselected unit are still visited. Parents come before their children.
	if (unit->fDepth >= lowest && unit->fDepth <= highest && (withReferences || unit->IsReal())
		&& (!selectedOnly || unit->fSelected != 0))
		list->AddItem(unit);
	for (int32 i = 0; i < unit->CountChildren(); i++)
		Collect(unit->ChildAt(i), list, lowest, highest, withReferences, selectedOnly);
}

}  // namespace

void StructureUnit::CollectUnits(PList* list, int32 lowestDepth, int32 highestDepth,
	bool withReferences, StructureUnit* subtree)
{
	if (list != nullptr)
		Collect(subtree != nullptr ? subtree : this, list, lowestDepth, highestDepth,
			withReferences, false);
}

void StructureUnit::CollectSelectedUnits(PList* list, int32 lowestDepth, int32 highestDepth,
	bool withReferences, StructureUnit* subtree)
{
	if (list != nullptr)
		Collect(subtree != nullptr ? subtree : this, list, lowestDepth, highestDepth,
			withReferences, true);
}

void StructureUnit::ClearSelection(StructureUnit* subtree)
{
	StructureUnit* unit = subtree != nullptr ? subtree : this;
	unit->fSelected = 0;
	for (int32 i = 0; i < unit->CountChildren(); i++)
		ClearSelection(unit->ChildAt(i));
}

void StructureUnit::SelectAll(StructureUnit* subtree)
{
	StructureUnit* unit = subtree != nullptr ? subtree : this;
	unit->fSelected = 1;
	for (int32 i = 0; i < unit->CountChildren(); i++)
		SelectAll(unit->ChildAt(i));
}

void StructureUnit::SelectRange(int32 firstTick, int32 endTick, StructureUnit* subtree)
{
	StructureUnit* unit = subtree != nullptr ? subtree : this;
	// The range excludes its end, and units that merely touch it stay out: for 960 to 1920 a unit
	// from 0 to 960 is not selected. Units outside keep the selection they had, so ranges add up.
	if (unit->fStart < endTick && unit->fStart + unit->fLength > firstTick)
		unit->fSelected = 1;
	for (int32 i = 0; i < unit->CountChildren(); i++)
		SelectRange(firstTick, endTick, unit->ChildAt(i));
}

// Needed after a subtree has come from another level or document; it also drops the selection
// there.
void StructureUnit::SetOwnerAndDepth(SongStructure* owner, int32 depth, StructureUnit* subtree)
{
	StructureUnit* unit = subtree != nullptr ? subtree : this;
	unit->fOwner = owner;
	unit->fDepth = depth;
	unit->fSelected = 0;
	for (int32 i = 0; i < unit->CountChildren(); i++)
		SetOwnerAndDepth(owner, depth + 1, unit->ChildAt(i));
}

void StructureUnit::ClearLengths()
{
	fLength = 0;
	for (int32 i = 0; i < CountChildren(); i++)
		ChildAt(i)->ClearLengths();
}

// #pragma mark - Copies

void StructureUnit::_CopyFieldsFrom(const StructureUnit& source)
{
	memcpy(fName, source.fName, sizeof(fName));
	memcpy(fStoredParentName, source.fStoredParentName, sizeof(fStoredParentName));
	// The copy names the source's parent without being on its child list. Relative names can
	// therefore be resolved before it is inserted, but the parent does not own it.
	fParent = source.fParent;
	fDepth = source.fDepth;
	fOwner = source.fOwner;
	fSelected = 0;
	fRecordMark = source.fRecordMark;
	fScale = source.fScale;
	fTempo = source.fTempo;
	fBeatsPerBar = source.fBeatsPerBar;
	fLength = source.fLength;
	fStart = source.fStart;
	fChord = source.fChord;
	fChordNaming = source.fChordNaming;
	fVoiceLeadingMode = source.fVoiceLeadingMode;
	fPreviousChord = source.fPreviousChord;
}

// The caller owns the copy until it is inserted. AppendChild redirects the copied children from
// the source's parent to the new one.
StructureUnit* StructureUnit::CopyTree(const StructureUnit* source)
{
	if (source == nullptr)
		return nullptr;
	StructureUnit* copy = new StructureUnit;
	copy->_CopyFieldsFrom(*source);
	for (int32 i = 0; i < source->CountChildren(); i++)
		copy->AppendChild(CopyTree(source->ChildAt(i)));
	return copy;
}

StructureUnit* StructureUnit::CopyAsReference(const StructureUnit* source)
{
	if (source == nullptr)
		return nullptr;
	StructureUnit* copy = new StructureUnit;
	copy->_CopyFieldsFrom(*source);
	// Every unit of the copy is named by the absolute path of its source, so a line
	// "/Verse1/Line2" and its fragment "/Verse1/Line2/A" both become references. Paths are read
	// from the source, as the copy's own names are already changed.
	source->GetPath(copy->fName, sizeof(copy->fName));
	for (int32 i = 0; i < source->CountChildren(); i++)
		copy->AppendChild(CopyAsReference(source->ChildAt(i)));
	return copy;
}

// #pragma mark - Naming

void StructureUnit::MakeUniqueChildName(char* out, size_t outSize, const char* base) const
{
	if (out == nullptr || outSize == 0)
		return;
	char candidate[kUnitNameSize];
	if (base != nullptr) {
		// The base is shortened when needed so that the number always fits the name.
		char stem[kUnitNameSize];
		StrCopy(stem, base);
		// For the base "A" this tries "A_1", then "A_2", until no child has the name; the children
		// are finite, so it ends.
		for (int32 n = 1;; n++) {
			char suffix[16];
			snprintf(suffix, sizeof(suffix), "_%d", (int)n);
			// One byte is kept for the terminator. The room shrinks as the number gains digits:
			// "_10" leaves one character less than "_9".
			size_t room = sizeof(candidate) - 1 - strlen(suffix);
			if (strlen(stem) > room)
				stem[room] = '\0';
			StrCopy(candidate, stem);
			StrAppend(candidate, suffix);
			if (!HasChildNamed(candidate))
				break;
		}
		StrCopy(out, candidate, outSize);
		return;
	}

	switch (fDepth) {
		case kUnitDepthRoot:
		case kUnitDepthVerse:
			for (int32 n = 1;; n++) {
				snprintf(candidate, sizeof(candidate),
					fDepth == kUnitDepthRoot ? "Verse %d" : "Line %d", (int)n);
				if (!HasChildNamed(candidate))
					break;
			}
			break;
		case kUnitDepthLine: {
			bool found = false;
			for (char letter = 'A'; letter <= 'Z'; letter++) {
				candidate[0] = letter;
				candidate[1] = '\0';
				if (!HasChildNamed(candidate)) {
					found = true;
					break;
				}
			}
			// Reached with all 26 letters taken; goes on with "A1", "A2" and so on.
			for (int32 n = 1; !found; n++) {
				snprintf(candidate, sizeof(candidate), "A%d", (int)n);
				found = !HasChildNamed(candidate);
			}
			break;
		}
		// Units below a line have no naming scheme for children, so out is left untouched.
		default:
			return;
	}
	StrCopy(out, candidate, outSize);
}

void StructureUnit::RenumberNames()
{
	if (fDepth > kUnitDepthLine)
		return;
	for (int32 i = 0; i < CountChildren(); i++) {
		StructureUnit* child = ChildAt(i);
		// References keep their paths but still use up a position: a verse, a reference and a
		// verse become "Verse1", the unchanged reference and "Verse3".
		if (!child->IsReal())
			continue;
		if (fDepth == kUnitDepthRoot)
			snprintf(child->fName, sizeof(child->fName), "Verse%d", (int)(i + 1));
		else if (fDepth == kUnitDepthVerse)
			snprintf(child->fName, sizeof(child->fName), "Line%d", (int)(i + 1));
		else
			snprintf(child->fName, sizeof(child->fName), "%c", (char)('A' + i));
	}
}

// #pragma mark - Diagnostics

void StructureUnit::DebugDump(char* buffer, size_t bufferSize, int32 level) const
{
	if (buffer == nullptr || bufferSize == 0)
		return;
	char line[kUnitNameSize + 192];
	int32 indent = level * 2;
	// The cap keeps the indentation, the name and both numbers within the line buffer, however
	// deep the tree is.
	if (indent > 128)
		indent = 128;
	// Position and length are in whole beats; a remainder is cut off.
	snprintf(line, sizeof(line), "%*s%s (pos=%d, len=%d)\n", (int)indent, "", fName,
		(int)(fStart / kUnitTicksPerBeat), (int)(fLength / kUnitTicksPerBeat));
	// Appends, so the buffer must hold a terminated string, even if an empty one, before the first
	// call.
	StrAppend(buffer, line, bufferSize);
	for (int32 i = 0; i < CountChildren(); i++)
		ChildAt(i)->DebugDump(buffer, bufferSize, level + 1);
}
