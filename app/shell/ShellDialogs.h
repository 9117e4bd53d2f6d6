// The shell's modal questions: alerts and file panels run on the thread that asks, with the
// window's looper lock let go meanwhile so that the window goes on dispatching and painting.
#pragma once

#include <string>

#include "framework/PTypes.h"

class UIWindow;

// Lets go of every hold this thread has on the window's looper lock for its life and takes them
// all again at its end (a handler dispatched under the lock may wait for a dialog).
class LooperLockGap {
public:
	explicit LooperLockGap(UIWindow* window);
	~LooperLockGap();

	LooperLockGap(const LooperLockGap&) = delete;
	LooperLockGap& operator=(const LooperLockGap&) = delete;

private:
	UIWindow* fWindow;
	int32 fHolds;
};

constexpr const char* kDamagedFilesTitle = "Damaged Files";

// The files found damaged since the last call (PNoteDamagedFile), each with where its bytes are
// kept: one line each on standard error, and the text of their alert in text. False, and
// nothing said, when there are none.
bool TakeDamagedFilesText(std::string* text);

// A warning alert with one OK button over the window (null: no owner); the window's close
// button closes it too.
void ShowShellAlert(UIWindow* owner, const char* title, const char* text);
// A warning alert with two buttons over the window: true for the first (the default), false
// for the second or the window's close button.
bool AskShellChoice(UIWindow* owner, const char* title, const char* text, const char* first,
	const char* second);

// Where a panel for the user's files starts: the remembered folder of the last file used (null
// or empty for none) while it is there, else the user's documents folder. The program's own data
// folder (the remembered folders' default) is no start: a user does not look there for a song.
std::string UserFilesFolder(const char* remembered);

// A file panel over the window; false when cancelled. A save panel's path gets the extension
// appended when it does not end in it (extension may be null).
bool AskShellFile(UIWindow* owner, bool save, const char* title, const char* filter,
	const char* folder, const char* fileName, const char* extension, std::string* path);

// The leaf of a path without its extension ("Ballad" for "/music/Ballad.mvCOMP").
std::string FileBaseName(const std::string& path);
// Whether the text ends in the suffix, compared without regard to case.
bool EndsWithNoCase(const char* text, const char* suffix);
