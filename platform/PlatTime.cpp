// Clocks, sleeping, ids and the processor feature word over POSIX and Linux calls.
#include "PlatTime.h"

#include <cerrno>

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

int64_t PlatMonotonicMicroseconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// Widened before multiplying, so that a 32-bit time_t cannot overflow.
	return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

int64_t PlatWallMicroseconds()
{
	timespec now;
	// This clock can jump when the system time is set, so it does not suit measuring intervals.
	clock_gettime(CLOCK_REALTIME, &now);
	return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void PlatSleepMilliseconds(int64_t milliseconds)
{
	if (milliseconds <= 0) {
		sched_yield();
		return;
	}
	timespec left;
	left.tv_sec = milliseconds / 1000;
	// Only the remainder goes here, as tv_nsec must stay below one second: 1500 ms becomes 1 s and
	// 500000000 ns.
	left.tv_nsec = (milliseconds % 1000) * 1000000;
	// Signals interrupt the sleep; it continues with what is left.
	while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
	}
}

uint32_t PlatCurrentProcessId()
{
	return (uint32_t)getpid();
}

uint32_t PlatCurrentThreadId()
{
	return (uint32_t)syscall(SYS_gettid);
}

bool PlatCpuFeatureEdx(int bit)
{
#if defined(__i386__) || defined(__x86_64__)
	unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
	// Zero means the processor does not offer leaf 1.
	if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
		return false;
	// The bit must be 0 to 31; a wider shift is undefined.
	return (edx >> bit) & 1;
#else
	(void)bit;
	return false;
#endif
}
