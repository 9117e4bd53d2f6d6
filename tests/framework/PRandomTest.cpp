// Tests of the universal random generator: seeding rules, the published sequence, the range.
#include "PRandom.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<float> Draw(int count)
{
	std::vector<float> values;
	for (int i = 0; i < count; i++)
		values.push_back(RandomFloat());
	return values;
}

}  // namespace

TEST(PRandomTest, UnseededGeneratorStartsLikeTheDefaultSeed)
{
	// Each test runs in a process of its own under ctest; a run of the whole executable may
	// have drawn before.
	if (RandomIsSeeded())
		GTEST_SKIP() << "the generator was seeded earlier in this process";
	float first = RandomFloat();
	RandomSeedDefault();
	EXPECT_EQ(RandomFloat(), first);
}

TEST(PRandomTest, MatchesThePublishedTestSequence)
{
	// The generator's authors publish these: after 20000 draws from seeds 1802 and 9373,
	// the next six values times 2^24.
	RandomSeed(1802, 9373);
	std::vector<float> skipped(20000);
	ASSERT_EQ(RandomFillArray(skipped.data(), 20000), 20000);
	const double expected[] = {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0};
	for (double value : expected)
		EXPECT_EQ((double)RandomFloat() * 4096.0 * 4096.0, value);
}

TEST(PRandomTest, OutOfRangeSeedsFallBackToTheDefaults)
{
	RandomSeedDefault();
	std::vector<float> defaults = Draw(50);
	RandomSeed(31329, 0);
	EXPECT_EQ(Draw(50), defaults);
	RandomSeed(0, 30082);
	EXPECT_EQ(Draw(50), defaults);
	RandomSeed(-1, 5);
	EXPECT_EQ(Draw(50), defaults);
	RandomSeed(31328, 30081);
	EXPECT_NE(Draw(50), defaults);
}

TEST(PRandomTest, SameSeedSameSequenceAndValuesStayInRange)
{
	RandomSeed(12, 34);
	std::vector<float> first = Draw(1000);
	RandomSeed(12, 34);
	EXPECT_EQ(Draw(1000), first);
	RandomSeed(0, 0);
	for (int i = 0; i < 100000; i++) {
		float value = RandomFloat();
		ASSERT_GE(value, 0.0f);
		ASSERT_LT(value, 1.0f);
	}
}

TEST(PRandomTest, FillArrayContinuesTheSequence)
{
	RandomSeedDefault();
	std::vector<float> drawn = Draw(10);
	RandomSeedDefault();
	std::vector<float> filled(10, -1.0f);
	EXPECT_EQ(RandomFillArray(filled.data(), 10), 10);
	EXPECT_EQ(filled, drawn);
	EXPECT_EQ(RandomFillArray(filled.data(), 0), 0);
	EXPECT_EQ(RandomFillArray(filled.data(), -3), 0);
	EXPECT_EQ(filled, drawn);
}
