// Helpers of the engine tests: waiting on the render thread, and sources that record their calls
// or add a fixed signal.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/PlatTime.h"
#include "playback/AudioRenderer.h"
#include "support/Wait.h"

// Waits until the engine has answered every request but the one that always stays pending.
inline bool WaitForRenderer(AudioRenderer& engine, int64 blocks)
{
	return WaitUntil([&] { return engine.RenderedBlocks() + engine.IdleBlocks() >= blocks; });
}

// Records each call as (kind, block start); kind 'R' render, 'P' post, 'S' stop. Adds a constant
// to the mix in PostBlock, and may finish itself during a chosen render.
class RecordingSource : public AudioSource {
public:
	explicit RecordingSource(std::atomic<int32>* deletions = nullptr, float level = 0.0f) :
		fDeletions(deletions),
		fLevel(level),
		fFinishAtRender(-1)
	{
	}
	~RecordingSource() override
	{
		if (fDeletions != nullptr)
			fDeletions->fetch_add(1);
	}

	void RenderBlock(uint64 blockStart, int32 frames, float* mix, float* left,
		float* right) override
	{
		(void)mix;
		(void)left;
		(void)right;
		std::lock_guard<std::mutex> guard(fMutex);
		fCalls.push_back({'R', blockStart, frames});
		if (fFinishAtRender >= 0 && --fFinishAtRender < 0)
			SetFinished();
	}
	void PostBlock(uint64 blockStart, int32 frames, float* mix) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fCalls.push_back({'P', blockStart, frames});
		for (int32 i = 0; i < 2 * frames; i++)
			mix[i] += fLevel;
	}
	void StopPlaying() override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fCalls.push_back({'S', 0, 0});
	}

	struct Call {
		char kind;
		uint64 start;
		int32 frames;
	};
	std::vector<Call> Calls()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fCalls;
	}
	// Finishes itself during the render call after this many more.
	void FinishAfterRenders(int32 renders) { fFinishAtRender = renders; }

private:
	std::atomic<int32>* fDeletions;
	float fLevel;
	std::atomic<int32> fFinishAtRender;
	std::mutex fMutex;
	std::vector<Call> fCalls;
};
