// The engine's hook for the instruments that render inside a block: the built-in synthesizer and
// the plug-in host install one processor each; the engine knows neither.
#pragma once

#include "framework/PTypes.h"

// The block being rendered. mix is interleaved stereo (frames × 2 floats); left and right are
// scratch arrays of frames floats for an instrument's separate outputs, zeroed at block start and
// free for any processor to overwrite.
struct AudioBlock {
	uint64 start;  // engine sample time of the block's first frame
	int32 frames;
	int32 sampleRate;
	float* mix;
	float* left;
	float* right;
	// Room of mix, left and right, in frames (the most a block can have).
	int32 capacityFrames;
};

// Stages: processors run in ascending stage order, after every source's RenderBlock and before
// every source's PostBlock. The synthesizer writes the whole mix (replacing it), so it comes
// first; plug-ins add into the mix after it.
enum {
	kAudioStageSynthesizer = 100,
	kAudioStagePlugins = 200,
};

class AudioBlockProcessor {
public:
	virtual ~AudioBlockProcessor() = default;

	// Render thread, before any source renders (empty per-block lists, set their start time).
	// Never allocates, takes a lock another thread may hold, waits, logs or touches files.
	virtual void BeginBlock(const AudioBlock& block) { (void)block; }
	// Render thread, in stage order: render into block.mix.
	virtual void ProcessBlock(AudioBlock& block) = 0;
	// Render thread: a block the engine did not render (nothing sounded: it went out as plain
	// silence); whatever clock the processor keeps moves on with it, so that an event timed from
	// the device clock meanwhile plays at its time in the next block rendered.
	virtual void SkipBlock(const AudioBlock& block) { (void)block; }

	// Render thread, between blocks: whether events wait to be played in a later block (the
	// engine keeps rendering while they do, even through silence).
	virtual bool HasPendingEvents() const { return true; }
	// Render thread, between blocks: whether the processor renders silence from now on until
	// a new event comes, and would be left exactly as it is by rendering it (no voice sounds or
	// releases, no effect's tail rings). False when it cannot tell (a hosted plug-in): the
	// engine then renders every block.
	virtual bool IsSilent() { return false; }
	// Any thread: a count that changes whenever something may start to sound (an event, an
	// immediate note); an idle engine renders again when it changed.
	virtual uint32 ActivitySerial() const { return 0; }
};
