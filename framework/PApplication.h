// The application object: the one application looper, which also runs the main thread's loop.
#pragma once

#include <memory>

#include "PLooper.h"

class PMessage;
struct PMainLoop;

// Sizes of the application's text fields, the NUL included.
constexpr size_t P_APP_PATH_SIZE = 1024;
constexpr size_t P_APP_SIGNATURE_SIZE = 128;

// Work handed to the main thread: runs there as work(cookie).
typedef void (*PMainThreadWork)(void* cookie);

class PApplication : public PLooper {
public:
	// Names the looper after the part of the signature behind its last '/', sets the
	// process-wide application pointer and registers IgnoreMessage for every what code.
	explicit PApplication(const char* signature);
	// Quits the looper thread if needed and waits for it, then clears the application pointer.
	~PApplication() override;

	// The looper's Quit, then the end of the main loop, which ends Run.
	void Quit() override;
	// Starts the looper thread, then serves the main loop on the calling thread until the
	// application quits; returns 0.
	int32 Run() override;

	// The program file's path as started, and the application folder (the program's folder at
	// first, writable: the application start may point it elsewhere).
	char* ProgramPath() { return fProgramPath; }
	char* Directory() { return fDirectory; }
	char* Signature() { return fSignature; }
	// Sets ProgramPath and derives Directory from it: the text before its last "/", or else
	// before its last "\", or the whole path without either.
	void SetProgramPath(const char* path);
	// The thread that runs the main loop; 0 before Run.
	uint32 MainThreadId() const { return fMainThreadId; }

	// Queues work for the main thread's loop, from any thread; P_ERROR once the loop has ended.
	// Work queued before the loop ends still runs.
	status_t RunOnMainThread(PMainThreadWork work, void* cookie);
	// Ends the main loop (also when it has not started yet: Run then returns at once).
	void QuitMainLoop();

	// XORs count words with value in place; returns count, 0 for a count of 0 or less.
	static int32 XorWords(uint32* words, uint32 value, int32 count);

private:
	char fProgramPath[P_APP_PATH_SIZE];
	char fDirectory[P_APP_PATH_SIZE];
	char fSignature[P_APP_SIGNATURE_SIZE];
	uint32 fMainThreadId;
	std::unique_ptr<PMainLoop> fMainLoop;
};

// The one application object, or null; set before any other thread exists.
extern PApplication* gApplication;

// The application's own last-resort handler: handles nothing, so it only ends the search.
bool IgnoreMessage(void* cookie, PMessage* message);
