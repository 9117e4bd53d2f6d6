// The song-structure side of the composition document: the root unit and its dirty flags, the
// layout in ticks, lookups by tick, the structure edits and the operations on the structure's
// chords. The composition derives from it and supplies the track-wide work through the hooks.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "framework/PTypes.h"

class Chord;
class PList;
class PLocker;
class Scale;
class StructureUnit;

// The end tick that stands for the end of the song.
constexpr int32 kSongEndTick = 0x7FFFFF;

class SongStructure {
public:
	SongStructure();
	virtual ~SongStructure();

	SongStructure(const SongStructure&) = delete;
	SongStructure& operator=(const SongStructure&) = delete;

	StructureUnit* RootUnit() const { return fRootUnit.get(); }
	// The unit found by the last UnitAt or UnitAtClamped; null after any invalidation.
	StructureUnit* CachedUnit() const { return fCachedUnit.load(std::memory_order_relaxed); }
	// Counts the updates that rebuilt names or layout; what was read of the tree before a change
	// of it is stale.
	uint32 LayoutCount() const { return fLayoutCount.load(std::memory_order_relaxed); }
	int32 SongLength() const;
	int32 SongEnd() const;

	// Threads
	// The lock that keeps renders off the tree while it changes. With one set, every change of
	// the tree or its chords, every invalidation and every structure update that finds
	// something to do must run with it held by the calling thread; a debug build stops
	// otherwise. Not owned; null (the default) leaves the tree to one thread at a time.
	void SetStructureLock(PLocker* lock) { fStructureLock = lock; }
	PLocker* StructureLock() const { return fStructureLock; }

	// Edits. The editor requires every change of the document it holds to run inside an edit
	// that its one edit path opens on the changing thread (SongEdit, app/edits); a debug build
	// stops at a change made outside one. Not required by default: a document nobody else sees
	// (a preview, an import, a version being read) changes freely.
	void SetEditsRequired(bool required);
	// Opens and closes an edit on the calling thread; edits of one thread nest, and another
	// thread's edit may not be open meanwhile (the editor's song lock keeps them apart).
	void OpenEdit();
	void CloseEdit();
	// Whether the calling thread may change the document now: it has an edit open, or none is
	// required.
	bool IsEditOpen() const;
	// Called first by every change of the document, its units and its tracks: counts the
	// change and stops a debug build when an edit is required and this thread has none open.
	void WillChange();
	// The changes counted so far: an edit that sees the count move knows it changed something.
	uint32 ChangeCount() const { return fChangeCount.load(std::memory_order_relaxed); }

	// Dirty flags and the structure update
	void UpdateStructure();
	void InvalidateStructure();
	void InvalidateLayout();
	void InvalidateTempoMap();
	bool IsTempoMapDirty() const { return fTempoMapDirty; }
	// Marks the tracks' range for rendering and re-applies the voice leading.
	void InvalidateRange(int32 firstTick, int32 endTick);

	// Layout; a null unit means the root.
	// The summed length of the unit's children; drops children of length 0.
	int32 ComputeUnitLengths(StructureUnit* unit = nullptr);
	void LayoutUnits(StructureUnit* unit = nullptr);
	// As LayoutUnits, and every root, verse and line ends on a whole beat.
	void LayoutUnitsToBeats(StructureUnit* unit = nullptr);
	void RebuildReferenceUnits();

	// Lookups by tick; depth -1 asks for the deepest unit.
	StructureUnit* UnitAt(int32 tick, int32 depth = -1);
	StructureUnit* UnitAtClamped(int32 tick, int32 depth = -1);
	StructureUnit* UnitAtNoUpdate(int32 tick, int32 depth = -1) const;

	// Collections; the lists receive pointers into the tree unless said otherwise.
	void CollectLeafUnits(PList* list, StructureUnit* unit = nullptr);
	void CollectResolvedLeafUnits(PList* list, bool withReferences, StructureUnit* unit = nullptr);
	// The unit and every reference that resolves to it, in tree order.
	void CollectOccurrences(StructureUnit* unit, PList* list);
	StructureUnit* FindUnitByName(const char* name) const;
	// Appends new Chord copies (the caller deletes them) of the distinct leaf chords.
	void CollectDistinctChords(PList* list);

	// Structure edits
	// Inserts the fragment (taken over) at the tick into the line there, replacing what it
	// covers; works on the layout as it stands. -1, with the fragment deleted, when no line
	// fragment lies at the tick.
	status_t InsertFragmentAt(int32 tick, StructureUnit* fragment);
	void DeleteRange(int32 firstTick, int32 length);
	// Deletes the unit with its sibling references; an emptied parent goes as well.
	void RemoveUnit(StructureUnit* unit);
	// As RemoveUnit, but the unit and its sibling references are appended to the list.
	void DetachUnit(StructureUnit* unit, PList* list);
	// Deletes every unit of the list and empties it.
	static void DeleteUnits(PList* list);

	// Chords of the structure
	// The first scale set on another unit after (before) the unit; an empty name when none.
	void FindNextScale(StructureUnit* unit, Scale* out);
	void FindPreviousScale(StructureUnit* unit, Scale* out);
	// The inherited chords of the three units before the unit, the nearest in third.
	void GetPrecedingChords(StructureUnit* unit, Chord* first, Chord* second, Chord* third);
	status_t ChordsToAbsolute(char* report, size_t reportSize);
	status_t UnitChordsToAbsolute(StructureUnit* unit, char* report, size_t reportSize);
	// -1 when some chord did not fit its scale.
	status_t ChordsToRelative(char* report, size_t reportSize, int32 passThrough = 0);
	status_t UnitChordsToRelative(StructureUnit* unit, char* report, size_t reportSize,
		int32 passThrough = 0);
	status_t FitAllChordsToScale(const Scale& scale);
	status_t FitChordsToScale(StructureUnit* unit, const Scale& scale);
	// The keys held on the MIDI input as a chord in octave 5.
	void GetLiveChord(Chord* out) const;
	// 128 bytes, one per MIDI key, non-zero while held; null when none. Not owned.
	void SetHeldKeyTable(const uint8* keys) { fHeldKeys = keys; }

	// Track-wide work that the composition supplies; the defaults do nothing.
	// Removes the tracks' contents and envelope points in the range and closes the gap.
	virtual void DeleteTimeRange(int32 firstTick, int32 length);
	// Gives the placements of repeated sections their copies in every occurrence.
	virtual void UpdateRepeatCopies();
	virtual void BuildTempoMap();

protected:
	// Stops a debug build when a structure lock is set and the calling thread does not hold it.
	void AssertStructureLocked() const;
	// Widens the dirty range of every track.
	virtual void InvalidateTrackRange(int32 firstTick, int32 endTick);
	// Exchanges the structure trees of two documents.
	void ExchangeRootUnits(SongStructure* other);

private:
	int32 _ComputeLengths(StructureUnit* unit);
	void _Layout(StructureUnit* unit, bool toBeats);
	void _CollectLeaves(StructureUnit* unit, PList* list);
	void _CollectResolvedLeaves(StructureUnit* unit, PList* list, bool withReferences, int32 level);
	void _CollectOccurrences(StructureUnit* at, StructureUnit* unit, PList* list);
	static bool _HoldsReferences(const StructureUnit* unit);
	void _TakeOut(StructureUnit* unit, PList* detached);
	int32 _ConvertChords(StructureUnit* unit, bool toRelative, int32* failures);
	void _FitChords(StructureUnit* unit, const Scale& scale);

	std::unique_ptr<StructureUnit> fRootUnit;
	// Lookups by tick on any thread store it.
	std::atomic<StructureUnit*> fCachedUnit;
	std::atomic<uint32> fLayoutCount{0};
	PLocker* fStructureLock;
	std::atomic<bool> fEditsRequired{false};
	// The thread whose edits are open and how deep they nest; 0 and 0 while none is.
	std::atomic<uint32> fEditThread{0};
	std::atomic<int32> fEditDepth{0};
	std::atomic<uint32> fChangeCount{0};
	const uint8* fHeldKeys;
	bool fNamesDirty;
	bool fLayoutDirty;
	bool fTempoMapDirty;
	// Whether the tree holds a reference, as found for the layout count fReferencesLayout.
	bool fReferencesCounted = false;
	bool fHoldsReferences = true;
	uint32 fReferencesLayout = 0;
};

// An edit of the document on the calling thread for one scope (OpenEdit, CloseEdit): what the
// editor's edit path opens, and what a test that changes a document the editor requires edits
// of opens around its change. A null document is allowed and does nothing.
class DocumentEdit {
public:
	explicit DocumentEdit(SongStructure* document) : fDocument(document)
	{
		if (fDocument != nullptr)
			fDocument->OpenEdit();
	}
	~DocumentEdit()
	{
		if (fDocument != nullptr)
			fDocument->CloseEdit();
	}

	DocumentEdit(const DocumentEdit&) = delete;
	DocumentEdit& operator=(const DocumentEdit&) = delete;

private:
	SongStructure* fDocument;
};

// The unit at the tick in the subtree of unit: the one of the given depth, or the deepest.
StructureUnit* FindUnitAt(int32 tick, StructureUnit* unit, int32 depth);
