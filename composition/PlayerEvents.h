// What the song player plays of one track: a render of the whole song that the editor's side
// makes and never changes once it is handed over, so that the real-time thread reads it without
// a lock while the editor builds the next one beside it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/PTypes.h"
#include "phrases/Modificator.h"

#include "EventBuffer.h"

class TempoMap;

// The player renders the song in windows of this many ticks (one beat), each starting at a
// multiple of it.
constexpr int32 kPlayerWindowTicks = 256;

// One audio placement of an audio track: its interleaved samples, shared with the phrase they
// came from, so that they outlive an edit that deletes it.
struct PlayerAudioClip {
	int32 fStartTick;
	std::shared_ptr<const float[]> fSamples;
	int32 fChannels;
	int32 fFrames;
};

class PlayerEvents {
public:
	PlayerEvents();
	~PlayerEvents();

	PlayerEvents(const PlayerEvents&) = delete;
	PlayerEvents& operator=(const PlayerEvents&) = delete;

	// Changes with every render of any track: two renders never share one.
	uint32 Serial() const { return fSerial; }
	int32 TrackID() const { return fTrackID; }

	// --- Notes and controllers (any thread, no lock once handed over) ---
	// Stamped in ticks, in the order Track::Render writes them.
	const EventBuffer& Events() const { return fEvents; }
	// The events every window starts with: the values of the constant controller lanes.
	int32 CountWindowStartEvents() const { return (int32)fWindowStart.size(); }
	const TrackEvent& WindowStartEventAt(int32 index) const { return fWindowStart[(size_t)index]; }
	// Whether a note of the key sounds into the window that starts at windowTick: its note-on
	// lies before it and its note-off at or after it (or never comes).
	bool SoundsInto(int32 windowTick, int32 key) const;

	// --- Audio (an audio track's) ---
	// In the order of their start ticks.
	int32 CountAudioClips() const { return (int32)fClips.size(); }
	const PlayerAudioClip& AudioClipAt(int32 index) const { return fClips[(size_t)index]; }
	// The track's gain envelope (its first variation), null without one; read only.
	const Modificator* AudioGain() const { return fAudioGain.get(); }
	// Adds the clips' samples of the block at song sample time (frames frames) into the
	// interleaved stereo buffer, with the gain envelope; the tempo map places the clips. Never
	// allocates or waits: the render thread's.
	void MixAudio(TempoMap* tempoMap, uint64 time, float* buffer, int32 frames) const;

	// --- Building (the editor's side, before the events are handed over) ---
	void SetTrackID(int32 id) { fTrackID = id; }
	EventBuffer* MutableEvents() { return &fEvents; }
	void AddWindowStartEvent(uint8 kind, uint8 value, uint8 key);
	void AddAudioClip(const PlayerAudioClip& clip) { fClips.push_back(clip); }
	void SetAudioGain(const Modificator* gain);
	// After the events are in: notes which sound into each window.
	void IndexSoundingNotes();

private:
	// Two words per window: a bit per key that sounds into it.
	static constexpr int32 kWordsPerWindow = 2;

	uint32 fSerial;
	int32 fTrackID;
	EventBuffer fEvents;
	std::vector<TrackEvent> fWindowStart;
	std::vector<uint64> fSounding;
	// The keys still sounding after the last event, for every window beyond the index.
	uint64 fSoundingAfter[kWordsPerWindow];
	std::vector<PlayerAudioClip> fClips;
	std::unique_ptr<Modificator> fAudioGain;
};
