// Checks of the contracts the code states (the thread a function runs on, the lock its caller
// holds): a failed check in a debug build names itself and stops the program; a release build
// (NDEBUG) compiles the checks out, condition included.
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
