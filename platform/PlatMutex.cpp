// Mutexes and monotonic-clock condition variables over POSIX threads.
#include "PlatMutex.h"

#include <cerrno>

#include <time.h>

#include "PlatDebug.h"

PlatMutex::PlatMutex(bool recursive)
{
	pthread_mutexattr_t attributes;
	pthread_mutexattr_init(&attributes);
	pthread_mutexattr_settype(&attributes,
		recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_DEFAULT);
	pthread_mutex_init(&fMutex, &attributes);
	pthread_mutexattr_destroy(&attributes);
}

PlatMutex::~PlatMutex()
{
	pthread_mutex_destroy(&fMutex);
}

void PlatMutex::Lock()
{
	P_VERIFY_NOT_REAL_TIME();
	LockBriefly();
}

void PlatMutex::LockBriefly()
{
	int result = pthread_mutex_lock(&fMutex);
	P_VERIFY(result == 0);
	(void)result;
}

bool PlatMutex::TryLock()
{
	// Never blocks, so it needs no real-time check; false also covers a mutex that another thread
	// holds.
	return pthread_mutex_trylock(&fMutex) == 0;
}

bool PlatMutex::Unlock()
{
	return pthread_mutex_unlock(&fMutex) == 0;
}

PlatCondition::PlatCondition()
{
	pthread_condattr_t attributes;
	pthread_condattr_init(&attributes);
	// Has to be set before the condition is created: by default deadlines run on the wall clock,
	// which can be stepped.
	pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
	pthread_cond_init(&fCondition, &attributes);
	pthread_condattr_destroy(&attributes);
}

PlatCondition::~PlatCondition()
{
	pthread_cond_destroy(&fCondition);
}

void PlatCondition::Wait(PlatMutex& mutex)
{
	P_VERIFY_NOT_REAL_TIME();
	// Gives up the mutex while asleep and holds it again on return. It may wake without a signal,
	// so callers test their condition in a loop.
	pthread_cond_wait(&fCondition, mutex.Native());
}

bool PlatCondition::WaitUntil(PlatMutex& mutex, int64_t monotonicDeadline)
{
	P_VERIFY_NOT_REAL_TIME();
	timespec deadline;
	deadline.tv_sec = monotonicDeadline / 1000000;
	deadline.tv_nsec = (monotonicDeadline % 1000000) * 1000;
	// Division truncates toward zero, so a deadline of -1 gives 0 s and -1000 ns; borrowing a
	// second makes that -1 s and 999999000 ns, as tv_nsec must not be negative.
	if (deadline.tv_nsec < 0) {
		deadline.tv_sec -= 1;
		deadline.tv_nsec += 1000000000;
	}
	// True does not prove a signal came.
	return pthread_cond_timedwait(&fCondition, mutex.Native(), &deadline) != ETIMEDOUT;
}

void PlatCondition::Signal()
{
	pthread_cond_signal(&fCondition);
}

void PlatCondition::Broadcast()
{
	pthread_cond_broadcast(&fCondition);
}
