// Tests of grouping events by length, the lightest-pair search and the random candidate subset.
#include "generators/NoteGrouping.h"

#include <vector>

#include <gtest/gtest.h>

#include "phrases/ProgramRandom.h"

namespace {

std::vector<int32> Group(const std::vector<int32>& lengths, int32 groups)
{
	std::vector<int32> labels(lengths.size(), -7);
	GroupEventsByLength((int32)lengths.size(), lengths.data(), groups, labels.data());
	return labels;
}

}  // namespace

TEST(NoteGroupingTest, GroupsFollowTheMergeRules)
{
	struct Case {
		std::vector<int32> lengths;
		int32 groups;
		std::vector<int32> labels;
	};
	const Case cases[] = {
		// Equal lengths: the chain rule joins neighbours pairwise, last the two lowest groups.
		{{256, 256, 256, 256, 256, 256, 256, 256}, 3, {0, 0, 0, 0, 1, 1, 2, 2}},
		// Short final events join first, then the overlapping pairs reaching the end.
		{{256, 256, 256, 64, 32, 32}, 2, {0, 0, 1, 1, 1, 1}},
		// One merge: simply the lightest pair.
		{{10, 5, 5, 10}, 3, {0, 1, 1, 2}},
		{{100, 100}, 1, {0, 0}},
		{{10, 20, 30, 40, 50}, 4, {0, 0, 1, 2, 3}},
		{{512, 64, 64, 512, 64, 64}, 1, {0, 0, 0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.lengths));
		EXPECT_EQ(Group(c.lengths, c.groups), c.labels);
	}
}

TEST(NoteGroupingTest, GroupLabelsStayConsecutiveForEveryGroupCount)
{
	const std::vector<int32> lengths = {128, 32, 256, 64, 64, 512, 32, 32, 128, 256, 96, 16};
	for (int32 groups = 1; groups < (int32)lengths.size(); groups++) {
		std::vector<int32> labels = Group(lengths, groups);
		EXPECT_EQ(labels.front(), 0);
		EXPECT_EQ(labels.back(), groups - 1);
		for (size_t i = 1; i < labels.size(); i++) {
			int32 step = labels[i] - labels[i - 1];
			EXPECT_TRUE(step == 0 || step == 1) << "groups " << groups << " at " << i;
		}
	}
}

TEST(NoteGroupingTest, CallsOutsideTheContractLeaveSafeLabels)
{
	// As many groups as events: every event keeps its own group.
	EXPECT_EQ(Group({64, 64, 64}, 3), (std::vector<int32>{0, 1, 2}));
	EXPECT_EQ(Group({64, 64, 64}, 0), (std::vector<int32>{0, 0, 0}));
	// Past the table size only the first entries are labelled.
	std::vector<int32> lengths(kMaxSpreadEvents + 10, 32);
	std::vector<int32> labels(lengths.size(), -7);
	GroupEventsByLength((int32)lengths.size(), lengths.data(), 2, labels.data());
	EXPECT_EQ(labels[kMaxSpreadEvents - 1], 1);
	EXPECT_EQ(labels[kMaxSpreadEvents], -7);
}

TEST(NoteGroupingTest, LightestPairHonoursExclusions)
{
	const int32 lengths[] = {64, 64, 64, 64};
	const int32 labels[] = {0, 1, 2, 3};
	const int32 excluded[] = {0, 1, 2};
	EXPECT_EQ(FindLightestGroupPair(4, lengths, labels, 0, excluded), 0);
	EXPECT_EQ(FindLightestGroupPair(4, lengths, labels, 1, excluded), 1);
	EXPECT_EQ(FindLightestGroupPair(4, lengths, labels, 2, excluded), 2);
	EXPECT_EQ(FindLightestGroupPair(4, lengths, labels, 3, excluded), -1);
	EXPECT_EQ(FindLightestGroupPair(1, lengths, labels, 0, nullptr), -1);

	// Pairs are named by their lower group's first event and weigh both groups.
	const int32 grouped[] = {0, 0, 1, 2};
	const int32 weights[] = {10, 10, 30, 5};
	EXPECT_EQ(FindLightestGroupPair(4, weights, grouped, 0, nullptr), 2);
	const int32 excludeTwo[] = {2};
	EXPECT_EQ(FindLightestGroupPair(4, weights, grouped, 1, excludeTwo), 0);
	// One group alone forms no pair.
	const int32 single[] = {0, 0, 0, 0};
	EXPECT_EQ(FindLightestGroupPair(4, weights, single, 0, nullptr), -1);
}

TEST(NoteGroupingTest, SubsetKeepsTheLowestAndRises)
{
	for (uint32 seed : {1u, 77u, 0x12345678u, 0xDEADBEEFu}) {
		SetRandomSeed(seed);
		int32 positions[3] = {-1, -1, -1};
		PickRandomNoteSubset(3, 5, positions);
		EXPECT_EQ(positions[0], 0);
		EXPECT_LT(positions[0], positions[1]);
		EXPECT_LT(positions[1], positions[2]);
		EXPECT_LE(positions[2], 4);
	}
}

TEST(NoteGroupingTest, SubsetDrawsOncePerRemovedCandidate)
{
	const uint32 seed = 0x51F0;
	SetRandomSeed(seed);
	for (int32 i = 0; i < 6; i++)
		Random();
	uint32 expected = GetRandomSeed();

	SetRandomSeed(seed);
	int32 position = -1;
	PickRandomNoteSubset(1, 7, &position);
	EXPECT_EQ(position, 0);
	EXPECT_EQ(GetRandomSeed(), expected);

	// The same seed picks the same subset.
	int32 first[4];
	int32 second[4];
	SetRandomSeed(seed);
	PickRandomNoteSubset(4, 9, first);
	SetRandomSeed(seed);
	PickRandomNoteSubset(4, 9, second);
	EXPECT_EQ(std::vector<int32>(first, first + 4), std::vector<int32>(second, second + 4));
}
