// Factorials, lexicographic permutations and combinations, and random selections built on them.
// Arrays called 1-based hold their items in entries 1..n; entry 0 is scratch.
#pragma once

#include "framework/PTypes.h"

// Factorials
// Fills the table f[0..m] (f[i] = i!, wrapping beyond 12!); the table only ever grows.
void InitFactorials(int32 m);
// f[n]; n above 12 is taken as 12, a negative n as 0.
int32 Factorial(int32 n);

// Permutations of 1..n
// The lexicographic successor; hasNext false (array untouched) after the last permutation.
void NextPermutation(int32 n, int32* array, bool* hasNext);
// The 0-based lexicographic rank of the permutation.
int32 PermutationRank(int32 n, const int32* array);
// Writes the permutation of 1..n with that rank into entries 1..n.
void UnrankPermutation(int32 n, int32 rank, int32* array);
// The same into a 0-based array of n entries; nothing for a null array, n below 1 or rank below 1.
void PermutationFromRank(int32* array, int32 n, int32 rank);
// PermutationFromRank with the rank fraction (at most 1.0) x n!; nothing for a fraction of 0 or
// less.
void PermutationAtFraction(int32* array, int32 n, float fraction);
// Prints "[a,b,c]" of entries 1..n to the console.
void PrintPermutation(int32 n, const int32* array);

// Combinations of k items out of 1..n
void SetCombinationSize(int32 k, int32 n);
// 0 when k is negative or above n.
int32 Binomial(int32 n, int32 k);
// Writes the k-combination of that lexicographic rank into entries 1..k, ascending.
void CombinationFromRank(int32 rank, int32* array);
// The rank of the combination in entries 1..k; sets entry 0 to 0.
void CombinationRank(int32* array, int32* rank);
// The lexicographic successor; hasNext false after the last combination.
void NextCombination(int32* array, bool* hasNext);

// Random selections, drawn from the program's generator
// Picks k of the n values into out[0..k-1], out[k] = 65535; out needs k + 1 entries. A k above
// n is taken as n.
void RandomSelection(const int32* values, int32 n, int32 k, int32* out, bool shuffle);
// The candidates are the n values (0..n-1 when values is null) that are not excluded; picks k
// of them as RandomSelection does and reports the number picked.
void RandomSelectionExcluding(int32 k, const int32* values, int32 n, int32* out, int32* countOut,
	const int32* excluded, int32 excludedCount);
