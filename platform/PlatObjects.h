// The process's table of shareable objects (counting semaphores with their "deleted" events and
// memory mappings), named by small integer handles the way kernel handles name them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "PlatMutex.h"

// 0 is never a valid handle.
typedef uint32_t PlatHandle;

// A counting semaphore together with the "deleted" flag that its event handle sets. Waiters see
// the deletion before any count. Taking an available count and releasing without waiters are
// single atomic operations; only a thread that must wait takes the mutex.
class PlatSemaphoreObject {
public:
	enum WaitResult {
		kAcquired,
		kTimedOut,
		kDeleted
	};

	PlatSemaphoreObject(int32_t initialCount, int32_t maxCount);
	// Waits for releases still under way: a waiter woken by one may drop the last reference to
	// the semaphore before the release has returned.
	~PlatSemaphoreObject();

	PlatSemaphoreObject(const PlatSemaphoreObject&) = delete;
	PlatSemaphoreObject& operator=(const PlatSemaphoreObject&) = delete;

	// A negative timeout waits without limit; 0 only tries.
	WaitResult Acquire(int64_t timeoutMicroseconds);
	// False when the count would pass the maximum (nothing is added then).
	bool Release(int32_t count);
	// Wakes every waiter, now and later, with kDeleted.
	void MarkDeleted();
	bool IsDeleted();
	int32_t Count();

private:
	bool _TryTake();

	PlatMutex fMutex;
	PlatCondition fCondition;
	std::atomic<int32_t> fCount;
	// Releases under way; beside the count, whose cache line a release holds anyway.
	std::atomic<int32_t> fReleasing;
	const int32_t fMaxCount;
	// Threads inside the waiting part of Acquire; a release wakes them only when there are any.
	std::atomic<int32_t> fWaiters;
	std::atomic<bool> fDeleted;
};

// Shared memory that views map; it lives while a handle or a view refers to it.
class PlatMappingObject {
public:
	// Rounds nothing: size must already be a multiple of the page size.
	static std::shared_ptr<PlatMappingObject> Create(size_t size);
	~PlatMappingObject();

	PlatMappingObject(const PlatMappingObject&) = delete;
	PlatMappingObject& operator=(const PlatMappingObject&) = delete;

	size_t Size() const { return fSize; }
	// Maps a view of the whole mapping, read-only or read-write; with exact true only at
	// address (else null). Null when the system refuses.
	void* MapView(void* address, bool exact, bool writable);
	static void UnmapView(void* address, size_t size);

private:
	PlatMappingObject(int fd, size_t size) : fFd(fd), fSize(size) {}

	int fFd;
	size_t fSize;
};

enum PlatHandleKind {
	kPlatSemaphoreHandle,
	kPlatEventHandle,
	kPlatMappingHandle
};

// Creates a semaphore and its deleted event under two new handles; false when the table is full.
bool PlatCreateSemaphore(int32_t initialCount, int32_t maxCount, PlatHandle* semaphore,
	PlatHandle* deletedEvent);
// The semaphore that the handle (of the given kind: semaphore or event) names; null when none.
std::shared_ptr<PlatSemaphoreObject> PlatLookupSemaphore(PlatHandle handle, PlatHandleKind kind);

// Creates a mapping of size bytes (a multiple of the page size) under a new handle; 0 on failure.
PlatHandle PlatCreateMapping(size_t size);
std::shared_ptr<PlatMappingObject> PlatLookupMapping(PlatHandle handle);

// A second handle to the same object; 0 when the handle names nothing.
PlatHandle PlatDuplicateHandle(PlatHandle handle);
// False when the handle names nothing.
bool PlatCloseHandle(PlatHandle handle);
