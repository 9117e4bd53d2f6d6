// The instrument file written for a registered plug-in: one instrument per program, so that
// every preset can be chosen like any other instrument.
#pragma once

#include "framework/PTypes.h"
#include "playback/VstHost.h"

class VstInstance;

// Writes (replacing) "<file name>.mvINST" in the instrument database's folder. P_BAD_VALUE for a
// path that cannot stand in the record text, P_NO_INIT without an instrument database, -1 when
// the file cannot be written.
status_t WriteVstInstrumentFile(const char* libraryPath, VstInstance* instance, bool multiChannel,
	VstProgressFunction progress, void* cookie);
// The same into the folder given (a probe's process, which has no database).
status_t WriteVstInstrumentFileIn(const char* folder, const char* libraryPath,
	VstInstance* instance, bool multiChannel, VstProgressFunction progress, void* cookie);

// The category text, function bits and chord value guessed from a program name (the SoundFont
// manager's keyword table); without one, programs get an empty category, function 0, chord 0.
typedef void (*VstProgramClassifier)(const char* name, void* unused, int32* functions,
	char* category, int32 categorySize, int32* chord);
void SetVstProgramClassifier(VstProgramClassifier classifier);

// Makes a program name safe for a quoted record value: folded to ASCII (a double quote becomes a
// single one), backslashes turned into slashes, control characters into blanks.
void CleanProgramName(char* name);
