// Filling the lines of a song structure with placements of phrases that follow a song-form
// pattern: repeated letters may become ghost copies of their first placement, digits attach
// variations, and each placement may be transposed at random or fitted under a key.
#pragma once

#include "framework/PTypes.h"

#include "FormPatterns.h"

class Modificator;
class Phrase;
class StructureUnit;
class Track;

// The letters a pattern may use, and the fitting loops' bound on transposition steps.
constexpr int32 kMaxFormFillLetters = 128;
constexpr int32 kMaxFitSteps = 128;

// Fit modes: 0 leaves transpositions alone, 1 transposes at random within [-down, up], 2 or more
// is a key the placement's notes are fitted under.
enum {
	kFormFitNone = 0,
	kFormFitRandom = 1
};

// For every real line under the unit (a fragment stands for its line; references are left
// alone): removes the line's placements and places phrases[k - 1] for every step of letter k of
// the pattern the maker writes for the line's length. lengths[k - 1] is the step of letter k;
// variations[w - 1] is attached for variant w (1..variantCount).
void FillUnitWithFormPattern(StructureUnit* unit, Track* track, int32 overlap, bool linkRepeats,
	int32 permutation, FormPatternMaker maker, int32 letterCount, const Phrase* const* phrases,
	const int32* lengths, int32 variantCount, const Modificator* const* variations, int32 fitMode,
	int32 down, int32 up, int32 lowestKey, int32 transposeMode);
// The same, reading the pattern from text (such as "A B2 A B") repeated until each line is full.
void FillUnitWithFormText(StructureUnit* unit, Track* track, int32 overlap, bool linkRepeats,
	int32 permutation, const char* text, int32 letterCount, const Phrase* const* phrases,
	const int32* lengths, int32 variantCount, const Modificator* const* variations, int32 fitMode,
	int32 down, int32 up, int32 lowestKey, int32 transposeMode);
// True below the root.
bool IsBelowRoot(const StructureUnit* unit);
// Writes the steps of text for a line of length ticks into pattern (kFormPatternSize bytes).
void ReadFormText(const char* text, int32 length, int32 overlap, int32 letterCount,
	int32 variantCount, const int32* lengths, uint8* pattern);
