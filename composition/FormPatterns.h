// Song-form patterns such as A A B A: every letter stands for a phrase, a digit after it for a
// variation of that phrase. The byte and text forms, the rule by which a pattern is made for a
// length, the catalogue of fixed patterns, random patterns and the relabelling of letters.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class PList;

// A pattern is a sequence of two-byte steps (letter 1 = A .., variant 1..9 or kNoFormVariant)
// ended by a letter byte 0; it holds at most kMaxFormSteps steps.
constexpr uint8 kNoFormVariant = 255;
constexpr int32 kMaxFormSteps = 511;
constexpr int32 kFormPatternSize = 2 * kMaxFormSteps + 2;
// Letters of the catalogue and of the relabelling table.
constexpr int32 kMaxFormLetters = 3;
constexpr int32 kMaxFormVariants = 3;

// Writes a pattern into pattern (kFormPatternSize bytes) for total ticks: a step of letter k fits
// when position + lengths[k - 1] <= total and advances the position by lengths[k - 1] - overlap;
// the first step that does not fit ends the pattern. lengths holds one entry per letter.
typedef void (*FormPatternMaker)(uint8* pattern, int32 total, int32 overlap, int32 letterCount,
	int32 variantCount, const int32* lengths);

// Empties the list and appends the makers of the group (letterCount 1..3, variantCount 0..3);
// the list stays empty for a total below 1 or a group that does not exist.
void CollectFormPatterns(PList* list, int32 total, int32 overlap, int32 letterCount,
	int32 variantCount);
// The catalogue: FormPattern1 .. FormPattern43, in twelve groups by letter and variant count.
constexpr int32 kFormPatternCount = 43;
// clang-format off
#define MELVANTA_FORM_PATTERNS(X) \
	X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) \
	X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) \
	X(31) X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) X(42) X(43)
#define MELVANTA_FORM_PATTERN(N) \
	void FormPattern##N(uint8* pattern, int32 total, int32 overlap, int32 letterCount, \
		int32 variantCount, const int32* lengths);
MELVANTA_FORM_PATTERNS(MELVANTA_FORM_PATTERN)
#undef MELVANTA_FORM_PATTERN
// clang-format on
// The catalogue maker of that number (1 .. kFormPatternCount); null out of range.
FormPatternMaker FormPatternAt(int32 number);
// A pattern with at least one step of every letter and of every variant where they fit.
void RandomFormPattern(uint8* pattern, int32 total, int32 overlap, int32 letterCount,
	int32 variantCount, const int32* lengths);

// "A A1 B": letters, variant digits, single blanks; cut to fit textSize.
void FormPatternToText(char* text, size_t textSize, const uint8* pattern);
// With two letters, permutation 1 swaps A and B; with three, letter k becomes the k-th entry of
// the permutation's row of the orders of (A, B, C). Other numbers and letters stay.
void PermuteFormLetters(uint8* pattern, int32 letterCount, int32 permutation);
int32 CountFormSteps(const uint8* pattern);

int32 CountOccurrences(const int32* values, int32 count, int32 value);
// The index of the k-th (from 0) entry equal to the value; -1 when there are not that many.
int32 FindNthOccurrence(const int32* values, int32 count, int32 value, int32 k);
int32 CountSetBits(uint32 word);
