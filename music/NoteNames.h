// Note names: the sharp and flat tables, the process-wide chord-notation setting, and the
// conversions between MIDI pitches and names (middle C, 60, is C4).
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// Room for any note name with its octave number ("Db-2731") and the NUL.
constexpr size_t kNoteNameSize = 12;

// 0 selects the sharp names, any other value the flat names. Set at start-up from the settings.
extern int32 gChordNotation;
void SetChordNotation(int32 notation);
int32 GetChordNotation();

// The name of a pitch class 0..11 by the current setting.
const char* NoteNameOf(int32 pitchClass);
// The name of the pitch's class; negative pitches fold into their class. Returns out.
char* FormatNoteName(int32 pitch, char* out, size_t outSize);
// Name and octave number pitch / 12 - 1: 60 is C4, 0 is C-1.
char* FormatNoteNameWithOctave(int32 pitch, char* out, size_t outSize);
char* FormatOctaveNumber(int32 pitch, char* out, size_t outSize);
// C4 is 60, Bb3 58, C#-1 1; a letter other than A-G counts as C, no number as octave 0.
int16 ParseNoteName(const char* text);
bool IsBlackKey(int32 pitchClass);
// Appends " (!)", which marks a chord that does not fit the scale in force.
void AppendWarningMark(char* text, size_t size);

template <size_t N>
inline char* FormatNoteName(int32 pitch, char (&out)[N])
{
	return FormatNoteName(pitch, out, N);
}

template <size_t N>
inline char* FormatNoteNameWithOctave(int32 pitch, char (&out)[N])
{
	return FormatNoteNameWithOctave(pitch, out, N);
}

template <size_t N>
inline char* FormatOctaveNumber(int32 pitch, char (&out)[N])
{
	return FormatOctaveNumber(pitch, out, N);
}

template <size_t N>
inline void AppendWarningMark(char (&text)[N])
{
	AppendWarningMark(text, N);
}
