// One node of the song-structure tree: root, verse, line or fragment, with paths, references,
// inheritance of scale, chord, tempo and meter, the tree edits and the "frag" chunk.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/PList.h"
#include "framework/PTypes.h"
#include "music/Chord.h"
#include "music/Scale.h"

class ChunkStream;
class SongStructure;

constexpr int32 kUnitNameSize = 128;

// Depths of the tree.
constexpr int32 kUnitDepthRoot = 0;
constexpr int32 kUnitDepthVerse = 1;
constexpr int32 kUnitDepthLine = 2;
constexpr int32 kUnitDepthFragment = 3;

constexpr float kDefaultUnitTempo = 120.0f;
constexpr int32 kDefaultUnitBeatsPerBar = 4;
constexpr int32 kUnitTicksPerBeat = 256;

// A plain node created on the heap; its parent (or the operation that takes it out of the tree)
// deletes it. A unit whose name begins with '.' or '/' is a reference: its name is a path to the
// unit it repeats, and its children mirror the target's and are rebuilt, never stored. The fields
// are public because the song view, the inspectors and the tracks read them directly.
class StructureUnit {
public:
	StructureUnit();
	~StructureUnit();

	StructureUnit(const StructureUnit&) = delete;
	StructureUnit& operator=(const StructureUnit&) = delete;

	// Identity
	const char* Name() const { return fName; }
	void SetName(const char* name);
	bool IsReal() const { return fName[0] != '.' && fName[0] != '/'; }
	// The part of the name after its last '/', or the whole name.
	const char* BaseName() const;
	// The absolute path ("/" for the root, else "/Verse1/Line1"), cut to fit the buffer.
	char* GetPath(char* buffer, size_t bufferSize) const;
	SongStructure* Owner() const { return fOwner; }
	StructureUnit* Parent() const { return fParent; }

	// Resolution: with no path, the unit this one stands for (the first sibling of its name, or
	// a reference's target); with a path, the unit it names relative to this one. Null when
	// nothing matches.
	StructureUnit* Resolve(const char* path = nullptr);
	// Whether this reference's name leads to a unit it lies in (or to itself); such a reference
	// resolves to nothing, a file holding one is refused and a rename to one is not made.
	bool NamesItsOwnAncestor() const;

	// Inherited values, looked up from the resolved unit towards the root.
	Scale* InheritedScale();
	float InheritedTempo();
	int32 InheritedBeatsPerBar();
	Chord* InheritedChord();
	int32 InheritedChordNaming();
	// The same from the unit this one resolved to (null gives null).
	static Scale* InheritedScaleFrom(StructureUnit* resolved);
	static Chord* InheritedChordFrom(StructureUnit* resolved);
	static float InheritedTempoFrom(StructureUnit* resolved);
	static int32 InheritedBeatsPerBarFrom(StructureUnit* resolved);

	// Children
	// Null for a leaf (a unit that never had a child).
	PList* Children() const { return fChildren.get(); }
	int32 CountChildren() const;
	StructureUnit* ChildAt(int32 index) const;
	int32 IndexOfChild(const StructureUnit* child) const;
	// Takes the child over, as the last one; sets its parent, depth and owner.
	void AppendChild(StructureUnit* child);
	// Takes the child over before the child at index (appends for an index outside the list).
	void InsertChildAt(StructureUnit* child, int32 index);
	// Takes the child out of the list without deleting it; false when it is not a child.
	bool RemoveChild(StructureUnit* child);
	bool HasChildNamed(const char* name) const;
	int32 CountRealChildren() const;

	// Subtree queries and marks; a null subtree means this unit.
	StructureUnit* FindByName(const char* name, StructureUnit* subtree = nullptr);
	StructureUnit* FindDescendant(const StructureUnit* unit, StructureUnit* subtree = nullptr);
	// Appends in pre-order the units whose depth lies in [lowestDepth, highestDepth].
	void CollectUnits(PList* list, int32 lowestDepth, int32 highestDepth, bool withReferences,
		StructureUnit* subtree = nullptr);
	void CollectSelectedUnits(PList* list, int32 lowestDepth, int32 highestDepth,
		bool withReferences, StructureUnit* subtree = nullptr);
	void ClearSelection(StructureUnit* subtree = nullptr);
	void SelectAll(StructureUnit* subtree = nullptr);
	// Selects (never deselects) the units whose span overlaps [firstTick, endTick).
	void SelectRange(int32 firstTick, int32 endTick, StructureUnit* subtree = nullptr);
	// After a tree was read: owner and depths (one more per level), selection cleared.
	void SetOwnerAndDepth(SongStructure* owner, int32 depth, StructureUnit* subtree = nullptr);
	void ClearLengths();

	// Copies, unattached: the caller owns them until a child list receives them.
	static StructureUnit* CopyTree(const StructureUnit* source);
	// A copy named by the source's absolute path, whose children are such copies too.
	static StructureUnit* CopyAsReference(const StructureUnit* source);

	// Naming
	// A child name not yet taken: base_1, base_2, ... with a base; else by this unit's depth
	// "Verse %d", "Line %d" or "A".."Z", "A1", ...; deeper units leave the output unchanged.
	void MakeUniqueChildName(char* out, size_t outSize, const char* base = nullptr) const;
	void RenumberNames();

	// Tree edits; each brings the owner's structure up to date.
	// Cuts the unit at offset ticks into itself and a following unit; 1 on success, else 0.
	int32 SplitAt(int32 offset, StructureUnit** second = nullptr);
	StructureUnit* InsertNewAfter();
	StructureUnit* InsertNewBefore();
	// Inserts a repetition (a reference) of the unit after it.
	StructureUnit* Duplicate();
	// Answer the unit now standing at the old index; null when the move is not allowed.
	StructureUnit* MoveUp();
	StructureUnit* MoveDown();
	bool CanMoveUp() const;
	bool CanMoveDown() const;
	bool CanRemove() const;
	// Replaces this reference by an independent copy of its target; deletes this unit.
	void DetachReference();
	// Removes and deletes this unit through the owner.
	void Remove();
	void RebuildReferenceChildren(StructureUnit* subtree = nullptr);

	// Voice leading of the fragment chords in song order, run on the root; mode 0 restores
	// the saved voicings. A null unit means the whole tree from this unit.
	void ApplyVoiceLeading(int32 mode, StructureUnit* unit = nullptr);
	// The song view's switch: on 1 voice-leads, 0 restores; the state is kept in the root.
	void ApplyChordMode(int32 on, StructureUnit* unit = nullptr) { ApplyVoiceLeading(on, unit); }

	// Appends "name (pos=beats, len=beats)" lines for the subtree, two blanks per level.
	void DebugDump(char* buffer, size_t bufferSize, int32 level) const;

	// The "frag" chunk of this unit and its real descendants down to the third level below it
	// (a song's fragments); units deeper than that are left out.
	status_t WriteChunk(ChunkStream* stream) const;
	// Reads into this fresh unit; -1 for a wrong tag, version or child, and for chunks nested
	// more than three levels below this one.
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);

	char fName[kUnitNameSize];
	// The parent's name as read from a file; kept, not used.
	char fStoredParentName[kUnitNameSize];
	StructureUnit* fParent;
	int32 fDepth;
	SongStructure* fOwner;
	uint8 fSelected;
	// Set while the fragment is the target of a recording.
	uint8 fRecordMark;
	// Set when its name is not empty.
	Scale fScale;
	// Beats per minute; 0 or less inherits.
	float fTempo;
	// Below 1 inherits.
	int32 fBeatsPerBar;
	// Ticks: stored for leaves, computed for the others by the layout.
	int32 fLength;
	// Ticks from the beginning of the song, set by the layout.
	int32 fStart;
	// Set when its name is not empty.
	Chord fChord;
	// Notation code of the chord display names; below 0 inherits.
	int32 fChordNaming;
	// Meaningful on the root: 0 off, any other value on.
	int32 fVoiceLeadingMode;
	// Working register of the voice leading, on the root.
	Chord fPreviousChord;
	std::unique_ptr<PList> fChildren;
	// The number of children when the last layout found their starts rising one after the
	// other (every length at least 0), else -1: lookups by tick then search the children.
	int32 fLaidOutChildren = -1;

private:
	StructureUnit* _ResolvePath(const char* path, int32 hops);
	bool _HoldsOrIs(const StructureUnit* unit) const;
	StructureUnit* _TopUnit();
	void _CopyFieldsFrom(const StructureUnit& source);
	void _Changed(bool layoutToo);
	StructureUnit* _InsertNew(bool after);
	StructureUnit* _Move(int32 step);
	void _VoiceLead(int32 mode, StructureUnit* unit, StructureUnit* root);
	void _WriteChunk(ChunkStream* stream, int32 level) const;
	status_t _ReadChunk(ChunkStream* stream, int32 level);
	status_t _ReadBody(ChunkStream* stream, int32 level);
};
