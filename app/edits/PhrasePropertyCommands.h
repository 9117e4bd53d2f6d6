// What the phrase inspector's properties page does to the selected placements: the first one's
// original and resized lengths and its name; every selected one's resize mode, magnet, transpose
// mode and transposition; and selecting the original of a ghost. Each edit records a version
// (the page's controls would otherwise leave the history behind the song).
#pragma once

#include "framework/PTypes.h"

class PlacedPhrase;

// Window looper thread, no lock held. The selection is read from the selection marks.

// The length controls of the first selected placement. Beats are whole beats (1 to 1000), a
// fraction is an entry 0 to 7 of eighths of a beat; another value changes nothing. A generator is
// marked to generate again with new seeds; an ordinary phrase is cut to its new length. True
// when the placement's track must render again (the event then goes out).
bool SetFirstPhraseLength(int32 beats);
bool SetFirstPhraseLengthFraction(int32 eighths);
bool SetFirstPhraseResizedLength(int32 beats);
bool SetFirstPhraseResizedFraction(int32 eighths);
// The menus, for every selected placement: the resize mode 0 to 4 (a generator resized with 4
// takes its resized length as its length), the magnet entry 0 to 4 (modes 0, 1, 2, 128, 129),
// the transpose mode 0 to 2 (for the repeat copies too). False for another value or without a
// selection.
bool SetSelectedResizeMode(int32 mode);
bool SetSelectedMagnet(int32 entry);
bool SetSelectedTransposeMode(int32 mode);
// 'PItr': the amount (-36 to 36) for every selected placement and its repeat copies; versions of
// one drag merge ("*Phrase transposed").
bool TransposeSelected(int32 amount);
// 'PHna': the name of the placement (the current phrase; not a generator).
bool RenamePlacement(const PlacedPhrase* placement, const char* name);
// 'SlcO': every selection mark cleared, the ghost's original (compared with the song's
// placements) selected. No version: the song does not change.
bool SelectOriginal(const PlacedPhrase* original);

// The magnet mode of a magnet menu entry, and the entry of a mode.
int32 MagnetModeOfEntry(int32 entry);
int32 MagnetEntryOfMode(int32 mode);
