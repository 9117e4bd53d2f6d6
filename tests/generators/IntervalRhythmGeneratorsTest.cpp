// Tests of "Triplet Rhythm", "Simple Intervals", "Toggle Intervals" and "Polyrhythm".
#include "generators/IntervalRhythmGenerators.h"

#include <vector>

#include <gtest/gtest.h>

#include "RhythmGeneratorTesting.h"

namespace {

using Events = std::vector<RhythmEventSummary>;

// Parameter indexes of "Toggle Intervals", limited to the toggles that the tests switch. They must
// follow the order in which the generator defines its parameters.
enum {
	kToggle4 = 0,
	kToggle2 = 2,
	kToggle1 = 3,
	kToggleHalf = 4,
};

// Define selects the generator under test, and Run applies it for a length in ticks and,
// optionally, a number of beats per measure. The resulting phrase stays in fPlacement, so a test
// can read it again after Run.
class IntervalRhythmTest : public RhythmGeneratorFixture {};

}  // namespace

TEST_F(IntervalRhythmTest, DefinitionsCarryTheirNamesAndParameters)
{
	struct Case {
		GeneratorDefineFunc fDefine;
		const char* fName;
		int32 fCount;
		const char* fFirstKey;
	};
	const Case cases[] = {
		{DefineTripletRhythm, "Triplet Rhythm", 1, "shuffle"},
		{DefineSimpleIntervals, "Simple Intervals", 1, "interval"},
		{DefineToggleIntervals, "Toggle Intervals", 8, "toggle4"},
		{DefinePolyrhythm, "Polyrhythm", 4, "div1"},
	};
	for (const Case& c : cases) {
		Modificator* generator = Define(c.fDefine);
		ASSERT_NE(generator, nullptr);
		EXPECT_STREQ(generator->GetName(), c.fName);
		EXPECT_EQ(generator->fCount, c.fCount) << c.fName;
		EXPECT_STREQ(generator->GetParam(0).fKey, c.fFirstKey);
		EXPECT_NE(generator->fApply, nullptr);
	}
	Modificator* toggles = Define(DefineToggleIntervals);
	EXPECT_STREQ(toggles->GetParam(7).fKey, "toggle1p16");
	// The one-beat toggle is the only one of these two that starts switched on; the pattern test
	// has to clear it before setting its own combination.
	EXPECT_EQ(toggles->GetParamValue(kToggle1, 0), 1.0f);
	EXPECT_EQ(toggles->GetParamValue(kToggle2, 0), 0.0f);
	Modificator* poly = Define(DefinePolyrhythm);
	// Zero pulses leave the third train out, which is why the default pattern below has only two
	// trains.
	EXPECT_EQ(poly->GetParamValue(2, 0), 0.0f);
	EXPECT_STREQ(poly->GetParam(0).fCaptions[0], "IGNORE");
	EXPECT_EQ(poly->GetParam(3).fMinimum, 1.0f);
}

TEST_F(IntervalRhythmTest, TripletsWithAndWithoutTheCenterNote)
{
	Define(DefineTripletRhythm);
	// A group spans 512 ticks and its step is 512 / 3 = 170, cut to whole ticks. The second group
	// starts again at 512 and not at 510, so the rounding does not add up.
	EXPECT_EQ(Starts(Run(1024)), (std::vector<int32>{0, 170, 340, 512, 682, 852}));
	for (const RhythmEventSummary& event : Summarize(Run(1024))) {
		EXPECT_EQ(event.fLength, 170);
		EXPECT_EQ(event.fRhythmLevel, -1);
	}
	EXPECT_EQ(fPlacement.GetPhrase()->GetEvent(0)->fFlags, (uint32)kEventGenerated);

	// Switched on, the parameter drops the middle note of each group, here 170 and 682.
	Generator()->SetParamConstant(0, 1.0f);
	EXPECT_EQ(Starts(Run(1024)), (std::vector<int32>{0, 340, 512, 852}));
}

TEST_F(IntervalRhythmTest, TripletGroupStartedInsideThePhraseIsWrittenWhole)
{
	Define(DefineTripletRhythm);
	// The second group starts at 512, before the end at 768, so its last note is still written at
	// 852 and ends at 852 + 170 = 1022, beyond the requested length.
	const Phrase& phrase = Run(768);
	ASSERT_EQ(phrase.CountEvents(), 6);
	EXPECT_EQ(phrase.GetEvent(5)->fStart, 852);
	EXPECT_EQ(phrase.GetEvent(5)->End(), 1022);
}

TEST_F(IntervalRhythmTest, EmptyOrNegativeLengthsLeaveNoEvents)
{
	const GeneratorDefineFunc defines[] = {DefineTripletRhythm, DefineSimpleIntervals,
		DefineToggleIntervals, DefinePolyrhythm};
	for (GeneratorDefineFunc define : defines) {
		Define(define);
		// The leftover event makes the check meaningful: a generator that returned early without
		// clearing the phrase would leave it behind.
		fPlacement.GetPhrase()->AddEvent(PhraseEvent());
		EXPECT_EQ(Run(0).CountEvents(), 0) << Generator()->GetName();
		EXPECT_EQ(Run(-512).CountEvents(), 0) << Generator()->GetName();
	}
}

TEST_F(IntervalRhythmTest, SimpleIntervalsStepByTheChosenInterval)
{
	Define(DefineSimpleIntervals);
	// The default interval is one beat, 256 ticks.
	EXPECT_EQ(Summarize(Run(1024)),
		(Events{{0, 256, -1}, {256, 256, -1}, {512, 256, -1}, {768, 256, -1}}));

	// Item 3 is the one-beat interval too. The last note is cut at the phrase end: 900 - 768 =
	// 132.
	Generator()->SetParamConstant(0, 3.0f);
	EXPECT_EQ(Summarize(Run(900)),
		(Events{{0, 256, -1}, {256, 256, -1}, {512, 256, -1}, {768, 132, -1}}));

	// "Measure" follows the context's meter, four beats without one.
	Generator()->SetParamConstant(0, 0.0f);
	EXPECT_EQ(Starts(Run(1536, 3)), (std::vector<int32>{0, 768}));
	// Four beats of 256 ticks make the step 1024, against 3 * 256 = 768 with the meter above.
	EXPECT_EQ(Starts(Run(2048)), (std::vector<int32>{0, 1024}));
}

TEST_F(IntervalRhythmTest, SimpleIntervalChoicesOutsideTheMenuAreClamped)
{
	Define(DefineSimpleIntervals);
	// Item 7 is the finest step, 16 ticks, hence 256 / 16 = 16 events. Item 40 has to give the
	// same, and -5 falls back to item 0, the measure.
	Generator()->SetParamConstant(0, 7.0f);
	Events finest = Summarize(Run(256));
	ASSERT_EQ(finest.size(), 16u);
	EXPECT_EQ(finest[1].fStart, 16);

	Generator()->SetParamConstant(0, 40.0f);
	EXPECT_EQ(Summarize(Run(256)), finest);
	Generator()->SetParamConstant(0, -5.0f);
	EXPECT_EQ(Starts(Run(2048)), (std::vector<int32>{0, 1024}));
}

TEST_F(IntervalRhythmTest, TogglePatterns)
{
	struct Case {
		const char* fWhat;
		std::vector<int32> fOn;
		int32 fLength;
		Events fEvents;
	};
	// Toggles that are on together cancel where they overlap. The one-beat toggle fills all four
	// beats; the two-beat toggle takes out beats 0 and 2, leaving 256 and 768. The four-beat
	// toggle takes out only beat 0, and the remaining run of 768 ticks is split into pieces of
	// 256.
	const Case cases[] = {
		{"default: every beat", {kToggle1}, 1024,
			{{0, 256, -1}, {256, 256, -1}, {512, 256, -1}, {768, 256, -1}}},
		{"no toggle counts as every beat", {}, 1024,
			{{0, 256, -1}, {256, 256, -1}, {512, 256, -1}, {768, 256, -1}}},
		{"2 beats inverted", {kToggle2, kToggle1}, 1024, {{256, 256, -1}, {768, 256, -1}}},
		{"half beats only", {kToggleHalf}, 768, {{0, 128, -1}, {256, 128, -1}, {512, 128, -1}}},
		{"a long run splits at the cap", {kToggle4, kToggle1}, 1024,
			{{256, 256, -1}, {512, 256, -1}, {768, 256, -1}}},
		{"cells past the last whole beat stay silent", {kToggle1}, 400, {{0, 256, -1}}},
		{"shorter than a beat", {kToggle1}, 200, {}},
	};
	for (const Case& c : cases) {
		Modificator* generator = Define(DefineToggleIntervals);
		// The default toggle goes off first, so that fOn names exactly the toggles that are on.
		generator->SetParamConstant(kToggle1, 0.0f);
		for (int32 param : c.fOn)
			generator->SetParamConstant(param, 1.0f);
		EXPECT_EQ(Summarize(Run(c.fLength)), c.fEvents) << c.fWhat;
	}
	Define(DefineToggleIntervals);
	const Phrase& phrase = Run(256);
	ASSERT_EQ(phrase.CountEvents(), 1);
	EXPECT_EQ(phrase.GetEvent(0)->fFlags, 0x811u);
	EXPECT_EQ(phrase.GetEvent(0)->fIndex, 0);
}

TEST_F(IntervalRhythmTest, PolyrhythmTwoAgainstThree)
{
	Define(DefinePolyrhythm);
	const Phrase& phrase = Run(1024);
	// Two pulses fall on 0 and 512, three on 0, 341 and 682. At 0 they share one event, which
	// keeps the first train's level -1. Each event lasts until the next pulse of either train,
	// such as 512 - 341 = 171.
	EXPECT_EQ(Summarize(phrase),
		(Events{{0, 341, -1}, {341, 171, -2}, {512, 170, -1}, {682, 342, -2}}));
	EXPECT_EQ(phrase.GetEvent(0)->fFlags, 0u);
}

TEST_F(IntervalRhythmTest, PolyrhythmThirdTrainAndCoincidingPulses)
{
	// 2, 4 and 8 pulses per bar: every pulse of train 2 coincides with one of train 3 or 1.
	Define(DefinePolyrhythm);
	Generator()->SetParamConstant(0, 2.0f);
	Generator()->SetParamConstant(1, 4.0f);
	Generator()->SetParamConstant(2, 8.0f);
	std::vector<int32> levels;
	for (const RhythmEventSummary& event : Summarize(Run(1024)))
		levels.push_back(event.fRhythmLevel);
	EXPECT_EQ(Starts(*fPlacement.GetPhrase()),
		(std::vector<int32>{0, 128, 256, 384, 512, 640, 768, 896}));
	// A shared tick takes the level of the lowest-numbered train: -1 at 0 and 512, -2 at 256 and
	// 768, and -3 where only the third train plays.
	EXPECT_EQ(levels, (std::vector<int32>{-1, -3, -2, -3, -1, -3, -2, -3}));
}

TEST_F(IntervalRhythmTest, PolyrhythmSingleTrainAndClampedDivisions)
{
	Define(DefinePolyrhythm);
	Generator()->SetParamConstant(0, 1.0f);
	Generator()->SetParamConstant(1, 1.0f);
	// One pulse per bar of 1024 ticks gives four events; the second train meets the first each
	// time and adds none.
	EXPECT_EQ(Summarize(Run(4096)),
		(Events{{0, 1024, -1}, {1024, 1024, -1}, {2048, 1024, -1}, {3072, 1024, -1}}));

	// Divisions and beats below 1 (a damaged file) count as 1.
	Generator()->SetParamConstant(0, 0.0f);
	// A bar of one beat is 256 ticks long, so single pulses per bar fall on each beat.
	Generator()->SetParamConstant(3, -3.0f);
	EXPECT_EQ(Starts(Run(1024)), (std::vector<int32>{0, 256, 512, 768}));
}
