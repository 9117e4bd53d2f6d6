// Runs foreign code so that a hardware fault inside it (a bad access, an illegal instruction), an
// abort, or a call that does not return within its bound comes back to the caller instead of
// ending or holding up the process.
#pragma once

#include <cstdint>

// How a guarded call ended.
enum PlatGuardOutcome : int {
	kPlatGuardReturned = 0,
	kPlatGuardFaulted,   // a bad access, bus error, illegal instruction or arithmetic fault
	kPlatGuardAborted,   // the code aborted (SIGABRT)
	kPlatGuardTimedOut,  // it had not returned within its bound and was abandoned
};

// True when body(argument) returned normally, false when it faulted or aborted. The body must
// not hold locks or own resources across the fault: its stack is abandoned.
bool PlatRunGuarded(void (*body)(void* argument), void* argument);

// PlatRunGuarded with a bound: a call still running boundMicroseconds after it began is
// interrupted by the watchdog thread and abandoned (0: no bound). The label names the code for
// the crash handler while the call runs (PlatGuardedCallLabel); it must outlive the call. Lock-
// and allocation-free: usable on the audio thread once the watchdog runs.
PlatGuardOutcome PlatRunGuardedWithin(void (*body)(void* argument), void* argument,
	int64_t boundMicroseconds, const char* label);

// Starts the watchdog thread once; a bounded call starts it too, but a program starts it early,
// from an ordinary thread, so that the audio thread never does.
void PlatStartGuardWatchdog();

// The label of the innermost guarded call the calling thread is in, null outside one.
// Async-signal-safe: a crash handler may read it.
const char* PlatGuardedCallLabel();

// The label of the last call that faulted, aborted or timed out in this process, null when none
// has; async-signal-safe.
const char* PlatLastFailedCallLabel();

// Notes the loaded library that holds the address (a symbol of it) under the label, so that a
// fault in its code can be named. Not in a signal handler; a library noted once stays noted.
void PlatNoteForeignCode(const void* addressInLibrary, const char* label);
// The label of the noted library whose code holds the address, null for none; async-signal-safe.
const char* PlatForeignCodeAt(uintptr_t address);
// The address a fault happened at, from a handler's context argument; 0 when unknown.
uintptr_t PlatFaultAddress(const void* context);
