// Fault guard: a per-thread jump target and one signal handler that returns to it, chaining to
// the previous handler for faults outside a guarded call.
#include "PlatFaultGuard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>

namespace {

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kSignalCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);

thread_local sigjmp_buf* tJumpTarget = nullptr;
struct sigaction sPrevious[kSignalCount];
pthread_once_t sInstallOnce = PTHREAD_ONCE_INIT;

void _FaultHandler(int signal, siginfo_t* info, void* context)
{
	if (tJumpTarget != nullptr) {
		sigjmp_buf* target = tJumpTarget;
		tJumpTarget = nullptr;
		siglongjmp(*target, 1);
	}
	for (int i = 0; i < kSignalCount; i++) {
		if (kGuardedSignals[i] != signal)
			continue;
		const struct sigaction& previous = sPrevious[i];
		// The kernel would have put back the default before running a one-shot handler; called
		// from here it must be done here, or a handler that raises the signal again to end the
		// process (a crash handler's) comes back here for ever.
		if ((previous.sa_flags & SA_RESETHAND) != 0) {
			struct sigaction reset;
			memset(&reset, 0, sizeof(reset));
			reset.sa_handler = SIG_DFL;
			sigaction(signal, &reset, nullptr);
		}
		if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
			previous.sa_sigaction(signal, info, context);
			return;
		}
		if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN
			&& previous.sa_handler != nullptr) {
			previous.sa_handler(signal);
			return;
		}
	}
	// No one else handles it: die of the signal as the process would have.
	struct sigaction fallback;
	memset(&fallback, 0, sizeof(fallback));
	fallback.sa_handler = SIG_DFL;
	sigaction(signal, &fallback, nullptr);
	raise(signal);
}

void _Install()
{
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_sigaction = _FaultHandler;
	action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
	sigemptyset(&action.sa_mask);
	for (int i = 0; i < kSignalCount; i++)
		sigaction(kGuardedSignals[i], &action, &sPrevious[i]);
}

}  // namespace

bool PlatRunGuarded(void (*body)(void* argument), void* argument)
{
	pthread_once(&sInstallOnce, _Install);
	sigjmp_buf target;
	sigjmp_buf* outer = tJumpTarget;
	if (sigsetjmp(target, 1) != 0) {
		tJumpTarget = outer;
		return false;
	}
	tJumpTarget = &target;
	body(argument);
	tJumpTarget = outer;
	return true;
}
