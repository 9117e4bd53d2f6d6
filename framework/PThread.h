// Framework threads: created suspended behind a start gate, run at a mapped priority, joined once.
#pragma once

#include <memory>

#include "PTypes.h"

// A thread body; its result is the thread's exit code.
typedef int32 (*PThreadEntry)(void* argument);

// Platform priority classes that framework priorities map to.
constexpr int32 P_PRIORITY_LOWEST = -2;
constexpr int32 P_PRIORITY_BELOW_NORMAL = -1;
constexpr int32 P_PRIORITY_NORMAL = 0;
constexpr int32 P_PRIORITY_ABOVE_NORMAL = 1;
constexpr int32 P_PRIORITY_HIGHEST = 2;
constexpr int32 P_PRIORITY_TIME_CRITICAL = 15;

// Below 6 lowest, below 8 below normal, below 11 normal, below 16 above normal, below 111
// highest, otherwise time-critical.
int32 MapThreadPriority(int32 priority);

struct PThreadState;

class PThread {
public:
	// The thread exists at once but runs entry(argument) only after Resume or WaitFor. A
	// priority the system refuses (the classes above normal need privileges) is replaced by
	// normal priority; the thread is still made.
	PThread(const char* name, PThreadEntry entry, int32 priority, void* argument);
	// Does not stop a running thread; a thread that was never started ends without running.
	~PThread();

	PThread(const PThread&) = delete;
	PThread& operator=(const PThread&) = delete;

	status_t InitCheck() const { return fStatus; }
	// P_BAD_THREAD_ID when the thread was not made.
	uint32 Id() const { return fId; }
	// The platform priority class the thread runs at, after any fallback to normal.
	int32 PlatformPriority() const;

	// 0 when the thread had been waiting at its start gate and now runs; P_BAD_THREAD_STATE
	// when it was not suspended.
	status_t Resume();
	// Closes the start gate again for a thread that has not started (a second Suspend does not
	// nest). A running thread cannot be stopped from outside: -1.
	status_t Suspend();
	// Starts the thread when needed, waits for it to end and gives its exit code; later calls
	// give the kept code at once.
	status_t WaitFor(int32* exitCode);
	// Ends a thread that has not started yet (exit code 1) and marks the object deleted. A
	// running thread cannot be ended safely from outside: -1, and it runs on.
	status_t Kill();

private:
	std::shared_ptr<PThreadState> fState;
	uint32 fId;
	uint32 fProcessId;
	status_t fStatus;
};
