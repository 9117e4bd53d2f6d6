// Clocks, sleeping, process and thread ids and the processor feature word of the host system.
#pragma once

#include <cstdint>

// Microseconds of the monotonic clock; only differences mean anything.
int64_t PlatMonotonicMicroseconds();
// Microseconds since 1970-01-01 00:00 UTC.
int64_t PlatWallMicroseconds();

// Sleeps that many milliseconds; 0 or less only gives up the rest of the time slice.
void PlatSleepMilliseconds(int64_t milliseconds);

uint32_t PlatCurrentProcessId();
// The kernel's id of the calling thread.
uint32_t PlatCurrentThreadId();

// Bit `bit` of EDX of processor information leaf 1; false on processors without that leaf.
bool PlatCpuFeatureEdx(int bit);
