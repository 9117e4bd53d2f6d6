// The plug-in host's share of every audio block: each live, resumed instance gets its events
// and renders, and its output is mixed in with its gain.
#pragma once

#include <atomic>
#include <memory>

#include "composition/EventBuffer.h"
#include "playback/AudioBlockProcessor.h"
#include "playback/BlockSerial.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

class VstBlockProcessor : public AudioBlockProcessor {
public:
	explicit VstBlockProcessor(VstHost* host);
	~VstBlockProcessor() override;

	VstBlockProcessor(const VstBlockProcessor&) = delete;
	VstBlockProcessor& operator=(const VstBlockProcessor&) = delete;

	// Render thread: takes the live instances the host handed over last (no lock) and readies
	// their block lists.
	void BeginBlock(const AudioBlock& block) override;
	// Render thread: drains, processes and mixes every instance.
	void ProcessBlock(AudioBlock& block) override;
	// What waits for the plug-ins is known to the engine (AudioRenderer::NoteActivity).
	bool HasPendingEvents() const override { return false; }
	// Render thread: a plug-in cannot say whether it still sounds, so only a host without a
	// resumed instance is silent.
	bool IsSilent() override;
	// Not the render thread: returns once no block that began before the call reads the live
	// instances any more.
	void WaitForBlockEnd() const { fBlockSerial.WaitForBlockEnd(); }

	// Fills a plug-in's time information from the engine's song player (source 0). Render
	// thread, or whichever thread the plug-in asks on.
	static void TimeInfoCallback(VstTimeInfo* info, int32 filterFlags);

private:
	void _RenderInstance(VstInstance* instance, AudioBlock& block);
	void _TakePieceEvents(EventBuffer* list, const AudioBlock& block, int32 first, int32 frames);

	VstHost* fHost;
	// The list of the block, and the block serial (odd from BeginBlock to the end of
	// ProcessBlock).
	const VstHost::LiveList* fList;
	BlockSerial fBlockSerial;
	std::unique_ptr<VstEventPool> fPool;
	// The block's events of the instance being rendered, while it is called in pieces.
	EventBuffer fBlockEvents;
	float* fInputs[kVstOutputPointers];
	float* fOutputs[kVstOutputPointers];
};
