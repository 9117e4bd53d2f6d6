// The application start: what the application does with the command line and the start signal.
#pragma once

#include "framework/PTypes.h"

class PApplication;
class PMessage;

// The application's own signature text.
constexpr const char* kAppSignature = "x-vnd.Melvanta";

class App {
public:
	// Sets the signature, installs MessageReceived for every what code and runs the
	// application until it quits; returns 0, the process status.
	static int32 Run(PApplication* app);

	// The application's handler, on the application's looper thread: accepts '_ARG'; on
	// '_RTR' performs the start and then asks the application to quit.
	static bool MessageReceived(void* cookie, PMessage* message);

	// Points the application folder at the per-user folder when that folder exists.
	static void SetupDirectories(PApplication* app);
	// The per-user data folder: $MELVANTA_HOME, else $XDG_DATA_HOME/Melvanta, else
	// ~/.local/share/Melvanta; empty when none can be formed.
	static void GetUserFolder(char* path, size_t size);
};
