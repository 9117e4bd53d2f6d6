// The framework lock: recursive, named for identification, and released for every waiter once
// it is being destroyed.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/PlatMutex.h"

#include "PTypes.h"

class PLocker {
public:
	// Longest lock name kept, the NUL included.
	static constexpr size_t kNameSize = 32;

	// Named after the text behind the last '/', cut to its last 31 characters; "nnl" for null.
	explicit PLocker(const char* name = nullptr);
	// Every thread waiting in Lock, and every later caller, gets false; the lock is freed once
	// the last of those waiters has left.
	~PLocker();

	PLocker(const PLocker&) = delete;
	PLocker& operator=(const PLocker&) = delete;

	// Waits without limit; false when the lock is being destroyed (then it is not held). Not on
	// a thread with the real-time mark, unless that thread holds the lock already (a debug
	// build stops there).
	[[nodiscard]] bool Lock();
	// Takes the lock only when it is free or already held by the calling thread; never waits.
	// For real-time threads, which do without what the lock guards rather than wait for it.
	[[nodiscard]] bool TryLock();
	// Waits like Lock (and is checked like it), but gives up (false, not held) once cancel is true. Whoever sets cancel
	// calls WakeWaiters afterwards, so that the waiters look at it again.
	[[nodiscard]] bool LockUnless(const std::atomic<bool>& cancel);
	void WakeWaiters();
	// Releases one level; nothing when the calling thread does not hold the lock.
	void Unlock();

	status_t InitCheck() const { return P_OK; }
	// Held by any thread.
	bool IsLocked() const { return fLockCount.load(std::memory_order_acquire) > 0; }
	// Takes nothing: cheap enough for the checks of a lock the caller must hold.
	bool IsLockedByCurrentThread() const;
	// Threads waiting in Lock right now.
	int32 CountWaiters();

	const char* Name() const { return fName; }
	// Applies the same rule as the constructor.
	void SetName(const char* name);

private:
	std::atomic<int32> fLockCount;
	PlatMutex fMutex;
	PlatCondition fCondition;
	std::atomic<uint32> fOwner;  // thread id, 0 when free; written under fMutex
	int32 fDepth;
	int32 fWaiters;
	bool fDeleted;
	char fName[kNameSize];
};

// Holds a PLocker for one scope; IsLocked tells whether Lock succeeded.
class PAutoLocker {
public:
	explicit PAutoLocker(PLocker* locker) : fLocker(locker), fLocked(locker && locker->Lock()) {}
	~PAutoLocker()
	{
		if (fLocked)
			fLocker->Unlock();
	}

	PAutoLocker(const PAutoLocker&) = delete;
	PAutoLocker& operator=(const PAutoLocker&) = delete;

	bool IsLocked() const { return fLocked; }

private:
	PLocker* fLocker;
	bool fLocked;
};
