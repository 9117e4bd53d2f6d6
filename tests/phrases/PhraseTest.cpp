// Tests of phrase events and phrases: event storage and growth, insertion with trimming and
// merging, removal, sorting and deep copies.
#include "phrases/Phrase.h"

#include <climits>

#include <gtest/gtest.h>

#include "phrases/Modificator.h"

#include "PhraseTestSupport.h"

namespace {

TEST(PhraseEventTest, NewEventHasOnlyTheLinkWordSet)
{
	PhraseEvent event;
	// The link word starts at -1, the value ResetConnectionMarks also returns it to. The level
	// starts at 0, so an event made directly does not have the 1.0 that ResetLevels gives.
	EXPECT_EQ(event.fLinkWord, -1);
	EXPECT_EQ(event.fStart, 0);
	EXPECT_EQ(event.fFlags, 0u);
	EXPECT_EQ(event.fLevel, 0.0f);
	EXPECT_EQ(event.fConnectionWords[2], 0);
	EXPECT_EQ(event.fEditorWords[1], nullptr);
}

TEST(PhraseEventTest, SameNoteRules)
{
	// Scale, extended and semitone forms are never the same note.
	PhraseEvent scale = MakeEvent(0, 10, kEventScaleForm, 2);
	EXPECT_FALSE(scale.IsSameNote(scale));

	// Chord tones with offset 0 match whatever the offset unit.
	PhraseEvent a = MakeEvent(0, 10, kEventChordForm | kEventOffsetSemitones, 2, 0);
	PhraseEvent b = MakeEvent(50, 10, kEventChordForm | kEventOffsetScaleSteps, 2, 0);
	EXPECT_TRUE(a.IsSameNote(b));
	// Once the offsets are not 0 their unit matters: 3 semitones and 3 scale steps are different
	// notes. With the unit equal again, a different index is enough to tell them apart.
	a.fOffset = 3;
	b.fOffset = 3;
	EXPECT_FALSE(a.IsSameNote(b));
	b.fFlags = kEventChordForm | kEventOffsetSemitones;
	EXPECT_TRUE(a.IsSameNote(b));
	b.fIndex = 1;
	EXPECT_FALSE(a.IsSameNote(b));

	// The octave is not compared; bass notes match any bass note.
	PhraseEvent high = MakeEvent(0, 10, kEventChordForm, 1);
	PhraseEvent low = high;
	low.fOctave = -2;
	EXPECT_TRUE(high.IsSameNote(low));
	PhraseEvent bass1 = MakeEvent(0, 10, kEventBassForm, 0, 0);
	// Index and offset differ as well as the unit, and the two bass notes still match.
	PhraseEvent bass2 = MakeEvent(0, 10, kEventBassForm | kEventOffsetSemitones, 5, 7);
	EXPECT_TRUE(bass1.IsSameNote(bass2));
	EXPECT_FALSE(bass1.IsSameNote(high));

	PhraseEvent key60 = MakeKeyEvent(0, 10, 60);
	// Start and length play no part in the comparison; the key decides.
	EXPECT_TRUE(key60.IsSameNote(MakeKeyEvent(5, 1, 60)));
	EXPECT_FALSE(key60.IsSameNote(MakeKeyEvent(5, 1, 61)));
}

TEST(PhraseTest, NewPhraseIsEmptyOnItsInlineArray)
{
	Phrase phrase;
	EXPECT_EQ(phrase.Length(), 0);
	EXPECT_STREQ(phrase.Name(), "");
	EXPECT_EQ(phrase.Explanation(), nullptr);
	EXPECT_EQ(phrase.CountEvents(), 0);
	EXPECT_TRUE(phrase.UsesInlineEvents());
	// Capacity describes the heap array alone, so it is 0 while the events sit in the inline
	// array, which does have room.
	EXPECT_EQ(phrase.EventCapacity(), 0);
	EXPECT_EQ(phrase.GetGenerator(), nullptr);
	// Asking for an event that does not exist gives null, so callers can test the pointer instead
	// of the count.
	EXPECT_EQ(phrase.GetEvent(0), nullptr);
}

TEST(PhraseTest, StorageMovesToTheHeapAtTheTwentyFirstEvent)
{
	Phrase phrase;
	for (int32 i = 0; i < 20; i++)
		phrase.AddEvent(MakeEvent(i * 10, 5));
	EXPECT_TRUE(phrase.UsesInlineEvents());
	// Twenty events fill the inline array. The next one moves them to a heap array of 101, that is
	// 80 more than the 21 needed, and the order must be kept.
	phrase.AddEvent(MakeEvent(200, 5));
	EXPECT_FALSE(phrase.UsesInlineEvents());
	EXPECT_EQ(phrase.EventCapacity(), 101);
	for (int32 i = 0; i < 21; i++)
		EXPECT_EQ(phrase.GetEvent(i)->fStart, i * 10);
	EXPECT_EQ(phrase.GetEvent(21), nullptr);
	EXPECT_EQ(phrase.GetEvent(-1), nullptr);

	// This fills the array to 101 events and adds one more, so the last pass causes the second
	// growth: 102 + 80 is 182.
	for (int32 i = 21; i < 102; i++)
		phrase.AddEvent(MakeEvent(i * 10, 5));
	EXPECT_EQ(phrase.EventCapacity(), 182);
	EXPECT_EQ(phrase.GetEvent(101)->fStart, 1010);
}

TEST(PhraseTest, AddEventAppendsWhateverItsStart)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(500, 5));
	phrase.AddEvent(MakeEvent(0, 5));
	// Adding does not sort, so a phrase may be out of order until SortEvents is called or the
	// events are placed with InsertEvent.
	EXPECT_EQ(Starts(phrase), (std::vector<int32>{500, 0}));
	EXPECT_EQ(phrase.IndexOfStart(0), 1);
	EXPECT_EQ(phrase.IndexOfStart(7), -1);
}

TEST(PhraseTest, InsertEventGoesAfterEqualStartsAndTrims)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(0, 100));
	phrase.AddEvent(MakeEvent(256, 300));
	phrase.AddEvent(MakeEvent(512, 100));
	// The new event goes behind the one that already starts at 256, and without trimming that one
	// keeps its length of 300.
	EXPECT_EQ(phrase.InsertEvent(MakeEvent(256, 50), false), 2);
	EXPECT_EQ(phrase.GetEvent(1)->fLength, 300);

	Phrase trimmed;
	trimmed.AddEvent(MakeEvent(0, 100));
	trimmed.AddEvent(MakeEvent(256, 300));
	trimmed.AddEvent(MakeEvent(512, 100));
	EXPECT_EQ(trimmed.InsertEvent(MakeEvent(256, 50), true), 2);
	// Trimming ends the earlier event where the new one begins: 256 - 256 leaves length 0. The
	// event stays in the phrase, so the new index is still 2.
	EXPECT_EQ(trimmed.GetEvent(1)->fLength, 0);

	Phrase empty;
	// With nothing before it, the event goes in at 0 and keeps its own length.
	EXPECT_EQ(empty.InsertEvent(MakeEvent(100, 50), true), 0);
	EXPECT_EQ(empty.GetEvent(0)->fLength, 50);
}

TEST(PhraseTest, InsertingAnEventOfItsOwnStorageSurvivesGrowth)
{
	Phrase phrase;
	for (int32 i = 0; i < 20; i++)
		phrase.AddEvent(MakeEvent(i, 1));
	// The inline array is full, so this call moves the storage while its argument still refers to
	// an event in the old place. The value has to be taken before the move.
	phrase.AddEvent(*phrase.GetEvent(7));
	EXPECT_EQ(phrase.GetEvent(20)->fStart, 7);
	// Here the argument lies in the array whose tail is shifted to make room. The copy lands
	// behind its original, at index 4.
	phrase.InsertEvent(*phrase.GetEvent(3), false);
	EXPECT_EQ(phrase.GetEvent(4)->fStart, 3);
}

TEST(PhraseTest, AFullPhraseTakesNoMoreEvents)
{
	Phrase phrase;
	// A request for the largest int32 must be capped at the limit and must not overflow when room
	// for growth is added.
	phrase.ReserveEvents(INT32_MAX);
	EXPECT_LE(phrase.EventCapacity(), kMaxPhraseEvents);
	for (int32 i = 0; i < kMaxPhraseEvents; i++)
		phrase.AddEvent(MakeEvent(i, 1));
	// The checks below mean something only for a full phrase, so the test stops here if it is not.
	ASSERT_FALSE(phrase.HasRoomForEvent());
	EXPECT_LE(phrase.EventCapacity(), kMaxPhraseEvents);

	// Every way of adding an event leaves a full phrase as it is.
	PhraseEvent note = MakeEvent(5, 10, kEventChordForm, 1);
	phrase.AddEvent(note);
	// Inserting reports refusal with -1, while AddEvent returns nothing; a caller of AddEvent has
	// to ask HasRoomForEvent beforehand.
	EXPECT_EQ(phrase.InsertEvent(note, true), -1);
	EXPECT_EQ(phrase.InsertEventMerging(&note, 0), -1);
	phrase.SplitEvent(3, 4);
	// An event must be selected, or DuplicateSelected would have nothing to add and the check
	// would prove nothing.
	phrase.GetEvent(0)->fFlags |= kEventSelected;
	phrase.DuplicateSelected();
	phrase.ReserveEvents(1);
	EXPECT_EQ(phrase.CountEvents(), kMaxPhraseEvents);
	EXPECT_EQ(phrase.GetEvent(3)->fLength, 1);
	// The last event is still the one added last, so nothing was shifted out at the end.
	EXPECT_EQ(phrase.GetEvent(kMaxPhraseEvents - 1)->fStart, kMaxPhraseEvents - 1);
}

TEST(PhraseTest, InsertEventMergingCutsTheSoundingNote)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(0, 400, kEventChordForm, 1));
	PhraseEvent refused = MakeEvent(100, 200, kEventChordForm, 1);
	// The second argument is the shortest length a cut note may keep. Cutting the note at 0 where
	// the new one begins would leave 100, less than 128, so the new event is refused and the old
	// note keeps its 400.
	EXPECT_EQ(phrase.InsertEventMerging(&refused, 128), -1);
	EXPECT_EQ(phrase.CountEvents(), 1);
	EXPECT_EQ(phrase.GetEvent(0)->fLength, 400);

	PhraseEvent accepted = MakeEvent(100, 200, kEventChordForm, 1);
	// The remaining 100 is now enough for the limit of 32, so the old note is cut and the new one
	// goes in behind it.
	EXPECT_EQ(phrase.InsertEventMerging(&accepted, 32), 1);
	EXPECT_EQ(Lengths(phrase), (std::vector<int32>{100, 200}));

	// A different note is left alone.
	PhraseEvent other = MakeEvent(150, 10, kEventChordForm, 2);
	// Index 2 makes this another note, so it may overlap the one sounding from 100 to 300 without
	// cutting it.
	EXPECT_EQ(phrase.InsertEventMerging(&other, 32), 2);
	EXPECT_EQ(phrase.GetEvent(1)->fLength, 200);
}

TEST(PhraseTest, InsertEventMergingEndsTheNewNoteAtTheNextEqualNote)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(0, 100, kEventChordForm, 1));
	phrase.AddEvent(MakeEvent(300, 100, kEventChordForm, 1));
	PhraseEvent event = MakeEvent(200, 500, kEventChordForm, 1);
	EXPECT_EQ(phrase.InsertEventMerging(&event, 32), 1);
	// The new note is shortened from 500 to 100 to end at 300, and the change is written back to
	// the caller's event, which is why the call takes a pointer.
	EXPECT_EQ(event.fLength, 100);
	EXPECT_EQ(Lengths(phrase), (std::vector<int32>{100, 100, 100}));

	// The sounding note is cut and the new one ends where the next equal note begins.
	Phrase both;
	both.AddEvent(MakeEvent(0, 400, kEventChordForm, 1));
	both.AddEvent(MakeEvent(250, 100, kEventChordForm, 1));
	// Both rules apply at once: the first note is cut from 400 to 100, and the new one runs from
	// 100 to 250, which leaves it 150.
	PhraseEvent middle = MakeEvent(100, 400, kEventChordForm, 1);
	EXPECT_EQ(both.InsertEventMerging(&middle, 32), 1);
	EXPECT_EQ(Starts(both), (std::vector<int32>{0, 100, 250}));
	EXPECT_EQ(Lengths(both), (std::vector<int32>{100, 150, 100}));
}

TEST(PhraseTest, RemovingEvents)
{
	Phrase phrase;
	for (int32 i = 0; i < 5; i++)
		phrase.AddEvent(MakeEvent(i * 100, 10));
	PList list;
	AddIndexItem(&list, 1);
	AddIndexItem(&list, 3);
	// The listed indexes refer to the phrase before the call. Removing 1 and then 3 without regard
	// to the shift would take out the event at 400 instead of the one at 300.
	phrase.RemoveEvents(list);
	EXPECT_EQ(Starts(phrase), (std::vector<int32>{0, 200, 400}));

	// Index 3 equals the count, so it and -1 are outside the phrase and are ignored.
	phrase.RemoveEvent(3);
	phrase.RemoveEvent(-1);
	EXPECT_EQ(phrase.CountEvents(), 3);
	phrase.RemoveEvent(0);
	EXPECT_EQ(Starts(phrase), (std::vector<int32>{200, 400}));

	// The added event stands last, apart from the other one at 200, so the removal has to look
	// through the whole phrase.
	phrase.AddEvent(MakeEvent(200, 99));
	phrase.RemoveEventsAt(200);
	EXPECT_EQ(Starts(phrase), (std::vector<int32>{400}));
}

// Removal in one pass gives what removing the listed events one by one from the last gives,
// for any list: ascending, unordered, with repeats and with indexes outside the phrase.
TEST(PhraseTest, RemovingManyEventsMatchesRemovingThemOneByOne)
{
	// The fixed seed gives the same sequence on each run, so a failing round can be repeated.
	uint32 seed = 12345;
	auto next = [&seed](int32 range) {
		seed = seed * 1103515245u + 12345u;
		// The low bits of such a generator repeat after few steps, so they are shifted out. The
		// result runs from 0 to range - 1, and range must not be 0.
		return (int32)((seed >> 8) % (uint32)range);
	};
	for (int32 round = 0; round < 200; round++) {
		Phrase phrase;
		Phrase expected;
		int32 events = next(60);
		for (int32 i = 0; i < events; i++) {
			// Lengths of 10 + i differ for each event and so identify it, which is why comparing
			// lengths is enough below. The starts come from eight values, so several events share
			// one.
			PhraseEvent event = MakeEvent(next(8) * 100, 10 + i);
			phrase.AddEvent(event);
			expected.AddEvent(event);
		}
		PList list;
		int32 count = next(events + 3);
		int32 index = next(3) - 2;
		for (int32 k = 0; k < count; k++) {
			// Every third round draws indexes from -2 to events + 1 in no order and with repeats.
			// The other rounds climb by 1 to 3, starting near 0, and may run past the end.
			if (round % 3 == 0)
				index = next(events + 4) - 2;
			else
				index += 1 + next(3);
			AddIndexItem(&list, index);
		}
		phrase.RemoveEvents(list);
		// Going from the last item to the first keeps the smaller indexes of an ascending list
		// valid. For an unordered list this order simply defines the result that RemoveEvents has
		// to match.
		for (int32 k = count - 1; k >= 0; k--)
			expected.RemoveEvent(IndexItemAt(list, k));
		ASSERT_EQ(Lengths(expected), Lengths(phrase)) << "round " << round;

		int32 tick = next(8) * 100;
		phrase.RemoveEventsAt(tick);
		// Going backward means that a removal shifts only events that were already looked at.
		for (int32 i = expected.CountEvents() - 1; i >= 0; i--) {
			if (expected.Events()[i].fStart == tick)
				expected.RemoveEvent(i);
		}
		ASSERT_EQ(Lengths(expected), Lengths(phrase)) << "round " << round;
	}
}

TEST(PhraseTest, ShiftEventsFrom)
{
	Phrase phrase;
	for (int32 i = 0; i < 3; i++)
		phrase.AddEvent(MakeEvent(i * 100, 10));
	phrase.ShiftEventsFrom(1, 5);
	EXPECT_EQ(Starts(phrase), (std::vector<int32>{0, 105, 205}));
	// An index equal to the count shifts nothing.
	phrase.ShiftEventsFrom(3, 1000);
	EXPECT_EQ(Starts(phrase), (std::vector<int32>{0, 105, 205}));
}

TEST(PhraseTest, SortEventsOnlyWhenOutOfOrder)
{
	Phrase sorted;
	sorted.AddEvent(MakeEvent(0, 10, kEventChordForm, 3));
	sorted.AddEvent(MakeEvent(0, 10, kEventChordForm, 1));
	sorted.AddEvent(MakeEvent(100, 10));
	// The starts are already in order, so the call returns false and leaves index 3 before index
	// 1, although a full comparison would swap them.
	EXPECT_FALSE(sorted.SortEvents());
	EXPECT_EQ(sorted.GetEvent(0)->fIndex, 3);

	Phrase unsorted;
	unsorted.AddEvent(MakeEvent(100, 10, kEventChordForm, 0));
	unsorted.AddEvent(MakeEvent(0, 10, kEventChordForm, 2));
	unsorted.AddEvent(MakeEvent(0, 10, kEventChordForm, 1));
	// One start out of order brings on the full sort, which also orders events of equal start by
	// index.
	EXPECT_TRUE(unsorted.SortEvents());
	EXPECT_EQ(Starts(unsorted), (std::vector<int32>{0, 0, 100}));
	EXPECT_EQ(unsorted.GetEvent(0)->fIndex, 1);
	EXPECT_EQ(unsorted.GetEvent(1)->fIndex, 2);

	PhraseEvent low = MakeEvent(0, 1, kEventChordForm, 1, 2);
	PhraseEvent high = low;
	// The two events differ in the octave alone, so this shows that it takes part in the
	// comparison and that the lower one comes first.
	high.fOctave = 1;
	EXPECT_EQ(ComparePhraseEvents(low, high), -1);
	EXPECT_EQ(ComparePhraseEvents(high, low), 1);
	EXPECT_EQ(ComparePhraseEvents(low, low), 0);
}

class PhraseAssignTest : public testing::Test {
protected:
	static void Fill(Phrase* phrase, int32 count)
	{
		// Starts are 10 apart and the indexes run from 0 to 6 and begin again. The count decides
		// where the events live: up to 20 stay inline.
		for (int32 i = 0; i < count; i++)
			phrase->AddEvent(MakeEvent(i * 10, 5, kEventChordForm, (int8)(i % 7)));
	}
};

TEST_F(PhraseAssignTest, HeapSourceIntoInlinePhraseTakesTheSourceCapacity)
{
	Phrase source;
	Fill(&source, 30);
	Phrase copy;
	copy.Assign(source, true);
	EXPECT_FALSE(copy.UsesInlineEvents());
	// The copy takes over the capacity of the source and not just room for its 30 events.
	EXPECT_EQ(copy.EventCapacity(), source.EventCapacity());
	EXPECT_EQ(Starts(copy), Starts(source));
}

TEST_F(PhraseAssignTest, InlineSourceReleasesTheHeapArray)
{
	Phrase big;
	Fill(&big, 30);
	Phrase small;
	Fill(&small, 5);
	big.Assign(small, true);
	// Five events in an inline source bring the target back to its inline array, and its capacity
	// returns to 0.
	EXPECT_TRUE(big.UsesInlineEvents());
	EXPECT_EQ(big.EventCapacity(), 0);
	EXPECT_EQ(big.CountEvents(), 5);
}

TEST_F(PhraseAssignTest, HeapIntoHeapReusesOrReplaces)
{
	Phrase source;
	Fill(&source, 150);
	Phrase roomy;
	Fill(&roomy, 300);
	int32 capacity = roomy.EventCapacity();
	roomy.Assign(source, true);
	// An array that is already large enough is kept, so the capacity does not shrink to that of
	// the source.
	EXPECT_EQ(roomy.EventCapacity(), capacity);
	EXPECT_EQ(roomy.CountEvents(), 150);

	Phrase tight;
	// Twenty-five events give a capacity of 101, too small for 150, so the array is replaced by
	// one of the source's capacity, 182.
	Fill(&tight, 25);
	tight.Assign(source, true);
	EXPECT_EQ(tight.EventCapacity(), source.EventCapacity());
	EXPECT_EQ(Starts(tight), Starts(source));

	// A heap source of few events goes into the inline array of a phrase that has one.
	Phrase few;
	Fill(&few, 30);
	// Removing 20 of the 30 events leaves ten, few enough for the inline array of the target.
	for (int32 i = 0; i < 20; i++)
		few.RemoveEvent(0);
	Phrase target;
	target.Assign(few, false);
	EXPECT_TRUE(target.UsesInlineEvents());
	EXPECT_EQ(Starts(target), Starts(few));
}

TEST_F(PhraseAssignTest, CopiesFieldsButNotTheExplanation)
{
	Phrase source;
	source.SetName("Arp");
	source.SetGroup("Patterns\\Up");
	source.SetExplanation("help");
	source.SetRhythmGeneratorName("Triplet Rhythm");
	source.SetLength(1024);
	source.SetFlags(kPhraseGenerator | kPhraseHasRhythmGenerator);
	source.SetRequiredParamCount(3);
	Modificator* generator = new Modificator;
	generator->SetParamConstant(0, 0.5f);
	generator->fCount = 1;
	// The phrase takes ownership, so the generator is set up first and then not deleted here.
	source.AdoptGenerator(generator);
	source.AdoptRhythmGenerator(new Modificator);

	Phrase copy;
	copy.SetExplanation("old");
	copy.CopyFrom(source);
	EXPECT_STREQ(copy.Name(), "Arp");
	EXPECT_STREQ(copy.Group(), "Patterns\\Up");
	EXPECT_STREQ(copy.RhythmGeneratorName(), "Triplet Rhythm");
	// The target's own text is dropped and the source's is not copied, so neither "old" nor "help"
	// remains.
	EXPECT_EQ(copy.Explanation(), nullptr);
	EXPECT_EQ(copy.Length(), 1024);
	EXPECT_EQ(copy.Flags(), source.Flags());
	EXPECT_EQ(copy.RequiredParamCount(), 3);
	ASSERT_NE(copy.GetGenerator(), nullptr);
	// The generator is a separate object with equal values, so the two phrases can be changed and
	// destroyed independently.
	EXPECT_NE(copy.GetGenerator(), source.GetGenerator());
	EXPECT_EQ(copy.GetGenerator()->GetParamValue(0, 0), 0.5f);
	EXPECT_NE(copy.GetRhythmGenerator(), nullptr);

	Phrase plain;
	plain.AdoptGenerator(new Modificator);
	// With false the generators are not copied, and the one the target had is gone as well.
	plain.Assign(source, false);
	EXPECT_EQ(plain.GetGenerator(), nullptr);
	EXPECT_EQ(plain.GetRhythmGenerator(), nullptr);

	// Copying a phrase without generators releases the ones the copy had.
	Phrase none;
	// The copy still holds the two generators from the first CopyFrom, which is what gives this
	// step something to release.
	copy.CopyFrom(none);
	EXPECT_EQ(copy.GetGenerator(), nullptr);
	EXPECT_EQ(copy.GetRhythmGenerator(), nullptr);
}

}  // namespace
