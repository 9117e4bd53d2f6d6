// Checks of the contracts the code states (the thread a function runs on, the lock its caller
// holds, the real-time mark): a failed check in a debug build names itself and stops the
// program; a release build (NDEBUG) compiles the checks out, condition included.
#pragma once

// Writes where the check failed (and the stack, in a sanitizer build) to stderr, then aborts.
[[noreturn]] void PVerifyFailed(const char* condition, const char* file, int line,
	const char* function);

#ifdef NDEBUG
#define P_VERIFY(condition) ((void)0)
#else
#define P_VERIFY(condition) \
	((condition) ? (void)0 : PVerifyFailed(#condition, __FILE__, __LINE__, __func__))
#endif

// The real-time mark: held by a thread while it renders sound for the device (a block on the
// render thread, JACK's process callbacks), where it may neither wait for what another thread
// holds nor allocate. Marks nest. The program's waiting locks and its allocators check it
// (P_VERIFY_NOT_REAL_TIME); their try paths stay open to a marked thread.
class PlatRealTimeMark {
public:
	PlatRealTimeMark();
	~PlatRealTimeMark();

	PlatRealTimeMark(const PlatRealTimeMark&) = delete;
	PlatRealTimeMark& operator=(const PlatRealTimeMark&) = delete;
};

// Whether the calling thread holds the real-time mark.
bool PlatIsRealTimeThread();

#define P_VERIFY_NOT_REAL_TIME() P_VERIFY(!PlatIsRealTimeThread())
