// The crash handler: for the faults that end the process it writes what happened and how the
// work comes back, then lets the fault end the process. It does only async-signal-safe work;
// the work itself is recovered at the next start from the history already on disk.
#pragma once

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack.
// applicationFolder names the folder in the message for a crash before the editor window.
void InstallCrashHandler(const char* applicationFolder);
// Chooses the message: once the editor window exists, the work is recovered at the next start.
void SetCrashEditorOpen(bool open);
