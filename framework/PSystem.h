// Sleeping, the system clock, thread ids, atomic counters, processor feature checks and handle
// duplication.
#pragma once

#include "PTypes.h"

// Sleeps duration / 1000 whole milliseconds; below 1000 microseconds it only yields. Returns 0.
status_t SnoozeMicroseconds(ptime_t duration);
// Sleeps until the system time reaches t; returns at once when it has.
status_t SnoozeUntil(ptime_t t);
// Microseconds since 1601-01-01 00:00 UTC.
ptime_t SystemTimeMicroseconds();

uint32 CurrentThreadId();
uint32 CurrentProcessId();
// Thread bodies call it first with their own name: the name the system shows for the thread
// (its first 15 characters).
void SetThreadName(const char* name);

// The new value, after one atomic read-modify-write.
int32 AtomicIncrement(int32* value);
int32 AtomicDecrement(int32* value);

// Feature bits 23, 25 and 26 of the processor's feature word; asked once, then kept.
bool CpuHasMMX();
bool CpuHasSSE();
bool CpuHasSSE2();

// A handle valid in this process for the handle of process processId; 0 when it cannot be had.
// Handles are shared only inside this process: other processes' handles are refused.
uint32 DuplicateProcessHandle(uint32 processId, uint32 handle);

// Milliseconds a framework time-out allows: -1 for the unlimited 0xFFFFFFFF, else timeout / 1000
// toward zero, at least 0 (no wait).
int64 TimeoutMilliseconds(ptime_t timeout);
