// A device of the engine's own: a thread that asks for one buffer per period on the monotonic
// clock. It is the clock of "Audio Disabled" (the output is dropped) and the headless device of
// tests and benchmarks (the output is handed to a capture function).
#pragma once

#include <atomic>
#include <memory>

#include "framework/PTypes.h"

class PThread;
class PlatRealtimeSignal;

class ClockedDevice {
public:
	// Device thread: fill left and right with frames samples each. Must not block.
	typedef void (*FillFunc)(void* cookie, float* left, float* right, int32 frames);
	// Device thread, after each fill: what the device "played".
	typedef void (*CaptureFunc)(void* cookie, const float* left, const float* right, int32 frames);

	ClockedDevice();
	// Stops the thread.
	~ClockedDevice();

	ClockedDevice(const ClockedDevice&) = delete;
	ClockedDevice& operator=(const ClockedDevice&) = delete;

	// Caller's thread. Buffers for periodFrames (1 .. kMaxPeriodFrames) are made here; with
	// paced false no thread runs and Step drives the device. 0, or P_BAD_VALUE.
	[[nodiscard]] status_t Start(int32 sampleRate, int32 periodFrames, FillFunc fill,
		void* fillCookie, bool paced = true);
	// Signals the thread and joins it; safe when not started.
	void Stop();
	// Caller's thread, unpaced devices only: one period now.
	void Step(int32 periods = 1);

	void SetCapture(CaptureFunc capture, void* cookie);

	bool IsRunning() const { return fRunning.load(std::memory_order_acquire); }
	int32 SampleRate() const { return fSampleRate; }
	int32 PeriodFrames() const { return fPeriodFrames; }
	// Periods delivered so far, and those that came later than their deadline by more than one
	// period (the thread was not scheduled in time).
	int64 Periods() const { return fPeriods.load(std::memory_order_relaxed); }
	int64 LatePeriods() const { return fLatePeriods.load(std::memory_order_relaxed); }

	// The longest block "Audio Disabled" can imply (16 bits).
	static constexpr int32 kMaxPeriodFrames = 65536;

private:
	static int32 _ThreadMain(void* device);
	void _Period();

	std::unique_ptr<float[]> fLeft;
	std::unique_ptr<float[]> fRight;
	std::unique_ptr<PThread> fThread;
	std::unique_ptr<PlatRealtimeSignal> fWake;
	FillFunc fFill;
	void* fFillCookie;
	std::atomic<CaptureFunc> fCapture;
	std::atomic<void*> fCaptureCookie;
	int32 fSampleRate;
	int32 fPeriodFrames;
	std::atomic<bool> fRunning;
	std::atomic<int64> fPeriods;
	std::atomic<int64> fLatePeriods;
};
