// Tests of "Schillinger's Interference".
#include "generators/SchillingerInterference.h"

#include <vector>

#include <gtest/gtest.h>

#include "RhythmGeneratorTesting.h"

namespace {

using Events = std::vector<RhythmEventSummary>;

enum {
	kDuration1 = 0,
	kPhase1 = 1,
	kDuration2 = 2,
	kPhase2 = 3,
	kDuration3 = 4,
	kPhase3 = 5,
	kPulseWidth = 6,
	kOnePulse = 7,
	kTwoPulses = 8,
	kThreePulses = 9,
};

class SchillingerTest : public RhythmGeneratorFixture {
protected:
	void SetUp() override { Define(DefineSchillingerInterference); }

	void Set(int32 param, float value) { Generator()->SetParamConstant(param, value); }
};

}  // namespace

TEST_F(SchillingerTest, Definition)
{
	Modificator* generator = Generator();
	EXPECT_STREQ(generator->GetName(), "Schillinger's Interference");
	ASSERT_EQ(generator->fCount, 10);
	const char* const keys[] = {"duration1", "phase1", "duration2", "phase2", "duration3", "phase3",
		"pulsewidth", "onep", "twop", "threep"};
	const float defaults[] = {3, 0, 2, 0, 0, 0, 0, 3, 2, 1};
	for (int32 i = 0; i < 10; i++) {
		EXPECT_STREQ(generator->GetParam(i).fKey, keys[i]);
		EXPECT_EQ(generator->GetParamValue(i, 0), defaults[i]) << keys[i];
	}
	EXPECT_EQ(generator->fParams[kDuration1].fFlags, 0x101u);
	EXPECT_EQ(generator->fParams[kPhase3].fFlags, 0x201u);
	EXPECT_EQ(generator->GetParam(kDuration3).fMinimum, 0.0f);
	EXPECT_STREQ(generator->GetParam(kTwoPulses).fLabel,
		"2 Pulses|No Event|Strong Accent|Medium Accent|Weak Accent");
}

TEST_F(SchillingerTest, DefaultsMakeThreeAgainstTwo)
{
	EXPECT_EQ(Summarize(Run(1536)),
		(Events{{0, 512, -2}, {512, 256, -3}, {768, 256, -3}, {1024, 512, -3}}));
	EXPECT_EQ(fPlacement.GetPhrase()->GetEvent(0)->fFlags, 0u);
}

TEST_F(SchillingerTest, AnEqualSecondTrainNeverCountsTwice)
{
	Set(kDuration2, 3.0f);
	EXPECT_EQ(Summarize(Run(1536)), (Events{{0, 768, -3}, {768, 768, -3}}));
}

TEST_F(SchillingerTest, ThreeTrainsAndPhases)
{
	// d = 2, 3, 4 from phase 0: pulse 0 is hit by all three, pulse 6 by two, pulse 4 by two.
	Set(kDuration3, 4.0f);
	std::vector<int32> levels;
	for (const RhythmEventSummary& event : Summarize(Run(8 * 256)))
		levels.push_back(event.fRhythmLevel);
	EXPECT_EQ(Starts(*fPlacement.GetPhrase()), (std::vector<int32>{0, 512, 768, 1024, 1536}));
	EXPECT_EQ(levels, (std::vector<int32>{-1, -3, -3, -2, -2}));

	// A phase beyond the pulse index counts modulo the duration: d = 3, p = 5 hits 2, 5, 8.
	Set(kDuration1, 3.0f);
	Set(kPhase1, 5.0f);
	Set(kDuration2, 3.0f);
	Set(kPhase2, 5.0f);
	Set(kDuration3, 0.0f);
	EXPECT_EQ(Starts(Run(9 * 256)), (std::vector<int32>{512, 1280, 2048}));
}

TEST_F(SchillingerTest, PulseGridAndLastPulse)
{
	Set(kDuration1, 1.0f);
	Set(kDuration2, 1.0f);
	Set(kPulseWidth, 1.0f);
	EXPECT_EQ(Summarize(Run(512)),
		(Events{{0, 128, -3}, {128, 128, -3}, {256, 128, -3}, {384, 128, -3}}));
	// A pulse at the phrase end is not written; the last event lasts until the end.
	Set(kPulseWidth, 2.0f);
	EXPECT_EQ(Summarize(Run(190)), (Events{{0, 64, -3}, {64, 64, -3}, {128, 62, -3}}));
}

TEST_F(SchillingerTest, NoEventAccentKeepsThePositionAtLevelZero)
{
	Set(kOnePulse, 0.0f);
	Set(kTwoPulses, 1.0f);
	EXPECT_EQ(Summarize(Run(1536)),
		(Events{{0, 512, -1}, {512, 256, 0}, {768, 256, 0}, {1024, 512, 0}}));
}

TEST_F(SchillingerTest, StoredValuesOutsideTheDefinitionAreClamped)
{
	// Durations of 0 would divide by zero; accents and widths past their menus index nothing.
	Set(kDuration1, 0.0f);
	Set(kDuration2, -4.0f);
	Set(kPulseWidth, 9.0f);
	Set(kOnePulse, 17.0f);
	EXPECT_EQ(Summarize(Run(128)), (Events{{0, 64, -3}, {64, 64, -3}}));
}
