// Native threads: creation, joining, detaching and the scheduling priority of the calling thread.
#pragma once

#include <cstdint>

#include <pthread.h>

typedef void* (*PlatThreadEntry)(void* argument);

// Starts entry(argument) at once with the default stack size; false when the system refuses.
bool PlatThreadCreate(PlatThreadEntry entry, void* argument, pthread_t* thread);
// Waits for the thread to end; call once per thread, never together with PlatThreadDetach.
bool PlatThreadJoin(pthread_t thread);
void PlatThreadDetach(pthread_t thread);
bool PlatThreadIsCurrent(pthread_t thread);

// Platform priority classes: -2 lowest, -1 below normal, 0 normal, 1 above normal, 2 highest,
// 15 time-critical. Applies one to the calling thread; false when the system refuses it (the
// classes above normal need privileges most users lack).
bool PlatSetCurrentThreadPriority(int32_t priority);
// For a thread someone else made (a sound server's process thread): real-time scheduling at the
// lowest real-time priority unless it already has real-time scheduling (which is left as it is);
// false when the system refuses it.
bool PlatEnsureCurrentThreadRealtime();

// Names the calling thread for the system's tools (at most 15 characters are kept).
void PlatSetCurrentThreadName(const char* name);
