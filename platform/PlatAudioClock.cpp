// Absolute sleeps on the monotonic clock, so a paced loop does not drift.
#include "PlatAudioClock.h"

#include <cerrno>

#include <time.h>

// Sleeps, and waits on a semaphore, against absolute monotonic deadlines, so a call interrupted by
// a signal handler is repeated without lengthening the wait.
void PlatSleepUntilMonotonic(int64_t deadline)
{
	if (deadline < 0)
		return;
	timespec until;
	until.tv_sec = deadline / 1000000;
	until.tv_nsec = (deadline % 1000000) * 1000;
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
	}
}

#include <semaphore.h>

#include "PlatTime.h"

static_assert(sizeof(sem_t) <= 64, "the signal's storage holds a POSIX semaphore");

PlatRealtimeSignal::PlatRealtimeSignal()
{
	sem_init((sem_t*)fStorage, 0, 0);
}

PlatRealtimeSignal::~PlatRealtimeSignal()
{
	sem_destroy((sem_t*)fStorage);
}

void PlatRealtimeSignal::Signal()
{
	sem_post((sem_t*)fStorage);
}

bool PlatRealtimeSignal::Wait(int64_t timeoutMicroseconds)
{
	sem_t* semaphore = (sem_t*)fStorage;
	if (timeoutMicroseconds < 0) {
		while (sem_wait(semaphore) != 0) {
			if (errno != EINTR)
				return false;
		}
		return true;
	}
	// Computed once, before the loop: a timeout of 1,500,000 at clock 2,000,000 gives 3,500,000,
	// split into 3 s and 500,000,000 ns.
	int64_t deadline = PlatMonotonicMicroseconds() + timeoutMicroseconds;
	timespec until;
	until.tv_sec = deadline / 1000000;
	until.tv_nsec = (deadline % 1000000) * 1000;
	// Besides a timeout, any error other than an interruption also returns false.
	while (sem_clockwait(semaphore, CLOCK_MONOTONIC, &until) != 0) {
		if (errno != EINTR)
			return false;
	}
	return true;
}
