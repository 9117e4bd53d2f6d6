// The song player: an audio source that turns a composition's rendered event buffers into
// instrument events at the engine's sample times, one beat ahead, with loops, a queued next
// composition, pending chord changes and a stop that silences every instrument.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PList.h"
#include "framework/PTypes.h"
#include "platform/PlatMutex.h"

#include "AudioSource.h"

class Chord;
class Composition;
class EventBuffer;
class Track;
class VstHost;
class VstInstance;

class RTSongRenderer : public AudioSource {
public:
	typedef void (*StartCallback)(int32 tick, float tempo, void* userData);
	typedef void (*EndCallback)(void* userData);

	static constexpr int32 kWindowTicks = 256;
	// The player's window buffers: one per track, for at most this many tracks (later ones stay
	// silent), each holding this many events (what does not fit is dropped and counted).
	static constexpr int32 kMaxWindowTracks = 256;
	static constexpr int32 kWindowEventCapacity = 4096;
	// Windows the editor kept the player from rendering are rendered again with the next one, so
	// that their note-offs are sent, when they lie at most this far back; a longer gap silences
	// every instrument instead.
	static constexpr int32 kMaxCatchUpTicks = 4 * kWindowTicks;
	// Frames of the fade of the audio tracks after a stop.
	static constexpr int32 kStopRampFrames = 40;

	RTSongRenderer(Composition* composition, bool ownsComposition, bool finishWhenStopped,
		bool callbacksEnabled);
	~RTSongRenderer() override;

	// Prepares the composition's windows (see CompositionChanged); not the render thread.
	void SetComposition(Composition* composition);
	Composition* GetComposition() const { return fComposition; }
	void SetId(uintptr_t id) { SetSourceId(id); }
	uintptr_t Id() const { return SourceId(); }

	bool IsPlaying() const { return fPlaying.load(std::memory_order_acquire); }
	// True once after the playing flag changed since the previous call.
	bool HasPlayStateChanged();
	void SetCallbacks(StartCallback start, EndCallback end, void* userData);
	void* CallbackUserData() const { return fUserData; }
	void SetCallbacksEnabled(bool enabled) { fCallbacksEnabled = enabled; }
	bool CallbacksEnabled() const { return fCallbacksEnabled; }
	void SetFinishWhenStopped(bool finish) { fFinishWhenStopped = finish; }
	// The song position (song sample time) the next start may begin from.
	void SetStartSample(uint64 sample) { fSongPosition = sample; }
	int32 EndTick() const { return fEndTick; }
	int32 BlockCountdown() const { return fBlockCountdown; }
	int32* BlockCountdownAddress() { return &fBlockCountdown; }

	// Transport (user-interface threads, or the render thread through the engine)
	// A negative end tick plays to the song's end.
	void Start(int32 startTick, int32 loopStartTick, int32 endTick, bool loop);
	void Locate(int32 tick);
	void SetRange(int32 startTick, int32 endTick);
	void SetEnd(int32 endTick, bool loop);
	void UpdateCurrentTick();
	int32 CurrentTick() const { return fCurrentTick; }
	// The song sample time of the last rendered block; all bits set while a start or a
	// relocation waits for its first block. Under the renderer lock, which the render thread
	// holds while it moves it.
	uint64 SongSamplePosition() const { return fStarting.load() ? ~(uint64)0 : fSongPosition; }
	bool IsCurrentTickValid() const { return fCurrentTickValid; }
	// After a tempo change: the run goes on at the same tick without all-notes-off.
	void UpdateSamplePositions();
	// Plays the composition when the current one ends; one already waiting is deleted.
	void QueueNext(Composition* composition);
	void QueueChordChange(const Chord& chord);
	void PlayNextOrStop();
	void RequestStop();
	void GetPosition(uint64 engineTime, uint64* songSample, int32* tick, float* tempo,
		int32* beatsPerBar);

	// The editor's side of the windows. The render thread renders each window with
	// Composition::TryRenderWindow: it never waits for the composition's render lock (when the
	// editor holds it the block plays what is already scheduled, and the window is tried again
	// at the next block) and never regenerates, so placements an edit made dirty stay out of the
	// windows until the editor side has regenerated them. The rule: whoever changes the
	// composition while it may play calls CompositionChanged after the change, on its own thread
	// and with none of the composition's locks held; it regenerates what is dirty
	// (Composition::PrepareWindows), indexes the placements for the windows and gives new tracks
	// their window buffers. Start, SetComposition and QueueNext do it themselves. Not the render
	// thread.
	// Besides the windows, the render thread reads no track: it plays through a table of the
	// tracks (ID, instrument kind, plug-in instance, channel, mute, and the audio tracks it
	// mixes) that CompositionChanged copies from the composition. A change of a track's mute,
	// channel or instrument is heard once CompositionChanged has run. CompositionChanged returns
	// only when the render thread has let go of the table it replaced (it waits at most for the
	// end of the block being rendered; the render thread itself never waits), so that a track
	// removed before the call may be deleted after it. A plug-in instance the replaced table
	// named stays alive until then (the table holds a use of it): changing or releasing a
	// track's instrument while it plays is safe, and the instance goes here after its last use.
	void CompositionChanged();
	// True when the render thread changed the composition itself (a pending chord applied at
	// the end of a run) and the change waits for CompositionChanged. A player that owns its
	// composition (a preview) regenerates it itself, on the render thread, once its render lock
	// is free: no editor changes a preview.
	bool NeedsCompositionChanged() const { return fChangePending.load(); }
	// Since construction: windows that could not be rendered because the editor held the
	// composition (each once, however many blocks tried it), and events dropped because a
	// window buffer or an instrument's queue was full.
	int32 SkippedWindows() const { return fSkippedWindows.load(); }
	int32 DroppedEvents() const { return fDroppedEvents.load(); }

	// AudioSource (render thread, renderer lock held)
	void RenderBlock(uint64 blockStart, int32 frames, float* mix, float* left,
		float* right) override;
	void PostBlock(uint64 blockStart, int32 frames, float* mix) override;
	void StopPlaying() override { PlayNextOrStop(); }
	// Under the engine's renderer lock: gives the composition its window buffers but leaves its
	// regeneration to CompositionChanged, which whoever asked for the switch
	// (AudioRenderer::SwitchSourceComposition) runs on the player after it, outside that lock.
	void SwitchComposition(Composition* composition) override;
	bool GetPosition(uint64 engineTime, AudioSourcePosition* position) override;

private:
	// What the render thread knows of one track.
	struct PlayerTrack {
		int32 fID;
		int32 fKind;             // of the instrument
		VstInstance* fInstance;  // the plug-in of a VST instrument, else null
		Track* fAudioTrack;      // an audio track, mixed in PostBlock; null for the other kinds
		uint8 fChannel;          // zero-based
		bool fMuted;
	};
	// The tracks of one composition as CompositionChanged (or QueueNext) found them. A published
	// table holds a use of every plug-in instance it names that the host lists, given back once
	// the render thread has let go of it: an instrument changed or a track removed before
	// CompositionChanged cannot take an instance the render thread may still reach.
	struct TrackTable {
		const Composition* fComposition;
		int32 fCount;
		PlayerTrack fTracks[kMaxWindowTracks];
		VstHost* fHost;
		int32 fUseCount;
		VstInstance* fUses[kMaxWindowTracks];
	};
	// Tables: the current composition's, the queued one's, and one being filled.
	static constexpr int32 kTrackTables = 3;

	static PlayerTrack _DescribeTrack(Track* track);
	// Not the render thread: the table's uses of its plug-in instances.
	static void _TakeUses(TrackTable* table);
	static void _GiveUsesBack(TrackTable* table);
	// Not the render thread, prepare lock held: fills a free table from the composition (none
	// for null), publishes it in the slot and waits until the render thread no longer holds the
	// table it replaced.
	void _PublishTracks(Composition* composition, std::atomic<TrackTable*>* slot);
	// Render thread: the published table of the composition played, held until
	// _ReleaseTracks; null when there is none.
	const TrackTable* _HoldTracks();
	void _ReleaseTracks();
	// Render thread: the entry of the track with that ID, looked for at its index first.
	const PlayerTrack* _FindTrack(int32 index, int32 id) const;
	void _NotesOff(const PlayerTrack& track, uint64 blockStart, bool inBlock, bool rebaseSynth);
	void _RenderBlock(uint64 blockStart, int32 frames);
	void _PostBlock(uint64 blockStart, int32 frames, float* mix);

	void RestartLoop(uint64 blockStart, int32 frames, uint64* songPosition, uint64* blockEnd);
	// Controller 123 on every track's instrument at the block start. In a block (inBlock, the
	// render thread) nothing waits for a lock: the tracks are the held table's, a plug-in gets it
	// through its block list, the synthesizer and the MIDI scheduler through their render-thread
	// queues; outside one the tracks are the composition's and a plug-in gets it through its
	// timed list.
	void _AllNotesOff(Composition* composition, uint64 blockStart, bool inBlock, bool rebaseSynth);
	// The tracks' note tables (not the render thread) or the player's own windows' (render
	// thread).
	void _ResetNoteTables();
	void _ResetWindowNoteTables();
	void _PlayNextOrStop(bool renderThread);
	void _PrepareOwnComposition();
	uint64 _SongEndSample() const;
	uint64 _EndSample() const;
	// Render thread: false when the window could not be rendered (tried again next block).
	bool _ChooseWindow(int64 songTime);
	// Not the render thread.
	void _PrepareBuffers(int32 tracks);
	// Render thread: whether the buffers still hold the windows of the tracks now at their
	// places (no track was added, removed or moved since the window was rendered).
	bool _WindowMatchesTracks() const;
	void _Dispatch(uint64 blockStart, int32 frames, bool newWindow);
	void _DispatchEvent(const PlayerTrack& track, EventBuffer* buffer, int32 index, uint64 time);
	void _CallStartCallback(int32 tick, float tempo);
	float _StartTempo(int32 tick);

	int32 fBlockCountdown;
	Composition* fComposition;
	int32 fWindowStartTick;
	int64 fWindowStartSample;
	int64 fWindowEndSample;
	uint64 fStartSample;
	uint64 fSongPosition;
	uint64 fLastBlockStart;
	int64 fPendingStartSample;
	int32 fCurrentTick;
	bool fCurrentTickValid;
	int32 fWindowLength;
	// The window buffers, owned, made before they are used; the render thread reads the first
	// fWindowBufferCount.
	std::unique_ptr<EventBuffer> fWindowBufferStore[kMaxWindowTracks];
	EventBuffer* fWindowBuffers[kMaxWindowTracks];
	// The ID of the track each buffer holds the window of, -1 for none.
	int32 fWindowTrackIds[kMaxWindowTracks];
	// The composition's track-list version the windows were rendered at.
	uint32 fWindowListVersion;
	std::atomic<int32> fWindowBufferCount;
	PlatMutex fPrepareLock;
	// The track tables (filled under the prepare lock), the published ones, the one the render
	// thread holds, and the render thread's view of it.
	TrackTable fTrackTables[kTrackTables];
	std::atomic<TrackTable*> fCurrentTracks;
	std::atomic<TrackTable*> fQueuedTracks;
	std::atomic<TrackTable*> fHeldTracks;
	const TrackTable* fTracks;
	// The first tick of a window that could not be rendered; -1 = none.
	int32 fMissedFromTick;
	// The window last counted as skipped; -1 = none since the last render.
	int32 fLastSkippedTick;
	// The last rendered window took in missed windows: its events due before the block are late.
	bool fCatchUp;
	std::atomic<bool> fChangePending;
	std::atomic<int32> fSkippedWindows;
	std::atomic<int32> fDroppedEvents;
	int32 fStartTick;
	int32 fEndTick;
	uint64 fEndSample;
	int32 fLoopStartTick;
	bool fLoop;
	uint64 fOrigin;
	std::atomic<bool> fStarting;
	bool fQuietStart;
	bool fFinishWhenStopped;
	std::atomic<bool> fPlaying;
	bool fReportedPlayState;
	std::atomic<bool> fStopBlockPending;
	std::atomic<bool> fStopRampPending;
	bool fOwnsComposition;
	PList fNextQueue;
	PList fPendingChords;
	float fRampLeft;
	float fRampRight;
	bool fCallbacksEnabled;
	StartCallback fStartCallback;
	EndCallback fEndCallback;
	void* fUserData;
};
