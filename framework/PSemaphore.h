// Counting semaphores with a "deleted" event that wakes every waiter; named by an id triple.
#pragma once

#include <atomic>
#include <memory>

#include "PTypes.h"

class PlatSemaphoreObject;

// The largest count a semaphore holds.
constexpr int32 P_SEMAPHORE_MAX_COUNT = 0x7FFFFFFF;

// Process id, semaphore handle, deleted-event handle.
struct PSemaphoreId {
	uint32 processId;
	uint32 semaphore;
	uint32 event;
};

class PSemaphore {
public:
	// A null name or a negative count gives P_BAD_VALUE; the name is not used otherwise.
	PSemaphore(const char* name, int32 initialCount);
	// Attaches to an existing semaphore of this process; another process's gives -1.
	PSemaphore(uint32 processId, uint32 semaphoreHandle, uint32 eventHandle);
	// Closes the handles this object created; never deletes the semaphore for its other users.
	~PSemaphore();

	PSemaphore(const PSemaphore&) = delete;
	PSemaphore& operator=(const PSemaphore&) = delete;

	// P_DELETED once the semaphore was deleted through any of its objects.
	status_t InitCheck();
	void GetId(uint32 id[3]) const;
	PSemaphoreId Id() const { return {fProcessId, fSemaphore, fEvent}; }

	// 0xFFFFFFFF waits without limit, -1 or below 1000 microseconds does not wait. 0, or
	// P_TIMED_OUT, P_DELETED, P_NO_INIT, P_BAD_SEM.
	[[nodiscard]] status_t Acquire(ptime_t timeout);
	// -1 when the count would pass P_SEMAPHORE_MAX_COUNT; P_BAD_VALUE for a count below 1.
	status_t Release(int32 count = 1);
	// Wakes every waiter with P_DELETED and closes the handles.
	status_t Delete();

private:
	uint32 fProcessId;
	uint32 fSemaphore;
	uint32 fEvent;
	// Waiters on several threads record a deletion here.
	std::atomic<status_t> fStatus;
	bool fOwnsHandles;
	std::shared_ptr<PlatSemaphoreObject> fObject;
};
