// The lock of what the render thread is handed (the engine's sources and processors, the plug-in
// host's instances): re-entrant, taken by the threads that change it; the render thread never
// takes it.
#pragma once

#include <atomic>

#include "framework/PTypes.h"
#include "platform/PlatMutex.h"

class RenderLock {
public:
	RenderLock() : fMutex(true), fClosed(false) {}

	RenderLock(const RenderLock&) = delete;
	RenderLock& operator=(const RenderLock&) = delete;

	// Waits; false once the lock is closed (the engine is going away).
	[[nodiscard]] bool Lock()
	{
		if (fClosed.load(std::memory_order_acquire))
			return false;
		fMutex.Lock();
		if (fClosed.load(std::memory_order_acquire)) {
			fMutex.Unlock();
			return false;
		}
		return true;
	}
	// Never waits; false when another thread holds the lock or it is closed.
	[[nodiscard]] bool TryLock()
	{
		if (fClosed.load(std::memory_order_acquire))
			return false;
		if (!fMutex.TryLock())
			return false;
		if (fClosed.load(std::memory_order_acquire)) {
			fMutex.Unlock();
			return false;
		}
		return true;
	}
	void Unlock() { fMutex.Unlock(); }
	// Later Lock and TryLock calls fail; holders keep the lock until they unlock.
	void Close() { fClosed.store(true, std::memory_order_release); }

private:
	PlatMutex fMutex;
	std::atomic<bool> fClosed;
};

// Holds a RenderLock for one scope; IsLocked tells whether Lock succeeded.
class RenderLocker {
public:
	explicit RenderLocker(RenderLock& lock) : fLock(lock), fLocked(lock.Lock()) {}
	~RenderLocker()
	{
		if (fLocked)
			fLock.Unlock();
	}

	RenderLocker(const RenderLocker&) = delete;
	RenderLocker& operator=(const RenderLocker&) = delete;

	bool IsLocked() const { return fLocked; }

private:
	RenderLock& fLock;
	bool fLocked;
};
