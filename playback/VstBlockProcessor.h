// The plug-in host's share of every audio block: each live, resumed instance gets its events
// and renders, and its output is mixed in with its gain.
#pragma once

#include <memory>

#include "playback/AudioBlockProcessor.h"
#include "playback/VstInstance.h"

class VstHost;

class VstBlockProcessor : public AudioBlockProcessor {
public:
	explicit VstBlockProcessor(VstHost* host);
	~VstBlockProcessor() override;

	VstBlockProcessor(const VstBlockProcessor&) = delete;
	VstBlockProcessor& operator=(const VstBlockProcessor&) = delete;

	// Render thread: takes the instance-list lock (never waiting) and readies the block lists.
	void BeginBlock(const AudioBlock& block) override;
	// Render thread: drains, processes and mixes every instance; releases the lock.
	void ProcessBlock(AudioBlock& block) override;

	// Fills a plug-in's time information from the engine's song player (source 0). Render
	// thread, or whichever thread the plug-in asks on.
	static void TimeInfoCallback(VstTimeInfo* info, int32 filterFlags);

private:
	void _RenderInstance(VstInstance* instance, AudioBlock& block);

	VstHost* fHost;
	bool fLocked;
	std::unique_ptr<VstEventPool> fPool;
	float* fInputs[kVstOutputPointers];
	float* fOutputs[kVstOutputPointers];
};
