// Tests of tick snapping, the program's random generator, permutation and combination
// arithmetic, phrase source ids and the small integer helpers.
#include "phrases/TickGrid.h"

#include <cstring>

#include <gtest/gtest.h>

#include "phrases/Permutations.h"
#include "phrases/PhraseSourceId.h"
#include "phrases/ProgramRandom.h"
#include "phrases/SmallMath.h"

namespace {

struct SnapCase {
	int32 tick;
	int32 grid;
	int32 nearest;
	int32 down;
	int32 up;
};

TEST(TickGridTest, SnapsToPowerOfTwoAndTripletGrids)
{
	// Grid 170 divides 512 into three, with points at 170, 340 and 512, so the last cell is 172
	// wide; grid 85 does the same to 256. Plain multiples of 170 would give 510 instead of 512. At
	// grid 170 the nearest point moves up 85 ticks before the next one: 427 goes to 512, but 426,
	// equally far from both, stays at 340.
	const SnapCase cases[] = {
		{100, 64, 128, 64, 128},
		{95, 64, 64, 64, 128},
		{-40, 64, -64, -64, 0},
		{-20, 64, 0, -64, 0},
		{256, 256, 256, 256, 256},
		{300, 256, 256, 256, 512},
		{84, 170, 0, 0, 170},
		{85, 170, 170, 0, 170},
		{426, 170, 340, 340, 512},
		{427, 170, 512, 340, 512},
		{600, 170, 682, 512, 682},
		{339, 170, 340, 170, 340},
		{340, 170, 340, 340, 340},
		{1, 170, 0, 0, 170},
		{171, 170, 170, 170, 340},
		{341, 170, 340, 340, 512},
		{-100, 170, 0, 0, 170},
		{41, 85, 0, 0, 85},
		{42, 85, 85, 0, 85},
		{213, 85, 170, 170, 256},
		{214, 85, 256, 170, 256},
		{86, 85, 85, 85, 170},
		{300, 85, 341, 256, 341},
	};
	for (const SnapCase& c : cases) {
		SCOPED_TRACE(testing::Message() << "tick " << c.tick << " grid " << c.grid);
		EXPECT_EQ(SnapTickNearest(c.tick, c.grid), c.nearest);
		EXPECT_EQ(SnapTickDown(c.tick, c.grid), c.down);
		EXPECT_EQ(SnapTickUp(c.tick, c.grid), c.up);
	}
}

TEST(TickGridTest, GridOfOneLeavesTheTick)
{
	EXPECT_EQ(SnapTickNearest(123, 1), 123);
	EXPECT_EQ(SnapTickDown(-7, 1), -7);
	EXPECT_EQ(SnapTickUp(0x7FFFFF, 1), 0x7FFFFF);
}

TEST(ProgramRandomTest, ShiftsAndFoldsTheTopBit)
{
	// The returned value is the new state, so seed 1 gives 2 first, not 1.
	SetRandomSeed(1);
	EXPECT_EQ(Random(), 2u);
	EXPECT_EQ(Random(), 4u);
	EXPECT_EQ(Random(), 8u);
	// The shift moves this bit to the top, which is what triggers the fold with the constant.
	SetRandomSeed(0x40000000);
	EXPECT_EQ(Random(), 0x80000000u ^ 0x1789FEB3u);
	// Zero is a fixed point: shifting it never sets a bit, so a zero seed yields zeros.
	SetRandomSeed(0);
	EXPECT_EQ(Random(), 0u);
	EXPECT_EQ(GetRandomSeed(), 0u);
}

TEST(PermutationsTest, NextPermutationVisitsAllInOrder)
{
	// Elements are counted from 1 and slot 0 is a filler, hence four slots for three values.
	int32 a[4] = {0, 1, 2, 3};
	const int32 expected[][3] = {{1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
	bool hasNext = false;
	for (const auto& next : expected) {
		NextPermutation(3, a, &hasNext);
		ASSERT_TRUE(hasNext);
		EXPECT_EQ(a[1], next[0]);
		EXPECT_EQ(a[2], next[1]);
		EXPECT_EQ(a[3], next[2]);
	}
	// After the last permutation only the flag changes; the array keeps 3, 2, 1.
	NextPermutation(3, a, &hasNext);
	EXPECT_FALSE(hasNext);
	EXPECT_EQ(a[1], 3);
	EXPECT_EQ(a[3], 1);
}

TEST(PermutationsTest, RankAndUnrankAreInverse)
{
	InitFactorials(12);
	EXPECT_EQ(Factorial(5), 120);
	EXPECT_EQ(Factorial(12), 479001600);
	// 12! is the largest factorial an int32 holds, so a larger argument gives the last table
	// entry.
	EXPECT_EQ(Factorial(20), 479001600);

	const int32 permutation[4] = {0, 3, 1, 2};
	// Ranks start at 0. The leading 3 has two smaller values after it, worth 2 * 2! = 4, and 1, 2
	// add nothing.
	EXPECT_EQ(PermutationRank(3, permutation), 4);
	int32 out[4] = {};
	UnrankPermutation(3, 4, out);
	EXPECT_EQ(out[1], 3);
	EXPECT_EQ(out[2], 1);
	EXPECT_EQ(out[3], 2);

	for (int32 rank = 0; rank < 120; rank++) {
		int32 p[6] = {};
		UnrankPermutation(5, rank, p);
		EXPECT_EQ(PermutationRank(5, p), rank);
	}

	int32 zeroBased[3] = {1, 2, 3};
	// Unlike UnrankPermutation, this one fills the array from slot 0, though the values still run
	// from 1.
	PermutationFromRank(zeroBased, 3, 0);
	EXPECT_EQ(zeroBased[0], 1);
	PermutationFromRank(zeroBased, 3, 5);
	EXPECT_EQ(zeroBased[0], 3);
	EXPECT_EQ(zeroBased[1], 2);
	EXPECT_EQ(zeroBased[2], 1);
}

TEST(PermutationsTest, Combinations)
{
	EXPECT_EQ(Binomial(5, 2), 10);
	EXPECT_EQ(Binomial(5, 6), 0);
	EXPECT_EQ(Binomial(5, 0), 1);
	EXPECT_EQ(Binomial(5, -1), 0);
	EXPECT_EQ(Binomial(30, 15), 155117520);

	// The size, 2 out of 4, is shared state that the combination calls below rely on; they take no
	// size themselves.
	SetCombinationSize(2, 4);
	int32 a[3] = {};
	CombinationFromRank(0, a);
	EXPECT_EQ(a[1], 1);
	EXPECT_EQ(a[2], 2);
	CombinationFromRank(5, a);
	EXPECT_EQ(a[1], 3);
	EXPECT_EQ(a[2], 4);

	int32 walk[3] = {0, 1, 2};
	bool hasNext = true;
	int32 visited = 1;
	for (;;) {
		int32 rank = -1;
		// Ranking works on a copy, so nothing it does to its array can disturb the walk.
		int32 copy[3] = {0, walk[1], walk[2]};
		CombinationRank(copy, &rank);
		EXPECT_EQ(rank, visited - 1);
		NextCombination(walk, &hasNext);
		if (!hasNext)
			break;
		visited++;
	}
	EXPECT_EQ(visited, 6);

	// A rank past the last combination stays inside 1..n.
	CombinationFromRank(1000, a);
	EXPECT_LT(a[1], a[2]);
	EXPECT_LE(a[2], 4);
}

TEST(PermutationsTest, RandomSelectionPicksDistinctValues)
{
	const int32 values[5] = {10, 20, 30, 40, 50};
	SetRandomSeed(12345);
	for (int32 round = 0; round < 50; round++) {
		int32 out[4] = {};
		RandomSelection(values, 5, 3, out, round % 2 == 1);
		// 65535 ends the list, so the output needs one slot more than the number of picks.
		EXPECT_EQ(out[3], 65535);
		for (int32 i = 0; i < 3; i++) {
			EXPECT_EQ(out[i] % 10, 0);
			EXPECT_GE(out[i], 10);
			EXPECT_LE(out[i], 50);
			for (int32 j = 0; j < i; j++)
				EXPECT_NE(out[i], out[j]);
		}
	}

	const int32 excluded[2] = {1, 3};
	int32 out[6] = {};
	int32 count = -1;
	RandomSelectionExcluding(5, nullptr, 5, out, &count, excluded, 2);
	// Five are asked for, but two are excluded, so the count reports the 3 that remain.
	EXPECT_EQ(count, 3);
	for (int32 i = 0; i < count; i++) {
		EXPECT_NE(out[i], 1);
		EXPECT_NE(out[i], 3);
	}
}

TEST(PhraseSourceIdTest, ParsesAndFormats)
{
	char text[64];
	PhraseSourceId::Format(text, sizeof(text), 2, 1, "Verse");
	EXPECT_STREQ(text, "chord:ref/Verse");
	PhraseSourceId::Format(text, sizeof(text), 9, -1, "x");
	EXPECT_STREQ(text, "unknown:unknown/x");

	EXPECT_EQ(PhraseSourceId::Kind("sc:x/y"), 1);
	EXPECT_EQ(PhraseSourceId::Kind("phrase:gen/a"), 3);
	EXPECT_EQ(PhraseSourceId::Kind("melody:gen/a"), 0);
	// Without a colon even a known kind word gives 0; the origin likewise needs its slash.
	EXPECT_EQ(PhraseSourceId::Kind("chord"), 0);
	EXPECT_EQ(PhraseSourceId::Origin("chord:import/a"), 3);
	EXPECT_EQ(PhraseSourceId::Origin("chord:import"), 0);
	EXPECT_STREQ(PhraseSourceId::Name("scale:ref/Dorian"), "Dorian");
	EXPECT_EQ(PhraseSourceId::Name("scale:ref"), nullptr);
}

TEST(SmallMathTest, PowersDigitsAndMinima)
{
	EXPECT_EQ(IntPower(3, 0), 1);
	EXPECT_EQ(IntPower(3, -1), 0);
	EXPECT_EQ(IntPower(-2, 3), -8);

	uint8 digits[3];
	ToBase3Digits(5, digits, 3);
	// The lowest digit comes first: 5 = 2 + 1 * 3.
	EXPECT_EQ(digits[0], 2);
	EXPECT_EQ(digits[1], 1);
	EXPECT_EQ(digits[2], 0);
	// Two digits are too few for 30, so the last one keeps the whole quotient, 30 / 3 = 10.
	ToBase3Digits(30, digits, 2);
	EXPECT_EQ(digits[0], 0);
	EXPECT_EQ(digits[1], 10);

	const int32 values[5] = {4, 2, 9, 2, 3};
	int32 minimum = 0;
	int32 indexes[5] = {};
	int32 count = 0;
	// The return value counts the ties, and the indexes list each place where the minimum occurs.
	EXPECT_EQ(FindMinima(values, 5, &minimum, indexes, &count), 2);
	EXPECT_EQ(minimum, 2);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(indexes[0], 1);
	EXPECT_EQ(indexes[1], 3);
	EXPECT_EQ(FindMinima(values, 0, nullptr, indexes, nullptr), 0);
}

}  // namespace
