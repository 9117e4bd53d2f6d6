// The crash handler.
#include "CrashGuard.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Large enough for the handler on a thread whose own stack overflowed.
constexpr size_t kAlternateStackSize = 65536;
constexpr size_t kMessageSize = 2048;

// Written once by InstallCrashHandler, before any handler can run; read by the handler only.
char sEditorMessage[kMessageSize];
char sEarlyMessage[kMessageSize];
size_t sEditorLength = 0;
size_t sEarlyLength = 0;
alignas(16) char sAlternateStack[kAlternateStackSize];
volatile sig_atomic_t sEditorOpen = 0;

void WriteAll(const char* text, size_t length)
{
	while (length > 0) {
		const ssize_t written = write(STDERR_FILENO, text, length);
		if (written <= 0)
			return;
		text += written;
		length -= (size_t)written;
	}
}

// Signal context: write(2) and raise(3) only.
void CrashHandler(int signal)
{
	if (sEditorOpen != 0)
		WriteAll(sEditorMessage, sEditorLength);
	else
		WriteAll(sEarlyMessage, sEarlyLength);
	// The handler was reset to the default: the fault, raised again or repeated when this
	// returns, ends the process.
	raise(signal);
}

}  // namespace

void InstallCrashHandler(const char* applicationFolder)
{
	int length = snprintf(sEditorMessage, sizeof(sEditorMessage), "%s",
		"We are sorry but Melvanta crashed.\n"
		"The composition will be recovered next time you start the application.\n"
		"You can hold down the Ctrl key during start-up (or start it with --no-recovery) to skip "
		"loading the last edited composition.\n\n"
		"Please contact support so that we can fix this issue as soon as possible.\n");
	sEditorLength = length > 0 ? strnlen(sEditorMessage, sizeof(sEditorMessage)) : 0;
	length = snprintf(sEarlyMessage, sizeof(sEarlyMessage),
		"We are sorry but Melvanta crashed before opening\n"
		"the editor window. Please contact support.\n"
		"If all fails please remove the SettingsV2 folder in\n%s/SettingsV2\n",
		applicationFolder != nullptr ? applicationFolder : ".");
	sEarlyLength = length > 0 ? strnlen(sEarlyMessage, sizeof(sEarlyMessage)) : 0;

	// This thread's own alternate stack, unless one is set already (a sanitizer's, which it
	// releases itself when the thread ends).
	stack_t stack;
	memset(&stack, 0, sizeof(stack));
	if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) != 0) {
		memset(&stack, 0, sizeof(stack));
		stack.ss_sp = sAlternateStack;
		stack.ss_size = sizeof(sAlternateStack);
		(void)sigaltstack(&stack, nullptr);
	}

	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = CrashHandler;
	action.sa_flags = SA_RESETHAND | SA_ONSTACK;
	sigemptyset(&action.sa_mask);
	for (int signal : kSignals)
		(void)sigaction(signal, &action, nullptr);
}

void SetCrashEditorOpen(bool open)
{
	sEditorOpen = open ? 1 : 0;
}
