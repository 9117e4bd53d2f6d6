// Tests of "Generic Rhythm", "Probabilistic Rhythm" and "Subdivision".
#include "generators/RandomRhythmGenerators.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "generators/RhythmEvents.h"
#include "phrases/Phrase.h"
#include "phrases/ProgramRandom.h"

#include "RhythmGeneratorTesting.h"

namespace {

using Events = std::vector<RhythmEventSummary>;

// Indexes of the Generic Rhythm parameters. The stress seed sits at 8, well past the three defined
// parameters, so it is reached through fParams and not through the parameter count.
enum {
	kGenericDensity = 0,
	kGenericHints = 1,
	kGenericStress = 2,
	kGenericStressSeed = 8,
};

// Indexes of the Probabilistic Rhythm parameters. The randomness slot also carries the seed of the
// draws.
enum {
	kProbInterval = 0,
	kProbDensity = 1,
	kProbRandomness = 2,
};

// Indexes of the Subdivision parameters. The seed is kept with the count, not with the mode.
enum {
	kSubMode = 0,
	kSubCount = 1,
};

constexpr uint32 kSeed = 0x1234567;

// The first draw after seeding Random with seed.
float FirstDraw(uint32 seed)
{
	// This overwrites the shared random state. The tests fix the generator's own seed afterwards,
	// so the run itself is not disturbed.
	SetRandomSeed(seed);
	return DrawFraction();
}

// A seed whose first draw lies at or above 0.5 (wantHigh) or below it.
uint32 SeedWithFirstDraw(bool wantHigh)
{
	// The search has no other exit than a match. It leaves the shared state one draw past the seed
	// it returns, so callers have to seed again before relying on the state.
	for (uint32 seed = 1;; seed++) {
		if ((FirstDraw(seed) >= 0.5f) == wantHigh)
			return seed;
	}
}

// Events follow each other without gaps and end at length.
void ExpectTiled(const Events& events, int32 length)
{
	// t is the end of the previous event, which the next one must start on. An empty list passes
	// only for a length of 0.
	int32 t = 0;
	for (const RhythmEventSummary& event : events) {
		EXPECT_EQ(event.fStart, t);
		t += event.fLength;
	}
	EXPECT_EQ(t, length);
}

class RandomRhythmTest : public RhythmGeneratorFixture {};

}  // namespace

// Among equal values the lowest index wins, so 0.7 at 1 beats 0.7 at 2. A value of -1 marks an
// excluded entry, and -1 is also the answer when every entry is excluded, the count is 0 or the
// array is null.
TEST(IndexOfLargestValueTest, FirstLargestAboveMinusOne)
{
	const float values[] = {0.2f, 0.7f, 0.7f, -1.0f};
	EXPECT_EQ(IndexOfLargestValue(4, values), 1);
	const float excluded[] = {-1.0f, -1.0f};
	EXPECT_EQ(IndexOfLargestValue(2, excluded), -1);
	EXPECT_EQ(IndexOfLargestValue(0, values), -1);
	EXPECT_EQ(IndexOfLargestValue(3, nullptr), -1);
}

TEST_F(RandomRhythmTest, Definitions)
{
	Modificator* generic = Define(DefineGenericRhythm);
	EXPECT_STREQ(generic->GetName(), "Generic Rhythm");
	ASSERT_EQ(generic->fCount, 3);
	EXPECT_EQ(generic->GetParam(kGenericDensity).fStyle, 59u);
	// Parameter values read straight after a define call are the defaults. Later tests that set
	// nothing depend on them: hints of 1 allow half beats, and a density of 0.8 fills six of eight
	// slots.
	EXPECT_EQ(generic->GetParamValue(kGenericHints, 0), 1.0f);
	EXPECT_STREQ(generic->GetParam(kGenericDensity).fCaptions[1], "200%");

	Modificator* probabilistic = Define(DefineProbabilisticRhythm);
	EXPECT_STREQ(probabilistic->GetName(), "Probabilistic Rhythm");
	ASSERT_EQ(probabilistic->fCount, 3);
	EXPECT_STREQ(probabilistic->GetParam(kProbRandomness).fKey, "randomness");
	EXPECT_EQ(probabilistic->fParams[kProbRandomness].fFlags, 0x4000001u);
	EXPECT_FLOAT_EQ(probabilistic->GetParamValue(kProbDensity, 0), 0.8f);

	Modificator* subdivision = Define(DefineSubdivision);
	EXPECT_STREQ(subdivision->GetName(), "Subdivision");
	ASSERT_EQ(subdivision->fCount, 2);
	EXPECT_STREQ(subdivision->GetParam(kSubCount).fKey, "numsub");
	EXPECT_EQ(subdivision->GetParamValue(kSubCount, 0), 6.0f);
}

TEST_F(RandomRhythmTest, ProbabilisticCountsAndFirstSlot)
{
	Define(DefineProbabilisticRhythm);
	FixSeed(kProbRandomness, kSeed);
	Events events = Summarize(Run(1024));
	// 1024 ticks hold eight slots of 128, and 0.8 * 8 = 6.4 is cut to 6 picks.
	ASSERT_EQ(events.size(), 6u);
	EXPECT_EQ(events[0].fStart, 0);
	EXPECT_EQ(events[0].fRhythmLevel, -1);
	for (const RhythmEventSummary& event : events)
		EXPECT_EQ(event.fStart % 128, 0);
	ExpectTiled(events, 1024);

	// Even at density 0 the first slot is taken, and its event then covers the whole phrase.
	Generator()->SetParamConstant(kProbDensity, 0.0f);
	EXPECT_EQ(Summarize(Run(1024)), (Events{{0, 1024, -1}}));
}

TEST_F(RandomRhythmTest, ProbabilisticPicksFollowTheDrawsOfItsSeed)
{
	// Fully random weights are the draws themselves, one per slot in order; slot 0 comes first.
	Define(DefineProbabilisticRhythm);
	Generator()->SetParamConstant(kProbRandomness, 0.0f);
	Generator()->SetParamConstant(kProbDensity, 0.5f);
	FixSeed(kProbRandomness, kSeed);
	// The expected picks are built by repeating the generator's draws: one for each of the eight
	// slots, from the same seed. The state after them is kept to show that the run draws exactly
	// as many.
	SetRandomSeed(kSeed);
	std::vector<float> draws;
	for (int32 i = 0; i < 8; i++)
		draws.push_back(DrawFraction());
	uint32 stateAfterDraws = GetRandomSeed();

	std::vector<int32> order(8);
	std::iota(order.begin(), order.end(), 0);
	// Slot 0 stays out of the sort because it is picked whatever its weight. The stable sort lets
	// the earlier slot win a tie, the rule IndexOfLargestValue follows.
	std::stable_sort(order.begin() + 1, order.end(),
		[&](int32 a, int32 b) { return draws[a] > draws[b]; });
	// Density 0.5 over eight slots allows four picks. They are chosen by weight but appear in the
	// phrase by start, hence the second sort.
	std::vector<int32> picked(order.begin(), order.begin() + 4);
	std::sort(picked.begin(), picked.end());

	// An unrelated state before the run makes sure that the fixed seed decides the picks, not
	// whatever the shared state happens to be.
	SetRandomSeed(99);
	const Phrase& phrase = Run(1024);
	EXPECT_EQ(GetRandomSeed(), stateAfterDraws);
	ASSERT_EQ(phrase.CountEvents(), 4);
	for (int32 i = 0; i < 4; i++) {
		const PhraseEvent* event = phrase.GetEvent(i);
		EXPECT_EQ(event->fStart, picked[i] * 128);
		// Slot 0 is not chosen by its draw, so its level is not compared with the thresholds.
		if (picked[i] == 0)
			continue;
		float w = draws[picked[i]];
		// Both thresholds are exclusive: a weight of 0.7 gives -1, exactly 0.6 already gives -2,
		// and 0.4 gives -3.
		int32 level = w > 0.6f ? -1 : w > 0.4f ? -2 : -3;
		EXPECT_EQ(event->fLevelCode, level) << w;
	}
}

TEST_F(RandomRhythmTest, ProbabilisticMetricWeightsRuleAtFullExpectation)
{
	// At the limit of 0.96 the chance part (below 0.04) cannot lift a slot over a heavier tier.
	struct Case {
		int32 fMeter;
		int32 fInterval;
		int32 fLength;
		float fDensity;
		std::vector<int32> fPicked;
		std::vector<int32> fLeftOut;
	};
	// Intervals 0, 1 and 2 stand for slots of 256, 128 and 64 ticks. In 4/4 with half beats, 0.5 *
	// 8 = 4 picks go to the four beats. In 6/4 the six beat slots allow three picks: 0 and 768 are
	// certain by weight, and the third is left to chance.
	const Case cases[] = {
		{4, 1, 1024, 0.5f, {0, 256, 512, 768}, {}},
		{3, 2, 768, 0.5f, {0, 128, 256, 384, 512, 640}, {}},
		// The last quarter-beat slots of a 4/4 bar weigh nothing.
		{4, 2, 1024, 0.8f, {0, 128, 256, 512}, {896, 960}},
		{3, 0, 768, 0.7f, {0, 256}, {512}},
		{6, 0, 1536, 0.5f, {0, 768}, {}},
		{5, 0, 1280, 0.3f, {0}, {256, 512, 768, 1024}},
	};
	for (const Case& c : cases) {
		Define(DefineProbabilisticRhythm);
		Generator()->SetParamConstant(kProbInterval, (float)c.fInterval);
		Generator()->SetParamConstant(kProbDensity, c.fDensity);
		Generator()->SetParamConstant(kProbRandomness, 1.0f);
		std::vector<int32> starts = Starts(Run(c.fLength, c.fMeter));
		// Only the starts the metric weights settle are checked, one at a time. Comparing the
		// whole list would fail on the picks that chance decides.
		for (int32 start : c.fPicked) {
			EXPECT_NE(std::find(starts.begin(), starts.end(), start), starts.end())
				<< c.fMeter << "/" << c.fInterval << " misses " << start;
		}
		for (int32 start : c.fLeftOut) {
			EXPECT_EQ(std::find(starts.begin(), starts.end(), start), starts.end())
				<< c.fMeter << "/" << c.fInterval << " has " << start;
		}
	}
}

TEST_F(RandomRhythmTest, ProbabilisticRandomnessAboveTheLimitActsAsTheLimit)
{
	Define(DefineProbabilisticRhythm);
	Generator()->SetParamConstant(kProbInterval, 2.0f);
	// Both runs use the same seed, so the randomness value is the only thing that differs between
	// them.
	FixSeed(kProbRandomness, kSeed);
	Generator()->SetParamConstant(kProbRandomness, 1.0f);
	Events full = Summarize(Run(2048));
	Generator()->SetParamConstant(kProbRandomness, 0.96f);
	EXPECT_EQ(Summarize(Run(2048)), full);
}

TEST_F(RandomRhythmTest, ProbabilisticStopsWhenNoSlotIsLeft)
{
	// 64 quarter-beat slots at density 1 ask for 65 picks.
	Define(DefineProbabilisticRhythm);
	Generator()->SetParamConstant(kProbInterval, 2.0f);
	Generator()->SetParamConstant(kProbDensity, 1.0f);
	Events events = Summarize(Run(64 * 64));
	ASSERT_EQ(events.size(), 64u);
	for (int32 i = 0; i < 64; i++)
		EXPECT_EQ(events[(size_t)i].fStart, i * 64);

	// Shorter than one interval: no slot, no event.
	Generator()->SetParamConstant(kProbInterval, 0.0f);
	EXPECT_EQ(Run(200).CountEvents(), 0);
}

TEST_F(RandomRhythmTest, ProbabilisticMetersAndClampedInterval)
{
	Define(DefineProbabilisticRhythm);
	FixSeed(kProbRandomness, kSeed);
	for (int32 meter : {3, 4, 5, 6, 7, -2}) {
		Events events = Summarize(Run(1536, meter));
		// 1536 ticks hold twelve half-beat slots, and 0.8 * 12 = 9.6 is cut to 9. The meter only
		// moves weight between slots, so the count is the same for all of these meters, including
		// the negative one.
		ASSERT_EQ(events.size(), 9u) << meter;
		ExpectTiled(events, 1536);
	}
	// An interval past the last choice acts as choice 2, quarter beats.
	Generator()->SetParamConstant(kProbInterval, 12.0f);
	Events clamped = Summarize(Run(1024));
	Generator()->SetParamConstant(kProbInterval, 2.0f);
	EXPECT_EQ(Summarize(Run(1024)), clamped);
}

TEST_F(RandomRhythmTest, RandomGeneratorsRepeatWithTheirSeeds)
{
	struct Case {
		GeneratorDefineFunc fDefine;
		int32 fSeedParam;
	};
	// Each generator keeps its seed in a different parameter slot, so the slot is part of the
	// case.
	const Case cases[] = {
		{DefineGenericRhythm, kGenericDensity},
		{DefineProbabilisticRhythm, kProbRandomness},
		{DefineSubdivision, kSubCount},
	};
	for (const Case& c : cases) {
		Modificator* generator = Define(c.fDefine);
		if (c.fDefine == DefineGenericRhythm)
			generator->SetParamConstant(kGenericHints, 3.0f);
		// The first run draws a seed and fixes it.
		Events first = Summarize(Run(4096));
		EXPECT_NE(generator->fParams[c.fSeedParam].fSeed, 0u) << generator->GetName();
		EXPECT_NE(generator->fParams[c.fSeedParam].fFlags & kParamSeedFixed, 0u);
		// Reseeding the shared state between the runs shows that the repeat comes from the stored
		// seed. The run on a copy shows that the seed is copied along with the generator.
		SetRandomSeed(12345);
		EXPECT_EQ(Summarize(Run(4096)), first) << generator->GetName();
		EXPECT_EQ(RunCopy(*generator, 4096), first) << generator->GetName();
	}
}

TEST_F(RandomRhythmTest, GenericRhythmCountsPlacesAndStresses)
{
	Modificator* generator = Define(DefineGenericRhythm);
	FixSeed(kGenericDensity, kSeed);
	Events events = Summarize(Run(1024));
	// The default density gives one event per beat, so four beats hold four events. They may still
	// fall on half beats, because the default hints allow those.
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0].fStart, 0);
	for (const RhythmEventSummary& event : events) {
		EXPECT_EQ(event.fStart % 128, 0);
		EXPECT_EQ(event.fRhythmLevel, -1);
	}
	ExpectTiled(events, 1024);
	// The stress stage keeps its own seed beyond the defined parameters.
	EXPECT_NE(generator->fParams[kGenericStressSeed].fSeed, 0u);

	generator->SetParamConstant(kGenericDensity, 0.0f);
	EXPECT_EQ(Summarize(Run(1024)), (Events{{0, 1024, -1}}));

	// Three events per beat over four beats make 12, spread over 16 quarter-beat slots. With
	// stress 2 the level follows the position in the beat: 0 is strong, 128 medium, and 64 and 192
	// weak.
	generator->SetParamConstant(kGenericDensity, 3.0f);
	generator->SetParamConstant(kGenericHints, 2.0f);
	generator->SetParamConstant(kGenericStress, 2.0f);
	events = Summarize(Run(1024));
	EXPECT_EQ(events.size(), 12u);
	for (const RhythmEventSummary& event : events) {
		int32 inBeat = event.fStart % 256;
		int32 level = inBeat == 0 ? -1 : inBeat == 128 ? -2 : -3;
		EXPECT_EQ(event.fStart % 64, 0);
		EXPECT_EQ(event.fRhythmLevel, level) << event;
	}

	// Stress 1 knows only two levels: on the beat, and everything else.
	generator->SetParamConstant(kGenericStress, 1.0f);
	for (const RhythmEventSummary& event : Summarize(Run(1024)))
		EXPECT_EQ(event.fRhythmLevel, event.fStart % 256 == 0 ? -1 : -2) << event;

	// Whole beats only, and a phrase shorter than a beat gets nothing.
	generator->SetParamConstant(kGenericHints, 0.0f);
	for (const RhythmEventSummary& event : Summarize(Run(1024)))
		EXPECT_EQ(event.fStart % 256, 0);
	EXPECT_EQ(Run(200).CountEvents(), 0);
}

TEST_F(RandomRhythmTest, DensestRhythmsOverTheLongestSongFillOnePhraseInStartOrder)
{
	// Over the longest song at their densest both ask for far more events than a phrase holds:
	// they stop there, each pick found without a pass over every slot for every pick.
	struct Case {
		Modificator* (*fDefine)(Phrase*);
		int32 fDensity;
		float fDensityValue;
		int32 fGrid;
		float fGridValue;
	};
	// Density and grid sit at different indexes in the two generators, so each case names its own
	// parameters.
	const Case cases[] = {
		{DefineProbabilisticRhythm, kProbDensity, 1.0f, kProbInterval, 2.0f},
		{DefineGenericRhythm, kGenericDensity, 4.0f, kGenericHints, 3.0f},
	};
	for (const Case& c : cases) {
		Modificator* generator = Define(c.fDefine);
		generator->SetParamConstant(c.fDensity, c.fDensityValue);
		generator->SetParamConstant(c.fGrid, c.fGridValue);
		const Phrase& phrase = Run(kMaxPhraseTicks);
		ASSERT_EQ(phrase.CountEvents(), kMaxPhraseEvents) << generator->GetName();
		EXPECT_EQ(phrase.GetEvent(0)->fStart, 0) << generator->GetName();
		// The strict comparison also rules out two events on the same start.
		for (int32 i = 1; i < phrase.CountEvents(); i++)
			ASSERT_LT(phrase.GetEvent(i - 1)->fStart, phrase.GetEvent(i)->fStart) << i;
	}
}

TEST_F(RandomRhythmTest, GenericRhythmPlacesWithTheStagesAndItsSeeds)
{
	// The placement stage sees the count, the grid hints of the choice plus the forced first
	// slot, and the meter; the stress stage is seeded from slot 8 and draws nothing.
	struct Case {
		float fDensity;
		int32 fHints;
		uint32 fMask;
		int32 fMeter;
	};
	// The mask is 0x100 for the forced first slot plus one low bit for each step of the hints: 0
	// adds nothing, 1 adds 1, 2 adds 3 and 3 adds 7.
	const Case cases[] = {
		{1.0f, 0, 0x100, 4},
		{1.5f, 1, 0x101, 3},
		{2.2f, 2, 0x103, 4},
		{3.9f, 3, 0x107, 7},
	};
	for (const Case& c : cases) {
		Modificator* generator = Define(DefineGenericRhythm);
		generator->SetParamConstant(kGenericDensity, c.fDensity);
		generator->SetParamConstant(kGenericHints, (float)c.fHints);
		FixSeed(kGenericDensity, kSeed);
		FixSeed(kGenericStressSeed, 777);
		// This has to match the generator's own count. 2048 ticks are 8 beats, so density 1.5
		// gives 1.52 * 8 = 12.16, cut to 12, and 3.9 gives 31.36, cut to 31.
		int32 count = (int32)((c.fDensity + 0.02) * 8);

		std::vector<RhythmSlot> slots((size_t)count + kRhythmSlotSpare);
		memset(slots.data(), 0, sizeof(RhythmSlot) * slots.size());
		// The placement stage is called directly with the seed that the generator has fixed for
		// it, so both must find the same slots.
		SetRandomSeed(kSeed);
		int32 placed = PlaceRhythmSlots(count, slots.data(), 2048, c.fMask, c.fMeter);

		Events events = Summarize(Run(2048, c.fMeter));
		// The state still equals the stress seed, so that stage was seeded last and took no draw
		// after it.
		EXPECT_EQ(GetRandomSeed(), 777u);
		ASSERT_EQ((int32)events.size(), placed) << c.fDensity;
		for (int32 i = 0; i < placed; i++)
			EXPECT_EQ(events[(size_t)i].fStart, slots[(size_t)i].fStart) << c.fDensity;
		ExpectTiled(events, 2048);
	}
}

TEST_F(RandomRhythmTest, SubdivisionHalvesEvenBeatsAndDrawsOddOnes)
{
	Define(DefineSubdivision);
	// A count of 1 means one split, which turns four beats into two halves of 512.
	Generator()->SetParamConstant(kSubCount, 1.0f);
	EXPECT_EQ(Summarize(Run(1024)), (Events{{0, 512, -1}, {512, 512, -1}}));
	EXPECT_EQ(fPlacement.GetPhrase()->GetEvent(0)->fFlags, (uint32)kEventGenerated);

	// Three beats cannot be halved on a beat, since 768 / 2 = 384. The split falls on a
	// neighbouring beat instead: a high first draw puts the longer part of 512 first, a low one
	// puts it last.
	FixSeed(kSubCount, SeedWithFirstDraw(true));
	EXPECT_EQ(Summarize(Run(768)), (Events{{0, 512, -1}, {512, 256, -1}}));
	FixSeed(kSubCount, SeedWithFirstDraw(false));
	EXPECT_EQ(Summarize(Run(768)), (Events{{0, 256, -1}, {256, 512, -1}}));
}

TEST_F(RandomRhythmTest, SubdivisionCursorByMode)
{
	// Two passes over four beats: the halves, then the half the first draw picks.
	for (int32 mode = 0; mode < 3; mode++) {
		for (bool high : {false, true}) {
			Define(DefineSubdivision);
			Generator()->SetParamConstant(kSubMode, (float)mode);
			Generator()->SetParamConstant(kSubCount, 2.0f);
			uint32 seed = SeedWithFirstDraw(high);
			FixSeed(kSubCount, seed);
			// Successive mode moves on only above one half.
			bool second = mode == 2 ? FirstDraw(seed) > 0.5f : high;
			// The first pass leaves 0..512 and 512..1024. The second splits one of them: the later
			// half gives starts 0, 512 and 768, the earlier half 0, 256 and 512.
			Events expected = second ? Events{{0, 512, -1}, {512, 256, -1}, {768, 256, -1}}
									 : Events{{0, 256, -1}, {256, 256, -1}, {512, 512, -1}};
			EXPECT_EQ(Summarize(Run(1024)), expected) << mode << " " << high;
		}
	}
}

TEST_F(RandomRhythmTest, SubdivisionStopsAtTheSmallestInterval)
{
	for (int32 mode = 0; mode < 3; mode++) {
		Define(DefineSubdivision);
		Generator()->SetParamConstant(kSubMode, (float)mode);
		Generator()->SetParamConstant(kSubCount, 32.0f);
		Events events = Summarize(Run(256));
		// Seven splits turn 256 ticks into eight events of 32. The remaining passes of the 32
		// asked for find nothing that may be split further, whichever mode moves the cursor.
		ASSERT_EQ(events.size(), 8u) << mode;
		for (int32 i = 0; i < 8; i++) {
			EXPECT_EQ(events[(size_t)i].fStart, 32 * i);
			EXPECT_EQ(events[(size_t)i].fLength, 32);
			EXPECT_EQ(events[(size_t)i].fRhythmLevel, i == 0 ? -1 : -2);
		}
	}
}

TEST_F(RandomRhythmTest, SubdivisionTilesOddLengthsAndStaysBounded)
{
	Define(DefineSubdivision);
	Generator()->SetParamConstant(kSubCount, 32.0f);
	// None of these lengths is a whole number of beats, and 3 is shorter than the smallest
	// interval. The parts must still add up to the exact length, so no remainder may be lost in a
	// split.
	for (int32 length : {1001, 777, 130, 3}) {
		Events events = Summarize(Run(length));
		ExpectTiled(events, length);
	}
	// A count far past the definition (a damaged file) is held to its maximum.
	Generator()->SetParamConstant(kSubCount, 100000.0f);
	Events events = Summarize(Run(256 * 256));
	// Each split adds one event, so the maximum of 32 splits makes 33. The 256 beats leave room
	// for far more, so it is the limit on the count that stops the run.
	EXPECT_EQ(events.size(), 33u);
	ExpectTiled(events, 256 * 256);
}

TEST_F(RandomRhythmTest, SubdivisionOfNoLengthLeavesThePhrase)
{
	Define(DefineSubdivision);
	PhraseEvent kept;
	kept.fStart = 64;
	fPlacement.GetPhrase()->AddEvent(kept);
	// A length of 0 ends the run before the phrase is emptied, so the event added above is still
	// there with its start unchanged.
	EXPECT_EQ(Run(0).CountEvents(), 1);
	EXPECT_EQ(fPlacement.GetPhrase()->GetEvent(0)->fStart, 64);
}
