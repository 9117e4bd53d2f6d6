// Factorial table, permutation and combination arithmetic, random k-of-n selection.
#include "Permutations.h"

#include <cstdio>
#include <vector>

#include "ProgramRandom.h"

namespace {

constexpr int32 kLargestFactorial = 12;
constexpr int32 kSelectionTerminator = 65535;

std::vector<int32> sFactorials;
int32 sCombinationK = 0;
int32 sCombinationN = 0;

// i! from the table, or computed the same way when the table does not reach that far.
int32 FactorialOf(int32 i)
{
	if (i < 0)
		return 1;
	if (i < (int32)sFactorials.size())
		return sFactorials[(size_t)i];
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
	int32 i = n - 1;
	while (i > 0 && a[i + 1] < a[i])
		i--;
	if (i == 0)
		return;
	int32 j = n;
	while (a[j] < a[i])
		j--;
	int32 swap = a[i];
	a[i] = a[j];
	a[j] = swap;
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
	std::vector<int32> work(a, a + n + 1);
	int32 rank = 0;
	for (int32 p = 1; p <= n; p++) {
		rank += (work[(size_t)p] - 1) * FactorialOf(n - p);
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
	if (array == nullptr || n < 1 || !(fraction > 0.0f))
		return;
	if (fraction > 1.0f)
		fraction = 1.0f;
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
	int32 rank = (int32)(((int64)Binomial(n, k) * (int64)(Random() & 0xFFFF)) >> 16);
	CombinationFromRank(rank, out);

	if (shuffle && k > 0) {
		InitFactorials(k);
		int32 permutationRank = (int32)(((int64)Factorial(k) * (int64)(Random() & 0xFFFF)) >> 16);
		std::vector<int32> order((size_t)k + 1, 0);
		UnrankPermutation(k, permutationRank, order.data());
		std::vector<int32> positions(out, out + k + 1);
		for (int32 i = 1; i <= k; i++)
			out[i] = positions[(size_t)order[(size_t)i]];
	}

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
