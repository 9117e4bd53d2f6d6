// Native threads and their scheduling priority over POSIX threads and Linux nice values.
#include "PlatThread.h"

#include <cstdio>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool PlatThreadCreate(PlatThreadEntry entry, void* argument, pthread_t* thread)
{
	return pthread_create(thread, nullptr, entry, argument) == 0;
}

bool PlatThreadJoin(pthread_t thread)
{
	return pthread_join(thread, nullptr) == 0;
}

void PlatThreadDetach(pthread_t thread)
{
	pthread_detach(thread);
}

bool PlatThreadIsCurrent(pthread_t thread)
{
	return pthread_equal(thread, pthread_self()) != 0;
}

// Each Linux thread has its own nice value, which setpriority sets by thread id.
static bool SetNice(int nice)
{
	pid_t tid = (pid_t)syscall(SYS_gettid);
	if (setpriority(PRIO_PROCESS, (id_t)tid, nice) != 0)
		return false;
	return true;
}

bool PlatSetCurrentThreadPriority(int32_t priority)
{
	switch (priority) {
		case -2:
			// Nice values run the other way: the higher the number, the less processor time the
			// thread gets, so the lowest class has the largest one.
			return SetNice(10);
		case -1:
			return SetNice(5);
		case 0:
			return SetNice(0);
		case 1:
			return SetNice(-5);
		case 2:
			return SetNice(-10);
		case 15: {
			sched_param parameters = {};
			// Even the lowest real-time level runs ahead of all threads with normal scheduling,
			// yet yields to real-time threads of higher priority.
			parameters.sched_priority = sched_get_priority_min(SCHED_FIFO);
			return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
		}
		default:
			// Values between the classes, such as 3, change nothing.
			return false;
	}
}

bool PlatEnsureCurrentThreadRealtime()
{
	// On Linux, 0 asks about the calling thread, not the whole process.
	const int policy = sched_getscheduler(0);
	if (policy == SCHED_FIFO || policy == SCHED_RR)
		return true;
	return PlatSetCurrentThreadPriority(15);
}

void PlatSetCurrentThreadName(const char* name)
{
	if (name == nullptr)
		return;
	// Room for 15 characters and the terminator. The system refuses a longer name outright instead
	// of cutting it, so it is cut here first.
	char shortName[16];
	snprintf(shortName, sizeof(shortName), "%s", name);
	pthread_setname_np(pthread_self(), shortName);
}
