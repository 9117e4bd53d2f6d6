// Tests of the enumerator of scored item orders.
#include "phrases/Permutations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PRandom.h"

namespace {

// Checks which orders the enumerator lists, how it groups them into classes, and what it does with
// unusable arguments. The tests set the items first, then call Enumerate, and only then read rows,
// as the rows belong to the latest enumeration. Row joins the labels without separators, which is
// unambiguous here because they all have one digit.
std::string Row(const Permutations& permutations, int32 index)
{
	int32 labels[kMaxPermutationItems] = {};
	permutations.GetRow(index, labels);
	std::string text;
	for (int32 i = 0; i < permutations.GetCount(); i++)
		text += std::to_string(labels[i]);
	return text;
}

}  // namespace

TEST(PermutationsEnumeratorTest, EqualLabelsAndCanonicalOrders)
{
	Permutations permutations;
	const int32 labels[] = {1, 1, 2};
	ASSERT_TRUE(permutations.SetItems(3, labels));
	permutations.Enumerate(true);
	ASSERT_EQ(2, permutations.CountRows());
	// Of the three distinct orders, 211 is left out because it does not begin with label 1. Items
	// labelled 3 and 4 therefore give no rows at all below.
	EXPECT_EQ("112", Row(permutations, 0));
	EXPECT_EQ("121", Row(permutations, 1));

	const int32 high[] = {3, 4};
	ASSERT_TRUE(permutations.SetItems(2, high));
	permutations.Enumerate(true);
	EXPECT_EQ(0, permutations.CountRows());
	EXPECT_LT(permutations.CountClasses(), 0);
}

TEST(PermutationsEnumeratorTest, DistinctItemsSortByStepScore)
{
	Permutations permutations;
	ASSERT_TRUE(permutations.SetCount(4));
	permutations.Enumerate(false);
	ASSERT_EQ(24, permutations.CountRows());
	EXPECT_EQ("1234", Row(permutations, 0));
	EXPECT_EQ("4321", Row(permutations, 23));
	// The least step score, 3, belongs to the rising and the falling order alone.
	EXPECT_EQ(2, permutations.CountRowsInStepClass(0));
	// The class sizes must add up to all 24 rows, which catches a row left out of the classes or
	// counted twice.
	int32 total = 0;
	for (int32 c = 0; c < permutations.CountStepClasses(); c++)
		total += permutations.CountRowsInStepClass(c);
	EXPECT_EQ(24, total);
	int32 out[4] = {};
	permutations.GetRowInStepClass(0, 0, out);
	EXPECT_EQ(1, out[0]);
	int32 untouched[4] = {9, 9, 9, 9};
	// A step class out of range writes nothing, unlike PickRandomInClass, which falls back to the
	// last class.
	permutations.GetRowInStepClass(99, 0, untouched);
	EXPECT_EQ(9, untouched[0]);
	// Without equal labels there is one neighbour class.
	EXPECT_EQ(1, permutations.CountClasses());
}

TEST(PermutationsEnumeratorTest, NeighbourClassesAndRandomPicks)
{
	Permutations permutations;
	const int32 labels[] = {1, 2, 1, 2};
	ASSERT_TRUE(permutations.SetItems(4, labels));
	permutations.Enumerate(true);
	// 1 2 1 2 (no equal neighbours), 1 2 2 1 (one), 1 1 2 2 (two).
	ASSERT_EQ(3, permutations.CountRows());
	ASSERT_EQ(3, permutations.CountClasses());
	int32 out[4] = {};
	permutations.GetRowInClass(0, 0, out);
	EXPECT_EQ((std::vector<int32>{1, 2, 1, 2}), std::vector<int32>(out, out + 4));
	permutations.GetRowInClass(2, 0, out);
	EXPECT_EQ((std::vector<int32>{1, 1, 2, 2}), std::vector<int32>(out, out + 4));
	RandomSeedDefault();
	// A class past the last is the last.
	int32 picked[4] = {};
	// Class 2 holds a single row, so the random pick has only one possible result.
	permutations.PickRandomInClass(7, picked);
	EXPECT_EQ((std::vector<int32>{1, 1, 2, 2}), std::vector<int32>(picked, picked + 4));

	EXPECT_FALSE(permutations.SetCount(11));
	// A refused count leaves the earlier items in force.
	EXPECT_EQ(4, permutations.GetCount());
	const int32 many[11] = {};
	EXPECT_FALSE(permutations.SetItems(11, many));
}

TEST(PermutationsEnumeratorTest, ManyItemsWithEqualLabelsEnumerateQuickly)
{
	Permutations permutations;
	const int32 labels[] = {1, 2, 3, 4, 5, 6, 7, 8, 1};
	ASSERT_TRUE(permutations.SetItems(9, labels));
	permutations.Enumerate(false);
	// Orders that read the same labels count once: 9! / 2.
	EXPECT_EQ(181440, permutations.CountRows());
}
