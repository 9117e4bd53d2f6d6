// The framework lock over a plain mutex and condition: owner, depth, waiters and a deleted flag.
#include "PLocker.h"

#include <cstring>

#include "platform/PlatDebug.h"

#include "PStringUtils.h"
#include "PSystem.h"

PLocker::PLocker(const char* name) :
	fLockCount(0),
	fOwner(0),
	fDepth(0),
	fWaiters(0),
	fDeleted(false)
{
	fName[0] = '\0';
	SetName(name);
}

PLocker::~PLocker()
{
	fMutex.LockBriefly();
	fDeleted = true;
	fCondition.Broadcast();
	// The waiters still use the mutex and the condition on their way out.
	while (fWaiters > 0)
		fCondition.Wait(fMutex);
	fMutex.Unlock();
}

bool PLocker::Lock()
{
	uint32 self = CurrentThreadId();
	PlatMutexLocker locker(fMutex, kPlatBriefly);
	if (fDeleted)
		return false;
	if (fOwner.load(std::memory_order_relaxed) != self) {
		// Only a thread that already holds the lock takes it again without waiting.
		P_VERIFY_NOT_REAL_TIME();
		fWaiters++;
		while (!fDeleted && fOwner.load(std::memory_order_relaxed) != 0)
			fCondition.Wait(fMutex);
		fWaiters--;
		if (fDeleted) {
			// The destructor waits for the last waiter to leave.
			if (fWaiters == 0)
				fCondition.Broadcast();
			return false;
		}
		fOwner.store(self, std::memory_order_relaxed);
	}
	fDepth++;
	fLockCount.fetch_add(1, std::memory_order_acq_rel);
	return true;
}

bool PLocker::TryLock()
{
	uint32 self = CurrentThreadId();
	// The inner mutex is only ever held for a few instructions, never across a wait.
	PlatMutexLocker locker(fMutex, kPlatBriefly);
	const uint32 owner = fOwner.load(std::memory_order_relaxed);
	if (fDeleted || (owner != 0 && owner != self))
		return false;
	fOwner.store(self, std::memory_order_relaxed);
	fDepth++;
	fLockCount.fetch_add(1, std::memory_order_acq_rel);
	return true;
}

bool PLocker::LockUnless(const std::atomic<bool>& cancel)
{
	uint32 self = CurrentThreadId();
	PlatMutexLocker locker(fMutex, kPlatBriefly);
	if (fDeleted || cancel.load(std::memory_order_acquire))
		return false;
	if (fOwner.load(std::memory_order_relaxed) != self) {
		P_VERIFY_NOT_REAL_TIME();
		fWaiters++;
		while (!fDeleted && fOwner.load(std::memory_order_relaxed) != 0
			&& !cancel.load(std::memory_order_acquire))
			fCondition.Wait(fMutex);
		fWaiters--;
		if (fDeleted || fOwner.load(std::memory_order_relaxed) != 0
			|| cancel.load(std::memory_order_acquire)) {
			if (fDeleted && fWaiters == 0)
				fCondition.Broadcast();
			return false;
		}
		fOwner.store(self, std::memory_order_relaxed);
	}
	fDepth++;
	fLockCount.fetch_add(1, std::memory_order_acq_rel);
	return true;
}

void PLocker::WakeWaiters()
{
	PlatMutexLocker locker(fMutex, kPlatBriefly);
	fCondition.Broadcast();
}

void PLocker::Unlock()
{
	uint32 self = CurrentThreadId();
	PlatMutexLocker locker(fMutex, kPlatBriefly);
	if (fOwner.load(std::memory_order_relaxed) != self || fDepth <= 0)
		return;
	fLockCount.fetch_sub(1, std::memory_order_acq_rel);
	if (--fDepth == 0) {
		fOwner.store(0, std::memory_order_relaxed);
		if (fWaiters > 0)
			fCondition.Broadcast();
	}
}

bool PLocker::IsLockedByCurrentThread() const
{
	// Only the owner itself clears its id, so the id read without the mutex is its own exactly
	// while it holds the lock.
	return fOwner.load(std::memory_order_relaxed) == CurrentThreadId();
}

int32 PLocker::CountWaiters()
{
	PlatMutexLocker locker(fMutex, kPlatBriefly);
	return fWaiters;
}

void PLocker::SetName(const char* name)
{
	if (name == nullptr) {
		StrCopy(fName, "nnl");
		return;
	}
	const char* slash = std::strrchr(name, '/');
	const char* leaf = slash != nullptr ? slash + 1 : name;
	size_t length = std::strlen(leaf);
	if (length > kNameSize - 1)
		leaf += length - (kNameSize - 1);
	StrCopy(fName, leaf);
}
