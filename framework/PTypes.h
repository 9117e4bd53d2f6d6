// Fixed-width integer names, status codes and small helpers every layer uses.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

// Signed 64-bit microseconds.
typedef int64 ptime_t;

// 0 for success, -1 for a plain failure, or one of the codes below.
typedef int32 status_t;

// The framework's status codes. The values are fixed: they are stored and compared as numbers.
constexpr status_t P_OK = 0;
constexpr status_t P_ERROR = -1;
constexpr status_t P_GENERAL_ERROR = (status_t)0x80000000;
constexpr status_t P_BAD_VALUE = (status_t)0x80000006;  // an argument is out of its range
constexpr status_t P_TIMED_OUT = (status_t)0x8000000A;  // a wait ran out of time
constexpr status_t P_NO_INIT = (status_t)0x80000011;    // the object never became usable
constexpr status_t P_DELETED = (status_t)0x80000012;    // the object has been deleted
constexpr status_t P_STARTUP_FAILED = (status_t)0x80000013;
constexpr status_t P_BAD_SEM = (status_t)0x80001001;  // no semaphore handle
constexpr status_t P_BAD_THREAD_ID = (status_t)0x80001101;
constexpr status_t P_NO_MORE_THREADS = (status_t)0x80001102;
constexpr status_t P_BAD_THREAD_STATE = (status_t)0x80001103;
constexpr status_t P_NOT_FOUND = (status_t)0x80006002;  // no such file or directory
constexpr status_t P_IS_A_DIRECTORY = (status_t)0x80006004;
constexpr status_t P_NOT_A_DIRECTORY = (status_t)0x80006005;
constexpr status_t P_DAMAGED = (status_t)0x80006010;  // a file's contents do not read as such

// The unlimited time-out of the framework's waits; -1 or any value below 1000 means "do not wait".
constexpr ptime_t P_INFINITE_TIMEOUT = 0xFFFFFFFF;

// Builds a four-character code the way the compiler builds 'ABCD'.
constexpr uint32 FourCC(char a, char b, char c, char d)
{
	return ((uint32)(uint8)a << 24) | ((uint32)(uint8)b << 16) | ((uint32)(uint8)c << 8)
		| (uint32)(uint8)d;
}
