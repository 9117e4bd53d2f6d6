// Factorial table, permutation and combination arithmetic, random k-of-n selection, and the
// enumerator of scored item orders.
#include "Permutations.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "framework/PRandom.h"

#include "ProgramRandom.h"

namespace {

// 12! = 479001600 is the last factorial that fits int32; 13! = 6227020800 does not.
constexpr int32 kLargestFactorial = 12;
constexpr int32 kSelectionTerminator = 65535;

std::vector<int32> sFactorials;
// Shared by the combination functions, so SetCombinationSize has to come before ranking, unranking
// or stepping. RandomSelection sets them too: a caller stepping through combinations must set its
// size again after a random selection.
int32 sCombinationK = 0;
int32 sCombinationN = 0;

// i! from the table, or computed the same way when the table does not reach that far.
int32 FactorialOf(int32 i)
{
	if (i < 0)
		return 1;
	if (i < (int32)sFactorials.size())
		return sFactorials[(size_t)i];
	// Unsigned arithmetic makes the wrap beyond 12! well defined, and InitFactorials multiplies
	// the same way, so table and computed values agree.
	uint32 value = 1;
	for (int32 j = 2; j <= i; j++)
		value *= (uint32)j;
	return (int32)value;
}

}  // namespace

void InitFactorials(int32 m)
{
	if (m < 0 || m + 1 <= (int32)sFactorials.size())
		return;
	sFactorials.assign((size_t)m + 1, 0);
	sFactorials[0] = 1;
	for (int32 i = 1; i <= m; i++)
		sFactorials[(size_t)i] = (int32)((uint32)i * (uint32)sFactorials[(size_t)i - 1]);
}

int32 Factorial(int32 n)
{
	if (n > kLargestFactorial)
		n = kLargestFactorial;
	if (n < 0)
		n = 0;
	return FactorialOf(n);
}

void NextPermutation(int32 n, int32* a, bool* hasNext)
{
	*hasNext = false;
	if (n < 2)
		return;
	a[0] = 0;
	// Finds the last place where an entry is smaller than its successor; everything after it
	// descends. For 1 3 2 that is entry 1: swapping it with the 2 gives 2 3 1, and reversing the
	// tail gives 2 1 3.
	int32 i = n - 1;
	while (i > 0 && a[i + 1] < a[i])
		i--;
	if (i == 0)
		return;
	int32 j = n;
	// Stops at i + 1 at the latest, since that entry is known to be larger than a[i].
	while (a[j] < a[i])
		j--;
	int32 swap = a[i];
	a[i] = a[j];
	a[j] = swap;
	// The tail still descends after the swap, so reversing it gives its smallest order, which
	// makes the result the direct successor.
	for (int32 low = i + 1, high = n; low < high; low++, high--) {
		swap = a[low];
		a[low] = a[high];
		a[high] = swap;
	}
	*hasNext = true;
}

int32 PermutationRank(int32 n, const int32* a)
{
	if (n < 1)
		return 0;
	// Works on a copy because the entries are renumbered on the way. Entry 0 is copied as well, so
	// the array must have it.
	std::vector<int32> work(a, a + n + 1);
	int32 rank = 0;
	for (int32 p = 1; p <= n; p++) {
		rank += (work[(size_t)p] - 1) * FactorialOf(n - p);
		// Closing the gap left by entry p turns the rest into a permutation of 1..n-p again, so
		// the next digit counts only unused items. 3 1 2 ranks as 2 x 2! + 0 x 1! + 0 = 4.
		for (int32 q = p + 1; q <= n; q++) {
			if (work[(size_t)q] > work[(size_t)p])
				work[(size_t)q]--;
		}
	}
	return rank;
}

void UnrankPermutation(int32 n, int32 rank, int32* a)
{
	if (n < 1)
		return;
	// Builds from the last entry backwards, one factorial digit at a time; entries at or above a
	// new one move up to make room. For n = 3 and rank 4 the tail goes 1, then 1 2, and digit 2
	// puts 3 in front: 3 1 2.
	a[n] = 1;
	for (int32 q = 1; q < n; q++) {
		int32 d = (rank % FactorialOf(q + 1)) / FactorialOf(q);
		rank -= FactorialOf(q) * d;
		a[n - q] = d + 1;
		for (int32 j = n - q + 1; j <= n; j++) {
			if (a[j] > d)
				a[j]++;
		}
	}
}

void PermutationFromRank(int32* array, int32 n, int32 rank)
{
	if (array == nullptr || n < 1 || rank < 1)
		return;
	std::vector<int32> oneBased((size_t)n + 1, 0);
	UnrankPermutation(n, rank, oneBased.data());
	for (int32 i = 0; i < n; i++)
		array[i] = oneBased[(size_t)i + 1];
}

void PermutationAtFraction(int32* array, int32 n, float fraction)
{
	// Written as a negated comparison so that a NaN is turned away too.
	if (array == nullptr || n < 1 || !(fraction > 0.0f))
		return;
	if (fraction > 1.0f)
		fraction = 1.0f;
	// For three items, 0.5 gives rank 3, which is 2 3 1. A small fraction can truncate to rank 0,
	// which leaves the array as it was, so the caller should fill it beforehand.
	PermutationFromRank(array, n, (int32)(fraction * (float)Factorial(n)));
}

void PrintPermutation(int32 n, const int32* array)
{
	if (n < 1)
		return;
	printf("[%d", (int)array[1]);
	for (int32 i = 2; i <= n; i++)
		printf(",%d", (int)array[i]);
	printf("]");
}

void SetCombinationSize(int32 k, int32 n)
{
	sCombinationK = k;
	sCombinationN = n;
}

int32 Binomial(int32 n, int32 k)
{
	if (k < 0 || k > n)
		return 0;
	int32 smaller = k < n - k ? k : n - k;
	int64 c = 1;
	// The division leaves no remainder: after step i the value is itself a binomial coefficient.
	// For 5 over 2 it runs 5 / 1 = 5, then 5 x 4 / 2 = 10.
	for (int32 i = 0; i < smaller; i++)
		c = c * (n - i) / (i + 1);
	return (int32)c;
}

void CombinationFromRank(int32 rank, int32* a)
{
	int32 n = sCombinationN;
	int32 k = sCombinationK;
	int32 c = 1;
	for (int32 p = 1; p <= k; p++) {
		// A rank beyond the last combination must not walk past the last value for p.
		while (c < n - k + p) {
			// The number of combinations that have c at place p; a rank at or past it skips them
			// all. With k = 2, n = 4 and rank 4, value 1 skips 3, 2 is taken, 3 skips 1, and the
			// result is 2 4.
			int32 count = Binomial(n - c, k - p);
			if (count > rank)
				break;
			rank -= count;
			c++;
		}
		a[p] = c;
		c++;
	}
}

void CombinationRank(int32* a, int32* rank)
{
	int32 n = sCombinationN;
	int32 k = sCombinationK;
	// Acts as the value before the first item, so that the inner loop starts at 1 for p = 1. For 2
	// 4 out of 1..4 the skipped values add 3 and 1, giving rank 4.
	a[0] = 0;
	int32 sum = 0;
	for (int32 p = 1; p <= k; p++) {
		for (int32 c = a[p - 1] + 1; c < a[p]; c++)
			sum += Binomial(n - c, k - p);
	}
	*rank = sum;
}

void NextCombination(int32* a, bool* hasNext)
{
	int32 n = sCombinationN;
	int32 k = sCombinationK;
	int32 i = k;
	// Place i can hold at most n - k + i. Places already at that limit are passed over, the next
	// one to the left goes up by one and the rest follow it closely: with k = 3 and n = 5, 1 4 5
	// becomes 2 3 4.
	while (i > 0 && a[i] == n - k + i)
		i--;
	if (i == 0) {
		*hasNext = false;
		return;
	}
	int32 first = a[i];
	for (int32 j = i; j <= k; j++)
		a[j] = first + 1 + (j - i);
	*hasNext = true;
}

void RandomSelection(const int32* values, int32 n, int32 k, int32* out, bool shuffle)
{
	if (n < 0)
		n = 0;
	if (k > n)
		k = n;
	if (k < 0)
		k = 0;
	SetCombinationSize(k, n);
	// The 16-bit draw is a fraction of 65536, so the rank stays below the number of combinations:
	// 10 of them and a draw of 0x8000 give rank 5. The product needs 64 bits.
	int32 rank = (int32)(((int64)Binomial(n, k) * (int64)(Random() & 0xFFFF)) >> 16);
	CombinationFromRank(rank, out);

	if (shuffle && k > 0) {
		InitFactorials(k);
		int32 permutationRank = (int32)(((int64)Factorial(k) * (int64)(Random() & 0xFFFF)) >> 16);
		std::vector<int32> order((size_t)k + 1, 0);
		UnrankPermutation(k, permutationRank, order.data());
		// The positions are copied because out is overwritten while they are being reordered.
		std::vector<int32> positions(out, out + k + 1);
		for (int32 i = 1; i <= k; i++)
			out[i] = positions[(size_t)order[(size_t)i]];
	}

	// Turns 1-based positions into 0-based values in place. Entry i + 1 is read before it is
	// overwritten, so the loop must run upwards.
	for (int32 i = 0; i < k; i++)
		out[i] = values[out[i + 1] - 1];
	out[k] = kSelectionTerminator;
}

void RandomSelectionExcluding(int32 k, const int32* values, int32 n, int32* out, int32* countOut,
	const int32* excluded, int32 excludedCount)
{
	std::vector<int32> candidates;
	for (int32 i = 0; i < n; i++) {
		int32 value = values != nullptr ? values[i] : i;
		bool isExcluded = false;
		// A null exclusion list excludes nothing. Equal values in the input stay separate
		// candidates, so a value can be picked more than once.
		for (int32 j = 0; j < excludedCount && excluded != nullptr; j++) {
			if (excluded[j] == value) {
				isExcluded = true;
				break;
			}
		}
		if (!isExcluded)
			candidates.push_back(value);
	}
	int32 count = (int32)candidates.size();
	if (k > count)
		k = count;
	RandomSelection(candidates.data(), count, k, out, false);
	if (countOut != nullptr)
		*countOut = k;
}

// Permutations

namespace {

// Rising orders come first by growing step score, then falling ones by shrinking score, with the
// rank breaking ties. Three items thus run from 1 2 3 (score 2) through the orders of score 3 to 3
// 2 1 (score 2).
int ComparePermutationRows(const Permutations::Row* a, const Permutations::Row* b)
{
	bool aRising = a->fStepSum >= 0;
	bool bRising = b->fStepSum >= 0;
	if (aRising != bRising)
		return aRising ? -1 : 1;
	if (a->fStepScore != b->fStepScore) {
		bool lower = a->fStepScore < b->fStepScore;
		return (lower == aRising) ? -1 : 1;
	}
	return a->fRank < b->fRank ? -1 : (a->fRank > b->fRank ? 1 : 0);
}

}  // namespace

Permutations::Permutations() : fCount(0), fHasEqualLabels(false), fRows(nullptr), fRowCount(0)
{
	InitFactorials(12);
	memset(fLabels, 0, sizeof(fLabels));
	memset(fClasses, 0, sizeof(fClasses));
	_Reset();
}

Permutations::~Permutations()
{
	free(fRows);
}

// fSorted points into fRows, so both have to go together. The extremes start out reversed for the
// first row to replace, which makes the class counts negative while there are no rows.
void Permutations::_Reset()
{
	free(fRows);
	fRows = nullptr;
	fRowCount = 0;
	fSorted.clear();
	fLeastStep = 1000000;
	fGreatestStep = 0;
	fLeastNeighbour = 1000000;
	fGreatestNeighbour = 0;
}

bool Permutations::SetCount(int32 n)
{
	if (n < 0 || n > kMaxPermutationItems)
		return false;
	// Rows of the former items are dropped here, so Enumerate has to run again before rows can be
	// read.
	_Reset();
	fCount = n;
	for (int32 i = 0; i < n; i++) {
		fLabels[i] = i + 1;
		fClasses[i] = i + 1;
	}
	fHasEqualLabels = false;
	return true;
}

bool Permutations::SetItems(int32 n, const int32* labels)
{
	if (n < 0 || n > kMaxPermutationItems || (n > 0 && labels == nullptr))
		return false;
	_Reset();
	fCount = n;
	fHasEqualLabels = false;
	for (int32 i = 0; i < n; i++) {
		fLabels[i] = labels[i];
		fClasses[i] = i + 1;
		// Items with equal labels share the class of the first of them: labels 5, 7, 5 get classes
		// 1, 2, 1. The nearest equal item is enough, as it already carries that class.
		for (int32 j = i - 1; j >= 0; j--) {
			if (fLabels[j] == fLabels[i]) {
				fClasses[i] = fClasses[j];
				fHasEqualLabels = true;
				break;
			}
		}
	}
	return true;
}

void Permutations::Enumerate(bool canonicalOnly)
{
	_Reset();
	int32 n = fCount;
	if (n < 1)
		return;
	int32 total = Factorial(n);
	// Room for every order, up to 10! = 3628800 rows, so the array never moves and fSorted can
	// point into it. If the allocation fails, the object simply has no rows.
	fRows = static_cast<Row*>(malloc(sizeof(Row) * size_t(total)));
	if (fRows == nullptr)
		return;
	// Keys seen so far: an order that reads the same classes as a stored one is dropped. A
	// hash set in place of a scan of every stored row keeps ten items with equal labels fast.
	std::unordered_set<uint64> keys;
	int32 order[kMaxPermutationItems + 1];
	for (int32 i = 0; i <= n; i++)
		order[i] = i;
	bool more = true;
	// The rank counts dropped orders too. It therefore stays the lexicographic rank of the
	// positions, from which GetRow rebuilds the order.
	for (int32 rank = 0; rank < total && more; rank++) {
		if (rank > 0) {
			NextPermutation(n, order, &more);
			if (!more)
				break;
		}
		if (canonicalOnly) {
			// A label may exceed the largest one so far by 1 at most: 1 2 1 is kept, 2 1 1 is
			// dropped at its first label.
			int32 largest = 0;
			bool canonical = true;
			for (int32 p = 1; p <= n && canonical; p++) {
				int32 label = fLabels[order[p] - 1];
				if (label > largest + 1)
					canonical = false;
				else if (label > largest)
					largest = label;
			}
			if (!canonical)
				continue;
		}
		// Four bits an item suffice, since classes end at 10, and ten items take 40 of the 64
		// bits. Classes 1, 2, 1 give 0x121.
		uint64 key = 0;
		for (int32 p = 1; p <= n; p++)
			key = (key << 4) | uint64(fClasses[order[p] - 1] & 0xF);
		// The first order with a given reading is kept, so its positions set the step score.
		// Without equal labels no two orders read the same and the set stays empty.
		if (fHasEqualLabels && !keys.insert(key).second)
			continue;
		Row& row = fRows[fRowCount++];
		row.fKey = key;
		row.fRank = rank;
		int32 stepSum = 0;
		int32 stepScore = 0;
		int32 neighbours = 0;
		// Steps are measured between item positions, neighbours between labels. Order 1 3 2 has
		// steps 2 and -1: sum 1, score 3. With labels 5, 7, 5 it reads 5 5 7 and has one equal
		// pair.
		for (int32 p = 2; p <= n; p++) {
			int32 step = order[p] - order[p - 1];
			stepSum += step;
			stepScore += step < 0 ? -step : step;
			if (fLabels[order[p] - 1] == fLabels[order[p - 1] - 1])
				neighbours++;
		}
		row.fStepSum = int16(stepSum);
		row.fStepScore = int16(stepScore);
		row.fNeighbourScore = int16(neighbours);
		if (stepScore < fLeastStep)
			fLeastStep = stepScore;
		if (stepScore > fGreatestStep)
			fGreatestStep = stepScore;
		if (neighbours < fLeastNeighbour)
			fLeastNeighbour = neighbours;
		if (neighbours > fGreatestNeighbour)
			fGreatestNeighbour = neighbours;
	}
	fSorted.reserve(size_t(fRowCount));
	for (int32 i = 0; i < fRowCount; i++)
		fSorted.push_back(&fRows[i]);
	std::stable_sort(fSorted.begin(), fSorted.end(),
		[](const Row* a, const Row* b) { return ComparePermutationRows(a, b) < 0; });
}

void Permutations::GetRow(int32 index, int32* out) const
{
	if (out == nullptr || index < 0 || index >= CountRows())
		return;
	int32 order[kMaxPermutationItems + 1];
	// The row keeps only its rank, so the positions are worked out again and then mapped to
	// labels. Labels 5, 7, 5 with rank 2 give positions 2 1 3, read as 7 5 5.
	UnrankPermutation(fCount, fSorted[size_t(index)]->fRank, order);
	for (int32 p = 0; p < fCount; p++)
		out[p] = fLabels[order[p + 1] - 1];
}

int32 Permutations::_CountRows(bool byStep, int32 score) const
{
	int32 count = 0;
	for (const Row* row : fSorted) {
		if ((byStep ? row->fStepScore : row->fNeighbourScore) == score)
			count++;
	}
	return count;
}

int32 Permutations::_NthRow(bool byStep, int32 score, int32 k) const
{
	if (k < 0)
		return -1;
	for (size_t i = 0; i < fSorted.size(); i++) {
		// k goes down only on rows whose score matches, because the score is tested first; the
		// result is an index into the sorted rows.
		if ((byStep ? fSorted[i]->fStepScore : fSorted[i]->fNeighbourScore) == score && k-- == 0)
			return int32(i);
	}
	return -1;
}

int32 Permutations::CountRowsInStepClass(int32 stepClass) const
{
	return _CountRows(true, fLeastStep + stepClass);
}

void Permutations::GetRowInStepClass(int32 stepClass, int32 k, int32* out) const
{
	int32 index = _NthRow(true, fLeastStep + stepClass, k);
	if (index >= 0)
		GetRow(index, out);
}

void Permutations::PickRandomInStepClass(int32 stepClass, int32* out) const
{
	int32 count = CountRowsInStepClass(stepClass);
	if (count < 1)
		return;
	int32 k = int32(RandomFloat() * float(count));
	// Keeps the index valid should the float product come out as count itself.
	if (k >= count)
		k = count - 1;
	GetRowInStepClass(stepClass, k, out);
}

int32 Permutations::CountRowsInClass(int32 neighbourClass) const
{
	return _CountRows(false, fLeastNeighbour + neighbourClass);
}

void Permutations::GetRowInClass(int32 neighbourClass, int32 k, int32* out) const
{
	int32 index = _NthRow(false, fLeastNeighbour + neighbourClass, k);
	if (index >= 0)
		GetRow(index, out);
}

void Permutations::PickRandomInClass(int32 neighbourClass, int32* out) const
{
	// Without rows the class count is negative and so is the class set here; no row matches it,
	// and out is left untouched.
	if (neighbourClass >= CountClasses())
		neighbourClass = CountClasses() - 1;
	int32 count = CountRowsInClass(neighbourClass);
	if (count < 1)
		return;
	int32 k = int32(RandomFloat() * float(count));
	if (k >= count)
		k = count - 1;
	GetRowInClass(neighbourClass, k, out);
}
