// Tests of the rhythm slot stages and their numeric helpers.
#include "generators/RhythmEvents.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "phrases/Phrase.h"
#include "phrases/ProgramRandom.h"

namespace {

// count + kRhythmSlotSpare zeroed slots, as the generators hold them.
class Slots {
public:
	// Slots slots(6) with parentheses comes here and makes six slots. Slots slots{6} would take
	// the list constructor below and make one slot starting at tick 6.
	explicit Slots(int32 count) :
		fCount(count),
		fSlots(new RhythmSlot[(size_t)(count + kRhythmSlotSpare)])
	{
		// Tests set only the fields they need, so the rest must read as zero: a zero fLink means
		// unlinked and a zero fPolyphony means not yet assigned.
		memset(fSlots.get(), 0, sizeof(RhythmSlot) * (size_t)(count + kRhythmSlotSpare));
	}

	// Delegates to the count constructor so that the slots are zeroed before the starts are filled
	// in. The list gives the starts in ascending order.
	Slots(std::initializer_list<int32> starts) : Slots((int32)starts.size())
	{
		int32 i = 0;
		for (int32 start : starts)
			fSlots[i++].fStart = start;
	}

	RhythmSlot* Get() { return fSlots.get(); }
	RhythmSlot& operator[](int32 i) { return fSlots[i]; }
	int32 Count() const { return fCount; }

private:
	// Leaves out the spare slots, so it is smaller than the allocation.
	int32 fCount;
	std::unique_ptr<RhythmSlot[]> fSlots;
};

}  // namespace

TEST(RhythmEventsTest, FractionsToIndexesAndCounts)
{
	struct Case {
		int32 n;
		float x;
		int32 index;
	};
	// ScaleIndex cuts n * x down and keeps the result in 0 to n - 1: 5 * 0.995 = 4.975 gives 4, 5
	// * 0.5 = 2.5 gives 2, and the negative -0.5 gives 0.
	const Case cases[] = {{5, 0.995f, 4}, {5, -0.1f, 0}, {5, 0.5f, 2}, {5, 0.99f, 4}, {3, 0.0f, 0}};
	for (const Case& c : cases)
		EXPECT_EQ(ScaleIndex(c.n, c.x), c.index) << c.n << " " << c.x;
	// Unlike ScaleIndex this rounds to the nearest count and may reach n: 3 * 0.5 = 1.5 gives 2,
	// while 3 * 0.1 = 0.3 gives 0.
	EXPECT_EQ(RoundFraction(3, 0.5f), 2);
	EXPECT_EQ(RoundFraction(4, 0.5f), 2);
	EXPECT_EQ(RoundFraction(3, 0.1f), 0);
	EXPECT_EQ(RoundFraction(0, 0.7f), 0);

	SetRandomSeed(1234);
	for (int32 i = 0; i < 200; i++) {
		float u = DrawFraction();
		EXPECT_GE(u, 0.0f);
		// The upper bound is exclusive, so that a fraction times n stays below n.
		EXPECT_LT(u, 1.0f);
	}
}

TEST(RhythmEventsTest, PlacingOnHalfBeatsWithTheFirstSlotForced)
{
	SetRandomSeed(77);
	Slots slots(6);
	// Half beats are 128 ticks apart, so 1024 ticks offer eight positions and all six slots find
	// one. The assertion stops the test before the loop reads slots that were not placed.
	ASSERT_EQ(PlaceRhythmSlots(6, slots.Get(), 1024, kHintHalfBeats | kHintFirstSlot, 4), 6);
	EXPECT_EQ(slots[0].fStart, 0);
	std::set<int32> starts;
	for (int32 i = 0; i < 6; i++) {
		EXPECT_EQ(slots[i].fStart % 128, 0);
		EXPECT_LT(slots[i].fStart, 1024);
		// Placing already leaves a level of -1, before AssignStressLevels has run.
		EXPECT_EQ(slots[i].fLevel, -1);
		if (i > 0) {
			EXPECT_GT(slots[i].fStart, slots[i - 1].fStart);
		}
		starts.insert(slots[i].fStart);
	}
	EXPECT_EQ(starts.size(), 6u);
}

TEST(RhythmEventsTest, PlacingWithoutHintsKeepsToBeats)
{
	for (uint32 seed : {1u, 99u, 4242u}) {
		SetRandomSeed(seed);
		Slots slots(3);
		// The phrase has 1024 / 256 = 4 beats, enough for three slots.
		ASSERT_EQ(PlaceRhythmSlots(3, slots.Get(), 1024, 0, 4), 3);
		for (int32 i = 0; i < 3; i++)
			EXPECT_EQ(slots[i].fStart % 256, 0);
	}
	// More events than beats on a beat grid are cut to one per beat.
	SetRandomSeed(5);
	Slots crowded(12);
	EXPECT_EQ(PlaceRhythmSlots(12, crowded.Get(), 1024, 0, 4), 4);
	// Odd meters and too short phrases.
	Slots odd(4);
	// 9216 ticks are 36 beats, or three bars of twelve beats.
	EXPECT_EQ(PlaceRhythmSlots(4, odd.Get(), 3 * 256 * 12, kHintQuarterBeats, 12), 4);
	// 100 ticks do not hold one beat of 256, so nothing is placed.
	EXPECT_EQ(PlaceRhythmSlots(4, odd.Get(), 100, 0, 4), 0);
	EXPECT_EQ(PlaceRhythmSlots(0, odd.Get(), 1024, 0, 4), 0);
}

TEST(RhythmEventsTest, ASeedRepeatsEveryStage)
{
	// Runs all stages in the order they depend on each other: links are marked before polyphony,
	// which passes linked slots over, and the notes are chosen last, from links and polyphony.
	auto run = [](uint32 seed) {
		SetRandomSeed(seed);
		Slots slots(8);
		// Later stages take the returned count and not 8, because placing may return fewer slots
		// than asked for.
		int32 count = PlaceRhythmSlots(8, slots.Get(), 2048, kHintHalfBeats, 4);
		AssignStressLevels(count, slots.Get(), 2048, 3);
		MarkRepetitions(count, slots.Get(), 2048, 0.3f, 0.3f);
		AssignPolyphony(count, slots.Get(), 2048, 0.2f, 0.5f, 7, 3);
		SetSlotLengths(count, slots.Get(), 2048, 0);
		ChooseNotes(count, slots.Get(), 2048, 0.5f, kHintBassNote | kHintTopNote, 3);
		std::vector<int32> fingerprint;
		for (int32 i = 0; i < count; i++) {
			fingerprint.insert(fingerprint.end(),
				{slots[i].fStart, slots[i].fLink, slots[i].fPolyphony, slots[i].fLength,
					slots[i].fNoteCount});
			// Packs index and offset into one number: index 5 with offset 1 becomes 501. Only the
			// first fNoteCount entries are read.
			for (int32 n = 0; n < slots[i].fNoteCount; n++)
				fingerprint.push_back(slots[i].fNoteIndexes[n] * 100 + slots[i].fNoteOffsets[n]);
		}
		return fingerprint;
	};
	EXPECT_EQ(run(31337), run(31337));
	// Guards against a run that ignores its seed, which would pass the equality above.
	EXPECT_NE(run(31337), run(2718));
}

TEST(RhythmEventsTest, StressLevelsByPosition)
{
	// The starts cover the cases: 0 and 512 lie on beats, 128 on a half beat and 192 on a quarter
	// beat.
	Slots slots{0, 128, 192, 512};
	AssignStressLevels(4, slots.Get(), 1024, 3);
	EXPECT_EQ(slots[0].fLevel, -1);
	EXPECT_EQ(slots[1].fLevel, -2);
	EXPECT_EQ(slots[2].fLevel, -3);
	EXPECT_EQ(slots[3].fLevel, -1);
	// The last argument limits the depth: with 2, the quarter beat at 192 rises from -3 to -2. The
	// same slots are used again, so each call must overwrite the earlier levels.
	AssignStressLevels(4, slots.Get(), 1024, 2);
	EXPECT_EQ(slots[1].fLevel, -2);
	EXPECT_EQ(slots[2].fLevel, -2);
	AssignStressLevels(4, slots.Get(), 1024, 1);
	EXPECT_EQ(slots[2].fLevel, -1);
	// An argument of 9 gives the same level here as an argument of 1.
	AssignStressLevels(4, slots.Get(), 1024, 9);
	EXPECT_EQ(slots[2].fLevel, -1);
}

TEST(RhythmEventsTest, RepetitionsNeverLinkTheFirstPositions)
{
	for (uint32 seed = 1; seed < 40; seed++) {
		SetRandomSeed(seed * 7919);
		Slots slots{0, 256, 512, 768, 1024};
		MarkRepetitions(5, slots.Get(), 1280, 0.5f, 0.5f);
		EXPECT_EQ(slots[0].fLink, 0);
		// A link counts slots backwards. Slot 0 has nothing before it, and slot 1 has one slot
		// before it, so it may hold -1 but not -2.
		EXPECT_NE(slots[1].fLink, -2);
		int32 last = 0;
		int32 second = 0;
		for (int32 i = 0; i < 5; i++) {
			last += slots[i].fLink == -1 ? 1 : 0;
			second += slots[i].fLink == -2 ? 1 : 0;
		}
		EXPECT_LE(second, 2);
		EXPECT_GE(second, 1);
		EXPECT_LE(last, 2);
	}
}

TEST(RhythmEventsTest, PolyphonyFromThePartialMask)
{
	// Bit n of the mask allows n + 2 notes: 5 is binary 101, bits 0 and 2, and so allows 2 or 4
	// notes. An empty mask leaves single notes.
	for (uint32 mask : {0u, 5u}) {
		for (uint32 seed = 1; seed < 30; seed++) {
			SetRandomSeed(seed * 104729);
			Slots slots{0, 256, 512, 768};
			AssignPolyphony(4, slots.Get(), 1024, 0.0f, 0.0f, mask, 6);
			for (int32 i = 0; i < 4; i++) {
				if (mask == 0)
					EXPECT_EQ(slots[i].fPolyphony, 1);
				else
					EXPECT_TRUE(slots[i].fPolyphony == 2 || slots[i].fPolyphony == 4);
			}
		}
	}
	// Full and monophonic shares, linked positions passed over, counts limited to the chord.
	SetRandomSeed(11);
	Slots slots{0, 256, 512, 768};
	slots[1].fLink = -1;
	// Three slots are unlinked, so a third each gives one full and one monophonic slot. Mask 4
	// asks for 4 notes in the remaining slot, but the chord has 3.
	AssignPolyphony(4, slots.Get(), 1024, 1.0f / 3.0f, 1.0f / 3.0f, 4, 3);
	EXPECT_EQ(slots[1].fPolyphony, 0);
	int32 full = 0;
	int32 mono = 0;
	for (int32 i : {0, 2, 3}) {
		// 100 marks the full chord and is exempt from the limit of the chord size.
		full += slots[i].fPolyphony == 100 ? 1 : 0;
		mono += slots[i].fPolyphony == 1 ? 1 : 0;
		EXPECT_TRUE(slots[i].fPolyphony == 100 || slots[i].fPolyphony <= 3);
	}
	EXPECT_EQ(full, 1);
	EXPECT_EQ(mono, 1);
}

TEST(RhythmEventsTest, NoteLengthModes)
{
	// In a phrase of 1024 ticks the gaps are 256, 512 and, from the last start to the end, 256.
	Slots slots{0, 256, 768};
	SetSlotLengths(3, slots.Get(), 1024, 1);
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(slots[i].fLength, 256);
	// Mode 0 lets each slot last until the next start, and the last one until the phrase end.
	SetSlotLengths(3, slots.Get(), 1024, 0);
	EXPECT_EQ(slots[0].fLength, 256);
	EXPECT_EQ(slots[1].fLength, 512);
	EXPECT_EQ(slots[2].fLength, 256);
	const int32 fixed[] = {256, 128, 64, 32, 16};
	for (int32 mode = 2; mode <= 6; mode++) {
		SetSlotLengths(3, slots.Get(), 1024, mode);
		// Slot 1 is checked because its gap of 512 equals none of the fixed lengths, so a result
		// taken from the gap would show. Mode 4 reads fixed[2], 64 ticks.
		EXPECT_EQ(slots[1].fLength, fixed[mode - 2]);
	}
	// The gaps are 4000 and 4192 ticks, yet mode 1 gives 1024: its length does not grow with the
	// gaps without limit.
	Slots sparse{0, 4000};
	SetSlotLengths(2, sparse.Get(), 8192, 1);
	EXPECT_EQ(sparse[0].fLength, 1024);
}

TEST(RhythmEventsTest, WeightQueries)
{
	Slots slots{0, 10, 20, 30, 40};
	const float weights[] = {0.5f, 0.9f, -1.0f, 0.9f, 0.2f};
	for (int32 i = 0; i < 5; i++)
		slots[i].fWeight = weights[i];
	// Slots 1 and 3 tie at 0.9, and the lower index wins.
	EXPECT_EQ(IndexOfLargestWeight(5, slots.Get()), 1);
	// Ranks start at 1. Rank 0 returns 1000, a bound above all the weights here.
	EXPECT_EQ(NthLargestWeight(5, slots.Get(), 0), 1000.0f);
	EXPECT_EQ(NthLargestWeight(5, slots.Get(), 1), 0.9f);
	// Equal weights share one rank: both 0.9 are rank 1, so rank 2 is already 0.5.
	EXPECT_EQ(NthLargestWeight(5, slots.Get(), 2), 0.5f);
	EXPECT_EQ(NthLargestWeight(5, slots.Get(), 3), 0.2f);
	EXPECT_EQ(NthLargestWeight(5, slots.Get(), 4), -1.0f);
	EXPECT_EQ(FindSlotByStart(5, slots.Get(), 30), 3);
	EXPECT_EQ(FindSlotByStart(5, slots.Get(), 15), -1);
	EXPECT_EQ(CountSlotsOnGrid(5, slots.Get(), 20), 3);
	// A grid of 0 counts nothing instead of dividing by zero.
	EXPECT_EQ(CountSlotsOnGrid(5, slots.Get(), 0), 0);
	slots[3].fLink = -2;
	EXPECT_EQ(CountUnlinkedSlots(5, slots.Get()), 4);
	for (int32 i = 0; i < 5; i++)
		slots[i].fWeight = -1.0f;
	// A weight of -1 means taken out, so no slot is left to pick.
	EXPECT_EQ(IndexOfLargestWeight(5, slots.Get()), -1);
}

TEST(RhythmEventsTest, OneSortOrdersValuesAsRepeatedPicksOfTheLargestDo)
{
	// Ties, values out of the choice and at its floor: the order must be the one in which
	// IndexOfLargestValue, each pick taken out, hands them out.
	const std::vector<std::vector<float>> cases = {
		{0.5f, 0.9f, -1.0f, 0.9f, 0.2f, 0.9f},
		{0.0f, 0.0f, 0.0f},
		{-1.0f, -3.0f},
		{},
		{0.25f, 0.75f, 0.25f, 1.0f, 0.75f, -1.0f, 0.5f, 0.25f},
	};
	for (const std::vector<float>& values : cases) {
		std::vector<float> left = values;
		std::vector<int32> picks;
		// Ends because each pass lowers one more value to -1, which IndexOfLargestValue does not
		// pick. The first case hands out 1, 3, 5, 0, 4 and leaves out index 2.
		for (;;) {
			int32 index = IndexOfLargestValue((int32)left.size(), left.data());
			if (index < 0)
				break;
			picks.push_back(index);
			left[(size_t)index] = -1.0f;
		}
		std::vector<int32> order;
		// The floor must equal the value that marks a pick above, or the two orders would cover
		// different indexes.
		OrderByLargestValue((int32)values.size(), values.data(), -1.0f, &order);
		EXPECT_EQ(order, picks) << values.size();
	}
}

TEST(RhythmEventsTest, ChoosingNotes)
{
	SetRandomSeed(4711);
	Slots slots{0, 256, 512, 768, 1024, 1280};
	slots[0].fPolyphony = 100;
	slots[1].fPolyphony = 3;
	slots[2].fPolyphony = 1;
	slots[3].fPolyphony = 1;
	slots[4].fPolyphony = 1;
	slots[5].fPolyphony = 1;
	slots[5].fLink = -1;
	// The slots cover a full chord, a partial chord, three single notes and a linked slot, with
	// four chord notes to choose from.
	ChooseNotes(6, slots.Get(), 1536, 0.5f, kHintBassNote, 4);

	// A full chord writes seven entries, indexes 0 to 6, although the chord size passed is 4.
	ASSERT_EQ(slots[0].fNoteCount, 7);
	for (int32 n = 0; n < 7; n++) {
		EXPECT_EQ(slots[0].fNoteIndexes[n], n);
		EXPECT_EQ(slots[0].fNoteFlags[n], (int32)kChordNoteFlags);
	}
	ASSERT_EQ(slots[1].fNoteCount, 3);
	std::set<int32> distinct(slots[1].fNoteIndexes, slots[1].fNoteIndexes + 3);
	EXPECT_EQ(distinct.size(), 3u);
	for (int32 index : distinct)
		EXPECT_LT(index, 4);

	// Every monophonic unlinked position gets exactly one note; one of them the bass note.
	int32 bass = 0;
	for (int32 i = 2; i <= 4; i++) {
		ASSERT_EQ(slots[i].fNoteCount, 1) << i;
		bass += slots[i].fNoteFlags[0] == (int32)kBassNoteFlags ? 1 : 0;
	}
	// Only a lower bound, because the other slots may draw the bass note as well.
	EXPECT_GE(bass, 1);
	// The link overrides the polyphony of 1 set above.
	EXPECT_EQ(slots[5].fNoteCount, 0);
}

TEST(RhythmEventsTest, ASingleChordNoteCannotHoldUpTheRepeatCheck)
{
	SetRandomSeed(3);
	Slots slots{0, 256, 512, 768};
	for (int32 i = 0; i < 4; i++)
		slots[i].fPolyphony = 1;
	// With one chord note each slot can only repeat the one before. Drawing again until the note
	// differs would never end, so a failure here would show as a hang.
	ChooseNotes(4, slots.Get(), 1024, 1.0f, 0, 1);
	for (int32 i = 0; i < 4; i++)
		EXPECT_EQ(slots[i].fNoteCount, 1);
}

TEST(RhythmEventsTest, EventLengthsToTheNextStart)
{
	Phrase phrase;
	EXPECT_EQ(SetEventLengthsToNext(&phrase, 512), 0);
	for (int32 start : {0, 0, 256}) {
		PhraseEvent event;
		event.fStart = start;
		phrase.AddEvent(event);
	}
	EXPECT_EQ(SetEventLengthsToNext(&phrase, 512), 3);
	// Two events start at 0, so the first has no time before the next one. The last event runs to
	// the given end, 512 - 256 = 256.
	EXPECT_EQ(phrase.GetEvent(0)->fLength, 0);
	EXPECT_EQ(phrase.GetEvent(1)->fLength, 256);
	EXPECT_EQ(phrase.GetEvent(2)->fLength, 256);
}
