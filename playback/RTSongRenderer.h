// The song player: an audio source that turns the events a composition's tracks published into
// instrument events at the engine's sample times, one beat ahead, with loops, a queued next
// composition, pending chord changes and a stop that silences every instrument.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "composition/PlayerEvents.h"
#include "framework/PTypes.h"
#include "music/Chord.h"
#include "platform/PlatMutex.h"

#include "AudioSource.h"
#include "BlockSerial.h"

class Composition;
class EventBuffer;
class MidiDevices;
class Track;
class VstHost;
class VstInstance;

class RTSongRenderer : public AudioSource {
public:
	typedef void (*StartCallback)(int32 tick, float tempo, void* userData);
	typedef void (*EndCallback)(void* userData);

	static constexpr int32 kWindowTicks = kPlayerWindowTicks;
	// The player's window buffers: one per track, for at most this many tracks (later ones stay
	// silent), each holding this many events (what does not fit is dropped and counted).
	static constexpr int32 kMaxWindowTracks = 256;
	static constexpr int32 kWindowEventCapacity = 4096;
	// Frames of the fade of the audio tracks after a stop.
	static constexpr int32 kStopRampFrames = 40;
	// Chord changes that may wait for the ends of runs.
	static constexpr int32 kMaxPendingChords = 8;

	RTSongRenderer(Composition* composition, bool ownsComposition, bool finishWhenStopped,
		bool callbacksEnabled);
	~RTSongRenderer() override;

	// Not the render thread. Plays the composition from now on (publishes its tracks, see
	// CompositionChanged); the composition played before is no longer read once this returns.
	void SetComposition(Composition* composition);
	Composition* GetComposition() const { return fComposition.load(std::memory_order_acquire); }
	void SetId(uintptr_t id) { SetSourceId(id); }
	uintptr_t Id() const { return SourceId(); }

	bool IsPlaying() const { return fPlaying.load(std::memory_order_acquire); }
	// True once after the playing flag changed since the previous call. Any thread.
	bool HasPlayStateChanged();
	// Not the render thread. Once it returns, no call of the callbacks replaced is running (on
	// the render thread, the engine's helper thread or a caller's; but for the one it may be
	// called from) and none comes.
	void SetCallbacks(StartCallback start, EndCallback end, void* userData);
	void* CallbackUserData() const;
	void SetCallbacksEnabled(bool enabled);
	bool CallbacksEnabled() const;
	void SetFinishWhenStopped(bool finish) { fFinishWhenStopped.store(finish); }
	// The song position (song sample time) the next start may begin from.
	void SetStartSample(uint64 sample) { fSongPosition.store(sample); }
	int32 EndTick() const { return fTransport.endTick.load(std::memory_order_relaxed); }

	// Transport (user-interface threads; any number of them, never the render thread). Each
	// call takes effect at the next block; the render thread never waits for one.
	// A negative end tick plays to the song's end.
	void Start(int32 startTick, int32 loopStartTick, int32 endTick, bool loop);
	void Locate(int32 tick);
	void SetRange(int32 startTick, int32 endTick);
	void SetEnd(int32 endTick, bool loop);
	// The tick of the last rendered block, for UpdateSamplePositions.
	void UpdateCurrentTick();
	int32 CurrentTick() const { return fCurrentTick.load(std::memory_order_relaxed); }
	// The serial of the latest start or relocation asked for. Any thread.
	uint32 StartSerial() const { return fTransport.startSerial.load(std::memory_order_acquire); }
	// The engine time of the block the run of that start began in. A start asked for while
	// the render thread is inside a block begins in that block or the next, which only the
	// render thread knows: false until it began the run, and once a later start has begun.
	// Any thread, no lock.
	bool RunOriginOf(uint32 startSerial, uint64* origin) const;
	// True on the render thread while it renders a player's block, where the start callback
	// of a loop's restart is called.
	static bool IsRenderingOnThisThread();
	// The song sample time of the last rendered block; all bits set while a start or a
	// relocation waits for its first block. Any thread, no lock.
	uint64 SongSamplePosition() const
	{
		return fStarting.load(std::memory_order_acquire) ? ~(uint64)0 : fSongPosition.load();
	}
	// After a tempo change: the run goes on at the same tick without all-notes-off.
	void UpdateSamplePositions();
	// Plays the composition when the current one ends; one already waiting is deleted.
	void QueueNext(Composition* composition);
	void QueueChordChange(const Chord& chord);
	// Ends the current run: the next one starts when a chord change or a composition waits,
	// else the player stops (its end callback runs on this thread).
	void PlayNextOrStop();
	// Any thread, the render thread included.
	void RequestStop();
	// Any thread (plug-ins ask from the render thread).
	void GetPosition(uint64 engineTime, uint64* songSample, int32* tick, float* tempo,
		int32* beatsPerBar);

	// The editor's side of the player. The render thread plays only what was published to it:
	// for every track what it plays (Track::PublishPlayerEvents: a render of the whole song that
	// never changes afterwards) and a table of the tracks (ID, instrument kind, plug-in instance,
	// channel, mute). Whoever changes the composition while it may play calls
	// CompositionChanged after the change, on its own thread and with neither the composition's
	// render lock nor a track's held (the editor's song lock may be): it regenerates what is
	// dirty, has the tracks publish their events anew where they changed, and hands the new
	// table over with one atomic swap. The render thread plays
	// the old table until the new one is there (a change is heard from the next window on, within
	// a beat; a note sounding across the hand-over ends once), and never waits. The old table
	// goes once the render thread has let go of it, which this waits for (at most the block
	// being rendered): a track removed before the call may be deleted after it, and a plug-in
	// instance the old table named (it holds a use of each) goes here after its last use. Start,
	// SetComposition and QueueNext publish themselves. Not the render thread.
	void CompositionChanged();
	// True when a chord change the render thread reached at the end of a run waits for
	// CompositionChanged, which applies it to the composition; until then the run plays on as
	// it was. The engine prepares a player that owns its composition (a preview, which no
	// editor changes) on its helper thread.
	bool NeedsCompositionChanged() const
	{
		return fChordsDue.load(std::memory_order_acquire)
			!= fChordsApplied.load(std::memory_order_acquire);
	}
	// Since construction: windows the player could not render (it never waits, and always has
	// the last table published, so none), and events dropped because a window buffer or an
	// instrument's queue was full.
	int32 SkippedWindows() const { return fSkippedWindows.load(); }
	int32 DroppedEvents() const { return fDroppedEvents.load(); }

	// AudioSource (render thread)
	void RenderBlock(uint64 blockStart, int32 frames, float* mix, float* left,
		float* right) override;
	void PostBlock(uint64 blockStart, int32 frames, float* mix) override;
	void StopPlaying() override { PlayNextOrStop(); }
	// As SetComposition.
	void SwitchComposition(Composition* composition) override;
	bool GetPosition(uint64 engineTime, AudioSourcePosition* position) override;
	bool IsActive() const override;
	// The engine's helper thread: the end callback of a run the render thread ended, and the
	// chord change of a player that owns its composition.
	bool NeedsPreparation() const override;
	void Prepare() override;

private:
	// What the render thread knows of one track.
	struct PlayerTrack {
		int32 fID;
		int32 fKind;             // of the instrument
		VstInstance* fInstance;  // the plug-in of a VST instrument, else null
		uint8 fChannel;          // zero-based
		bool fMuted;
		bool fAudio;  // an audio track, mixed in PostBlock
		const PlayerEvents* fEvents;
	};
	// The tracks of one composition as the editor's side found them; never changed once
	// published. The editor's side owns it and what keeps its events and plug-in instances
	// alive.
	struct TrackTable {
		// Every table handed over gets a new one.
		uint32 fGeneration = 0;
		Composition* fComposition = nullptr;
		int32 fSongEndTick = 0;
		int32 fCount = 0;
		std::unique_ptr<PlayerTrack[]> fTracks;
		std::vector<std::shared_ptr<const PlayerEvents>> fEvents;
		VstHost* fHost = nullptr;
		std::vector<VstInstance*> fUses;
		// The MIDI output of the table's MIDI tracks, resolved on the editor's side (the
		// process's devices come up at their first use, which is no business of the render
		// thread); null while there are neither MIDI tracks nor devices.
		MidiDevices* fMidi = nullptr;
	};
	// What the render thread sent through one window buffer: the track and instrument its
	// notes went to and the notes still sounding there (a count per key).
	struct PlayedTrack {
		int32 fID;
		int32 fKind;
		VstInstance* fInstance;
		uint8 fChannel;
		uint32 fEventsSerial;
		int32 fSoundingNotes;
		uint8 fSounding[128];
	};
	// The transport as the user-interface threads set it: written under fControlLock between
	// two steps of fSequence (odd while a writer is at it), read by the render thread without
	// waiting (a read that meets a writer is tried again at the next block).
	struct Transport {
		std::atomic<uint32> sequence{0};
		std::atomic<int32> startTick{0};
		std::atomic<int32> loopStartTick{0};
		std::atomic<int32> endTick{-1};
		std::atomic<bool> loop{false};
		// Each start, relocation or re-timing counts one.
		std::atomic<uint32> startSerial{0};
		std::atomic<int32> startKind{0};
		std::atomic<int64> pendingStartSample{-1};
		std::atomic<bool> endRun{false};
	};
	enum {
		kStartQuiet = 0,    // Start: no all-notes-off
		kStartLocate = 1,   // Locate: all-notes-off at the new tick
		kStartRetimed = 2,  // UpdateSamplePositions: the same tick at another tempo
	};
	struct Callbacks {
		StartCallback start = nullptr;
		EndCallback end = nullptr;
		void* userData = nullptr;
		bool enabled = true;
	};
	// Handed from the render thread to the editor's side for deletion.
	struct Retired {
		TrackTable* table;
		Composition* composition;
	};
	static constexpr int32 kRetiredSlots = 32;

	// --- The editor's side (never the render thread) ---
	TrackTable* _MakeTable(Composition* composition);
	void _FreeTable(TrackTable* table);
	// Swaps the table into the slot and frees the one it replaced once the render thread has let
	// go of it.
	void _Publish(std::atomic<TrackTable*>* slot, TrackTable* table);
	void _CollectRetired();
	void _PrepareBuffers(int32 tracks);
	void _ApplyDueChords();
	void _WriteTransport(int32 startTick, int32 loopStartTick, int32 endTick, bool loop,
		int32 startKind, int64 pendingStart);
	void _SetCallbacks(const Callbacks& callbacks);
	const Callbacks* _Callbacks() const { return fCallbacks.load(std::memory_order_acquire); }
	float _StartTempo(Composition* composition, int32 tick) const;

	// --- The render thread ---
	void _RenderBlock(uint64 blockStart, int32 frames);
	void _PostBlock(uint64 blockStart, int32 frames, float* mix);
	void _ReadTransport();
	void _StartRun(uint64 blockStart);
	bool _EndOfRun(uint64 blockStart);
	// The next block starts the song again, to its end, with all-notes-off.
	void _RunAgainFromTheStart();
	void _RestartLoop(uint64 blockStart, int32 frames, uint64* songPosition, uint64* blockEnd);
	void _Retire(TrackTable* table, Composition* composition);
	uint64 _EndSample() const;
	// The entry of the track with that ID in the held table, looked for at its index first.
	const PlayerTrack* _FindTrack(int32 index, int32 id) const;
	void _ChooseWindow(int64 songTime, uint64 blockStart);
	// Fills every window buffer from the held table for the window [from, to), handing the
	// sounding notes over at engine time at (the window's start, or a later block's when the
	// table changed within the window).
	void _FillWindows(int32 to, uint64 at);
	void _FillWindow(int32 slot, const PlayerTrack& track, int32 from, int32 to, uint64 at);
	void _Dispatch(uint64 blockStart, int32 frames);
	bool _Send(const PlayedTrack& played, uint8 kind, uint8 key, uint8 value, uint64 time);
	// Whether notes sent through the played instrument can still be ended through it: a plug-in
	// only while the held table names it.
	bool _Reachable(const PlayedTrack& played) const;
	// Note-offs for the slot's sounding notes, where they can still be sent; forgets them.
	void _EndSounding(int32 slot, uint64 time);
	// Controller 64 and 123 on every track's instrument, muted ones too, and every note the
	// player still owes elsewhere ended; forgets every sounding note.
	void _AllNotesOff(uint64 blockStart, bool rebaseSynth);
	void _NotesOff(const PlayerTrack& track, uint64 blockStart, bool rebaseSynth);
	// The callbacks as published: on the render thread without the control lock; on another
	// thread under it, counted in flight until _EndCall.
	Callbacks _CopyCallbacks();
	void _EndCall();
	void _CallStartCallback(int32 tick, float tempo);
	void _CallEndCallback();

	// Shared.
	std::atomic<Composition*> fComposition;
	bool fOwnsComposition;
	std::atomic<bool> fFinishWhenStopped;
	std::atomic<bool> fPlaying;
	std::atomic<bool> fReportedPlayState;
	std::atomic<bool> fStarting;
	std::atomic<bool> fStopBlockPending;
	std::atomic<bool> fStopRampPending;
	// The render thread ended a run: its end callback waits for the engine's helper thread.
	std::atomic<bool> fEndCallbackPending{false};
	std::atomic<int32> fBlockCountdown;
	std::atomic<uint64> fSongPosition;
	// Song sample time minus engine time in the current run.
	std::atomic<int64> fSongOffset;
	// The first block of the run of start fRunOriginSerial (0 while it is being written).
	std::atomic<uint64> fRunOrigin{0};
	std::atomic<uint32> fRunOriginSerial{0};
	std::atomic<int32> fCurrentTick;
	std::atomic<bool> fCurrentTickValid;
	std::atomic<int32> fSkippedWindows;
	std::atomic<int32> fDroppedEvents;
	// Around the render thread's RenderBlock and PostBlock.
	BlockSerial fBlockSerial;
	Transport fTransport;
	// Serialises the editor's side (never taken by the render thread).
	mutable PlatMutex fControlLock;
	// The record published; a change publishes a new one and deletes the old once nothing
	// reads it.
	std::atomic<const Callbacks*> fCallbacks;
	// Calls of the callbacks running on threads but the render thread.
	std::atomic<int32> fCallbacksInFlight{0};
	// The published tables: the composition played's and the one queued after it.
	std::atomic<TrackTable*> fCurrentTracks;
	std::atomic<TrackTable*> fQueuedTracks;
	// Chord changes: written by the editor's side up to fChordsWritten; the render thread marks
	// those it reached (fChordsDue); CompositionChanged applies them (fChordsApplied).
	Chord fChords[kMaxPendingChords];
	std::atomic<uint32> fChordsWritten;
	std::atomic<uint32> fChordsDue;
	std::atomic<uint32> fChordsApplied;
	// The render thread's hand-over of what it replaced.
	Retired fRetired[kRetiredSlots];
	std::atomic<uint32> fRetiredWrite;
	std::atomic<uint32> fRetiredRead;
	// The window buffers, owned, made before they are used; the render thread reads the first
	// fWindowBufferCount.
	std::unique_ptr<EventBuffer> fWindowBufferStore[kMaxWindowTracks];
	EventBuffer* fWindowBuffers[kMaxWindowTracks];
	std::atomic<int32> fWindowBufferCount;

	uint32 fNextGeneration;

	// The render thread's own.
	const TrackTable* fTracks;
	// The table the window buffers were filled from, and the window's end tick.
	uint32 fWindowGeneration;
	int32 fWindowRenderEnd;
	uint32 fSeenSequence;
	uint32 fSeenStartSerial;
	int32 fStartTick;
	int32 fLoopStartTick;
	int32 fEndTick;
	bool fLoop;
	int32 fStartKind;
	int64 fPendingStartSample;
	bool fRunPending;
	uint64 fStartSample;
	uint64 fOrigin;
	uint64 fLastBlockStart;
	int32 fWindowStartTick;
	int64 fWindowStartSample;
	int64 fWindowEndSample;
	// The ID of the track each window buffer holds the window of, -1 for none.
	int32 fWindowTrackIds[kMaxWindowTracks];
	// Hand the sounding notes over at the next window even when the events did not change (a
	// start elsewhere in the song).
	bool fForceHandOver;
	PlayedTrack fPlayed[kMaxWindowTracks];
	float fRampLeft;
	float fRampRight;
};
