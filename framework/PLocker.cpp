// The framework lock over a plain mutex and condition: owner, depth, waiters and a deleted flag.
#include "PLocker.h"

#include <cstring>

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
	fMutex.Lock();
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
	PlatMutexLocker locker(fMutex);
	if (fDeleted)
		return false;
	if (fOwner != self) {
		fWaiters++;
		while (!fDeleted && fOwner != 0)
			fCondition.Wait(fMutex);
		fWaiters--;
		if (fDeleted) {
			// The destructor waits for the last waiter to leave.
			if (fWaiters == 0)
				fCondition.Broadcast();
			return false;
		}
		fOwner = self;
	}
	fDepth++;
	fLockCount.fetch_add(1, std::memory_order_acq_rel);
	return true;
}

bool PLocker::TryLock()
{
	uint32 self = CurrentThreadId();
	// The inner mutex is only ever held for a few instructions, never across a wait.
	PlatMutexLocker locker(fMutex);
	if (fDeleted || (fOwner != 0 && fOwner != self))
		return false;
	fOwner = self;
	fDepth++;
	fLockCount.fetch_add(1, std::memory_order_acq_rel);
	return true;
}

bool PLocker::LockUnless(const std::atomic<bool>& cancel)
{
	uint32 self = CurrentThreadId();
	PlatMutexLocker locker(fMutex);
	if (fDeleted || cancel.load(std::memory_order_acquire))
		return false;
	if (fOwner != self) {
		fWaiters++;
		while (!fDeleted && fOwner != 0 && !cancel.load(std::memory_order_acquire))
			fCondition.Wait(fMutex);
		fWaiters--;
		if (fDeleted || fOwner != 0 || cancel.load(std::memory_order_acquire)) {
			if (fDeleted && fWaiters == 0)
				fCondition.Broadcast();
			return false;
		}
		fOwner = self;
	}
	fDepth++;
	fLockCount.fetch_add(1, std::memory_order_acq_rel);
	return true;
}

void PLocker::WakeWaiters()
{
	PlatMutexLocker locker(fMutex);
	fCondition.Broadcast();
}

void PLocker::Unlock()
{
	uint32 self = CurrentThreadId();
	PlatMutexLocker locker(fMutex);
	if (fOwner != self || fDepth <= 0)
		return;
	fLockCount.fetch_sub(1, std::memory_order_acq_rel);
	if (--fDepth == 0) {
		fOwner = 0;
		if (fWaiters > 0)
			fCondition.Broadcast();
	}
}

bool PLocker::IsLockedByCurrentThread()
{
	uint32 self = CurrentThreadId();
	PlatMutexLocker locker(fMutex);
	return fOwner == self && fDepth > 0;
}

int32 PLocker::CountWaiters()
{
	PlatMutexLocker locker(fMutex);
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
