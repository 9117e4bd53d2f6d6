// A second JACK client that records what another client plays on the test's server: the first
// input's frames from the first one captured, for tests that hear the program's output.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "framework/PTypes.h"
#include "platform/PlatJackAudio.h"
#include "support/Wait.h"

class JackCapture {
public:
	explicit JackCapture(int64 frames) :
		fLeft(new float[frames]()),
		fCapacity(frames),
		fCycles(new Cycle[frames / kShortestPeriod + 1]),
		fCycleCapacity(frames / kShortestPeriod + 1)
	{
	}

	// One input port, activated without connections.
	bool Open(const char* clientName, const char* server)
	{
		return fClient.Open(clientName, server, _Process, nullptr, this) == 0
			&& fClient.RegisterPorts(1, 0) == 0 && fClient.Activate(false) == 0;
	}
	PlatJackClient& Client() { return fClient; }
	// Connects the input to the first output of the program under test, trying each client name
	// it may have taken (its MIDI input may have taken "Melvanta" first) until one answers, for
	// up to the wait's deadline; false when none answers.
	bool ConnectToProgram()
	{
		return WaitUntil([&] {
			for (const char* client : {"Melvanta", "Melvanta-01", "Melvanta-02"}) {
				const std::string port = std::string(client) + ":out_1";
				if (fClient.Connect(port.c_str(), fClient.InputPortName(0)) == 0)
					return true;
			}
			return false;
		});
	}
	int64 Frames() const { return fWritten.load(); }
	// The captured frame that the server's frame time names; -1 when it fell in no cycle
	// captured (before the first or after the last, or in cycles the server skipped).
	int64 IndexOfFrameTime(uint32 frame) const
	{
		for (int64 i = fCycleCount.load() - 1; i >= 0; i--) {
			const Cycle& cycle = fCycles[i];
			const uint32 into = frame - cycle.frameTime;
			if (into < cycle.frames)
				return cycle.index + into;
		}
		return -1;
	}
	// The frames captured so far: Frames() of them.
	const float* Samples() const { return fLeft.get(); }
	// Mean square of the frames [from, to).
	double Energy(int64 from, int64 to) const
	{
		double sum = 0;
		int64 n = 0;
		for (int64 i = std::max<int64>(from, 0); i < std::min(to, Frames()); i++, n++)
			sum += (double)fLeft[i] * fLeft[i];
		return n > 0 ? sum / (double)n : 0.0;
	}
	// A frame further from nought than this is sound.
	static constexpr float kSoundLevel = 1e-3f;
	// The first frame at or after from that is not silent; -1 for none.
	int64 FirstSoundAfter(int64 from) const
	{
		for (int64 i = std::max<int64>(from, 0); i < Frames(); i++) {
			if (std::fabs(fLeft[i]) > kSoundLevel)
				return i;
		}
		return -1;
	}

	// The longest run of exact silence among the frames [from, to), in frames, and where it
	// starts (at, when given): a client that did not fill its period leaves zeros.
	int64 LongestSilence(int64 from, int64 to, int64* at = nullptr) const
	{
		int64 longest = 0, start = -1;
		to = std::min(to, Frames());
		for (int64 i = std::max<int64>(from, 0), run = 0; i < to; i++) {
			run = fLeft[i] == 0.0f ? run + 1 : 0;
			if (run > longest) {
				longest = run;
				start = i - run + 1;
			}
		}
		if (at != nullptr)
			*at = start;
		return longest;
	}
	// The most frames of the server's clock that went by uncaptured between two cycles
	// captured within the frames [from, to), and the captured frame after them (at, when
	// given): cycles the server skipped, or ran without this client.
	int64 LongestSkip(int64 from, int64 to, int64* at = nullptr) const
	{
		int64 longest = 0, where = -1;
		const int64 count = fCycleCount.load();
		for (int64 i = 1; i < count; i++) {
			const Cycle& before = fCycles[i - 1];
			const Cycle& cycle = fCycles[i];
			if (cycle.index < from || cycle.index >= to)
				continue;
			const int64 skipped =
				(int64)(uint32)(cycle.frameTime - before.frameTime) - (int64)before.frames;
			if (skipped > longest) {
				longest = skipped;
				where = cycle.index;
			}
		}
		if (at != nullptr)
			*at = where;
		return longest;
	}
	// The frames of the last cycle captured; 0 before the first.
	int64 PeriodFrames() const
	{
		const int64 count = fCycleCount.load();
		return count > 0 ? fCycles[count - 1].frames : 0;
	}

private:
	static void _Process(void* cookie, uint32_t frames)
	{
		JackCapture* self = (JackCapture*)cookie;
		const float* left = self->fClient.InputBuffer(0, frames);
		const int64 at = self->fWritten.load();
		const int64 count = std::min<int64>(frames, self->fCapacity - at);
		if (left == nullptr || count <= 0)
			return;
		const int64 cycle = self->fCycleCount.load();
		if (cycle < self->fCycleCapacity) {
			self->fCycles[cycle] = {at, self->fClient.CycleStartFrame(), (uint32)count};
			self->fCycleCount.store(cycle + 1);
		}
		memcpy(self->fLeft.get() + at, left, (size_t)count * sizeof(float));
		self->fWritten.store(at + count);
	}

	// Where each cycle's frames went.
	struct Cycle {
		int64 index;
		uint32 frameTime;
		uint32 frames;
	};
	static constexpr int64 kShortestPeriod = 16;

	std::unique_ptr<float[]> fLeft;
	int64 fCapacity;
	std::atomic<int64> fWritten{0};
	std::unique_ptr<Cycle[]> fCycles;
	int64 fCycleCapacity;
	std::atomic<int64> fCycleCount{0};
	// Last, so that it is closed (its process callback ended) before the buffer goes.
	PlatJackClient fClient;
};
