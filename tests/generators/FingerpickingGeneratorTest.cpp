// Tests of the fingerpicking generator: bass patterns, string lists and order, pinches and the
// order of its random draws.
#include "generators/FingerpickingGenerator.h"

#include <set>

#include <gtest/gtest.h>

#include "generators/GeneratorRegistry.h"
#include "generators/RhythmEvents.h"
#include "phrases/ProgramRandom.h"

#include "NoteGeneratorTestSupport.h"

using namespace notegentest;

namespace {

// Applies the fingerpicking generator with fixed seeds and sorts the events into time slots that
// hold at most one bass and one plucked string. Generate sets the three menu values and the seed,
// runs the generator on a fresh placement, keeps the raw events in fEvents and returns the slots.
// Slots are half beats, or whole beats for slow picking, where basses and strings have equal
// lengths; the tests of slow picking therefore read fEvents. Most tests run over many seeds and
// check rules that hold for each, while one replays the random draws by hand.
constexpr uint32 kPickedFlags = 0xA11;

struct Slot {
	int32 bass = -1;
	// -100 means no string, because -1 is a real index: the top note.
	int32 string = -100;
	int32 stringLength = 0;
};

class FingerpickingTest : public testing::Test {
protected:
	// One slot record per slot start; the phrase's events checked on the way.
	std::vector<Slot> Generate(float speed, float strings, float pinch, int32 length,
		int32 beatsPerBar, uint32 seed)
	{
		fGenerator->SetParamConstant(kFingerpickingSpeed, speed);
		fGenerator->SetParamConstant(kFingerpickingStrings, strings);
		fGenerator->SetParamConstant(kFingerpickingPinch, pinch);
		fGenerator.FixSeeds({kFingerpickingStrings}, seed);
		PlacedPhrase placement;
		FillPlacement(&placement, length, {RhythmEvent(0, 64)});
		ApplyContext context = MakeContext(beatsPerBar);
		fGenerator->Apply(&placement, context.fTags, context.fValues);

		int32 slotTicks = speed > 0.0f ? 128 : 256;
		// Whole beats times slots per beat: 1024 ticks at speed 2 give 4 * 2 = 8 slots, while 200
		// ticks give none.
		std::vector<Slot> slots((size_t)(length / 256 * (256 / slotTicks)));
		fEvents = EventsOf(placement.GetPhrase());
		int32 previous = -1;
		for (const PhraseEvent& event : fEvents) {
			EXPECT_EQ(event.fFlags, kPickedFlags);
			EXPECT_EQ(event.fOffset, 0);
			EXPECT_EQ(event.fLevelCode, -1);
			EXPECT_EQ(event.fLevel, 1.0f);
			EXPECT_EQ(event.fStart % slotTicks, 0);
			EXPECT_GE(event.fStart, previous);
			previous = event.fStart;
			size_t i = (size_t)(event.fStart / slotTicks);
			// An event past the last slot is reported and skipped, as indexing the slots with it
			// would run off the vector.
			if (i >= slots.size()) {
				ADD_FAILURE() << "event past the slots at " << event.fStart;
				continue;
			}
			// Only the first event in a slot can count as its bass, so in a pinch the bass has to
			// come before the string.
			bool bassEvent = event.fLength == 256 && (event.fIndex == 0 || event.fIndex == 1)
				&& slots[i].bass < 0 && slots[i].string == -100;
			if (bassEvent && !(speed == 0.0f && IsStringIndex(event.fIndex)))
				slots[i].bass = event.fIndex;
			else {
				slots[i].string = event.fIndex;
				slots[i].stringLength = event.fLength;
			}
		}
		return slots;
	}

	// Slow picking plucks 256-tick strings, which look like basses; the string lists hold no
	// index 0, and index 1 only in the "Bottom" choices.
	bool IsStringIndex(int8 index) const { return index == 1 && fStringsHoldOne; }

	DefinedGenerator fGenerator{DefineFingerpickingGenerator};
	std::vector<PhraseEvent> fEvents;
	// Has to be set before Generate, which uses it to read index 1 as a string in slow picking.
	bool fStringsHoldOne = false;
};

}  // namespace

TEST_F(FingerpickingTest, Definition)
{
	EXPECT_STREQ(fGenerator->GetName(), "Fingerpicking Generator");
	EXPECT_EQ(fGenerator->fApply, &ApplyFingerpickingGenerator);
	ASSERT_EQ(fGenerator->fCount, 3);
	const char* keys[] = {"speed", "strings", "pinch"};
	const float maxima[] = {2.0f, 8.0f, 4.0f};
	const float defaults[] = {1.0f, 4.0f, 0.0f};
	for (int32 i = 0; i < 3; i++) {
		EXPECT_STREQ(fGenerator->GetParam(i).fKey, keys[i]);
		EXPECT_EQ(fGenerator->GetParam(i).fKind, kParamKindMenu);
		EXPECT_EQ(fGenerator->GetParam(i).fMaximum, maxima[i]);
		EXPECT_EQ(fGenerator->fParams[i].fFlags, 0x1u);
		EXPECT_EQ(fGenerator->GetParamValue(i, 0), defaults[i]);
	}
	EXPECT_STREQ(fGenerator->GetParam(2).fLabel, "Add Pinch|None|Once|Sometimes|Always");
}

TEST_F(FingerpickingTest, RandomWeightHelpers)
{
	// The same seed is used twice, so equal values show that each weight takes one draw, in order,
	// as base plus spread times the draw.
	SetRandomSeed(77);
	float expected[4];
	for (float& value : expected)
		value = 2.0f + 0.5f * DrawFraction();
	SetRandomSeed(77);
	float weights[4];
	FillRandomWeights(4, weights, 2.0f, 0.5f);
	for (int32 i = 0; i < 4; i++)
		EXPECT_EQ(weights[i], expected[i]);

	// The largest come first and the lower index wins a tie: 0.9 at 1, 0.9 at 3, then 0.4 at 2. A
	// picked weight is overwritten with -1000 so that it can't be picked again.
	float pool[5] = {0.2f, 0.9f, 0.4f, 0.9f, 0.1f};
	int32 picks[5] = {};
	PickLargestWeights(5, pool, 3, picks);
	EXPECT_EQ(picks[0], 1);
	EXPECT_EQ(picks[1], 3);
	EXPECT_EQ(picks[2], 2);
	EXPECT_EQ(pool[1], -1000.0f);

	// Asking for more than the pool holds gives the indices in their own order, not by weight, and
	// leaves the weights and the random seed alone.
	float all[3] = {0.1f, 0.5f, 0.3f};
	uint32 before = GetRandomSeed();
	PickLargestWeights(3, all, 7, picks);
	EXPECT_EQ(picks[0], 0);
	EXPECT_EQ(picks[2], 2);
	EXPECT_EQ(all[1], 0.5f);
	EXPECT_EQ(GetRandomSeed(), before);
}

TEST_F(FingerpickingTest, TravisPickingAlternatesTheBasses)
{
	for (uint32 seed = 1; seed <= 40; seed++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		std::vector<Slot> slots = Generate(2.0f, 4.0f, 0.0f, 1024, 4, seed);
		ASSERT_EQ(slots.size(), 8u);
		int32 first = slots[0].bass;
		ASSERT_TRUE(first == 0 || first == 1);
		for (size_t i = 0; i < 8; i++) {
			if (i % 2 == 0) {
				// The seed decides which bass opens; slots 0 and 4 have that one, slots 2 and 6
				// the other.
				EXPECT_EQ(slots[i].bass, i % 4 == 0 ? first : 1 - first);
				EXPECT_EQ(slots[i].string, -100);
			} else {
				EXPECT_EQ(slots[i].bass, -1);
				// "Bottom 4" with two basses leaves strings 2 and 3.
				EXPECT_TRUE(slots[i].string == 2 || slots[i].string == 3);
				EXPECT_EQ(slots[i].stringLength, 128);
			}
		}
		// Plucks lie two slots apart here, so this compares neighbouring plucks.
		for (size_t i = 3; i < 8; i += 2)
			EXPECT_NE(slots[i].string, slots[i - 2].string);
	}
}

TEST_F(FingerpickingTest, SlowPickingInThreeFour)
{
	fStringsHoldOne = true;
	for (uint32 seed = 1; seed <= 20; seed++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		std::vector<Slot> slots = Generate(0.0f, 4.0f, 0.0f, 1536, 3, seed);
		ASSERT_EQ(slots.size(), 6u);
		ASSERT_EQ(fEvents.size(), 6u);
		// One event for each of the six beats: the bass on beats 0 and 3, where the bars of three
		// begin, and a string on the others.
		for (size_t i = 0; i < 6; i++) {
			if (i % 3 == 0) {
				EXPECT_EQ(fEvents[i].fIndex, 0);
				EXPECT_EQ(fEvents[i].fStart, (int32)i * 256);
			} else {
				EXPECT_GE(fEvents[i].fIndex, 1);
				EXPECT_LE(fEvents[i].fIndex, 3);
			}
			EXPECT_EQ(fEvents[i].fLength, 256);
		}
	}
}

TEST_F(FingerpickingTest, TopTwoWithTwoBassesPlucksTheTopNote)
{
	for (uint32 seed = 1; seed <= 10; seed++) {
		std::vector<Slot> slots = Generate(2.0f, 0.0f, 0.0f, 2048, 4, seed);
		for (size_t i = 1; i < slots.size(); i += 2)
			EXPECT_EQ(slots[i].string, -1) << "seed " << seed << " slot " << i;
	}
}

TEST_F(FingerpickingTest, EveryStringOnceBeforeRepeats)
{
	fStringsHoldOne = true;
	const float choices[] = {2.0f, 5.0f, 8.0f};
	for (float strings : choices) {
		for (uint32 seed = 1; seed <= 30; seed++) {
			SCOPED_TRACE(testing::Message() << "strings " << strings << " seed " << seed);
			Generate(0.0f, strings, 0.0f, 4096, 4, seed);
			std::vector<int32> plucks;
			for (const PhraseEvent& event : fEvents) {
				if (event.fIndex != 0)
					plucks.push_back(event.fIndex);
			}
			// Slow picking puts at most two basses in a bar of four, so most beats pluck.
			ASSERT_GE(plucks.size(), 8u);
			// The assertion above makes taking the first four valid.
			std::set<int32> firstFour(plucks.begin(), plucks.begin() + 4);
			EXPECT_EQ(firstFour.size(), 4u);
			for (size_t i = 1; i < plucks.size(); i++)
				EXPECT_NE(plucks[i], plucks[i - 1]);
		}
	}
}

TEST_F(FingerpickingTest, Pinches)
{
	// Travis picking puts a first bass on slots 0 and 4 and a second bass on 2 and 6.
	struct Case {
		float pinch;
		bool strings[8];
	};
	// Each row tells which slots hold a string. Choice 1 adds one to slot 0, choice 2 to both
	// first basses at 0 and 4, and choice 3 to every bass; 4 gives the same as 3.
	const Case cases[] = {
		{0.0f, {false, true, false, true, false, true, false, true}},
		{1.0f, {true, true, false, true, false, true, false, true}},
		{2.0f, {true, true, false, true, true, true, false, true}},
		{3.0f, {true, true, true, true, true, true, true, true}},
		{4.0f, {true, true, true, true, true, true, true, true}},
	};
	for (const Case& c : cases) {
		std::vector<Slot> slots = Generate(2.0f, 2.0f, c.pinch, 1024, 4, 5);
		ASSERT_EQ(slots.size(), 8u);
		for (size_t i = 0; i < 8; i++) {
			EXPECT_EQ(slots[i].string != -100, c.strings[i])
				<< "pinch " << c.pinch << " slot " << i;
		}
	}
}

TEST_F(FingerpickingTest, ShortPhraseWritesNothing)
{
	// 200 ticks are less than one beat of 256, so there is no slot to fill, whatever the rhythm
	// and the pinch.
	std::vector<Slot> slots = Generate(1.0f, 4.0f, 3.0f, 200, 4, 3);
	EXPECT_TRUE(slots.empty());
	EXPECT_TRUE(fEvents.empty());
}

TEST_F(FingerpickingTest, DrawOrderOfFastPicking)
{
	// Fast, "Bottom 3", no pinch, two beats in four-four: the draws are the bass count, the bass
	// pattern, the order of two strings, repeat-four and the bass swap, in that order.
	for (uint32 seed = 1; seed <= 40; seed++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		// Generate fixes the seed of the strings parameter, whose draws start from the given seed
		// plus the parameter's index.
		SetRandomSeed(seed + (uint32)kFingerpickingStrings);
		int32 basses = DrawFraction() < 0.5f ? 1 : 2;
		float pattern = DrawFraction();
		// For each half beat: 0 for no bass, 1 for the first bass, 2 for the second.
		uint8 bass[4] = {};
		if (basses == 1) {
			if (pattern >= 0.33f)
				bass[pattern >= 0.66f ? 2 : 0] = 1;
			else
				bass[0] = 1;
		} else if (pattern >= 0.66f) {
			bass[0] = 1;
			bass[2] = 2;
		} else if (pattern >= 0.33f) {
			bass[2] = 1;
		} else {
			bass[0] = 1;
		}
		// Two basses leave only string 2, so there is no order to draw; one bass leaves strings 1
		// and 2.
		int32 firstString = 1;
		if (basses == 1)
			firstString = DrawFraction() >= 0.5f ? 2 : 1;
		// Repeat-four can't change a line of at most two alternating strings, but its draw must be
		// taken or the swap would read the wrong value.
		DrawFraction();
		bool swapped = DrawFraction() < 0.34f && basses == 2;

		std::vector<Slot> slots = Generate(1.0f, 3.0f, 0.0f, 512, 4, seed);
		ASSERT_EQ(slots.size(), 4u);
		int32 placed = 0;
		for (size_t i = 0; i < 4; i++) {
			// Unswapped, the first bass is index 0 and the second index 1; swapped, the other way
			// round.
			int32 expectedBass = bass[i] == 0 ? -1 : (bass[i] == 1) == swapped ? 1 : 0;
			EXPECT_EQ(slots[i].bass, expectedBass) << "slot " << i;
			if (bass[i] != 0) {
				EXPECT_EQ(slots[i].string, -100);
				continue;
			}
			// Only plucked slots are counted, so the strings alternate across a bass: 3 -
			// firstString turns 1 into 2 and 2 into 1.
			int32 expectedString =
				basses == 2 ? 2 : (placed % 2 == 0 ? firstString : 3 - firstString);
			EXPECT_EQ(slots[i].string, expectedString) << "slot " << i;
			placed++;
		}
	}
}

TEST_F(FingerpickingTest, SameSeedSamePattern)
{
	Generate(1.0f, 7.0f, 2.0f, 4096, 4, 99);
	// Copied because the next Generate replaces fEvents.
	std::vector<PhraseEvent> first = fEvents;
	Generate(1.0f, 7.0f, 2.0f, 4096, 4, 99);
	EXPECT_TRUE(SameOutput(first, fEvents));
	EXPECT_FALSE(first.empty());

	// A string choice past the menu plucks from the last choice's strings.
	Generate(0.0f, 30.0f, 0.0f, 1024, 4, 4);
	int32 plucks = 0;
	for (const PhraseEvent& event : fEvents) {
		// Basses are 0 or 1, so a negative index can only be a string.
		if (event.fIndex < 0)
			plucks++;
	}
	EXPECT_GT(plucks, 0);
}

TEST_F(FingerpickingTest, RepeatFourCyclesTheFirstFourPlucks)
{
	int32 cycling = 0;
	int32 free = 0;
	for (uint32 seed = 1; seed <= 80; seed++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		Generate(1.0f, 5.0f, 0.0f, 2048, 4, seed);
		std::vector<int32> plucks;
		for (const PhraseEvent& event : fEvents) {
			// In fast picking basses last 256 ticks, so the length alone tells the plucks apart.
			if (event.fLength == 128)
				plucks.push_back(event.fIndex);
		}
		ASSERT_GE(plucks.size(), 8u);
		bool periodic = true;
		bool repeats = false;
		for (size_t i = 1; i < plucks.size(); i++) {
			repeats = repeats || plucks[i] == plucks[i - 1];
			if (i >= 4 && plucks[i] != plucks[i - 4])
				periodic = false;
		}
		// A string may sound twice in a row only in a line that cycles by four.
		EXPECT_TRUE(periodic || !repeats);
		if (periodic)
			cycling++;
		else
			free++;
	}
	// Both kinds must turn up among the 80 seeds, or the check above would have covered only one
	// of them.
	EXPECT_GT(cycling, 0);
	EXPECT_GT(free, 0);
}
