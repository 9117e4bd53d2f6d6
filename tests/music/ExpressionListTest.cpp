// Tests of expression lists: the four selection modes, item texts and descriptions.
#include "music/ExpressionList.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "framework/PRandom.h"

namespace {

// The buffer is reused by the draws, so a text is appended before the next draw overwrites it. The
// list must hold an item, because the result of NextItem() is used unchecked. The position stays
// in the list, so a second call goes on where the first stopped.
std::string Sequence(ExpressionList& list, int32 draws)
{
	std::string text;
	char item[kExpressionTextSize];
	for (int32 i = 0; i < draws; i++)
		text += list.NextItem()->Text(item);
	return text;
}

// Index -1 appends, so the letters stand in the list in string order, and the weight of 1 gives
// them equal chances in the random modes.
void AddLetters(ExpressionList& list, const char* letters)
{
	for (const char* p = letters; *p != '\0'; p++) {
		char text[2] = {*p, '\0'};
		list.InsertText(text, 1, -1);
	}
}

}  // namespace

TEST(ExpressionListTest, OrderedModesWalkTheItems)
{
	ExpressionList list;
	AddLetters(list, "ABC");
	list.SetMode(kSelectTopToBottom);
	EXPECT_EQ("ABCABCA", Sequence(list, 7));
	// Seven draws end on A, so without the reset the next two would be "BC".
	list.ResetCounters();
	EXPECT_EQ("AB", Sequence(list, 2));

	list.SetMode(kSelectTopToBottomToTop);
	// The end items are not repeated at the turn: three items give the cycle A B C B, and the
	// ninth draw is A again.
	list.ResetCounters();
	EXPECT_EQ("ABCBABCBA", Sequence(list, 9));

	ExpressionList two;
	AddLetters(two, "AB");
	two.SetMode(kSelectTopToBottomToTop);
	EXPECT_EQ("ABABA", Sequence(two, 5));

	ExpressionList one;
	AddLetters(one, "A");
	// The value 7 is tried beside the four named modes: a single item is drawn whatever the mode
	// is.
	for (int32 mode : {int32(kSelectRandom), int32(kSelectRandomEven), int32(kSelectTopToBottom),
			 int32(kSelectTopToBottomToTop), int32(7)}) {
		one.SetMode(mode);
		EXPECT_EQ("AAA", Sequence(one, 3)) << mode;
	}
	ExpressionList empty;
	EXPECT_EQ(nullptr, empty.NextItem());
	empty.SetMode(kSelectRandomEven);
	EXPECT_EQ(nullptr, empty.NextItem());
}

TEST(ExpressionListTest, RandomModesFollowTheWeights)
{
	RandomSeedDefault();
	ExpressionList list;
	list.InsertText("A", 1, -1);
	list.InsertText("B", 3, -1);
	int32 b = 0;
	// B holds 3 of the 4 weight units, so 4000 draws should give about 3000. The standard
	// deviation is about 27, which leaves the tolerance of 200 far outside normal scatter.
	for (int32 i = 0; i < 4000; i++)
		b += list.NextItem()->fText[0] == 'B' ? 1 : 0;
	EXPECT_NEAR(3000, b, 200);

	// Even distribution: each round of three draws holds A twice and B once.
	ExpressionList even;
	even.InsertText("A", 2, -1);
	even.InsertText("B", 1, -1);
	even.SetMode(kSelectRandomEven);
	for (int32 round = 0; round < 20; round++) {
		// The draws per call must equal the weight sum, 2 + 1. Any other number would straddle two
		// rounds and break the counts.
		std::string drawn = Sequence(even, 3);
		EXPECT_EQ(2, std::count(drawn.begin(), drawn.end(), 'A')) << drawn;
		EXPECT_EQ(1, std::count(drawn.begin(), drawn.end(), 'B')) << drawn;
	}
}

TEST(ExpressionListTest, ItemTextsAndDescriptions)
{
	ExpressionList list;
	list.InsertInt(4, 1, "%d bars", -1);
	list.InsertFloat(0.5f, 1, nullptr, -1);
	list.InsertLabelledInt(3, "three", 1, -1);
	// A stored format that asks for other arguments than the value is not used as one.
	list.InsertInt(9, 1, "%s%s%n", -1);
	// Inserted last but at index 0, this item moves the others up by one, so "4 bars" is checked
	// at index 1.
	list.InsertInt(2, 1, nullptr, 0);
	char text[kExpressionTextSize];
	EXPECT_STREQ("2", list.ItemAt(0)->Text(text));
	EXPECT_STREQ("4 bars", list.ItemAt(1)->Text(text));
	EXPECT_STREQ("0.500", list.ItemAt(2)->Text(text));
	EXPECT_STREQ("three", list.ItemAt(3)->Text(text));
	EXPECT_STREQ("9", list.ItemAt(4)->Text(text));
	// The kind is changed on a copy, which leaves the list's own item valid.
	ExpressionItem bad = *list.ItemAt(0);
	bad.fKind = 42;
	EXPECT_STREQ("bad expression type", bad.Text(text));

	ExpressionList ab;
	AddLetters(ab, "AB");
	char description[128];
	ab.SetMode(kSelectTopToBottom);
	EXPECT_STREQ("A then B then A etc...", ab.Describe(description, sizeof(description)));
	ab.SetMode(kSelectRandom);
	EXPECT_STREQ("A or B", ab.Describe(description, sizeof(description)));
	ab.SetMode(kSelectTopToBottomToTop);
	EXPECT_STREQ("A then B then A etc...", ab.Describe(description, sizeof(description)));
	ab.SetMode(9);
	EXPECT_STREQ("Not Implemented", ab.Describe(description, sizeof(description)));
	ab.SetMode(kSelectTopToBottom);
	// "A then..." has nine characters and fills the ten bytes with its terminator: a description
	// that does not fit ends in dots within the given size.
	EXPECT_STREQ("A then...", ab.Describe(description, 10));

	ExpressionList outer;
	// An item that holds a list gives that list's description as its text, here in the mode ab was
	// last set to.
	outer.InsertList(&ab, 1, nullptr, -1);
	EXPECT_STREQ("A then B then A etc...", outer.ItemAt(0)->Text(text));

	list.Clear();
	EXPECT_EQ(0, list.CountItems());
	EXPECT_EQ(kSelectRandom, list.Mode());
	list.AddChoiceInt(1, nullptr);
	list.SetIntRange(1, 16, nullptr);
	EXPECT_EQ(1, list.CountChoices());
	EXPECT_TRUE(list.fFreeEntry);
	EXPECT_STREQ("%d", list.fEntryFormat);
}
