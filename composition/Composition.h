// The song document: its structure tree, its tracks, the global phrase envelope, the tempo map,
// the double-buffered render cache, and its file.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PTypes.h"
#include "phrases/Modificator.h"

#include "SongStructure.h"
#include "TempoMap.h"
#include "TrackOwner.h"

class Chord;
class ChordProgression;
class ChunkStream;
class EventBuffer;
class Instrument;
class Phrase;
class PlayerEvents;
class Scale;
class Track;
struct PlacementPatch;
class VstInstance;

constexpr int32 kCompositionTextSize = 128;
constexpr int32 kCompositionFileVersion = 2;
constexpr const char* kDefaultCompositionName = "Composition";
constexpr const char* kDefaultComposerName = "Composer Name";

// Kinds in the mask of RenderAll: one bit per instrument kind.
enum {
	kRenderMidiTracks = 1,
	kRenderPluginTracks = 2,
	kRenderSoundFontTracks = 4,
	kRenderAudioTracks = 8,
};

// One entry of DescribeSharedInstances.
struct SharedInstanceInfo {
	char fFileName[128];
	char fText[512];
	VstInstance* fInstance;
	int32 fCount;
};

// Where a keeping write of a composition put a track's kept bytes: the offset of the track's
// chunk in the stream, the serial of those bytes (Track::ImageSerial), and where the bytes
// themselves lie (after the chunk's head, which is written anew each time).
struct TrackImageMark {
	int32 offset;
	uint64 serial;
	int32 imageAt = 0;
	int32 imageSize = 0;
};

// Created on the heap and deleted by its creator. Rendering runs on the audio thread and on
// user-interface threads; the renders of one composition are serialised by its "renderlock",
// which each render holds for its whole run (each track also locks itself while it renders).
// Everything else is done under the editor's "songlock"; an edit that changes the structure
// tree or the track list while the song may play also holds "renderlock" for that change, so
// that no render walks the tree or the list meanwhile (the editor has the tree insist on it:
// SetStructureLock(RenderLocker())). The document's own changes of the tree and the track
// list take "renderlock" themselves. Lock order: "songlock", "renderlock", then a track's
// "tracklock".
class Composition : public SongStructure, public TrackOwner {
public:
	// With a path the file is loaded; the result of that load is not reported.
	explicit Composition(const char* path = nullptr);
	~Composition() override;
	// For a composition created on the heap: destroys and frees it.
	void DeleteSelf() { delete this; }

	// Preview compositions: small documents built to audition a phrase, an instrument, a chord,
	// a scale or a progression; the caller owns the result, which has no file path.
	static Composition* CreatePhrasePreview(const Phrase* phrase, float tempo, const Chord* chord,
		const Scale* scale, const Instrument* instrument, int32 repetitions, bool guitarChords);
	static Composition* CreateInstrumentPreview(const Instrument* instrument, const Chord* chord);
	static Composition* CreateChordPreview(const Chord& chord, const Instrument* instrument);
	static Composition* CreateScaleRunPreview(const Scale& scale, const Instrument* instrument);
	// mode 1 chords, 2 chords and bass, 3 the chords on every armed track of source (1 when
	// it has none); bassFloor is the lowest key of the bass.
	static Composition* CreateProgressionPreview(const ChordProgression& progression,
		const Composition* source, const Instrument* chordInstrument,
		const Instrument* bassInstrument, int32 mode, int16 bassFloor, bool guitarChords,
		bool rootPosition, const Scale* scale);
	static Composition* CreateProgressionBrowserPreview(const ChordProgression& progression,
		const Instrument* instrument, bool guitarChords);

	// Identity
	const char* Name() const { return fName; }
	void SetName(const char* name);
	const char* Composer() const { return fComposer; }
	void SetComposer(const char* composer);
	// Null while the composition is untitled.
	const char* FilePath() const { return fFilePath.get(); }
	void SetFilePath(const char* path);

	// The file
	// Replaces the contents by the file's; 0, or -1 when it cannot be read or is rejected.
	[[nodiscard]] status_t Load(const char* path);
	// Writes the scrambled chunk tree to the path, or to the stored path when null.
	[[nodiscard]] status_t Save(const char* path = nullptr);
	// With keepImages each track's placements, envelopes and lanes come from the bytes it kept
	// from the last such write while nothing they hold changed (Track::WriteChunk): the bytes
	// are the same, the cost that of what changed. The history's versions are written so; with
	// marks such a write also lists, in order, where each track's kept bytes went. inPlace:
	// what marks gave at the last write into the same stream, whose bytes are still in its
	// buffer (a stream Reset since); a track's kept bytes that this write puts where they lie
	// already are not copied again.
	status_t WriteChunks(ChunkStream* stream, bool keepImages = false,
		std::vector<TrackImageMark>* marks = nullptr,
		const std::vector<TrackImageMark>* inPlace = nullptr);
	// Reads the chunk tree at the stream's position; a scrambled stream is read from a
	// descrambled copy.
	[[nodiscard]] status_t ReadChunks(ChunkStream* stream);
	void ClearIncludePluginStates() { fIncludePluginStates = false; }
	void SetIncludePluginStates() { fIncludePluginStates = true; }
	bool IncludesPluginStates() const { return fIncludePluginStates; }
	void ClearWritePluginStates() { ClearIncludePluginStates(); }
	void SetWritePluginStates() { SetIncludePluginStates(); }

	// Document state
	Modificator* GlobalPhraseEnvelope() override { return &fGlobalEnvelope; }
	bool IsLiveChordInput() const override { return fLiveChordInput; }
	void SetLiveChordInput(bool on, const uint8* heldKeys);
	int32 RenderBufferIndex() const override { return fRenderBufferIndex; }
	int32 PhraseEnvelopeMode() const { return fPhraseEnvelopeMode; }
	// Mode 1 gives every track without a phrase envelope of its own a copy of the global one.
	void SetPhraseEnvelopeMode(int32 mode);
	int32 NextTrackID() const { return fNextTrackID; }

	// Tempo
	void SetPlaybackSpeed(int32 factor);
	int32 PlaybackSpeed() const { return fPlaybackSpeed; }
	TempoMap* GetTempoMap() override { return &fTempoMap; }
	void BuildTempoMap() override;
	int64 TickToTime(int32 tick) const { return fTempoMap.TickToTime(tick); }
	int32 TimeToTick(int64 time) { return fTempoMap.TimeToTick(time); }
	float TempoAt(int32 tick) const { return fTempoMap.TempoAt(tick); }
	int32 BeatsPerBarAt(int32 tick) const { return fTempoMap.BeatsPerBarAt(tick); }
	// TickToTime(firstTick) <= time < TickToTime(endTick).
	bool IsTimeInTickRange(int64 time, int32 firstTick, int32 endTick) const
	{
		return fTempoMap.IsTimeInTickRange(time, firstTick, endTick);
	}

	// View settings, kept with the song: each setter counts as a change (WillChange)
	int32 NoteShading() const { return fNoteShading; }
	void SetNoteShading(int32 mode)
	{
		if (fNoteShading == mode)
			return;
		WillChange();
		fNoteShading = mode;
	}
	int32 ChordNotes() const { return fChordNotes; }
	void SetChordNotes(int32 mode)
	{
		if (fChordNotes == mode)
			return;
		WillChange();
		fChordNotes = mode;
	}
	int32 PhraseShading() const { return fPhraseShading; }
	void SetPhraseShading(int32 mode)
	{
		if (fPhraseShading == mode)
			return;
		WillChange();
		fPhraseShading = mode;
	}
	int32 NoteColouring() const { return fNoteColouring; }
	void SetNoteColouring(int32 mode)
	{
		if (fNoteColouring == mode)
			return;
		WillChange();
		fNoteColouring = mode;
	}
	int32 PhraseNames() const { return fPhraseNames; }
	void SetPhraseNames(int32 mode)
	{
		if (fPhraseNames == mode)
			return;
		WillChange();
		fPhraseNames = mode;
	}
	int32 ShowNoteParameters() const { return fShowNoteParameters; }
	void SetShowNoteParameters(int32 on)
	{
		if (fShowNoteParameters == on)
			return;
		WillChange();
		fShowNoteParameters = on;
	}
	int32 GroupTrackOverwrite() const { return fGroupTrackOverwrite; }
	void SetGroupTrackOverwrite(int32 on)
	{
		if (fGroupTrackOverwrite == on)
			return;
		WillChange();
		fGroupTrackOverwrite = on;
	}
	// While set every track is shown in the group track instead of its own lane; a state of the
	// editor, not kept with the song.
	int32 GroupTrackMode() const { return fGroupTrackMode; }
	void SetGroupTrackMode(int32 on) { fGroupTrackMode = on; }

	// Tracks (owned, in display order)
	int32 CountTracks() const override { return fTracks.CountItems(); }
	Track* TrackAt(int32 index) const override;
	Track* FindTrackByID(int32 id) const;
	// Unlinks the track; the caller deletes it.
	Track* RemoveTrackByID(int32 id);
	// Without an instrument the database's default instrument is used.
	Track* AddTrack(const Instrument* instrument, bool borrowed = false);
	Track* AddAudioTrack();
	// Takes the track over; a negative ID is replaced by the next one.
	status_t AppendTrack(Track* track);
	Track* ArmedTrackAt(int32 n) const;
	int32 DisarmAllTracks();
	void ClearArmedFlags();
	int32 CountGroupedTracks() const;
	// The channel (1-16) for a track about to receive an instrument of that kind.
	uint8 FindFreeMidiChannel(int32 kind, const char* plugin, const VstInstance* instance);
	// Changes with every change of the track list (made under "renderlock"); any thread, the
	// player's without a lock.
	uint32 TrackListVersion() const { return fTrackListVersion.load(std::memory_order_acquire); }

	// Rendering
	// The number of events in the rendered tracks' current buffers, or 1 when the current
	// buffers hold the range already. A mask of 0 renders every track. Any thread; waits for
	// a render of another thread to end.
	int32 RenderAll(int32 from, int32 to, int32 kindMask = 0, bool flag = false);
	// "renderlock": held by RenderAll, and by edits of the tree or the track list that must
	// not meet a render.
	PLocker* RenderLocker() override { return &fRenderLock; }
	// "songlock": set by the editor on the composition it holds, whose file, history and
	// views then take place under it; none on a composition of its own (a preview, a test).
	void SetSongLock(PLocker* lock) { fSongLock = lock; }
	PLocker* SongLock() const { return fSongLock; }
	// Whether the calling thread holds the song lock, or none is set: what the loads, saves,
	// history stores and player publishes of the composition check in a debug build.
	bool IsSongLockHeld() const
	{
		return fSongLock == nullptr || fSongLock->IsLockedByCurrentThread();
	}
	int32 RegenerateAll();

	// What the song player plays (see Track::PublishPlayerEvents). Editor side, after edits:
	// regenerates every dirty placement and has every track publish its events, then hands
	// each track with its events to collect, in track order, all under the render lock (which
	// it waits for like RenderAll), so that the track list stays as it is meanwhile. The
	// number of tracks.
	typedef std::function<void(Track* track, std::shared_ptr<const PlayerEvents> events)>
		PlayerTrackCollector;
	int32 PrepareWindows(const PlayerTrackCollector& collect = nullptr);
	// Only the regeneration of PrepareWindows: what the edits left to generate generates (a
	// generator's random choices are part of the song), under the render lock; the tracks the
	// edits left alone cost nothing, and no track renders what the player plays. The number of
	// tracks regenerated.
	int32 GeneratePending();
	// Looks through the phrases of every placement (its own, its rendered and its edit copies)
	// for selected notes, under the render lock, changing nothing: a deselection of every note
	// then looks only at the phrases changed since. The number of placements that hold one.
	int32 NoteSelectedNotes();

	// Plug-in instances handed over to the next composition read (undo, redo, versions)
	// Appends a DetachedInstance (allocated with new) per track holding a loaded sound source
	// and takes the source from the track; the number of tracks.
	int32 DetachVstInstances(PList* list);
	// Not owned; offered to the tracks of the next ReadChunks.
	void SetDetachedInstances(PList* list) { fDetachedInstances = list; }
	// Not owned; the next ReadChunks takes over from it, instead of reading them anew, the
	// tracks it holds exactly as the stream does, where the rest of the song they depend on
	// (the structure, the phrase envelope, the song's settings) is the same too: an undo, a redo
	// or a revert reads only the tracks that differ. They keep their renders and their kept
	// bytes and leave the donor when the read succeeds; a failed read leaves the donor whole.
	// Both songs' locks held.
	void SetTrackDonor(Composition* donor) { fTrackDonor = donor; }
	// The number of tracks the last read took over from its donor as they were.
	int32 CountTakenTracks() const { return fTakenTracks; }
	// The number of tracks the last read took over from its donor with only a run of their
	// placements read anew (an undo of an edit of a few placements in a long track).
	int32 CountPatchedTracks() const { return fPatchedTracks; }
	// Not owned; what the keeping write of the bytes the next ReadChunks reads listed, base
	// being their first byte: a donor's track whose kept bytes are the ones a mark names is
	// compared by its head alone. Null: every track to take is compared whole.
	void SetTrackImageMarks(const uint8* base, const std::vector<TrackImageMark>* marks)
	{
		fMarkBase = base;
		fImageMarks = marks;
	}

	// Diagnostics
	[[nodiscard]] status_t DumpEventsAsText(const char* path);
	// The buffer stays the composition's and is valid until the next call.
	status_t RenderToMidiByteStream(uint8** buffer, int32* length);
	// Fills the list with new SharedInstanceInfo entries that the caller deletes.
	void DescribeSharedInstances(PList* list);

	// Placements on every track
	// Exchanges the structure trees; with as many tracks on both, each track takes over the
	// placements of the other's track at its index (the other track is left empty).
	void AdoptContents(Composition* other);
	void ShiftAfter(int32 tick, int32 delta);
	void DeleteTimeRange(int32 firstTick, int32 length) override;
	void DuplicateRangeAsGhosts(int32 firstTick, int32 length);
	void SwapAdjacentRanges(int32 a, int32 aLength, int32 b, int32 bLength);
	void AnchorPhrasesToLines();
	// Brings the structure up to date first.
	void RepositionAnchoredPhrases();
	void UpdateRepeatCopies() override;
	// Audio placements: each takes the length its audio lasts at the tempo map, or reloads its
	// audio at the tempo in force where it stands. True when there is an audio placement.
	bool UpdateAudioPhraseLengths();
	bool UpdateAudioPhraseTempo();
	// Clears the selection marks of every track but except (all when null); the number cleared.
	int32 ClearPhraseMarksExcept(const Track* except);

	// MIDI export: a format 1 file with a conductor track and one track per composition track
	// (muted ones left empty). 0, or -1 when the file cannot be written.
	[[nodiscard]] status_t ExportMidi(const char* path);
	// The conductor track and the one track, muted or not.
	[[nodiscard]] status_t ExportMidiTrack(const char* path, int32 trackIndex);
	// Writes composition track trackIndex into the file being written; returns 0.
	static int32 WriteMidiTrackCallback(int32 trackIndex, void* composition);

	// What the tracks need of their document
	SongStructure* Structure() override { return this; }
	uint8 FreeMidiChannel(int32 kind, const char* plugin, const VstInstance* instance) override;
	int32 InstanceOrdinal(const VstInstance* instance) override;
	// While the file is written: the 1-based position of the instance among the instances of
	// this composition, in the plug-in host's order when the write began; 0 for an instance
	// the composition does not own or none. Outside a write the host's present order counts.
	int32 InstanceFileHandle(const VstInstance* instance) override;
	void RenderRange(int32 from, int32 to) override;
	// A range held in the buffers is forgotten when the track renders into one of them outside
	// RenderAll (an export, a form fill), and when the track's dirty range meets it: the
	// render regenerates, and what the buffers hold of the range is from before the edit.
	void TrackRenderStarting(const Track* track, int32 bufferIndex) override;

protected:
	void InvalidateTrackRange(int32 firstTick, int32 endTick) override;

private:
	void _DeleteTracks();
	void _InitGlobalEnvelope();
	bool _TrackMatchesMask(const Track* track, int32 mask) const;
	void _CollectFileInstances(std::vector<const VstInstance*>* instances);
	void _WritePluginStates(ChunkStream* stream);
	status_t _ReadPluginState(ChunkStream* stream, int32 end);
	status_t _ReadChunks(ChunkStream* stream);
	// Whether the read may take tracks over from the donor: the stream's structure chunk (the
	// bytes given), its phrase envelope (after the tracks, from tracksAt) and the song's
	// settings as read are the donor's.
	bool _MayTakeTracks(const uint8* structure, int32 structureSize, const ChunkStream& body,
		int32 tracksAt);
	// The donor's track with the chunk's ID, when a read of its chunk would make it as it is
	// and the read under way has not taken it yet; else null.
	Track* _DonorTrackOf(const uint8* chunk, int32 size) const;
	// The donor's track of the chunk, when it would be read as it is; else null.
	Track* _TrackToTake(const uint8* chunk, int32 size);
	// The donor's track of the chunk, when it differs from it in a run of placements only,
	// with those placements read for it; else null.
	Track* _TrackToPatch(const uint8* chunk, int32 size);
	// After a read: the tracks taken leave the donor (kept) or this composition (not kept).
	void _EndTaking(bool keep);

	PList fTracks;
	std::atomic<uint32> fTrackListVersion;
	bool fLiveChordInput;
	char fName[kCompositionTextSize];
	char fComposer[kCompositionTextSize];
	std::unique_ptr<char[]> fFilePath;
	int32 fNextTrackID;
	int32 fPhraseEnvelopeMode;
	Modificator fGlobalEnvelope;
	bool fIncludePluginStates;
	std::unique_ptr<uint8[]> fByteStream;
	int32 fByteStreamSize;
	int32 fRenderBufferIndex;
	int32 fRangeStart[2];
	int32 fRangeEnd[2];
	PList* fDetachedInstances;
	Composition* fTrackDonor = nullptr;
	// The donor's tracks the read under way put in this composition's list.
	std::vector<Track*> fTaking;
	// Those of them that differ in a run of placements, with the placements that go in.
	std::vector<PlacementPatch> fPatching;
	int32 fTakenTracks = 0;
	int32 fPatchedTracks = 0;
	const uint8* fMarkBase = nullptr;
	const std::vector<TrackImageMark>* fImageMarks = nullptr;
	// Whether the read under way reads the bytes the marks describe.
	bool fReadingMarked = false;
	int32 fPlaybackSpeed;
	TempoMap fTempoMap;
	int32 fNoteShading;
	int32 fChordNotes;
	int32 fPhraseShading;
	int32 fNoteColouring;
	int32 fPhraseNames;
	int32 fShowNoteParameters;
	int32 fGroupTrackOverwrite;
	int32 fGroupTrackMode;
	PLocker fRenderLock;
	PLocker* fSongLock;
	// The instances this composition owns, in the order their handles were given out for the
	// file being written; empty outside a write.
	std::vector<const VstInstance*> fFileInstances;
	bool fWritingFile;
};

// Releases the sound source of every record still in the list (DetachedInstance pointers); the
// caller disposes of the list and its records.
void ReleaseDetachedInstances(PList* list);
