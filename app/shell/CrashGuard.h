// The crash handler: for the faults that end the process it writes what happened and how the
// work comes back, leaves a note of the fault for the next start, then lets the fault end the
// process. It does only async-signal-safe work; the work itself is recovered at the next start
// from the history already on disk, and that start shows the crash message (a signal handler
// cannot show a window).
#pragma once

#include <string>

#include "framework/PTypes.h"

// The note's leaf in the user's folder.
constexpr const char* kCrashNoteName = "LastCrash.txt";

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack.
// applicationFolder names the folder in the message for a crash before the editor window, and
// holds the note.
void InstallCrashHandler(const char* applicationFolder);
// Chooses the message: once the editor window exists, the work is recovered at the next start.
void SetCrashEditorOpen(bool open);

// What an earlier run's crash handler noted.
struct CrashNote {
	int32 signal = 0;
	bool editorOpen = false;
	int64 seconds = 0;  // since 1970-01-01 UTC
	// The plug-in whose code faulted or was being called (its library's file name); empty when
	// none was. With pluginFailedBefore, the one that had failed earlier instead.
	std::string plugin;
	bool pluginFailedBefore = false;
};
// Reads and removes the note an earlier run's crash left in the folder; false when there is
// none. A note that cannot be read is removed too.
bool TakeCrashNote(const char* applicationFolder, CrashNote* note);
// What the start shows for the note: what happened and when, then the crash message of the
// state the program was in.
std::string CrashNoteMessage(const CrashNote& note, const char* applicationFolder);
