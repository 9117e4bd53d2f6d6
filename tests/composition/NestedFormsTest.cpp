// Tests of arrangement picking, nested form texts and repetition maps.
#include "composition/NestedForms.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PRandom.h"
#include "music/ExpressionList.h"

// Checks how forms are chosen and spread over levels: a sequence of labels for one level, the
// bracketed text of three nested levels, and maps that mark which cells repeat earlier ones.
// Variety sets how many different labels appear, and the second fraction how much equal labels
// stand side by side. The random seed is fixed first in each test, and results are compared whole
// where they are fully determined.
TEST(NestedFormsTest, PickFormSequence)
{
	RandomSeedDefault();
	std::vector<int32> out(4);
	// The label counts here fit one plus the whole part of variety times entries: 0.3 * 4 is 1.2,
	// giving two labels, and 0.999 * 5 is 4.995, giving five.
	PickFormSequence(out.data(), 4, 0.3f, 0.0f);
	EXPECT_EQ((std::vector<int32>{1, 2, 1, 2}), out);
	PickFormSequence(out.data(), 4, 0.3f, 0.999f);
	EXPECT_EQ((std::vector<int32>{1, 1, 2, 2}), out);
	std::set<std::vector<int32>> seen;
	for (int32 i = 0; i < 50; i++) {
		// At 0.5 the order has one pair of equal neighbours, between the none of 1 2 1 2 and the
		// two of 1 1 2 2. Fifty picks must agree.
		PickFormSequence(out.data(), 4, 0.3f, 0.5f);
		seen.insert(out);
	}
	EXPECT_EQ((std::set<std::vector<int32>>{{1, 2, 2, 1}}), seen);
	PickFormSequence(out.data(), 4, 0.0f, 0.5f);
	EXPECT_EQ((std::vector<int32>{1, 1, 1, 1}), out);
	std::vector<int32> five(5);
	PickFormSequence(five.data(), 5, 0.999f, 0.5f);
	EXPECT_EQ((std::vector<int32>{1, 2, 3, 4, 5}), five);
	// More entries than orders can be enumerated for: labels in turn.
	std::vector<int32> many(14);
	PickFormSequence(many.data(), 14, 0.2f, 0.5f);
	EXPECT_EQ(1, many[0]);
	EXPECT_EQ(3, many[2]);
}

TEST(NestedFormsTest, NestedFormText)
{
	RandomSeedDefault();
	ExpressionList top;
	top.InsertInt(3, 1, nullptr, -1);
	ExpressionList middle;
	middle.InsertInt(2, 1, nullptr, -1);
	ExpressionList bottom;
	bottom.InsertInt(2, 1, nullptr, -1);
	char text[1024];
	// The lists give three, two and two entries, and each name is its parent's name plus one
	// letter.
	BuildNestedFormText(text, sizeof(text), &top, &middle, &bottom, 0.999f, 0.0f);
	EXPECT_STREQ("A [AA [AAA AAB ] AB [ABA ABB ] ] B [BA [BAA BAB ] BB [BBA BBB ] ] "
				 "C [CA [CAA CAB ] CB [CBA CBB ] ] ",
		text);
	top.Clear();
	top.InsertInt(3, 1, nullptr, -1);
	BuildNestedFormText(text, sizeof(text), &top, &middle, &bottom, 0.3f, 0.0f);
	// One letter: every repeat after the first stays unexpanded.
	EXPECT_STREQ("A [AA [AAA AAA ] AA ] A A ", text);
	// The size includes the terminator, so at most 11 characters fit.
	BuildNestedFormText(text, 12, &top, &middle, &bottom, 0.999f, 0.0f);
	EXPECT_LT(strlen(text), 12u);
}

TEST(NestedFormsTest, RepetitionMaps)
{
	RandomSeedDefault();
	std::vector<int32> cells(8, 7);
	const float variety[] = {0.3f};
	const float none[] = {0.0f};
	const int32 sizes[] = {2};
	// Four blocks of two labelled 1 2 1 2: the second half repeats the first.
	BuildRepetitionMap(cells.data(), 8, 1, variety, none, sizes);
	// 0 marks new material and -4 a copy of the cell four places earlier.
	EXPECT_EQ((std::vector<int32>{0, 0, 0, 0, -4, -4, -4, -4}), cells);

	int32 start = -1;
	int32 length = -1;
	EXPECT_FALSE(FindRepetitionRun(cells.data(), 8, 4, 4, 8, &start, &length));
	EXPECT_TRUE(FindRepetitionRun(cells.data(), 8, 0, 4, 8, &start, &length));
	EXPECT_EQ(0, start);
	EXPECT_EQ(8, length);
	const int32 marked[] = {0, -1, 0, 0, 0, 0, 0, 0};
	EXPECT_TRUE(FindRepetitionRun(marked, 8, 0, 2, 8, &start, &length));
	// The mark in cell 1 pushes the start to cell 2, and the run takes the six cells left.
	EXPECT_EQ(2, start);
	EXPECT_EQ(6, length);

	// Two levels: blocks of four, then pairs inside the new material only.
	std::vector<int32> song(16);
	const float variety2[] = {0.3f, 0.3f};
	const float repetition2[] = {0.0f, 0.0f};
	const int32 sizes2[] = {2, 4};
	BuildRepetitionMap(song.data(), 16, 2, variety2, repetition2, sizes2);
	// The arrays run from the smallest block to the largest, and the largest is laid first. Inside
	// each new block of four, 0.3 * 2 gives one label, so the second pair repeats the first as -2.
	EXPECT_EQ((std::vector<int32>{0, 0, -2, -2, 0, 0, -2, -2, -8, -8, -8, -8, -8, -8, -8, -8}),
		song);
	std::vector<int32> one(1, 5);
	BuildRepetitionMap(one.data(), 0, 1, variety, none, sizes);
	// Even a count of 0 writes the first cell, so the array must hold at least one.
	EXPECT_EQ(0, one[0]);
}
