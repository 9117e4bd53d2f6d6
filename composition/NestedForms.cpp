// Nested song forms and repetition maps.
#include "NestedForms.h"

#include <cstdio>
#include <vector>

#include "framework/PStringUtils.h"
#include "music/ExpressionList.h"
#include "phrases/Permutations.h"

namespace {

// Counts read from expression lists are bounded: a form text of more segments than this per
// level could not be read.
constexpr int32 kMaxNestedCount = 26;

// Each call asks the list for another item, so every newly opened section gets its own count. A
// missing list or item gives 0, and a float is cut toward zero: 2.9 counts as 2.
int32 NextCount(ExpressionList* list)
{
	ExpressionItem* item = list != nullptr ? list->NextItem() : nullptr;
	if (item == nullptr)
		return 0;
	int32 value = item->fKind == kExpressionFloat ? int32(item->fFloatValue) : item->fIntValue;
	if (value < 0)
		return 0;
	return value > kMaxNestedCount ? kMaxNestedCount : value;
}

// Labels count from 1: 1 gives A, 26 gives Z, and 27 would start at A again.
char LetterOf(int32 label)
{
	return char('A' + (label - 1) % 26);
}

bool SeenBefore(const std::vector<int32>& labels, size_t index)
{
	for (size_t i = 0; i < index; i++) {
		if (labels[i] == labels[index])
			return true;
	}
	return false;
}

}  // namespace

void PickFormSequence(int32* out, int32 n, float variety, float repetition)
{
	if (out == nullptr || n < 1)
		return;
	if (variety >= 1.0f)
		variety = 0.999f;
	if (repetition >= 1.0f)
		repetition = 0.999f;
	// With n = 8 and variety 0.5, k is 5; with n = 4 and 0.999 it reaches 4, so every label
	// differs. A negative variety ends at one label.
	int32 k = int32(float(n) * variety) + 1;
	if (k < 1)
		k = 1;
	if (k >= n) {
		for (int32 i = 0; i < n; i++)
			out[i] = i + 1;
		return;
	}
	// Already a complete answer, 1 2 3 1 2 for n = 5 and k = 3; the early returns below rely on
	// it.
	for (int32 i = 0; i < n; i++)
		out[i] = k == 1 ? 1 : (i % k) + 1;
	// More entries than orders can be enumerated for keep the labels in turn.
	if (k == 1 || n > kMaxPermutationItems)
		return;
	Permutations permutations;
	if (!permutations.SetItems(n, out))
		return;
	permutations.Enumerate(true);
	if (permutations.CountRows() == 0)
		return;
	// Repetition is held below 1 so that the index stays below the class count: of 6 classes, 0.5
	// picks class 3 and 0.999 class 5.
	int32 chosen =
		int32(float(permutations.CountClasses()) * (repetition < 0.0f ? 0.0f : repetition));
	permutations.PickRandomInClass(chosen, out);
}

void BuildNestedFormText(char* text, size_t textSize, ExpressionList* top, ExpressionList* middle,
	ExpressionList* bottom, float variety, float repetition)
{
	if (text == nullptr || textSize == 0)
		return;
	text[0] = '\0';
	auto append = [&](const char* part) { StrAppend(text, part, textSize); };
	char part[8];
	std::vector<int32> topLabels(size_t(NextCount(top)));
	if (!topLabels.empty())
		PickFormSequence(topLabels.data(), int32(topLabels.size()), variety, repetition);
	for (size_t t = 0; t < topLabels.size(); t++) {
		char x = LetterOf(topLabels[t]);
		// A repeated letter stands alone: its content was written at the first occurrence, and no
		// count is drawn from the lower lists for it.
		if (SeenBefore(topLabels, t)) {
			snprintf(part, sizeof(part), "%c ", x);
			append(part);
			continue;
		}
		snprintf(part, sizeof(part), "%c [", x);
		append(part);
		std::vector<int32> middleLabels(size_t(NextCount(middle)));
		if (!middleLabels.empty())
			PickFormSequence(middleLabels.data(), int32(middleLabels.size()), variety, repetition);
		for (size_t m = 0; m < middleLabels.size(); m++) {
			char y = LetterOf(middleLabels[m]);
			if (SeenBefore(middleLabels, m)) {
				snprintf(part, sizeof(part), "%c%c ", x, y);
				append(part);
				continue;
			}
			snprintf(part, sizeof(part), "%c%c [", x, y);
			append(part);
			std::vector<int32> bottomLabels(size_t(NextCount(bottom)));
			if (!bottomLabels.empty())
				PickFormSequence(bottomLabels.data(), int32(bottomLabels.size()), variety,
					repetition);
			for (int32 z : bottomLabels) {
				snprintf(part, sizeof(part), "%c%c%c ", x, y, LetterOf(z));
				append(part);
			}
			append("] ");
		}
		append("] ");
	}
}

// Checks no bounds: the caller keeps first + count within the array. A count of 0 or less writes
// nothing.
void FillCells(int32* cells, int32 first, int32 count, int32 value)
{
	for (int32 i = 0; i < count; i++)
		cells[first + i] = value;
}

// Only the first shortest cells are tested for 0; the length handed back is longest, cut at n. On
// false both outputs stay untouched.
bool FindRepetitionRun(const int32* cells, int32 n, int32 start, int32 shortest, int32 longest,
	int32* runStart, int32* runLength)
{
	if (cells == nullptr || shortest < 1 || longest < 1)
		return false;
	// Each restart moves past a marked cell, so the search ends.
	while (start >= 0 && start < n - shortest) {
		int32 marked = -1;
		for (int32 i = start; i < start + shortest; i++) {
			if (cells[i] != 0)
				marked = i;
		}
		if (marked < 0) {
			*runStart = start;
			*runLength = longest < n - start ? longest : n - start;
			return true;
		}
		// Any window from an earlier start would contain that cell again: with cells 2 and 3
		// marked, a search for 4 cells from 0 resumes at 4.
		start = marked + 1;
	}
	return false;
}

void BuildRepetitionMap(int32* cells, int32 n, int32 levelCount, const float* variety,
	const float* repetition, const int32* blockSizes)
{
	if (cells == nullptr)
		return;
	if (n < 1)
		n = 1;
	FillCells(cells, 0, n, 0);
	if (variety == nullptr || repetition == nullptr || blockSizes == nullptr)
		return;
	int32 previous = n;
	// The last entry is handled first, so blockSizes has to rise with the index for the larger
	// blocks to be marked before the smaller.
	for (int32 level = levelCount - 1; level >= 0; level--) {
		int32 size = blockSizes[level];
		if (size < 1)
			continue;
		int32 position = 0;
		int32 runStart = 0;
		int32 runLength = 0;
		// A repeat takes two blocks, hence 2 * size; previous limits a run to the length of one
		// block of the level above.
		while (FindRepetitionRun(cells, n, position, 2 * size, previous, &runStart, &runLength)) {
			int32 blocks = runLength / size;
			std::vector<int32> labels(size_t(blocks > 0 ? blocks : 0));
			if (blocks > 0)
				PickFormSequence(labels.data(), blocks, variety[level], repetition[level]);
			for (int32 j = 1; j < blocks; j++) {
				for (int32 i = j - 1; i >= 0; i--) {
					if (labels[size_t(i)] == labels[size_t(j)]) {
						// The nearest earlier block with the same label is the source: labels 1 2
						// 1 with size 4 put -8 into the third block. Nonzero cells then keep
						// smaller levels from starting a run there.
						FillCells(cells, runStart + j * size, size, (i - j) * size);
						break;
					}
				}
			}
			position = runStart + runLength;
		}
		previous = size;
	}
}
