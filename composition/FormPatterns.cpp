// Song-form patterns: the step rule, the catalogue, random patterns and relabelling.
#include "FormPatterns.h"

#include <cstring>

#include "framework/PList.h"
#include "phrases/ProgramRandom.h"

namespace {

// The random pattern holds at most this many positions, searched and appended together.
constexpr int32 kMaxRandomPositions = 64;
// The exact-fill search gives up after this many tries and fills at random instead.
constexpr int32 kMaxSearchTries = 100000;

// Row p, column k holds the zero-based letter that letter k + 1 turns into under permutation p.
// Row 0 changes nothing.
const int32 kLetterPermutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1},
	{2, 1, 0}};

// A random integer in [0, m): (low 15 bits / 32767) x m, the value m itself taken as m - 1.
int32 RandomBelow(int32 m)
{
	// Only the draw 32767 reaches m itself: with m = 3 it scales to 3 and is returned as 2.
	// Callers pass m of at least 1, since 0 would come back as -1.
	int32 value = int32(double(Random() & 0x7FFF) / 32767.0 * double(m));
	return value >= m ? m - 1 : value;
}

int32 LengthOf(const int32* lengths, int32 letterCount, int32 letter)
{
	// A letter past the caller's table takes the last length given.
	int32 index = letter - 1;
	// With two lengths, letter 3 has index 2, which is cut to 1, so C is as long as B.
	if (letterCount > 0 && index >= letterCount)
		index = letterCount - 1;
	return lengths[index < 0 ? 0 : index];
}

// Writes steps under the step rule.
class StepWriter {
public:
	StepWriter(uint8* pattern, int32 total, int32 overlap, int32 letterCount,
		const int32* lengths) :
		fPattern(pattern),
		fTotal(total),
		fOverlap(overlap),
		fLetterCount(letterCount),
		fLengths(lengths),
		fPosition(0),
		fSteps(0),
		fDone(total <= 0)
	{
		// The terminator is written before any step, so a pattern nothing fits into still reads as
		// an empty one.
		fPattern[0] = 0;
	}

	// False once a step did not fit (or the pattern is full): the pattern has ended.
	bool Add(int32 letter, int32 variant)
	{
		if (fDone)
			return false;
		int32 length = LengthOf(fLengths, fLetterCount, letter);
		// The whole length must fit, though the position then advances by less. With total 16,
		// length 6 and overlap 2, steps start at 0, 4 and 8; the next, at 12, would end at 18 and
		// closes the pattern. The sum is taken in 64 bits so that it cannot wrap.
		if (int64(fPosition) + length > fTotal) {
			fDone = true;
			return false;
		}
		fPattern[2 * fSteps] = uint8(letter);
		fPattern[2 * fSteps + 1] = uint8(variant);
		fSteps++;
		fPattern[2 * fSteps] = 0;
		fPosition += length - fOverlap;
		// This bound also ends the callers' loops when a length is no greater than the overlap and
		// the position never moves forward. The last step is written even though false is
		// returned, so callers take the count from Steps().
		if (fSteps >= kMaxFormSteps)
			fDone = true;
		return !fDone;
	}

	int32 Steps() const { return fSteps; }
	// Position and done flag stay as they are: this empties a finished pattern and does not ready
	// the writer for another.
	void Clear()
	{
		fSteps = 0;
		fPattern[0] = 0;
	}

private:
	uint8* fPattern;
	int32 fTotal;
	int32 fOverlap;
	int32 fLetterCount;
	const int32* fLengths;
	int64 fPosition;
	int32 fSteps;
	bool fDone;
};

// Changes made once the line is full. The cycle is cut wherever the line ends, so the step count
// and the last step are known only then.
enum FinalRule {
	kNoRule,
	kLastGetsVariant1,
	kEnsureVariant2,
	kMultipleOfFour,
	kLastBecomesA,
	kAtLeastSix,
	kAtLeastFive
};

// A null cycle marks the patterns that MakeCataloguePattern builds in code, numbers 8 and 13.
struct CatalogueEntry {
	// Letters as 'A'..'C', each optionally followed by a variant digit.
	const char* fCycle;
	FinalRule fRule;
	int32 fLetters;
	int32 fVariants;
};

// The order is fixed: row i is pattern number i + 1, and two numbers are also tested by value in
// MakeCataloguePattern, so a row inserted in the middle would shift both.
const CatalogueEntry kCatalogue[kFormPatternCount] = {
	{"A", kNoRule, 1, 0},
	{"A", kLastGetsVariant1, 1, 1},
	{"A A1", kNoRule, 1, 1},
	{"A A A1 A1", kNoRule, 1, 1},
	{"A A1 A A2", kEnsureVariant2, 1, 2},
	{"A1 A2", kNoRule, 1, 2},
	{"A A1 A2", kNoRule, 1, 2},
	{nullptr, kNoRule, 1, 3},
	{"A A B A", kMultipleOfFour, 2, 0},
	{"A B", kNoRule, 2, 0},
	{"A A B B", kNoRule, 2, 0},
	{"A B B A", kNoRule, 2, 0},
	{nullptr, kLastBecomesA, 2, 0},
	{"A A B A1", kNoRule, 2, 1},
	{"A B B A1", kNoRule, 2, 1},
	{"A A1 B1 B", kNoRule, 2, 1},
	{"A A1 B B1", kNoRule, 2, 1},
	{"A B A1 B1", kNoRule, 2, 1},
	{"A A1 B B2", kNoRule, 2, 2},
	{"A A1 A2 B", kNoRule, 2, 2},
	{"A A1 B B1 B2", kNoRule, 2, 2},
	{"A A2 B1 B", kNoRule, 2, 2},
	{"A A1 A2 A1 B", kNoRule, 2, 2},
	{"A A1 A2 B1 B", kNoRule, 2, 2},
	{"A A1 A2 A3 B", kNoRule, 2, 3},
	{"A A1 B1 A2 B3", kNoRule, 2, 3},
	{"A A1 B2 A3 B2", kNoRule, 2, 3},
	{"A B1 B2 A3 A", kNoRule, 2, 3},
	{"A B C", kNoRule, 3, 0},
	{"A B C B", kNoRule, 3, 0},
	{"A B A C", kNoRule, 3, 0},
	{"A A B A A C", kAtLeastSix, 3, 0},
	{"A A B C", kNoRule, 3, 0},
	{"A A B A C C B C", kAtLeastFive, 3, 0},
	{"A B B1 C", kNoRule, 3, 1},
	{"A A1 B B1 C C1", kNoRule, 3, 1},
	{"A B C A1 B1 C1", kNoRule, 3, 1},
	{"A A1 B B2 C C1", kNoRule, 3, 2},
	{"A A1 A2 B C", kNoRule, 3, 2},
	{"A A1 B B1 C C2", kNoRule, 3, 2},
	{"A B C A1 B2 C3", kNoRule, 3, 3},
	{"A A1 B B2 C C3", kNoRule, 3, 3},
	{"A A1 A2 B B1 B3 C", kNoRule, 3, 3},
};

// Steps of a cycle text: letter and variant pairs.
int32 ParseCycle(const char* cycle, int32* letters, int32* variants, int32 capacity)
{
	int32 count = 0;
	for (const char* p = cycle; *p != '\0' && count < capacity; p++) {
		if (*p < 'A' || *p > 'Z')
			continue;
		letters[count] = *p - 'A' + 1;
		variants[count] = kNoFormVariant;
		// The digit is consumed together with its letter, so "A A1 B" yields the pairs (1, 255),
		// (1, 1) and (2, 255).
		if (p[1] >= '1' && p[1] <= '9') {
			variants[count] = p[1] - '0';
			p++;
		}
		count++;
	}
	return count;
}

void MakeCataloguePattern(int32 number, uint8* pattern, int32 total, int32 overlap,
	int32 letterCount, int32 variantCount, const int32* lengths)
{
	const CatalogueEntry& entry = kCatalogue[number - 1];
	StepWriter writer(pattern, total, overlap, letterCount, lengths);
	// Letter A with its variants in rotation, as many as the caller has: A1 A2 A3 A1 for three.
	// With one or none, every step is A1.
	if (number == 8) {
		int32 variant = 1;
		while (writer.Add(1, variant)) {
			if (variantCount > 1 && ++variant > variantCount)
				variant = 1;
		}
		return;
	}
	// One A, then B to the end of the line. The final rule turns the last step back into A, giving
	// for example A B B A.
	if (number == 13) {
		if (writer.Add(1, kNoFormVariant)) {
			while (writer.Add(2, kNoFormVariant)) {
			}
		}
	} else {
		int32 letters[16];
		int32 variants[16];
		int32 steps = ParseCycle(entry.fCycle, letters, variants, 16);
		for (int32 i = 0; steps > 0 && writer.Add(letters[i % steps], variants[i % steps]); i++) {
		}
	}
	int32 count = writer.Steps();
	switch (entry.fRule) {
		case kLastGetsVariant1:
			// A step's variant byte follows its letter byte, so the last step has its letter at 2
			// * count - 2 and its variant at 2 * count - 1.
			if (count > 0)
				pattern[2 * count - 1] = 1;
			break;
		case kEnsureVariant2: {
			bool hasTwo = false;
			for (int32 i = 0; i < count; i++)
				hasTwo = hasTwo || pattern[2 * i + 1] == 2;
			// A short line may end before the cycle reaches A2. The last plain step then takes
			// variant 2: A A1 A becomes A A1 A2, and A A1 becomes A2 A1.
			for (int32 i = count - 1; i >= 0 && !hasTwo; i--) {
				if (pattern[2 * i + 1] == kNoFormVariant) {
					pattern[2 * i + 1] = 2;
					hasTwo = true;
				}
			}
			break;
		}
		case kMultipleOfFour:
			if (count % 4 != 0)
				writer.Clear();
			break;
		case kLastBecomesA:
			if (count > 0)
				pattern[2 * count - 2] = 1;
			break;
		case kAtLeastSix:
			// C first appears in the sixth step of this cycle, so a shorter pattern would lack a
			// letter and is emptied instead.
			if (count < 6)
				writer.Clear();
			break;
		case kAtLeastFive:
			// Here C first appears in the fifth step.
			if (count < 5)
				writer.Clear();
			break;
		case kNoRule:
			break;
	}
}

}  // namespace

// A maker is a plain function pointer with no room for a pattern number, so each number gets a
// function of its own that passes it on.
#define MELVANTA_FORM_PATTERN(N) \
	void FormPattern##N(uint8* pattern, int32 total, int32 overlap, int32 letterCount, \
		int32 variantCount, const int32* lengths) \
	{ \
		MakeCataloguePattern(N, pattern, total, overlap, letterCount, variantCount, lengths); \
	}
MELVANTA_FORM_PATTERNS(MELVANTA_FORM_PATTERN)
#undef MELVANTA_FORM_PATTERN

FormPatternMaker FormPatternAt(int32 number)
{
#define MELVANTA_FORM_PATTERN(N) &FormPattern##N,
	static const FormPatternMaker kMakers[kFormPatternCount] = {
		MELVANTA_FORM_PATTERNS(MELVANTA_FORM_PATTERN)};
#undef MELVANTA_FORM_PATTERN
	if (number < 1 || number > kFormPatternCount)
		return nullptr;
	return kMakers[number - 1];
}

void CollectFormPatterns(PList* list, int32 total, int32, int32 letterCount, int32 variantCount)
{
	if (list == nullptr)
		return;
	list->MakeEmpty();
	if (total < 1 || letterCount < 1 || letterCount > kMaxFormLetters || variantCount < 0
		|| variantCount > kMaxFormVariants)
		return;
	for (int32 number = 1; number <= kFormPatternCount; number++) {
		const CatalogueEntry& entry = kCatalogue[number - 1];
		// Both counts must match exactly. The items are function pointers cast to void* and must
		// be cast back to FormPatternMaker before being called.
		if (entry.fLetters == letterCount && entry.fVariants == variantCount)
			list->AddItem(reinterpret_cast<void*>(FormPatternAt(number)));
	}
}

// Sets aside one step of every letter, fills the remaining ticks with further letters, appends the
// set-aside ones, mixes the order, hands out the variants and writes the result through
// StepWriter.
void RandomFormPattern(uint8* pattern, int32 total, int32 overlap, int32 letterCount,
	int32 variantCount, const int32* lengths)
{
	pattern[0] = 0;
	if (letterCount <= 0 || lengths == nullptr)
		return;
	if (letterCount > kMaxRandomPositions)
		letterCount = kMaxRandomPositions;
	// Leaves room for the one step of each letter appended after the search, so the arrays never
	// hold more than kMaxRandomPositions entries.
	int32 capacity = kMaxRandomPositions - letterCount;
	int64 reserve = 0;
	for (int32 k = 0; k < letterCount; k++)
		reserve += int64(lengths[k]) - overlap;

	int32 letters[kMaxRandomPositions];
	int32 count = 0;
	if (total - reserve >= 1 && capacity > 0) {
		// Depth-first search for letters whose steps end exactly at total, each position
		// starting at a random letter and trying the others in turn.
		int32 first[kMaxRandomPositions];
		int64 ends[kMaxRandomPositions];
		bool found = false;
		int32 position = 0;
		first[0] = RandomBelow(letterCount);
		letters[0] = first[0];
		for (int32 tries = 0; tries < kMaxSearchTries && position >= 0 && !found; tries++) {
			// The search starts behind the reserved steps. With lengths 4 and 6, no overlap and
			// total 20, the reserve is 10, and the search finds A B or B A for the other 10 ticks.
			int64 start = position == 0 ? reserve : ends[position - 1];
			int64 end = start + lengths[letters[position]] - overlap;
			ends[position] = end;
			if (end == total) {
				found = true;
				break;
			}
			// A letter that does not move the position forward is never built upon.
			if (end < total && position + 1 < capacity && end > start) {
				position++;
				first[position] = RandomBelow(letterCount);
				letters[position] = first[position];
				continue;
			}
			// Too far (or no room left): the next letter here, or back to an earlier position.
			while (position >= 0) {
				// Letters are tried in a circle. Coming back to the first one means this position
				// is exhausted, so the one before it moves on; falling below position 0 means
				// there is no exact fill.
				letters[position] = (letters[position] + 1) % letterCount;
				if (letters[position] != first[position])
					break;
				position--;
			}
		}
		if (found) {
			count = position + 1;
		} else {
			// What the search left in letters is discarded, and random letters are added until one
			// does not fit.
			count = 0;
			int64 end = reserve;
			while (count < capacity) {
				int32 letter = RandomBelow(letterCount);
				int64 next = end + lengths[letter] - overlap;
				if (next > total || next <= end)
					break;
				letters[count++] = letter;
				end = next;
			}
		}
	}
	for (int32 k = 0; k < letterCount; k++)
		letters[count++] = k;
	if (letterCount >= 2) {
		for (int32 i = 0; i < count; i++) {
			int32 j = RandomBelow(letterCount);
			int32 swap = letters[i];
			letters[i] = letters[j];
			letters[j] = swap;
		}
	}

	int32 variants[kMaxRandomPositions];
	for (int32 i = 0; i < count; i++)
		variants[i] = kNoFormVariant;
	// Each variant goes to the letter with the most occurrences still free, on one of them at
	// random, so that no variant takes the place of another.
	int32 counts[kMaxRandomPositions] = {};
	for (int32 i = 0; i < count; i++)
		counts[letters[i]]++;
	for (int32 w = variantCount > 9 ? 9 : variantCount; w >= 1; w--) {
		int32 best = 0;
		for (int32 k = 1; k < letterCount; k++) {
			// Ties stay with the earlier letter. For steps A A B and two variants, variant 2 goes
			// to one A; A and B then have one free step each, and variant 1 goes to the other A.
			if (counts[k] > counts[best])
				best = k;
		}
		if (counts[best] < 1)
			break;
		int32 pick = RandomBelow(counts[best]);
		counts[best]--;
		for (int32 i = 0; i < count; i++) {
			// pick counts down on free steps of this letter only. It is below their number, so one
			// of them is always hit.
			if (letters[i] == best && variants[i] == kNoFormVariant && pick-- == 0) {
				variants[i] = w;
				break;
			}
		}
	}

	// The step rule is applied afresh here, and steps that no longer fit are cut from the end.
	StepWriter writer(pattern, total, overlap, letterCount, lengths);
	for (int32 i = 0; i < count && writer.Add(letters[i] + 1, variants[i]); i++) {
	}
}

void FormPatternToText(char* text, size_t textSize, const uint8* pattern)
{
	if (text == nullptr || textSize == 0)
		return;
	size_t length = 0;
	text[0] = '\0';
	for (int32 i = 0; pattern != nullptr && pattern[2 * i] != 0 && i < kMaxFormSteps; i++) {
		char step[4];
		int32 n = 0;
		if (i > 0)
			step[n++] = ' ';
		step[n++] = char('A' + pattern[2 * i] - 1);
		if (pattern[2 * i + 1] < kNoFormVariant)
			step[n++] = char('0' + pattern[2 * i + 1]);
		// Whole steps only.
		if (length + size_t(n) + 1 > textSize)
			break;
		// The text is terminated after each step, so a cut leaves whole steps: "A A1 B" in 5 bytes
		// becomes "A A1".
		memcpy(text + length, step, size_t(n));
		length += size_t(n);
		text[length] = '\0';
	}
}

void PermuteFormLetters(uint8* pattern, int32 letterCount, int32 permutation)
{
	if (pattern == nullptr)
		return;
	for (int32 i = 0; pattern[2 * i] != 0 && i < kMaxFormSteps; i++) {
		uint8& letter = pattern[2 * i];
		if (letterCount == 2) {
			if (permutation == 1 && (letter == 1 || letter == 2))
				letter = uint8(3 - letter);
		} else if (permutation >= 0 && permutation < 6 && letter <= 3) {
			// Row 3 is {1, 2, 0}, so A becomes B, B becomes C and C becomes A: A A B C turns into
			// B B C A.
			letter = uint8(kLetterPermutations[permutation][letter - 1] + 1);
		}
	}
}

int32 CountFormSteps(const uint8* pattern)
{
	int32 count = 0;
	while (pattern != nullptr && count < kMaxFormSteps && pattern[2 * count] != 0)
		count++;
	return count;
}

int32 CountOccurrences(const int32* values, int32 count, int32 value)
{
	int32 found = 0;
	for (int32 i = 0; i < count; i++)
		found += values[i] == value ? 1 : 0;
	return found;
}

int32 FindNthOccurrence(const int32* values, int32 count, int32 value, int32 k)
{
	for (int32 i = 0; i < count; i++) {
		// k is lowered only on a match: for value 5 and k = 1 in 5, 7, 5 the result is index 2.
		if (values[i] == value && k-- == 0)
			return i;
	}
	return -1;
}

int32 CountSetBits(uint32 word)
{
	int32 count = 0;
	// Each round clears the lowest set bit, so 12 goes to 8 and then 0, which counts 2.
	for (; word != 0; word &= word - 1)
		count++;
	return count;
}
