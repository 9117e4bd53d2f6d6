// Waiting for a point of the monotonic clock, for threads that stand in for an audio device.
#pragma once

#include <cstdint>

// Sleeps until PlatMonotonicMicroseconds reaches the deadline; returns at once when it has.
void PlatSleepUntilMonotonic(int64_t deadline);

// A wake-up call from a real-time thread to a helper thread: Signal neither allocates nor locks
// (it may be called from a device callback); Wait is for the helper.
class PlatRealtimeSignal {
public:
	PlatRealtimeSignal();
	~PlatRealtimeSignal();

	PlatRealtimeSignal(const PlatRealtimeSignal&) = delete;
	PlatRealtimeSignal& operator=(const PlatRealtimeSignal&) = delete;

	void Signal();
	// Waits for a signal or the timeout (microseconds; below 0 without limit); true when
	// signalled. Several signals before a wait may wake it several times.
	bool Wait(int64_t timeoutMicroseconds);

private:
	alignas(16) unsigned char fStorage[64];
};
