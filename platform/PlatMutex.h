// Mutexes and condition variables whose timed waits run on the monotonic clock.
#pragma once

#include <cstdint>

#include <pthread.h>

class PlatMutex {
public:
	// A recursive mutex may be taken again by the thread that holds it.
	explicit PlatMutex(bool recursive = false);
	~PlatMutex();

	PlatMutex(const PlatMutex&) = delete;
	PlatMutex& operator=(const PlatMutex&) = delete;

	// Waits for the mutex; not on a thread with the real-time mark (a debug build stops there).
	void Lock();
	// The same without that check, for a mutex only ever held for a few instructions and never
	// across a wait, whose holder cannot be held up (a lock's own bookkeeping, which its try
	// path takes too).
	void LockBriefly();
	bool TryLock();
	// False when the calling thread does not hold the mutex (a recursive one tells; a plain one
	// is checked in debug builds only).
	bool Unlock();

	pthread_mutex_t* Native() { return &fMutex; }

private:
	pthread_mutex_t fMutex;
};

// Tells PlatMutexLocker to take its mutex with LockBriefly.
struct PlatBriefly {};
constexpr PlatBriefly kPlatBriefly{};

class PlatMutexLocker {
public:
	explicit PlatMutexLocker(PlatMutex& mutex) : fMutex(mutex) { fMutex.Lock(); }
	PlatMutexLocker(PlatMutex& mutex, PlatBriefly) : fMutex(mutex) { fMutex.LockBriefly(); }
	~PlatMutexLocker() { fMutex.Unlock(); }

	PlatMutexLocker(const PlatMutexLocker&) = delete;
	PlatMutexLocker& operator=(const PlatMutexLocker&) = delete;

private:
	PlatMutex& fMutex;
};

class PlatCondition {
public:
	PlatCondition();
	~PlatCondition();

	PlatCondition(const PlatCondition&) = delete;
	PlatCondition& operator=(const PlatCondition&) = delete;

	// The caller holds the mutex (taken once). Neither wait is for a thread with the real-time
	// mark.
	void Wait(PlatMutex& mutex);
	// Waits until the monotonic clock reaches the deadline (PlatMonotonicMicroseconds);
	// false when the deadline passed first.
	bool WaitUntil(PlatMutex& mutex, int64_t monotonicDeadline);
	void Signal();
	void Broadcast();

private:
	pthread_cond_t fCondition;
};
