// What lets the threads that hand data over to the render thread free the old data without a
// lock: the render thread counts every block it enters and leaves, and a thread that swapped in
// new data waits only for the block that may still read the old.
#pragma once

#include <atomic>

#include "framework/PTypes.h"
#include "platform/PlatTime.h"

class BlockSerial {
public:
	// The render thread (or an offline render): around every block. It reads what was handed
	// over only after Enter.
	void Enter() { fSerial.fetch_add(1); }
	void Leave() { fSerial.fetch_add(1); }

	// Any thread but the render thread, after it swapped new data in (one sequentially
	// consistent atomic store): returns once the render thread is in no block that began before,
	// so that the old data is no longer read. The render thread never waits, so this lasts at
	// most the rest of one block.
	void WaitForBlockEnd() const
	{
		uint32 serial = fSerial.load();
		if ((serial & 1) == 0)
			return;
		for (int32 spins = 0; fSerial.load() == serial; spins++)
			PlatSleepMilliseconds(spins < 100 ? 0 : 1);
	}

	// Odd while a block is being rendered.
	uint32 Value() const { return fSerial.load(std::memory_order_relaxed); }

private:
	std::atomic<uint32> fSerial{0};
};
