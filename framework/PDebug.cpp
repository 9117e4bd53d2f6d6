// The failure of a contract check: a line naming the check, the stack where the sanitizers can
// print one, then abort.
#include "PDebug.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

void PVerifyFailed(const char* condition, const char* file, int line, const char* function)
{
	fprintf(stderr, "%s:%d: %s: check failed: %s\n", file, line, function, condition);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	__sanitizer_print_stack_trace();
#endif
	(void)fflush(stderr);
	abort();
}
