// What the audio engine mixes: a source is called on the render thread twice per block.
#pragma once

#include <atomic>

#include "framework/PTypes.h"

class Composition;

// Where a source that plays a song stands, for the plug-ins' time information.
struct AudioSourcePosition {
	uint64 songSample = 0;  // song sample time of the engine time asked for
	int32 tick = 0;
	float tempo = 120.0f;  // beats per minute
	int32 beatsPerBar = 4;
	bool playing = false;
	bool playStateChanged = false;  // since the previous call
};

class AudioSource {
public:
	AudioSource() : fFinished(false), fSourceId(0) {}
	virtual ~AudioSource() = default;

	AudioSource(const AudioSource&) = delete;
	AudioSource& operator=(const AudioSource&) = delete;

	// Render thread, before the synthesizer and the plug-ins render:
	// hand the block's events to the instruments. Writes no audio into mix (the synthesizer
	// writes the whole block over it). blockStart is engine sample time; mix holds frames
	// interleaved stereo floats, left and right frames floats each.
	virtual void RenderBlock(uint64 blockStart, int32 frames, float* mix, float* left,
		float* right) = 0;
	// Render thread, after every instrument has rendered: add audio.
	virtual void PostBlock(uint64 blockStart, int32 frames, float* mix) = 0;

	// Optional parts, each a no-op unless the source plays songs.
	// Renderer lock held, any thread: end the current run (play the next one when queued).
	virtual void StopPlaying() {}
	// Renderer lock held, any thread: play this composition from now on.
	virtual void SwitchComposition(Composition* composition) { (void)composition; }
	// Any thread (plug-ins ask from the render thread): the position at an engine time; false
	// when the source has none.
	virtual bool GetPosition(uint64 engineTime, AudioSourcePosition* position)
	{
		(void)engineTime;
		(void)position;
		return false;
	}

	// Render thread: whether the source may still make sound or send events; while no source
	// is active and the instruments are quiet, the engine renders nothing.
	virtual bool IsActive() const { return true; }
	// Render thread: whether the source asks for Prepare; the engine's helper thread calls it
	// off the render thread, with the renderer lock held (so the source stays in the list).
	virtual bool NeedsPreparation() const { return false; }
	virtual void Prepare() {}

	// Any thread. A finished source is taken off the list at the start of the next block and
	// deleted by the engine, off the render thread.
	void SetFinished(bool finished = true) { fFinished.store(finished, std::memory_order_release); }
	bool IsFinished() const { return fFinished.load(std::memory_order_acquire); }

	// Given by AudioRenderer::AddSource; an element, a context or any other key cast to a number.
	uintptr_t SourceId() const { return fSourceId; }
	void SetSourceId(uintptr_t id) { fSourceId = id; }

	// The engine's: the render thread marks a finished source, once, for its helper thread to
	// take off the list; true the first time.
	bool ClaimRemoval() { return !fRemovalClaimed.exchange(true, std::memory_order_acq_rel); }
	void ResetRemoval() { fRemovalClaimed.store(false, std::memory_order_release); }
	bool IsRemovalClaimed() const { return fRemovalClaimed.load(std::memory_order_acquire); }

private:
	std::atomic<bool> fFinished;
	std::atomic<bool> fRemovalClaimed{false};
	uintptr_t fSourceId;
};
