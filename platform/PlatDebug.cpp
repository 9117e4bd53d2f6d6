// The failure of a contract check (a line naming the check, the stack where the sanitizers can
// print one, then abort) and the real-time mark's per-thread depth.
#include "PlatDebug.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

thread_local int tRealTimeDepth = 0;

}  // namespace

void PVerifyFailed(const char* condition, const char* file, int line, const char* function)
{
	fprintf(stderr, "%s:%d: %s: check failed: %s\n", file, line, function, condition);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	__sanitizer_print_stack_trace();
#endif
	(void)fflush(stderr);
	abort();
}

PlatRealTimeMark::PlatRealTimeMark()
{
	tRealTimeDepth++;
}

PlatRealTimeMark::~PlatRealTimeMark()
{
	tRealTimeDepth--;
}

bool PlatIsRealTimeThread()
{
	return tRealTimeDepth > 0;
}
