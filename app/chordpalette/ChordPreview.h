// Chord previews: a chord sounded at once on the preview instruments or the armed tracks'
// instruments, silenced again on request, on a button's release or by the "PreviewCounter"
// thread three seconds after a short click.
#pragma once

#include <atomic>

#include "app/edits/EditorServices.h"
#include "framework/PTypes.h"

class Chord;
class Instrument;
class Scale;

// What a view previews on (its "Preview:" menu).
enum : int32 {
	kChordPreviewNone = 0,
	kChordPreviewChord = 1,
	kChordPreviewChordAndBass = 2,
	kChordPreviewActiveTrack = 3
};

// ORed into a mode word: chord notes above 67 sound an octave lower ("Play Root Position" off).
constexpr int32 ChordPreviewFoldHigh = 0x8000;

constexpr int32 kChordPreviewVelocity = 100;
constexpr int32 kBassPreviewVelocity = 127;
// A release sooner than this after the sound began lets it ring on until the ring-on time.
constexpr int64 kPreviewReleaseThreshold = 300000;
constexpr int64 kPreviewRingOnTime = 3000000;
constexpr int64 kPreviewPollPeriod = 100000;

// Where preview notes go: the audio engine's live dispatch, unless a test installs its own.
struct ChordPreviewOutput {
	void (*noteOn)(Instrument* instrument, int32 channel, int32 key, int32 velocity);
	// All notes off now, queued events dropped.
	void (*silence)(Instrument* instrument, int32 channel);
};
// Null puts the engine back.
void SetChordPreviewOutput(const ChordPreviewOutput* output);

// Any thread but a real-time one. Mode 3 reads the open composition's tracks under the song
// lock, so neither is called with the song lock held by another thread that waits for the
// caller. A mode of 0 does nothing; any mode above 2 is "Active Track".
void PlayChordPreview(int32 modeWord, const Chord* chord, const Scale* scale);
void StopChordPreview(int32 modeWord);

// The lowest key at or above the setting "basslowestnote" with the bass's pitch class.
int32 PlaceBassPitch(int32 pitch);

// The timed stop of previews: one thread for every user, polling every 100 ms.
class PreviewCounter {
public:
	// When the last PlayChordPreview sounded (system time, microseconds); 0 before any.
	static std::atomic<int64> startTime;
	// When the thread must stop the preview; 0: no stop pending.
	static std::atomic<int64> stopTime;
	static std::atomic<int32> stopMode;

	// Reference-counted; the last Stop ends the thread and waits for it (at most one poll).
	static void Start();
	static void Stop();
	static bool IsRunning();

	// What a press's release does with the preview of that mode at now: rings on when released
	// within the threshold, else stops now.
	static void Release(int32 mode, int64 now);
	// The stop at the ring-on time without a release (suggestions, overflow entries).
	static void ArmStop(int32 mode);
	// One poll of the thread at now: stops a pending preview whose time has passed. True when
	// it stopped one.
	static bool Poll(int64 now);

private:
	static int32 _ThreadMain(void* unused);
};
