// One occurrence of a phrase on a track: its source, rendered and edit copies, where it sits,
// how it fits a custom length, how its relative notes resolve and are transposed, its attached
// variations and its link to a placement whose notes it repeats.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "framework/PList.h"
#include "framework/PTypes.h"

#include "Phrase.h"

class Chord;
class ChordDB;
class ChunkStream;
class Modificator;
class NoteEventSink;
class PlacementMagnet;
class PlacementTrack;
class Scale;
class VariableTable;
struct ChordMatchResult;
class StructureUnit;

// Resize modes
enum {
	kResizeOff = 0,
	kResizeScale = 1,
	kResizeRepeat = 2,
	kResizeSustain = 3,
	kResizeRegenerate = 4,
};

// Relative-note modes, for converting absolute keys
enum {
	kRelativeScaleSemitones = 0,
	kRelativeChordSemitones = 1,
	kRelativeChordScaleOrSemitones = 2,
	kRelativeChordScaleSteps = 3,
};

// Link kinds
enum {
	kLinkGhost = 0,
	kLinkRepeat = 1,
};

// Transpose modes
enum {
	kTransposeOff = 0,
	kTransposeNotes = 1,
	kTransposePhrase = 2,
};

// The empty key range.
constexpr int16 kEmptyRangeHighest = -256;
constexpr int16 kEmptyRangeLowest = 256;
// A track-wide key range entry that holds no key yet.
constexpr int16 kNoKeyRecorded = 255;

constexpr int32 kSoundingSlotsStep = 10;
// The sounding-note tables of a placement: one for the song player's windows, kept apart from
// the one of every other render (the editor's, an export's), which would otherwise write the
// note-offs the player still owes into its own buffer and leave the player's notes hanging.
enum {
	kSoundingForRender = 0,
	kSoundingForPlayer = 1,
	kSoundingTableCount = 2,
};
// Event indexes the sounding-note table can hold: 0 .. 65534.
constexpr int32 kMaxSoundingEventIndex = kMaxPhraseEvents - 1;
// No song is longer: positions, lengths and custom lengths (ticks) stay within it, whatever a
// file holds.
constexpr int32 kMaxPlacementTicks = kMaxPhraseTicks;

// No lock of its own: the owning track renders and edits its placements under its lock.
class PlacedPhrase {
public:
	explicit PlacedPhrase(const Phrase* phrase = nullptr);
	PlacedPhrase(const PlacedPhrase& other);
	PlacedPhrase& operator=(const PlacedPhrase& other);
	~PlacedPhrase();

	void InitSoundingNotes();

	// Phrases and fields
	Phrase* GetPhrase() { return &fSource; }
	const Phrase* GetPhrase() const { return &fSource; }
	Phrase* GetRendered() { return &fRendered; }
	const Phrase* GetRendered() const { return &fRendered; }
	// The edit copy to change: its track hears of it, as it commits only the edit copies that
	// may have changed. Code that only reads it takes the const one.
	Phrase* GetEditCopy()
	{
		_EditCopyTouched();
		return &fEdit;
	}
	const Phrase* GetEditCopy() const { return &fEdit; }
	// The edit copy for what the editors keep in its events as they work (fEditorMarks,
	// fEditorWords) and for what it knows of its selection, which no commit compares: its
	// track hears nothing.
	Phrase* GetEditCopyToMark() { return &fEdit; }
	// The source becomes a deep copy; the lengths of placement and phrase are reconciled.
	void SetPhrase(const Phrase& phrase);

	int32 GetPosition() const { return fPosition; }
	void SetPosition(int32 tick)
	{
		fPosition = tick;
		_Changed();
	}
	int32 GetResizeMode() const { return fResizeMode; }
	// A morpher phrase always uses kResizeRegenerate.
	void SetResizeMode(int32 mode);
	int32 GetRelativeMode() const { return fRelativeMode; }
	void SetRelativeMode(int32 mode)
	{
		fRelativeMode = mode;
		StoredChanged();
	}
	int32 GetMagnetMode() const { return fMagnetMode; }
	void SetMagnetMode(int32 mode)
	{
		fMagnetMode = mode;
		_Changed();
	}
	int32 GetSavedTranspose() const { return fSavedTranspose; }
	uint8 GetMark() const { return fMark; }
	void SetMark(uint8 mark) { fMark = mark; }
	int32 GetEditorRow() const { return fEditorRow; }
	void SetEditorRow(int32 row) { fEditorRow = row; }

	// Track and anchor (owned by the track, not by the placement)
	PlacementTrack* GetTrack() const { return fTrack; }
	// Tells the track that something the placement stores changed without a call of its own
	// saying so (its phrase renamed, say).
	void StoredChanged();
	// Drawn anew whenever what the placement's chunk holds may have changed: at each of its
	// notices to the track, at each generation and when its track is told of a change to it.
	// Never the same for two placements, so that a track may keep a placement's written bytes
	// for as long as the serial it wrote them at lasts.
	uint64 StoreSerial() const { return fStoreSerial.load(std::memory_order_acquire); }
	void MarkStoreChanged() const;
	// Puts back a serial drawn before a change that proved to leave the chunk as it was.
	void RestoreStoreSerial(uint64 serial) const;
	// The new track hears of the edit copy: it may hold edits made before the placement was
	// placed.
	void SetTrack(PlacementTrack* track)
	{
		fTrack = track;
		_EditCopyTouched();
	}
	StructureUnit* GetAnchorLine() const { return fAnchorLine; }
	int32 GetAnchorOffset() const { return fAnchorOffset; }
	void SetAnchor(StructureUnit* line, int32 offset);
	// Forgets the anchor's line and keeps its offset: for a placement whose track leaves the
	// structure that line belongs to.
	void ForgetAnchorLine() { fAnchorLine = nullptr; }

	// Links (the original is not owned)
	PlacedPhrase* GetLinkedOriginal() const { return fLink; }
	uint8 GetLinkKind() const { return fLinkKind; }
	// Null unlinks; a link that would close a cycle is refused (false).
	bool SetLinkedOriginal(PlacedPhrase* original, uint8 kind);
	// The end of the link chain, null when unlinked.
	PlacedPhrase* RootOriginal() const;
	PlacedPhrase* RepeatSource() const { return fLinkKind == kLinkRepeat ? fLink : nullptr; }
	PlacedPhrase* GhostOriginal() const { return fLinkKind == kLinkGhost ? fLink : nullptr; }
	// Identities read from a "phrs" chunk; 0 when not read.
	int32 GetSavedIdentity() const { return fSavedIdentity; }
	int32 GetSavedLinkIdentity() const { return fSavedLinkIdentity; }
	int32 GetLinkIndex() const { return fLinkIndex; }
	int32 GetLink1() const { return fLink1; }
	int32 GetLink2() const { return fLink2; }
	int32 GetLink3() const { return fLink3; }
	void SetLink1(int32 value) { fLink1 = value; }
	void SetLink2(int32 value) { fLink2 = value; }
	void SetLink3(int32 value, int32 index);

	// Lengths (ticks)
	int32 GetLength()
	{
		// Written only when the source's length changed: a window draws and hit-tests the same
		// placement from two threads, and both only read it.
		const int32 source = fSource.Length();
		if (source > 0 && source != fLength)
			fLength = source;
		return fLength;
	}
	int32 SetLength(int32 ticks);
	int32 GetCustomLength() const { return fCustomLength; }
	// A linked placement lasts as long as the original at the end of its chain.
	int32 GetEffectiveLength()
	{
		PlacedPhrase* original = this;
		while (original->fLink != nullptr)
			original = original->fLink;
		if (original->fCustomLength < 1 || original->fResizeMode == kResizeOff)
			return original->GetLength();
		return original->fCustomLength;
	}
	void SetCustomLength(int32 ticks);
	// Fits the rendered copy to the custom length by the resize mode.
	void ApplyCustomLength();

	// Generation and the editing copies. tags and values are a generator context or null.
	void Generate(const uint32* tags, const uint32* values);
	void BuildEditCopy(const uint32* tags, const uint32* values);
	// Whether BuildEditCopy changes nothing but the edit copy: it runs no generator.
	bool BuildsOnlyEditCopy() const;
	void ResetEditCopy();
	// Clears the edit copy's selection; the copy counts as taken to change only when it held
	// one. False when it held none.
	bool ClearEditSelection();
	void CopyEditToRendered();
	void CopyRenderedToEdit();
	// True when a generated phrase became an edited one.
	bool CommitEditedNotes(bool keepPosition);
	// False when CommitEditedNotes(true) would change nothing the placement stores or plays:
	// the edit copy holds its notes already.
	bool HasUncommittedEdits() const;
	void FitToEditedNotes(bool keepPosition);
	void DetachGenerator();
	// What a trial generation of a copy of this placement leaves for good: the generated source
	// (generators with the seeds they drew), the seeds its variations drew and the custom length
	// it fitted; the rendered copy, its keys and the sounding tables stay this placement's own.
	void KeepGenerationOf(const PlacedPhrase& trial);
	// One render pass up to resolution: generation, the variation transpose cleared, the magnet
	// (when one is given and the magnet mode is on), the variations and the length fitting.
	void PrepareRender(const uint32* tags, const uint32* values, PlacementMagnet* magnet);

	// Variations (owned clones, applied front to back)
	Modificator* AddVariation(const Modificator& variation, int32 index);
	Modificator* GetVariation(int32 index) const;
	int32 CountVariations() const { return fVariations.CountItems(); }
	int32 IndexOfVariation(const Modificator* variation) const;
	void RemoveVariation(int32 index);
	void MoveVariationUp(int32 index);
	void MoveVariationDown(int32 index);
	void ClearVariations();
	void ApplyVariations(const uint32* tags, const uint32* values);

	// Transposition
	int32 GetTranspose() const { return fTransposeAmount; }
	int32 GetTransposeMode() const { return fTransposeMode; }
	void SetTranspose(int32 amount, int32 mode);
	// Moves a key set by inversion with this placement's mode and amount; never on a
	// guitar-chord track.
	void ApplyTranspose(int32 count, int16* keys) const;
	// Moves a chord's key set by inversion and its bass (may be null) by octaves with it.
	void ApplyTransposeWithBass(int32 count, int16* keys, int16* bass) const;
	int32 GetVariationTranspose() const { return fVariationTranspose; }
	void SetVariationTranspose(int32 semitones) { fVariationTranspose = semitones; }

	// Resolution and rendering. Ticks of from are relative to the placement.
	void ResolveNotes(int32 from, int32 length, Chord* chord, const Scale* scale,
		bool applyTranspose, bool allowBeyond, bool useEditCopy);
	// The same for the events at indexes only (ascending, each once): what ResolveNotes does
	// when they are the events of its window, without walking the others.
	void ResolveEventsAt(const int32* indexes, int32 count, Chord* chord, const Scale* scale,
		bool applyTranspose, bool allowBeyond, bool useEditCopy);
	// Whether ResolveNotes(from, length, ...) resolves the event: it starts in the window, or
	// starts before the song and sounds into it.
	bool ResolvesInWindow(const PhraseEvent& event, int32 from, int32 length) const;
	int16 ResolveEventKeyInContext(PhraseEvent* event, bool allowBeyond);
	// Ticks on the track; the sounding records of the table carry over to the next window.
	void RenderMidi(int32 from, int32 to, NoteEventSink* buffer, int32 table = kSoundingForRender);
	// Renders [from, to) with the render table, as RenderMidi over [from, windowFrom),
	// [windowFrom, windowTo) and [windowTo, to) would, writing only the events of the window.
	void RenderMidiWindow(int32 from, int32 to, int32 windowFrom, int32 windowTo,
		NoteEventSink* buffer);
	// The ticks [from, to) on the track that hold every event RenderMidi writes of the rendered
	// copy as it is (from == to when it writes none).
	void GetEventSpan(int32* from, int32* to) const;
	// The event span the track noted when it last rendered this placement's copy; the track
	// keeps it, and compares it with what it renders next. Empty for a new placement or copy.
	void SetOutputSpan(int32 from, int32 to)
	{
		fOutputFrom = from;
		fOutputTo = to;
		_Rendered();
	}
	int32 OutputFrom() const { return fOutputFrom; }
	int32 OutputTo() const { return fOutputTo; }
	// Whether a note-on written by RenderMidi with the table still owes its note-off.
	bool HasSoundingNotes(int32 table = kSoundingForRender) const;
	// A digest of the table's sounding notes (each event with its key), whatever their order in
	// the table; 0 when none sounds.
	uint64 SoundingNotesDigest(int32 table = kSoundingForRender) const;
	// Counts, over every placement, the times notes of the render table were left sounding (a
	// render that ended while they sound, a key set): while it stays the same, placements
	// found with none sounding still have none.
	static uint64 SoundingSerial();
	int32 GetSoundingKey(int32 eventIndex, int32 table = kSoundingForRender) const;
	void SetSoundingKey(int32 eventIndex, int16 key, int32 table = kSoundingForRender);
	int32 CountSoundingSlots(int32 table = kSoundingForRender) const
	{
		return fSoundingCount[table & 1];
	}
	// Forgets every note the table holds as sounding: a render with it starts afresh.
	void ForgetSoundingNotes(int32 table);
	// Gives the table room for as many notes of the rendered copy as sound at once, so that
	// rendering them later (the song player's, on its real-time thread) need not allocate.
	void ReserveSoundingSlots(int32 table);

	// Clipping and freezing the notes
	// Cuts the source notes of an ordinary phrase to [0, length); true when anything changed.
	bool ClipToLength();
	// Every source note becomes an absolute key or goes; the transpose amount becomes 0.
	void ConvertToAbsolute();
	// The source becomes the rendered notes as an ordinary phrase "Rendered", without
	// variations.
	void MakeRendered();

	// Magnet and automatic transposition. Each trial amount regenerates (when marked) and
	// resolves the placement with the chord and scale under its position.
	// Mode 1 or more saves the transpose amount; below 1 restores the saved one.
	void SetMagnet(int32 mode);
	int32 MagnetMode() const { return fMagnetMode; }
	// The amount whose highest resolved key comes nearest the target, stored.
	int32 AutoTransposeToTopKey(float target, int32 mode);
	int32 AutoTransposeToTopKeyKeepMode(float target);
	// The same over the events starting in [from, from + length) (placement ticks); the
	// amount is only returned, the placement keeps its last trial amount.
	int32 AutoTransposeBelowKey(int32 from, int32 length, float target, int32 mode);
	// The amount whose average resolved key comes nearest the target, applied.
	int32 AutoTransposeToKey(float target);
	int32 AutoTranspose(float target);
	void MagnetToAverageHeight(PlacedPhrase* previous);
	void MagnetMinimizeDistance(PlacedPhrase* previous);

	// Chord extraction (the results and partition buffers belong to the caller)
	// Analyses the source notes whose grid positions lie in [from, to) (placement ticks);
	// the first best chord goes to chord when given.
	bool DetectChordInRange(int32 from, int32 to, int16 bassLimit, const ChordDB* database,
		Chord* chord, ChordMatchResult* result);
	// Each buffer holds kChordPartitionParts records; parts is the working part list.
	void FindBestBeatPartition(int32 firstBeat, int32 beatCount, int16 bassLimit,
		const ChordDB* database, ChordMatchResult* completeBest, ChordMatchResult* partialBest,
		int32 depth, ChordMatchResult* parts, int32 beatOffset);
	// Appends one new FittedChord (owned by the caller) per chord found, in order.
	void FitNotesToChords(int32 beatsPerBar, int32 beatInBar, const ChordDB* database,
		PList* output, bool mergeEqual, int16 bassLimit);
	void AttachManualRhythmGenerator();

	// Beat alignment and tempo detection, on the source or the edit copy
	void AlignToBeats();
	void AlignEditToBeats();
	float BeatAlignmentCost(int32 shift) const;
	float EditBeatAlignmentCost(int32 shift) const;
	void ShiftToBeats(int32 shift);
	void ShiftEditToBeats(int32 shift);
	void DetectAndConvertTempo();
	void DetectAndConvertTempoOfEdit();
	// Source notes played up to 47 ticks before a beat of the song belong to that beat.
	void MarkAnticipations();

	// Resolved key range of the last pass
	int16 GetHighestKey() const { return fHighestKey; }
	int16 GetLowestKey() const { return fLowestKey; }
	void ResetKeyRange();
	// Variations that move rendered keys move the range with them.
	void SetKeyRange(int16 lowest, int16 highest)
	{
		fLowestKey = lowest;
		fHighestKey = highest;
		_Rendered();
	}
	// Merges into a track-wide range in which kNoKeyRecorded means no key yet.
	void ExtendKeyRange(int16* lowest, int16* highest) const;
	// The same with the range a pass that resolved copy (the rendered or the edit copy) recorded:
	// its keys within the placement, whichever copy the last pass resolved.
	void ExtendKeyRangeOf(const Phrase& copy, int16* lowest, int16* highest);

	// Other
	void ResetEventMarks();
	// Sets {name} and {length} (whole beats).
	void WriteNameLength(VariableTable* table) const;

	// Persistence: the "phrs" chunk
	status_t WriteChunk(ChunkStream* stream);
	// Into a newly constructed placement; the track restores the links afterwards.
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);

private:
	// Tells the track the placement lies on that its span or its kind changed.
	void _Changed();
	// Tells it that the keys or the event span of the rendered copy changed.
	void _Rendered();
	// Tells it that the edit copy may change.
	void _EditCopyTouched();
	// RenderMidi and SetSoundingKey without the count of notes left sounding, for a render
	// that counts once at its end.
	void _RenderMidi(int32 from, int32 to, NoteEventSink* buffer, int32 table);
	void _SetSoundingKey(int32 eventIndex, int16 key, int32 table);
	void _CountSounding(int32 table);
	// Grows the table to count slots, the new ones free; indexes it once it is large.
	void _GrowSoundingTable(int32 table, int32 count);
	void _CopySettings(const PlacedPhrase& other);
	void _RunGenerators(const uint32* tags, const uint32* values);
	void _ApplyGenerators(const uint32* tags, const uint32* values);
	bool _IsDrumPlacement() const;
	// Resolves the events at indexes when given, else every event in the window.
	void _ResolveSelected(int32 from, int32 length, const int32* indexes, int32 count, Chord* chord,
		const Scale* scale, bool applyTranspose, bool allowBeyond, bool useEditCopy);
	bool _IsLinePhrase() const;
	int32 _StreamIdentity();
	void _ReadNested(ChunkStream* chunk, status_t* result);

	int32 fRelativeMode;
	Phrase fSource;
	Phrase fRendered;
	Phrase fEdit;
	PlacedPhrase* fLink;
	uint8 fLinkKind;
	// Links a whole list at once, with its own check against rings.
	friend void RestorePlacementLinks(const PList& placements);
	int32 fSavedIdentity;
	int32 fSavedLinkIdentity;
	// The identity this placement is written with when it was not read; drawn on first write.
	int32 fStreamIdentity;
	// See StoreSerial; changed by const notices too.
	mutable std::atomic<uint64> fStoreSerial;
	int32 fPosition;
	int32 fLength;
	int32 fCustomLength;
	int32 fOutputFrom = 0;
	int32 fOutputTo = 0;
	int32 fResizeMode;
	int32 fTransposeAmount;
	int32 fTransposeMode;
	int32 fVariationTranspose;
	PList fVariations;
	int32 fSoundingCount[kSoundingTableCount];
	// How many slots of each table hold a sounding note.
	int32 fSoundingLive[kSoundingTableCount];
	std::unique_ptr<uint32[]> fSoundingSlots[kSoundingTableCount];
	// Once a table holds many notes: the slot of each event index (-1 for none) and the free
	// slots, so that finding a note does not walk the table.
	std::vector<int32> fSoundingPositions[kSoundingTableCount];
	std::vector<int32> fFreeSoundingSlots[kSoundingTableCount];
	uint8 fMark;
	int32 fEditorRow;
	PlacementTrack* fTrack;
	StructureUnit* fAnchorLine;
	int32 fAnchorOffset;
	int16 fHighestKey;
	int16 fLowestKey;
	int32 fLinkIndex;
	int32 fLink1;
	int32 fLink2;
	int32 fLink3;
	int32 fMagnetMode;
	int32 fSavedTranspose;
};

// The smallest key of a list and the index of its first occurrence; 1000 (index 0) when empty.
int16 LowestKey(int32 count, const int16* keys, int32* index);
// The largest key and its first index; -1000 (index 0) when empty.
int16 HighestKey(int32 count, const int16* keys, int32* index);

// After a track read all its placements: links every placement with a saved link identity to
// the first placement of the list whose saved identity equals it, leaving it unlinked when
// none does or when the link would close a cycle.
void RestorePlacementLinks(const PList& placements);
