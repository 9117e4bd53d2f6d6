// The program entry: the command-line word scanner, the '_ARG' message and the start sequence.
#pragma once

#include <cstddef>

#include "PTypes.h"

class PApplication;
class PMessage;

// The signature the entry point gives the application object.
constexpr const char* P_ENTRY_SIGNATURE = "application/x-vnd-app";
// The command-line words and the start signal the application receives.
constexpr uint32 P_ARGV_RECEIVED = FourCC('_', 'A', 'R', 'G');
constexpr uint32 P_READY_TO_RUN = FourCC('_', 'R', 'T', 'R');

// Scans one word of a command line starting at text. A blank ends a word unless inside "..." or
// '...'; an opening quote at the start of the word is not part of it, and the quote that closes
// the last open quote ends the word even when more characters follow. A tab does not end a
// word. Sets *start to the word's first character and returns the character that ended it (the
// terminating NUL, a blank or a closing quote); the word is [*start, result).
const char* ScanCommandWord(const char* text, const char** start);
// The start of the word after the one that ender ended: past ender, then past blanks and tabs.
// Points at the terminating NUL when there is no further word.
const char* NextCommandWord(const char* ender);

// Splits a whole command line into '_ARG' form: "argv" strings (the first word, then every
// further word) and an int32 "argc" of the distinct string names (1). Copies the first word
// into firstWord (cut to its size). Returns true when anything followed the first word, that
// is when the application is to receive the message.
bool BuildArgMessageFromCommandLine(const char* commandLine, PMessage* message, char* firstWord,
	size_t firstWordSize);
// The same from words the shell has already split: true when argc is above 1.
bool BuildArgMessageFromArgv(int argc, const char* const* argv, PMessage* message);

// The framework's start-up hook: seeds the universal random generator; 0.
int32 InitFramework();

// The path of the running program file as the program writes paths, or the empty text when the
// system does not tell it.
void GetProgramFilePath(char* path, size_t size);

// Hooks of the layers above the framework that the start sequence calls.
struct PEntryHooks {
	int32 (*uiInit)();                           // 0 on success
	int32 (*runApplication)(PApplication* app);  // returns the process status once quit
};

// The whole start sequence: start-up hooks, the application object, '_ARG' when there are
// arguments, '_RTR', the run, and the application's deletion. Returns the process status, or
// P_STARTUP_FAILED when a start-up hook fails.
int32 RunProgram(int argc, const char* const* argv, const PEntryHooks& hooks);
