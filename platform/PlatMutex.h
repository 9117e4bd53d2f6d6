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

	void Lock();
	bool TryLock();
	// False when the calling thread does not hold the mutex (a recursive one tells; a plain one
	// is checked in debug builds only).
	bool Unlock();

	pthread_mutex_t* Native() { return &fMutex; }

private:
	pthread_mutex_t fMutex;
};

class PlatMutexLocker {
public:
	explicit PlatMutexLocker(PlatMutex& mutex) : fMutex(mutex) { fMutex.Lock(); }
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

	// The caller holds the mutex (taken once).
	void Wait(PlatMutex& mutex);
	// Waits until the monotonic clock reaches the deadline (PlatMonotonicMicroseconds);
	// false when the deadline passed first.
	bool WaitUntil(PlatMutex& mutex, int64_t monotonicDeadline);
	void Signal();
	void Broadcast();

private:
	pthread_cond_t fCondition;
};
