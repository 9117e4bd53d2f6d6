// One instrument lane of a composition: its placed phrases, instrument and channel, track
// variations, controller lanes, phrase envelope, lane display options and the two event buffers
// it is rendered into.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PTypes.h"
#include "generators/ApplyContext.h"
#include "music/Instrument.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacementServices.h"

#include "EventBuffer.h"
#include "PlacementSpans.h"
#include "UnitResolver.h"

class ChunkStream;
class MIDIController;
class PlacedPhrase;
class PlayerEvents;
class PMenu;
class StructureUnit;
class Track;
class TrackMagnet;
class TrackOwner;
struct TrackImageMark;

constexpr int32 kTrackNameSize = 128;
constexpr int32 kTrackDefaultHeight = 40;
constexpr int32 kMetronomeTrackID = -100;
// The whole song as a tick range.
constexpr int32 kTrackRangeEnd = 0x7FFFFF;
// Rendered keys before the first render.
constexpr int16 kTrackKeysBeforeRender = 64;
constexpr int32 kTrackChunkVersion = 4;

// Lane display options
enum {
	kNoteColouringNone = 0,
	kNoteColouringByChord = 1,
	kNoteColouringByVelocity = 2,
};

enum {
	kNoteShadingNone = 0,
	kNoteShadingBlackKeys = 1,
	kNoteShadingScaleNotes = 2,
	kNoteShadingOutOfScale = 3,
};

enum {
	kPhraseShadingNone = 0,
	kPhraseShadingSelected = 1,
	kPhraseShadingAll = 2,
};

// A plug-in instance or SoundFont kept from a composition being replaced, for the track of that
// ID to take back while it is read. Entries are made with new; a track deletes the entry it
// takes out of the list.
struct DetachedInstance {
	int32 fTrackID;
	VstInstance* fInstance;
	int32 fSoundFontId;
};

// What a read of a version changes in a track it otherwise holds as it is: the run of fCount
// placements from fAt gives way to the placements read (in the version's order).
struct PlacementPatch {
	Track* fTrack = nullptr;
	int32 fAt = 0;
	int32 fCount = 0;
	std::vector<std::unique_ptr<PlacedPhrase>> fIncoming;
};

// What a track needs of the user interface and of live MIDI input; installed by the application.
class TrackServices {
public:
	virtual ~TrackServices() = default;

	virtual void ShowWarning(const char* title, const char* text) = 0;
	// Routes live MIDI input to the instrument on the track's channel; null routes it nowhere.
	virtual void SetMidiInputTarget(Track* track, Instrument* instrument) = 0;
	// The plug-in's number of programs (at least 1) and the instance's display name.
	virtual int32 CountPrograms(VstInstance* instance) = 0;
	virtual const char* InstanceName(VstInstance* instance) = 0;
};

// The installed services; null until one is installed. The caller keeps ownership.
void SetTrackServices(TrackServices* services);
TrackServices* GetTrackServices();

// The placements, envelopes and event buffers are guarded by the track lock during renders
// and range edits; everything else belongs to the thread that edits the document.
class Track : public PlacementTrack {
public:
	// instrument may be null. With borrowed set and a loaded sound source the record is copied
	// whole and its instance stays the other owner's.
	Track(int32 id, const Instrument* instrument, TrackOwner* owner, bool borrowed);
	~Track() override;

	Track(const Track&) = delete;
	Track& operator=(const Track&) = delete;

	// Empties the placement list without deleting the placements.
	void DetachAllPhrases();

	// Instrument and channel
	Instrument* GetInstrumentRecord() { return &fInstrument; }
	const Instrument* GetInstrument() const override { return &fInstrument; }
	void SetInstrument(const Instrument* instrument);
	// While reading a file: SoundFonts are loaded, plug-ins come back with the composition.
	void AttachInstrumentForLoad(const Instrument* instrument);
	uint8 MidiChannel() const { return fChannel; }
	// A non-zero channel is stored and marks it as the user's choice; 0 only clears the mark.
	void SetMidiChannel(uint8 channel);
	bool IsChannelAssigned() const { return fChannelAssigned != 0; }
	// A channel the user did not choose becomes the one the instrument now loaded plays on: a
	// plug-in instance of the track's own hears channel 1, a shared one a channel no other of
	// its tracks uses.
	void FollowInstrumentChannel();
	bool IsBorrowed() const { return fBorrowed != 0; }
	int32 Kind() const override { return fKind; }
	void SetKind(int32 kind)
	{
		if (fKind == kind)
			return;
		_WillChange();
		fKind = kind;
	}

	// Identity and appearance
	int32 ID() const { return fID; }
	void SetID(int32 id) { fID = id; }
	TrackOwner* Composition() const { return fOwner; }
	void SetComposition(TrackOwner* owner) { fOwner = owner; }
	const char* Name() const { return fName; }
	void SetName(const char* name);
	// The name with "{plugin}" and "{preset}" expanded; valid until the next call.
	const char* DisplayName();
	int32 Height() const { return fHeight; }
	void SetHeight(int32 height)
	{
		if (fHeight == height)
			return;
		_WillChange();
		fHeight = height;
	}
	uint32 Colour() const { return fColour; }
	void SetColour(uint32 colour)
	{
		if (fColour == colour)
			return;
		_WillChange();
		fColour = colour;
	}
	int32 DisplayOption() const { return fDisplayOption; }
	void SetDisplayOption(int32 option) { fDisplayOption = option; }
	int16 LowestRenderedKey() const { return fLowestKey; }
	int16 HighestRenderedKey() const { return fHighestKey; }
	float MeterLevel() const { return fMeterLevel; }
	void SetMeterLevel(float level) { fMeterLevel = level; }
	int32 GeneratedMark() const { return fGeneratedMark; }
	void SetGeneratedMark(int32 mark) { fGeneratedMark = mark; }
	uint8 GroupDisplayFlag() const { return fGroupDisplay; }
	void SetGroupDisplayFlag(uint8 value);
	// The song view's names for the group display flag: a hidden track gets no lane of its own.
	bool IsHidden() const { return fGroupDisplay != 0; }
	void SetHidden(bool hidden) { SetGroupDisplayFlag(hidden ? 1 : 0); }
	bool IsLaneHidden() const { return IsHidden(); }
	void SetLaneHidden(bool hidden) { SetHidden(hidden); }
	bool IsInGroupTrack() const;
	void SetInGroupTrack(bool on) { fInGroupTrack = on ? 1 : 0; }

	// Lane display options (stored with the track)
	int32 NoteColouring() const { return fNoteColouring; }
	void SetNoteColouring(int32 mode)
	{
		if (fNoteColouring == mode)
			return;
		_WillChange();
		fNoteColouring = mode;
	}
	int32 PhraseNames() const { return fPhraseNames; }
	void SetPhraseNames(int32 mode)
	{
		if (fPhraseNames == mode)
			return;
		_WillChange();
		fPhraseNames = mode;
	}
	bool ChordNotesShown() const { return fChordNotesShown != 0; }
	void SetChordNotesShown(bool on)
	{
		if (fChordNotesShown == (on ? 1 : 0))
			return;
		_WillChange();
		fChordNotesShown = on ? 1 : 0;
	}
	bool ChordNotesEditable() const { return fChordNotesEditable != 0; }
	void SetChordNotesEditable(bool on)
	{
		if (fChordNotesEditable == (on ? 1 : 0))
			return;
		_WillChange();
		fChordNotesEditable = on ? 1 : 0;
	}
	int32 NoteShading() const { return fNoteShading; }
	void SetNoteShading(int32 mode)
	{
		if (fNoteShading == mode)
			return;
		_WillChange();
		fNoteShading = mode;
	}
	int32 PhraseShading() const { return fPhraseShading; }
	void SetPhraseShading(int32 mode)
	{
		if (fPhraseShading == mode)
			return;
		_WillChange();
		fPhraseShading = mode;
	}
	bool ShowNoteParameters() const { return fShowNoteParameters != 0; }
	void SetShowNoteParameters(bool on)
	{
		if (fShowNoteParameters == (on ? 1 : 0))
			return;
		_WillChange();
		fShowNoteParameters = on ? 1 : 0;
	}
	bool ShowPhraseEnvelope() const { return fShowPhraseEnvelope != 0; }
	void SetShowPhraseEnvelope(bool on)
	{
		if (fShowPhraseEnvelope == (on ? 1 : 0))
			return;
		_WillChange();
		fShowPhraseEnvelope = on ? 1 : 0;
	}

	// Mute, solo, arming, automation
	bool IsMuted() const { return fMuted != 0; }
	void SetMuted(bool on)
	{
		if (fMuted == (on ? 1 : 0))
			return;
		_WillChange();
		fMuted = on ? 1 : 0;
	}
	bool IsSolo() const { return fSolo != 0; }
	// changed, when given, receives every track this mutes.
	void SetSolo(bool on, PList* changed);
	void SetInputArmed(bool on);
	bool IsInputArmed() const { return fInputArmed != 0; }
	bool IsInputArmedFlag() const { return fInputArmed != 0; }
	void SetInputArmedFlag(bool on) { fInputArmed = on ? 1 : 0; }
	void SetRecordAutomation(bool on);
	bool UpdateRecordAutomationFlag();
	bool HasAutomatableLanes() const;
	// The song view shows an automation lane for every lane and parameter that records, so
	// its envelope-lanes switch is the record-automation switch under another name.
	bool UpdateEnvelopeLanesShown() { return UpdateRecordAutomationFlag(); }
	void SetEnvelopeLanesShown(bool on) { SetRecordAutomation(on); }

	// Lock and invalidation
	bool Lock() { return fLock.Lock(); }
	void Unlock() { fLock.Unlock(); }
	PLocker* Locker() { return &fLock; }
	void Invalidate(int32 from, int32 to);
	void InvalidateAll() override { Invalidate(0, kTrackRangeEnd); }
	bool IsDirty() const { return fDirty != 0; }
	int32 DirtyFrom() const { return fDirtyFrom; }
	int32 DirtyTo() const { return fDirtyTo; }
	void RequestSortAndValidate(bool unsorted);
	void ValidatePhrases() override;
	void PlacementChanged(const PlacedPhrase* placement) override;
	void PlacementRendered(const PlacedPhrase* placement) override;
	void PlacementStoredChanged(const PlacedPhrase* placement) override;
	void PlacementEditCopyTouched(const PlacedPhrase* placement) override;
	void ResetNoteTables();

	// Event buffers
	EventBuffer* CurrentEventBuffer();
	EventBuffer* EventBufferAt(int32 index) { return &fBuffers[index & 1]; }

	// Envelopes (track variations, owned)
	int32 CountEnvelopes() const { return fEnvelopes.CountItems(); }
	Modificator* EnvelopeAt(int32 index) const;
	Modificator* FindEnvelope(const char* name) const;
	bool IsLastEnvelope(const Modificator* envelope) const;
	// Takes the envelope over; null is ignored, an index out of range appends.
	void InsertEnvelope(Modificator* envelope, int32 index);
	// The caller deletes it.
	void RemoveEnvelope(Modificator* envelope);
	void MoveEnvelopeUp(Modificator* envelope);
	void MoveEnvelopeDown(Modificator* envelope);

	// Phrase envelope
	// Handed out for a change: the track's chunk counts it as one.
	Modificator* PhraseEnvelope()
	{
		MarkContentChanged();
		return &fPhraseEnvelope;
	}
	bool HasOwnPhraseEnvelope() const { return fHasOwnPhraseEnvelope != 0; }
	void SetHasOwnPhraseEnvelope(bool on)
	{
		if (fHasOwnPhraseEnvelope == (on ? 1 : 0))
			return;
		_WillChange();
		fHasOwnPhraseEnvelope = on ? 1 : 0;
	}
	void CopyGlobalPhraseEnvelope();
	void ResetPhraseEnvelope();
	// The track's own phrase envelope when it has one, else the composition's; may be null.
	const Modificator* EffectivePhraseEnvelope() const;

	// Controller lanes (owned)
	int32 CountControllerLanes() const { return fControllerLanes.CountItems(); }
	MIDIController* ControllerLaneAt(int32 index) const;
	bool IsLastControllerLane(const MIDIController* lane) const;
	void MoveControllerLaneUp(MIDIController* lane);
	void MoveControllerLaneDown(MIDIController* lane);
	// Takes the lane over and returns it.
	MIDIController* AppendControllerLane(MIDIController* lane);
	// The caller deletes it.
	void RemoveControllerLane(MIDIController* lane);
	MIDIController* AddControllerLane(int32 number, int32 defaultValue, const char* name,
		int32 status, int32 byteCount);
	// The lane is not deleted; the caller owns it afterwards. Null when none matches.
	MIDIController* RemoveControllerLaneByNumber(int32 number, int32 status);
	MIDIController* VelocityLane() const { return fVelocityLane.get(); }
	// The velocity lane made from the notes of the edit copies. A lane made from the copies as
	// they are (ContentSerial and EditCopiesSerial where they stood), whose points nothing
	// changed since, is left as it is.
	void BuildVelocityLane();
	// The velocity lane's points were changed in place rather than through the lane's calls:
	// its next build makes it anew.
	void VelocityLaneChangedInPlace()
	{
		fVelocityLaneCurrent.store(false, std::memory_order_relaxed);
	}
	void CommitVelocityLane(int32 from, int32 to);
	// The lane editors' name for writing the velocity lane back into the notes.
	void ApplyExpressionEnvelope(int32 firstTick, int32 lastTick)
	{
		CommitVelocityLane(firstTick, lastTick);
	}
	void BuildControllerSetMenu(PMenu* menu, uint32 what) const;

	// Articulations
	int32 ControllerSetIndex() const { return fControllerSet; }
	int32 ControllerGroupIndex() const { return fControllerGroup; }
	int32 ArticulationIndex() const { return fArticulation; }
	int32 LastSentArticulation() const { return fLastSentArticulation; }
	void SetControllerSet(int32 set);
	void SetControllerGroup(int32 group);
	void SetArticulation(int32 articulation, int32 lastSent);

	// Placements (owned, sorted by position)
	int32 CountPhrases() const { return fPhrases.CountItems(); }
	// Inline: every pass over the placements reads them through it.
	PlacedPhrase* PhraseAt(int32 index) const
	{
		return index >= 0 && index < fPhrases.CountItems()
			? static_cast<PlacedPhrase*>(fPhrases.Items()[index])
			: nullptr;
	}
	const PList* Phrases() const { return &fPhrases; }
	bool HasPhrase(const PlacedPhrase* placement) const;
	bool IndexOfPhrase(const PlacedPhrase* placement) const { return HasPhrase(placement); }
	// The checks of the placement spans: kept (the track's edits follow them through) and
	// exact (equal to spans made anew from the placements, or forgotten until a walk needs them).
	bool ArePlacementSpansKept() const { return fSpans.IsValid(); }
	bool ArePlacementSpansExact() const;
	// Merges the keys the rendered copies of the placements across [from, to) hold into the
	// range, as PlacedPhrase::ExtendKeyRangeOf does one at a time, without walking them; false
	// when the spans cannot tell (the list waits for sorting, an edit is changing it), and the
	// caller walks the placements.
	bool ExtendRenderedKeyRange(int32 from, int32 to, int16* lowest, int16* highest);
	// Takes the placement over as the last one and marks the list for sorting.
	PlacedPhrase* AppendPhrase(PlacedPhrase* placement);
	void ResetPhraseOverrides();
	// Commits the edit copies that differ from what their placements play. A track none of
	// whose edit copies was handed out to change since the last commit has none to look at.
	void CommitPhraseEdits();
	void InterpolateTranspositions(int32 first, int32 last, int32 mode);
	// Sorts by position, originals before ghost copies at equal positions.
	void SortPhrases();

	// Placing and removing: repeat copies follow the repeated sections of the structure, ghost
	// copies stay linked to an independent placement.
	// Non-zero when placed (the track owns the placement then); 0 leaves it to the caller.
	int32 AddPhrase(PlacedPhrase* placement, int32 tick);
	// The removed independent placement when kept, else null (also when it is not on the track).
	PlacedPhrase* RemovePhrase(PlacedPhrase* placement, bool deletePlacement, bool revalidate);
	// Appends the repeat group to output; its repeat source, or null when not on the track.
	PlacedPhrase* CollectRepeatGroup(PlacedPhrase* placement, PList* output) const;
	void RemovePhrasesInRange(int32 from, int32 to);
	void FillWithPhrase(const Phrase* phrase, int32 from, int32 to, bool selected);
	void UpdateRepeatCopies();
	// The new second placement, or null.
	PlacedPhrase* SplitPhrase(PlacedPhrase* placement, int32 tick);
	int32 SplitPhrasesAt(int32 tick);
	void GluePhrases(const PList* placements);
	void AnchorPhrasesToLines();
	void RepositionAnchoredPhrases();
	void ConvertPhraseToRelative(int32 mode, PlacedPhrase* placement);
	void ExtractChordsFromPhrase(int32 mode, PlacedPhrase* placement, bool mergeEqual,
		int16 bassLimit);
	status_t ReplaceGroupPhrase(PlacedPhrase* placement, const Phrase* phrase);
	// The number of selected placements; clears every selection mark.
	int32 ClearPhraseMarks();
	PlacedPhrase* PhraseAtTick(int32 tick);
	void SyncLinkedLengths(PlacedPhrase* placement);
	// The inherited scale or chord at the tick; with a fallback, a shared chromatic scale or
	// major chord when there is none.
	const Scale* ScaleAt(int32 tick, bool noFallback);
	const Chord* ChordAt(int32 tick, bool noFallback);
	// Range edits, each under the track lock; nothing happens when it cannot be taken.
	void ShiftPhrasesAfter(int32 tick, int32 delta);
	void DeleteTimeRange(int32 from, int32 length);
	void DuplicateRangeAsGhosts(int32 from, int32 length);
	void SwapAdjacentRanges(int32 a, int32 aLength, int32 b, int32 bLength);
	// Sorts when asked to, re-links ghosts and checks the Phrase Morpher placements; 0 when
	// nothing was removed, else the result of posting the report to the application.
	status_t ValidatePlacements();

	// Generator context
	// Fills the track's context for the placement at unit (and endUnit, the unit under its
	// end, when it differs).
	void BuildGeneratorContext(const uint32** tags, const uint32** values, StructureUnit* unit,
		StructureUnit* endUnit, PlacedPhrase* placement);
	void BuildContextForPlacement(PlacedPhrase* placement, const uint32** tags,
		const uint32** values) override;
	bool ChordAndScaleAt(int32 tick, Chord* chord, Scale* scale) override;
	const ApplyContext& Context() const { return fContext; }

	// Rendering
	// A null buffer regenerates without writing events. flag is not used.
	void Render(int32 from, int32 to, EventBuffer* buffer, bool flag = false);
	// For a clean track: true when the events Render(from, to) would now write into buffer
	// index are at hand, already there from an earlier render of the track as it is or in the
	// other buffer, which is then copied over. The buffer and the key range are then as the
	// render would have left them; false leaves both to the render. Each buffer remembers the
	// range it holds; an invalidation, a change of the placement or lane lists and a render into
	// it make it forget. A note still sounding when a render begins changes what it writes (a
	// note-off before the note starts again), so a render is reused only when it began with the
	// notes sounding that sound now and ended with the same ones: the second render of a range
	// whose last notes sound past its end, for instance, but not the first.
	bool ReuseOutput(int32 from, int32 to, int32 index);

	// What the song player plays of the track (editor side: any thread but a real-time one,
	// with the composition's render lock held, see Composition::PrepareWindows). Regenerates
	// what an edit made dirty, then answers a render of the whole song that is never changed
	// afterwards: the same one as last time while nothing it holds changed since, else a new
	// one. The player's real-time thread reads it without a lock while the next one is made
	// beside it. Its notes use the placements' player tables of sounding notes
	// (kSoundingForPlayer), apart from every other render's.
	std::shared_ptr<const PlayerEvents> PublishPlayerEvents();
	void PrepareWindows() { (void)PublishPlayerEvents(); }
	// On by default: a placement across many structure units re-runs its variations only until
	// they give the same result twice. Off, every unit runs them in full; the tests compare.
	static void SetUnitPassShortcut(bool enabled) { sUnitPassShortcut = enabled; }
	void GeneratePhrases(int32 from, int32 to);
	void RenderControllerLanes(int32 from, int32 to, EventBuffer* buffer);
	// For an audio track: adds its audio phrases for the block into the interleaved stereo mix.
	// Not the render thread (the player mixes what PublishPlayerEvents handed it).
	void MixAudio(uint64 time, float* buffer, int32 frames);

	// Persistence: the "trak" chunk. With keepImage the placements, envelopes and lanes come
	// from the bytes kept from the last such write while nothing they hold changed since, else
	// they are written anew and kept: a version costs what its edit changed. The head (the
	// track's own fields, its instrument and the number this write gives its plug-in) is always
	// written anew. The bytes are those of a write without it.
	// inPlace: where an earlier write into the stream put this track's kept bytes; when they lie
	// where this write puts them, at the serial they have now, they are left there
	// (ChunkStream::AdvanceOverKept) and not copied again.
	status_t WriteChunk(ChunkStream* stream, bool keepImage = false, int32* imageAt = nullptr,
		const TrackImageMark* inPlace = nullptr);
	// Moves with every change of what the chunk's placements, envelopes and lanes hold: every
	// change of the track, of its placements' list or order, every invalidation of its render
	// and every regeneration. A track made anew starts with a serial no other track had.
	uint64 ContentSerial() const { return fContentSerial.load(std::memory_order_acquire); }
	// Moves whenever one of the track's edit copies may have changed: a copy handed out to
	// change, built or committed.
	uint64 EditCopiesSerial() const { return fEditCopiesSerial.load(std::memory_order_acquire); }
	// For a change the track is not told of otherwise: any placement's stored bytes may have
	// changed with it.
	void MarkContentChanged();
	// Whether the next keeping write reuses its kept bytes.
	bool HoldsCurrentImage() const { return fImageSerial != 0 && fImageSerial == ContentSerial(); }
	// The serial the kept bytes were written at (0: none kept): bytes kept at one serial never
	// change, and no other track's bytes are kept at it.
	uint64 ImageSerial() const { return fImageSerial; }
	// The size of the bytes kept at ImageSerial.
	int32 ImageSize() const { return (int32)fImage.size(); }
	// Makes the kept bytes those of the track as it is, unless they are: the next keeping write
	// then only copies them. Song lock held.
	void KeepImage();
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);
	// Whether a keeping write would give exactly the chunk's bytes (its kept bytes current, its
	// head written anew). imageSerial: the serial a keeping write listed for the kept bytes in
	// the chunk (0: not known); at the track's own, they are its kept bytes and only the head
	// is compared. Song lock held.
	bool WritesAs(const uint8* chunk, int32 size, uint64 imageSerial = 0);
	// Whether a read of the track's own chunk would make the track as it is: it holds nothing
	// outside its chunk (a plug-in instance, a plug-in not found, a borrowed instrument, a solo)
	// and its instrument is the one the database holds under its names.
	bool IsRebuiltByItsChunk() const;
	// For a track another composition takes over: its placements forget the lines of the
	// structure they were anchored to, which stay behind.
	void ForgetAnchorLines();
	// Whether the chunk (a version's "trak" chunk) holds this track as a keeping write would
	// give it but for one run of placements, and if so those placements, read. The track is
	// not changed, but for its kept bytes, made current. Only a track without linked copies is
	// patched: links are restored over the whole list. Song lock held.
	bool PlanPlacementPatch(const uint8* chunk, int32 size, PlacementPatch* patch);
	// Puts the placements of a plan made on this track in the place of the run they replace;
	// what lies around them keeps its render. The run's placements are deleted.
	void ApplyPlacementPatch(PlacementPatch* patch);
	// Not owned; set by the composition around a read.
	void SetDetachedInstances(PList* list) { fDetachedInstances = list; }
	// The plug-in handle read from the file; 0 when none.
	int32 StoredInstanceHandle() const { return fStoredInstanceHandle; }
	void SetStoredInstanceHandle(int32 handle) { fStoredInstanceHandle = handle; }
	// The plug-in the file named for the track when no instrument of the database matched it:
	// the track plays the default instrument meanwhile and writes that choice unchanged until
	// another instrument is set. Empty when the stored choice was found.
	const std::string& UnresolvedPlugin() const { return fUnresolvedGroup; }
	const std::string& UnresolvedInstrument() const { return fUnresolvedName; }

private:
	// Called first by every change of the track: its document counts it and, when the editor
	// requires edits, checks that one is open (SongStructure::WillChange).
	void _WillChange();
	// As _WillChange, for an edit that only adds placements to the list or takes them off: the
	// others' stored bytes stay as they were written.
	void _WillChangePlacementList();
	// Moves the content serial for a change that leaves every placement's stored bytes as they
	// are, or that the placements it changed were told of (their store serials moved).
	void _MarkContentKeepingPlacements();
	// The check of the track's controller lanes: a lane's points change only inside an edit,
	// as the track's own fields do. It does not count the change: the edit that changed the
	// points marks the track's contents changed itself.
	static void _CheckLaneChange(void* track);
	// The velocity lane's change check: its points are no longer the ones its build made.
	static void _VelocityLaneChanged(void* track);
	void _AdoptLane(MIDIController* lane);
	// The placements, envelopes and lanes of the "trak" chunk, from an aligned start.
	void _WriteChunkBody(ChunkStream* stream);
	// The envelopes and lanes that follow the placements in it.
	void _WriteTrackWideChunks(ChunkStream* stream);
	// Whether a track of the song (this one among them) is solo.
	bool _InSoloMode() const;
	void _ApplyInstrumentError(const char* error);
	float _EventVelocity(const Modificator* expression, int32 tick, const PhraseEvent& event) const;
	bool _IsAffected(PlacedPhrase* placement, int32 length) const;
	bool _IsEditCopyStale(PlacedPhrase* placement, int32 length) const;
	void _WidenEditCopyRange(int32 from, int32 to);
	void _WidenEditCopiesOver(const PlacedPhrase* placement);
	// The ticks a render must regenerate where the placements (on the track, in sorted order)
	// come or go: their own and those of the placements before them that ask for their first
	// note, ending inside the last of them. False when a render depends on neighbours further
	// than one range holds.
	bool _DirtyRangeAround(const PList& placements, int32* from, int32* to) const;
	// Marks the range for rendering again, after an edit that kept the spans.
	void _InvalidateRange(int32 from, int32 to);
	// Invalidates that range, or the whole song when there is none.
	void _InvalidateAround(const PList& placements);
	// The spans of the sorted list (made anew when they were forgotten), null while the list
	// waits for sorting.
	const PlacementSpans* _Spans() const;
	// Forgets the spans after a change they cannot follow; the placements want a whole
	// validation again.
	void _PlacementsChanged();
	// The same, for a change of the list alone, or of placements that were told of it.
	void _PlacementListChanged();
	// Forgets the spans when made and again when it goes, and keeps every walk in between from
	// them: the edit changes placements in ways the spans do not follow.
	class PlacementsChanging {
	public:
		explicit PlacementsChanging(Track* track) : fTrack(track)
		{
			fTrack->_PlacementsChanged();
			fTrack->fChangingPlacements++;
		}
		~PlacementsChanging()
		{
			fTrack->fChangingPlacements--;
			fTrack->_PlacementsChanged();
		}
		PlacementsChanging(const PlacementsChanging&) = delete;
		PlacementsChanging& operator=(const PlacementsChanging&) = delete;

	private:
		Track* fTrack;
	};
	// The placement's index on the track, -1 when it is not there.
	int32 _IndexOfPhrase(const PlacedPhrase* placement) const;
	// Takes the placement at index off the list, keeping the spans.
	void _RemovePlacementAt(int32 index);
	// Whether the placements just added or removed need the whole list validated: the list was
	// valid before and no placement there links to, morphs from or depends on another.
	bool _NeedsWholeValidation(const PList* added) const;
	void _ChooseChord(StructureUnit* unit, const Chord* liveChord, Chord* chord, Scale* scale);
	bool _FindNextNote(int32 index, PlacedPhrase* placement, const Chord* liveChord, int32* key,
		uint32* flags, int32* noteIndex, int32* offset, bool regenerate);
	void _ApplyTrackEnvelopes(PlacedPhrase* placement, const uint32* tags, const uint32* values);
	// Resolves the placement unit by unit from unit on, each unit's window from a fresh pass of
	// the variations over its rendered copy as it was before them (amounts, when given: each
	// unit's transposition).
	void _UnitLoop(PlacedPhrase* placement, StructureUnit* unit, const Chord* liveChord,
		const uint32* tags, const uint32* values, bool resetShift,
		const std::vector<int32>* amounts);
	// One pass of the unit loop: the variations and envelopes over saved, the placement's copy
	// from before them, with what the last pass left kept in fScratch.
	void _RunUnitPass(PlacedPhrase* placement, const Phrase& saved, const uint32* tags,
		const uint32* values, bool resetShift);
	// Regenerates the placements across the dirty ticks of [from, to), then those of a second
	// pass, and notes their keys, spans and stale ticks.
	void _RegenerateDirty(int32 from, int32 to, const Chord* liveChord);
	// Generates and resolves the placement at index (at position, length long); false when it
	// lies outside the song.
	bool _RegeneratePlacement(int32 index, PlacedPhrase* placement, int32 position, int32 length,
		uint32 phraseFlags, const Chord* liveChord, TrackMagnet* magnet);
	void _RenderDeferred(PlacedPhrase* placement, const Chord* liveChord);
	void _ApplyTrackWideEnvelopes(const PList& regenerated);
	void _WidenKeyRange(PlacedPhrase* placement);
	// Widens the key range by every placement that starts before to and ends at or after from;
	// with regenerated given, of those the dirty range touches only the ones in it.
	void _WidenKeyRangeOver(int32 from, int32 to, const PList* regenerated);
	void _UpdateDirtyRange(int32 from, int32 to);
	void _RenderOutput(int32 from, int32 to, EventBuffer* buffer);
	// A digest of the notes a render left sounding, placement by placement; 0 when none does.
	uint64 _RenderNotesState();
	uint64 _DigestRenderNotes(bool* sounding) const;
	void _ForgetOutput();
	// Notes that the events of [from, to) may have changed since each buffer was rendered.
	void _WidenStale(int32 from, int32 to);
	// The buffer (held) whose render of [from, to) a render into buffer held can be made from,
	// begun with notesBefore sounding; -1 when none.
	int32 _SpliceSource(int32 from, int32 to, int32 held, uint64 notesBefore) const;
	// The render of [from, to) into buffer made from the other buffer's render of the same range:
	// its events outside its stale ticks as they are, those ticks rendered anew as a render of
	// the whole range writes them.
	void _SpliceOutput(int32 from, int32 to, EventBuffer* buffer, int32 source);
	void _RenderLanesOfWindow(int32 from, int32 to, int32 windowFrom, int32 windowTo,
		EventBuffer* buffer);
	// The lanes' points in [from, to), and each constant lane's value at constantTick when
	// withConstant is set.
	void _RenderLanePoints(int32 from, int32 to, bool withConstant, int32 constantTick,
		EventBuffer* buffer);
	// Puts the placement where sorting would (appends it to a list that waits for sorting),
	// without forgetting what the buffers hold: it is dirty, and its events become stale as
	// it renders.
	void _InsertPlacement(PlacedPhrase* placement);
	// The player's render of the whole song (PublishPlayerEvents), track lock held.
	void _RenderPlayerEvents(PlayerEvents* events);
	void _CollectAudioClips(PlayerEvents* events);
	// Writes the chunk's head (its tag, the track's own fields, its instrument) and the padding
	// before its body; where the chunk starts.
	int32 _WriteHead(ChunkStream* stream);
	void _ReadHeader(ChunkStream* stream, int32 version, int32 storedChannel,
		DetachedInstance* detached, bool hasDetached);
	void _RestoreDetachedSource(const DetachedInstance* detached);
	void _DeleteEnvelopes();
	void _DeleteControllerLanes();
	// A lane's name is not kept in the song's file: each lane read back takes the name of the
	// controller set's first entry that sends what it sends, as the Add menu named it.
	void _NameLanesAfterControllerSet();

	ApplyContext fContext;
	EventBuffer fBuffers[2];
	uint8 fChannel;
	uint8 fChannelAssigned;
	int32 fID;
	int32 fGeneratedMark;
	TrackOwner* fOwner;
	Instrument fInstrument;
	int32 fKind;
	uint8 fBorrowed;
	char fName[kTrackNameSize];
	char fDisplayName[kTrackNameSize];
	int32 fHeight;
	uint32 fColour;
	uint8 fMuted;
	uint8 fSolo;
	uint8 fSavedMute;
	int32 fDisplayOption;
	uint8 fRecordAutomation;
	uint8 fInputArmed;
	int32 fNoteColouring;
	int32 fPhraseNames;
	uint8 fGroupDisplay;
	uint8 fChordNotesShown;
	uint8 fChordNotesEditable;
	int32 fNoteShading;
	int32 fPhraseShading;
	uint8 fShowNoteParameters;
	uint8 fShowPhraseEnvelope;
	uint8 fPhrasesUnsorted;
	uint8 fDirty;
	int32 fDirtyFrom;
	int32 fDirtyTo;
	// The ticks whose placements' edit copies GeneratePhrases builds anew: every invalidation
	// and every placement's change widens it, and GeneratePhrases empties it (from above to)
	// once nothing is left to regenerate. It holds the dirty range whenever that is dirty.
	int32 fEditCopiesFrom;
	int32 fEditCopiesTo;
	// The placement GeneratePhrases builds the edit copy of, which tells of its own notices
	// once it knows whether they changed the placement's stored bytes, and what that copy held
	// before.
	std::atomic<const PlacedPhrase*> fBuildingEditCopy;
	Phrase fEditCopyBefore;
	// Whether an edit copy may have changed since CommitPhraseEdits last looked: set whenever
	// a placement hands out its edit copy to change or comes onto the track, but not by the
	// build of fBuildingEditCopy.
	std::atomic<bool> fEditCopiesTouched;
	std::atomic<uint64> fEditCopiesSerial;
	uint8 fInGroupTrack;
	int16 fLowestKey;
	int16 fHighestKey;
	float fMeterLevel;
	std::unique_ptr<MIDIController> fVelocityLane;
	// Whether the velocity lane holds the points its last build made, and the serials that
	// build saw.
	std::atomic<bool> fVelocityLaneCurrent;
	uint64 fVelocityLaneContent;
	uint64 fVelocityLaneEdits;
	PList fEnvelopes;
	PList fControllerLanes;
	PList fPhrases;
	// The spans of fPhrases in its order, made anew on demand after a change they cannot follow.
	mutable PlacementSpans fSpans;
	// Set by a whole validation, kept by edits that validate what they changed.
	uint8 fPlacementsChecked = 0;
	// The edits under way that change placements without the spans (PlacementsChanging).
	int32 fChangingPlacements = 0;
	// The song's length at that validation.
	int32 fCheckedSongLength = 0;
	PList fDeferred;
	// Whether a placement may be anchored to a line of the structure (see ForgetAnchorLines).
	bool fMayHoldAnchors = false;
	int32 fLastSentArticulation;
	int32 fControllerSet;
	int32 fControllerGroup;
	int32 fArticulation;
	PLocker fLock;
	Phrase fScratch;
	// The unit loop's copy of a placement before its variations, and of its first pass; kept
	// here so that their storage serves the next placement.
	Phrase fUnitSaved;
	Phrase fUnitFirstPass;
	PList* fDetachedInstances;
	// See ContentSerial; from a counter of the process, so that serials are never reused.
	std::atomic<uint64> fContentSerial;
	// The chunk body of the last keeping write and the serial it was written at (0: none).
	std::vector<uint8> fImage;
	uint64 fImageSerial = 0;
	// Where each placement's chunk lies in fImage, and the placement's store serial when it
	// was written: a chunk whose placement still has that serial is copied into the next
	// image rather than written anew. Compared by address only.
	struct PlacementImage {
		const PlacedPhrase* placement;
		uint64 storeSerial;
		int32 at;
		int32 size;
	};
	std::vector<PlacementImage> fPlacementImages;
	// The content serial of the last change that may have changed placements' stored bytes
	// without their store serials (MarkContentChanged): no chunk of an image begun before it
	// is copied.
	std::atomic<uint64> fPlacementsStaleAt{0};
	Modificator fPhraseEnvelope;
	uint8 fHasOwnPhraseEnvelope;
	int32 fStoredInstanceHandle;
	std::string fUnresolvedGroup;
	std::string fUnresolvedName;
	// Each placement's rendered copy before the track-wide envelopes, so that they apply once
	// to fresh notes whether or not the placement was regenerated in this render.
	std::unordered_map<const PlacedPhrase*, std::unique_ptr<Phrase>> fBeforeTrackWide;
	static bool sUnitPassShortcut;
	// The lane events of a render, merged into its buffer after the notes.
	EventBuffer fLaneEvents;
	// What each event buffer holds, for ReuseOutput and _SpliceOutput: when fValid, a render of
	// [fFrom, fTo) that began and ended with the notes of fNotes sounding, of the track as it is
	// now but for the ticks [fStaleFrom, fStaleTo): every event of a placement or lane that
	// changed since lies there (none when the two are equal).
	struct HeldOutput {
		int32 fFrom = 0;
		int32 fTo = 0;
		uint64 fNotes = 0;
		bool fValid = false;
		int32 fStaleFrom = 0;
		int32 fStaleTo = 0;
	};
	// The two buffers', then the player's events' (fPlayerEvents).
	static constexpr int32 kPlayerHeld = 2;
	HeldOutput fHeld[3];
	// No placement had notes sounding when PlacedPhrase::SoundingSerial() was fSilentAt: none
	// has while it still is, and none that joins the track has any.
	bool fSilent = false;
	uint64 fSilentAt = 0;
	std::shared_ptr<const PlayerEvents> fPlayerEvents;
	// The events of the ticks a splice renders anew.
	EventBuffer fWindowEvents;
	// Active while a render holds the track.
	UnitResolver fUnitResolver;
};
