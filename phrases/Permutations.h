// Factorials, lexicographic permutations and combinations, and random selections built on them.
// Arrays called 1-based hold their items in entries 1..n; entry 0 is scratch.
#pragma once

#include <vector>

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

// Every order of up to ten labelled items, with orders that read the same labels dropped, scored
// by how far adjacent items jump (step score) and how many equal labels stand side by side
// (neighbour score), sorted, and handed out by score class and index or at random.
constexpr int32 kMaxPermutationItems = 10;

class Permutations {
public:
	Permutations();
	~Permutations();

	Permutations(const Permutations&) = delete;
	Permutations& operator=(const Permutations&) = delete;

	// n items labelled 1..n; false (nothing changed) for a count outside 0..10.
	bool SetCount(int32 n);
	// n labels, item 1 first; false (nothing changed) for a count outside 0..10.
	bool SetItems(int32 n, const int32* labels);
	int32 GetCount() const { return fCount; }

	// Builds and sorts the rows; with canonicalOnly, only orders whose labels introduce 1, 2, 3 ...
	// in turn are kept.
	void Enumerate(bool canonicalOnly);
	int32 CountRows() const { return int32(fSorted.size()); }
	// Writes the n labels in the order of the index-th sorted row; nothing out of range.
	void GetRow(int32 index, int32* out) const;

	// Classes by step score (least first).
	int32 CountStepClasses() const { return fGreatestStep - fLeastStep + 1; }
	int32 CountRowsInStepClass(int32 stepClass) const;
	void GetRowInStepClass(int32 stepClass, int32 k, int32* out) const;
	void PickRandomInStepClass(int32 stepClass, int32* out) const;

	// Classes by neighbour score (least first).
	int32 CountClasses() const { return fGreatestNeighbour - fLeastNeighbour + 1; }
	int32 CountRowsInClass(int32 neighbourClass) const;
	void GetRowInClass(int32 neighbourClass, int32 k, int32* out) const;
	// A class at or past the last is taken as the last.
	void PickRandomInClass(int32 neighbourClass, int32* out) const;

	struct Row {
		uint64 fKey;
		int32 fRank;
		int16 fStepSum;
		int16 fStepScore;
		int16 fNeighbourScore;
	};

private:
	void _Reset();
	int32 _NthRow(bool byStep, int32 score, int32 k) const;
	int32 _CountRows(bool byStep, int32 score) const;

	int32 fCount;
	int32 fLeastStep;
	int32 fGreatestStep;
	int32 fLeastNeighbour;
	int32 fGreatestNeighbour;
	int32 fLabels[16];
	int32 fClasses[16];
	bool fHasEqualLabels;
	Row* fRows;
	int32 fRowCount;
	std::vector<const Row*> fSorted;
};
