// Sleeping, the system clock, ids, atomic counters and processor checks over the platform layer.
#include "PSystem.h"

#include <atomic>

#include "platform/PlatObjects.h"
#include "platform/PlatThread.h"
#include "platform/PlatTime.h"

// Microseconds from 1601-01-01 to 1970-01-01.
static constexpr int64 kEpochDifference = 11644473600LL * 1000000LL;

status_t SnoozeMicroseconds(ptime_t duration)
{
	PlatSleepMilliseconds(duration / 1000);
	return P_OK;
}

status_t SnoozeUntil(ptime_t t)
{
	ptime_t now = SystemTimeMicroseconds();
	if (t <= now)
		return P_OK;
	return SnoozeMicroseconds(t - now);
}

ptime_t SystemTimeMicroseconds()
{
	return PlatWallMicroseconds() + kEpochDifference;
}

uint32 CurrentThreadId()
{
	// The kernel's thread id never changes for a thread; asking once spares a system call.
	thread_local uint32 id = PlatCurrentThreadId();
	return id;
}

uint32 CurrentProcessId()
{
	return PlatCurrentProcessId();
}

void SetThreadName(const char* name)
{
	PlatSetCurrentThreadName(name);
}

int32 AtomicIncrement(int32* value)
{
	return std::atomic_ref<int32>(*value).fetch_add(1) + 1;
}

int32 AtomicDecrement(int32* value)
{
	return std::atomic_ref<int32>(*value).fetch_sub(1) - 1;
}

namespace {

// Two threads asking at once compute the same answer; the flags only spare the question.
struct CpuFlag {
	std::atomic<bool> asked{false};
	std::atomic<bool> result{false};

	bool Get(int bit)
	{
		if (!asked.load(std::memory_order_acquire)) {
			result.store(PlatCpuFeatureEdx(bit), std::memory_order_relaxed);
			asked.store(true, std::memory_order_release);
		}
		return result.load(std::memory_order_relaxed);
	}
};

CpuFlag sMMX, sSSE, sSSE2;

}  // namespace

bool CpuHasMMX()
{
	return sMMX.Get(23);
}

bool CpuHasSSE()
{
	return sSSE.Get(25);
}

bool CpuHasSSE2()
{
	return sSSE2.Get(26);
}

uint32 DuplicateProcessHandle(uint32 processId, uint32 handle)
{
	if (processId != PlatCurrentProcessId())
		return 0;
	return PlatDuplicateHandle(handle);
}

int64 TimeoutMilliseconds(ptime_t timeout)
{
	if (timeout == P_INFINITE_TIMEOUT)
		return -1;
	int64 milliseconds = timeout / 1000;
	return milliseconds < 0 ? 0 : milliseconds;
}
