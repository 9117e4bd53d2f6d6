// Tests of "Remove Note", "Double Note", "Join Notes", "Swap Chord Notes" and "Permute Chord
// Notes".
#include "generators/NoteOperations.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "generators/ApplyContext.h"
#include "generators/NoteSelection.h"
#include "generators/VariationRegistry.h"
#include "phrases/ProgramRandom.h"

#include "NoteVariationTesting.h"

using namespace notevariationtest;

namespace {

// What a chord operation may change in an event. The flags are kept beside the index because a
// swap can move the 0x200 bit from one note to another.
struct ChordIndex {
	int32 fIndex;
	uint32 fFlags;
};

std::vector<ChordIndex> ChordIndexesOf(const Phrase* phrase)
{
	std::vector<ChordIndex> indexes;
	for (int32 i = 0; i < phrase->CountEvents(); i++)
		indexes.push_back({phrase->GetEvent(i)->fIndex, phrase->GetEvent(i)->fFlags});
	return indexes;
}

// Comparing two vectors of ChordIndex in EXPECT_EQ needs this operator. It is found through the
// namespace of its argument type.
bool operator==(const ChordIndex& a, const ChordIndex& b)
{
	return a.fIndex == b.fIndex && a.fFlags == b.fFlags;
}

// GoogleTest calls this when it prints a failed comparison. The stream is set back to decimal so
// that numbers printed later are not shown in hexadecimal.
[[maybe_unused]] void PrintTo(const ChordIndex& index, std::ostream* out)
{
	*out << "(" << index.fIndex << ", 0x" << std::hex << index.fFlags << std::dec << ")";
}

// Gives the number of chord notes without any pitches. The caller must keep the context alive
// while Apply reads its tags and values.
ApplyContext ChordContext(int32 notes)
{
	ApplyContext context;
	context.Add(FourCC('S', 'i', 'g', 'n'), 4);
	context.Add(FourCC('C', 'h', 'd', 'N'), notes);
	return context;
}

}  // namespace

TEST(NoteOperationsTest, Definitions)
{
	const char* const label =
		"Selection|All|Note At Index:|Event At Index:|Before Time:|After Time:|Even Beats|"
		"Odd Beats|Random Note|Random Time|Shortest Note|Longest Note|All Shortest Notes|"
		"All Longest Notes|Notes On Whole Beats|Notes Between Beats";
	// Both variations share the selection parameters, so one loop checks the two definitions
	// against the same expectations.
	Modificator* (*const selecting[])(Modificator*) = {DefineRemoveNote, DefineDoubleNote};
	for (auto define : selecting) {
		Modificator variation;
		define(&variation);
		EXPECT_EQ(variation.fFlags, 0x1u);
		EXPECT_EQ(variation.fColour, kModificatorDefaultColour);
		ASSERT_EQ(variation.fCount, 2);
		EXPECT_STREQ(variation.GetParam(0).fKey, "selection");
		EXPECT_STREQ(variation.GetParam(0).fLabel, label);
		EXPECT_EQ(variation.fParams[0].fFlags, 0x1000081u);
		// The label is a title followed by fifteen choices, numbered 0 to 14. The default of 1 is
		// therefore "Note At Index:", which the removal and doubling tests also rely on.
		EXPECT_EQ(variation.GetParam(0).fMaximum, 14.0f);
		EXPECT_EQ(variation.GetParamValue(0, 0), 1.0f);
		EXPECT_STREQ(variation.GetParam(1).fKey, "parameter");
		EXPECT_EQ(variation.GetParam(1).fMaximum, 32.0f);
		EXPECT_EQ(variation.fParams[0].fLaneHeight, 0);
		EXPECT_EQ(variation.fParams[1].fLaneHeight, 0);
	}
	Modificator remove;
	DefineRemoveNote(&remove);
	EXPECT_STREQ(remove.GetName(), "Remove Note");
	EXPECT_STREQ(remove.GetDescription(),
		"Removes note(s) from the phrase. Specify the\nselection criteria and parameter (note "
		"index or time).");
	EXPECT_EQ(remove.fApply, &ApplyRemoveNote);

	Modificator swap;
	DefineSwapChordNotes(&swap);
	EXPECT_STREQ(swap.GetName(), "Swap Chord Notes");
	EXPECT_EQ(swap.fFlags, 0u);
	ASSERT_EQ(swap.fCount, 1);
	EXPECT_STREQ(swap.GetParam(0).fLabel,
		"Selection|First-Second|First-Third|First-Last|Second-Third|Second-Last|Third-Last");
	EXPECT_EQ(swap.fParams[0].fFlags, 0x1000001u);

	Modificator join;
	DefineJoinNotes(&join);
	EXPECT_STREQ(join.GetName(), "Join Notes");
	EXPECT_EQ(join.fFlags, 0x1u);
	EXPECT_EQ(join.fCount, 0);
	Modificator permute;
	DefinePermuteChordNotes(&permute);
	EXPECT_STREQ(permute.GetName(), "Permute Chord Notes");
	EXPECT_EQ(permute.fFlags, 0u);
	EXPECT_EQ(permute.fCount, 0);
	EXPECT_EQ(permute.fApply, &ApplyPermuteChordNotes);
}

TEST(NoteOperationsTest, RemoveNote)
{
	// The defaults remove the first note of each placement.
	PlacedPhrase first;
	PlacedPhrase second;
	// Note starts count from the placement's own start. The second placement's notes therefore
	// stay at 512 and 768 although it sits at 1024 on the track.
	FillRendered(&first, 1024, {Note(0, 64), Note(256, 64)});
	FillRendered(&second, 1024, {Note(512, 64), Note(768, 64)}, 1024);
	Variation remove(DefineRemoveNote);
	remove.Apply(&first);
	EXPECT_EQ(TimesOf(first.GetRendered()), (std::vector<NoteTimes>{{256, 64}}));
	// The run above has already taken a note out, so the placement is filled again before it
	// serves in the list.
	FillRendered(&first, 1024, {Note(0, 64), Note(256, 64)});
	remove.ApplyToList({&first, &second});
	EXPECT_EQ(TimesOf(first.GetRendered()), (std::vector<NoteTimes>{{256, 64}}));
	EXPECT_EQ(TimesOf(second.GetRendered()), (std::vector<NoteTimes>{{768, 64}}));

	// On a track, even beats are track beats: at position 256 phrase tick 256 is beat 2.
	PlacedPhrase shifted;
	// On the track the three notes fall on 256, 512 and 768, which are beats 1, 2 and 3. Only the
	// middle one is even, so the outer two stay.
	FillRendered(&shifted, 1024, {Note(0, 64), Note(256, 64), Note(512, 64)}, 256);
	Variation evenBeats(DefineRemoveNote, {{0, (float)kSelectEvenBeats}});
	evenBeats.ApplyToList({&shifted});
	EXPECT_EQ(TimesOf(shifted.GetRendered()), (std::vector<NoteTimes>{{0, 64}, {512, 64}}));

	// A selection value from a damaged file is held to the menu.
	PlacedPhrase damaged;
	FillRendered(&damaged, 1024, {Note(0, 64), Note(128, 64)});
	// 1000 is held to 14, "Notes Between Beats". The note at 128 lies between two beats and goes,
	// while the one at 0 is on a beat and stays.
	Variation beyond(DefineRemoveNote, {{0, 1000.0f}});
	beyond.Apply(&damaged);
	EXPECT_EQ(TimesOf(damaged.GetRendered()), (std::vector<NoteTimes>{{0, 64}}));
}

// Each selected note becomes two of half its length, the second starting where the first ends: {0,
// 256} gives {0, 128} and {128, 128}.
TEST(NoteOperationsTest, DoubleNote)
{
	struct Case {
		std::vector<PhraseEvent> fNotes;
		float fSelection;
		std::vector<NoteTimes> fExpected;
	};
	const Case cases[] = {
		{{Note(0, 256)}, (float)kSelectNoteAtIndex, {{0, 128}, {128, 128}}},
		// An odd length loses one tick.
		{{Note(0, 255)}, (float)kSelectNoteAtIndex, {{0, 127}, {127, 127}}},
		{{Note(0, 256), Note(256, 512)}, (float)kSelectAll,
			{{0, 128}, {128, 128}, {256, 256}, {512, 256}}},
		// Out of order: each selected note is still the one that is halved.
		{{Note(512, 256), Note(0, 128)}, (float)kSelectAll,
			{{0, 64}, {64, 64}, {512, 128}, {640, 128}}},
	};
	for (const Case& test : cases) {
		PlacedPhrase placement;
		FillRendered(&placement, 1024, test.fNotes);
		Variation(DefineDoubleNote, {{0, test.fSelection}}).Apply(&placement);
		std::vector<NoteTimes> times = TimesOf(placement.GetRendered());
		// The order in which the halves are stored is not part of the check. Within a case all
		// starts differ, so sorting by start alone gives one definite order.
		std::sort(times.begin(), times.end(),
			[](const NoteTimes& a, const NoteTimes& b) { return a.fStart < b.fStart; });
		EXPECT_EQ(times, test.fExpected);
	}
}

TEST(NoteOperationsTest, JoinNotesOnOnePlacement)
{
	// Starts at 512, exactly where the chain of the third case ends. Its additional flag bit is
	// what keeps it separate.
	PhraseEvent other = Note(512, 128);
	other.fFlags |= kEventSelected;
	// Continues the chain from 384 to 512 in spite of its different octave.
	PhraseEvent octave = Note(384, 128);
	octave.fOctave = 1;
	struct Case {
		std::vector<PhraseEvent> fNotes;
		std::vector<NoteTimes> fExpected;
	};
	const Case cases[] = {
		{{Note(0, 128), Note(128, 128)}, {{0, 256}}},
		{{Note(0, 100), Note(128, 128)}, {{0, 100}, {128, 128}}},
		// A chain becomes one note; the octave is not compared, the flags are; another note
		// in between does not break the chain.
		{{Note(0, 128), Note(128, 128), Note(200, 50, 64), Note(256, 128), octave, other},
			{{0, 512}, {200, 50}, {512, 128}}},
		{{Note(0, 128), Note(128, 128, 62)}, {{0, 128}, {128, 128}}},
	};
	for (const Case& test : cases) {
		PlacedPhrase placement;
		FillRendered(&placement, 1024, test.fNotes);
		Variation(DefineJoinNotes).Apply(&placement);
		EXPECT_EQ(TimesOf(placement.GetRendered()), test.fExpected);
	}
}

TEST(NoteOperationsTest, JoinNotesAcrossATrack)
{
	PlacedPhrase first;
	PlacedPhrase second;
	PlacedPhrase third;
	// Within a placement, overlapping notes of one key join too.
	FillRendered(&first, 1024, {Note(0, 200), Note(100, 50), Note(768, 256), Note(800, 100, 64)});
	FillRendered(&second, 1024, {Note(0, 256), Note(0, 128, 64), Note(256, 128)}, 1024);
	FillRendered(&third, 1024, {Note(0, 128)}, 4096);
	// The note at 768 ends at 1024, where the second placement begins. It takes in the note there
	// and reaches 1280, then the one at 256 and reaches 1408, so its length is 1408 - 768 = 640.
	// The key 64 note ends at 900, short of 1024, and the third placement is far out of reach, so
	// both stay as they are.
	Variation(DefineJoinNotes).ApplyToList({&first, &second, &third});

	// The note at 100 ends at 150, inside the one from 0 to 200, so it disappears without
	// lengthening it.
	EXPECT_EQ(TimesOf(first.GetRendered()),
		(std::vector<NoteTimes>{{0, 200}, {768, 640}, {800, 100}}));
	EXPECT_EQ(TimesOf(second.GetRendered()), (std::vector<NoteTimes>{{0, 128}}));
	EXPECT_EQ(TimesOf(third.GetRendered()), (std::vector<NoteTimes>{{0, 128}}));
}

TEST(NoteOperationsTest, SwapChordNotes)
{
	// A chord's last note can be written as index -1 with the 0x200 bit. Swapping with "Last"
	// produces this form, and a note that had it gets a plain index and loses the bit.
	const uint32 top = 0x1 | 0x200;
	// Index 3 lies beyond a triad and moves only when the chord has four notes. The last two
	// events carry 0x2 or 0x4000 in place of 0x1 and keep their index in every case.
	std::vector<PhraseEvent> notes = {ChordNote(0, 0), ChordNote(0, 1), ChordNote(0, 2),
		ChordNote(0, 3), ChordNote(0, -1, top), ChordNote(0, 0, 0x2), ChordNote(0, 0, 0x4000)};
	struct Case {
		float fSelection;
		int32 fChordNotes;
		std::vector<ChordIndex> fExpected;
	};
	// With "First-Last" on a triad, index 0 becomes -1 with the top bit, while both index 2 and
	// the existing -1 become 0. With "Third-Last" both names mean index 2 of the triad, so the two
	// ways of writing it trade places.
	const Case cases[] = {
		// "First-Last" on a triad (no context: three notes).
		{2.0f, 0, {{-1, top}, {1, 0x1}, {0, 0x1}, {3, 0x1}, {0, 0x1}, {0, 0x2}, {0, 0x4000}}},
		{0.0f, 0, {{1, 0x1}, {0, 0x1}, {2, 0x1}, {3, 0x1}, {-1, top}, {0, 0x2}, {0, 0x4000}}},
		{3.0f, 0, {{0, 0x1}, {2, 0x1}, {1, 0x1}, {3, 0x1}, {-1, top}, {0, 0x2}, {0, 0x4000}}},
		// A four-note chord: its top is index 3.
		{2.0f, 4, {{-1, top}, {1, 0x1}, {2, 0x1}, {0, 0x1}, {0, 0x1}, {0, 0x2}, {0, 0x4000}}},
		// Beyond the menu reads as its last item, "Third-Last".
		{9.0f, 0, {{0, 0x1}, {1, 0x1}, {-1, top}, {3, 0x1}, {2, 0x1}, {0, 0x2}, {0, 0x4000}}},
	};
	for (const Case& test : cases) {
		PlacedPhrase placement;
		FillRendered(&placement, 1024, notes);
		ApplyContext context = ChordContext(test.fChordNotes);
		Variation swap(DefineSwapChordNotes, {{0, test.fSelection}});
		// A count of zero stands for a call without any context, which must behave like a chord of
		// three notes.
		if (test.fChordNotes > 0)
			swap.Apply(&placement, context.fTags, context.fValues);
		else
			swap.Apply(&placement);
		EXPECT_EQ(ChordIndexesOf(placement.GetRendered()), test.fExpected)
			<< test.fSelection << " " << test.fChordNotes;
	}
}

TEST(NoteOperationsTest, PermuteChordNotes)
{
	const uint32 top = 0x1 | 0x200;
	std::vector<PhraseEvent> notes = {ChordNote(0, 0), ChordNote(0, 1), ChordNote(0, 2),
		ChordNote(0, -1, top), ChordNote(0, 1, 0x2), ChordNote(0, 12)};
	for (uint32 seed = 1; seed < 200; seed += 7) {
		PlacedPhrase placement;
		FillRendered(&placement, 1024, notes);
		SetRandomSeed(seed);
		Variation(DefinePermuteChordNotes).Apply(&placement);
		// The generator state after the run is compared with the state after exactly three draws
		// from the same seed. A reseed or an additional draw would leave the two apart.
		uint32 after = GetRandomSeed();
		SetRandomSeed(seed);
		for (int32 i = 0; i < 3; i++)
			Random();
		// One draw per chord note, without reseeding.
		EXPECT_EQ(after, GetRandomSeed());

		const Phrase* rendered = placement.GetRendered();
		// The first three events held 0, 1 and 2, so their new indexes show the whole map. Sorted
		// they must be 0, 1, 2 again, so no note is lost or doubled, yet the order itself must
		// have changed for each seed tried.
		std::vector<int32> mapped = {rendered->GetEvent(0)->fIndex, rendered->GetEvent(1)->fIndex,
			rendered->GetEvent(2)->fIndex};
		std::vector<int32> sorted = mapped;
		std::sort(sorted.begin(), sorted.end());
		EXPECT_EQ(sorted, (std::vector<int32>{0, 1, 2})) << seed;
		EXPECT_NE(mapped, (std::vector<int32>{0, 1, 2})) << seed;
		// These events stay out of the map: the -1 top note, a note with 0x2 in place of 0x1, and
		// index 12, which is too high.
		EXPECT_EQ(rendered->GetEvent(3)->fIndex, -1);
		EXPECT_EQ(rendered->GetEvent(4)->fIndex, 1);
		EXPECT_EQ(rendered->GetEvent(5)->fIndex, 12);
	}

	// A single chord note can only be exchanged with the next.
	ApplyContext context = ChordContext(1);
	// The result is the same for each seed: 0 and 1 trade places and index 2 is left alone.
	for (uint32 seed = 1; seed < 50; seed += 5) {
		PlacedPhrase placement;
		FillRendered(&placement, 1024, {ChordNote(0, 0), ChordNote(0, 1), ChordNote(0, 2)});
		SetRandomSeed(seed);
		Variation(DefinePermuteChordNotes).Apply(&placement, context.fTags, context.fValues);
		EXPECT_EQ(ChordIndexesOf(placement.GetRendered()),
			(std::vector<ChordIndex>{{1, 0x1}, {0, 0x1}, {2, 0x1}}));
	}

	// More chord notes than the map holds: every mapped index stays below twelve.
	ApplyContext wide = ChordContext(40);
	PlacedPhrase placement;
	std::vector<PhraseEvent> many;
	for (int8 i = 0; i < 14; i++)
		many.push_back(ChordNote(0, i));
	FillRendered(&placement, 1024, many);
	// The expectations name no particular order, so they hold whatever the draws are: indexes 0 to
	// 11 are rearranged among themselves, and 12 and 13 pass through unchanged.
	Variation(DefinePermuteChordNotes).Apply(&placement, wide.fTags, wide.fValues);
	std::vector<int32> first;
	for (int32 i = 0; i < 12; i++)
		first.push_back(placement.GetRendered()->GetEvent(i)->fIndex);
	std::sort(first.begin(), first.end());
	for (int32 i = 0; i < 12; i++)
		EXPECT_EQ(first[i], i);
	EXPECT_EQ(placement.GetRendered()->GetEvent(12)->fIndex, 12);
	EXPECT_EQ(placement.GetRendered()->GetEvent(13)->fIndex, 13);
}

namespace {

// Join Notes on one placement as a walk over the rest of the phrase for every note: what the
// variation must give, however it finds the notes.
void JoinByWalking(Phrase* phrase)
{
	// The count is read again on each pass because joining shrinks the phrase.
	for (int32 i = 0; i < phrase->CountEvents() - 1; i++) {
		// The walk never goes back to a note it has passed. With starts 0, 64, 32 and lengths of
		// 32, the first note skips 64, joins 32 and then ends at 64, yet the note at 64 stays
		// separate. The variation has to reproduce this dependence on order.
		for (int32 j = i + 1; j < phrase->CountEvents();) {
			// Both pointers are fetched anew each time, since a removal shifts the events behind
			// it.
			PhraseEvent* first = phrase->GetEvent(i);
			const PhraseEvent* next = phrase->GetEvent(j);
			// The sum is taken in 64 bits so that a long note cannot overflow it.
			if (next->fStart == (int64)first->fStart + first->fLength
				&& next->fIndex == first->fIndex && next->fOffset == first->fOffset
				&& next->fFlags == first->fFlags) {
				first->fLength = next->fStart - first->fStart + next->fLength;
				// The following event moves into slot j, so j is not advanced here.
				phrase->RemoveEvent(j);
			} else {
				j++;
			}
		}
	}
}

}  // namespace

TEST(NoteOperationsTest, JoinNotesMatchesWalkingTheWholePhrase)
{
	// Unsorted runs of a few relative notes on a coarse grid, so that chains, branches and
	// notes passed over before they would fit all occur.
	uint32 state = 99;
	// A private generator keeps the test data independent of the program's Random() and the same
	// in every run, so a reported round can be repeated. The result lies between 0 and range - 1,
	// and range must not be zero.
	auto next = [&](uint32 range) {
		state = state * 1103515245u + 12345u;
		return (int32)((state >> 16) % range);
	};
	for (int round = 0; round < 300; round++) {
		std::vector<PhraseEvent> notes;
		int32 count = 1 + next(60);
		for (int32 i = 0; i < count; i++) {
			PhraseEvent note = Note(next(16) * 32, 32 * (1 + next(3)));
			note.fIndex = (int8)next(2);
			if (next(4) == 0)
				note.fFlags |= kEventSelected;
			notes.push_back(note);
		}
		PlacedPhrase placement;
		FillRendered(&placement, 1024, notes);
		Phrase expected;
		// The copy is taken before the variation runs, so that both methods start from the same
		// events.
		expected.CopyFrom(*placement.GetRendered());
		JoinByWalking(&expected);
		Variation(DefineJoinNotes).Apply(&placement);
		const Phrase* joined = placement.GetRendered();
		// The counts must agree before events are compared by index.
		ASSERT_EQ(joined->CountEvents(), expected.CountEvents()) << round;
		for (int32 i = 0; i < expected.CountEvents(); i++) {
			ASSERT_EQ(joined->GetEvent(i)->fStart, expected.GetEvent(i)->fStart) << round;
			ASSERT_EQ(joined->GetEvent(i)->fLength, expected.GetEvent(i)->fLength) << round;
			ASSERT_EQ(joined->GetEvent(i)->fIndex, expected.GetEvent(i)->fIndex) << round;
			ASSERT_EQ(joined->GetEvent(i)->fFlags, expected.GetEvent(i)->fFlags) << round;
		}
	}
}

namespace {

int64 EndOfNote(const PhraseEvent& event)
{
	return (int64)event.fStart + event.fLength;
}

// Holds a joined length to what an int32 can store, so a sum past INT32_MAX becomes INT32_MAX
// instead of wrapping to a negative length.
int32 ClampedTicks(int64 ticks)
{
	return (int32)std::clamp<int64>(ticks, INT32_MIN, INT32_MAX);
}

// Join Notes across a track as a walk over the rest of the track for every note: what the
// variation must give, however it finds the notes.
void JoinTrackByWalking(const std::vector<PlacedPhrase*>& placements)
{
	size_t count = placements.size();
	// Notes are taken in only from placements further on in the list. The earlier note survives
	// and grows, and the later one is removed.
	for (size_t p = 0; p < count; p++) {
		PlacedPhrase* placement = placements[p];
		Phrase* phrase = placement->GetRendered();
		int64 position = placement->GetPosition();
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			for (int32 j = i + 1; j < phrase->CountEvents();) {
				PhraseEvent* first = phrase->GetEvent(i);
				const PhraseEvent* next = phrase->GetEvent(j);
				// Unlike the join on one placement, this compares keys and accepts overlap. There
				// is no lower limit on the start: after {100, 50}, a note {0, 60} of the same key
				// is removed, and the first keeps its start and length.
				if (next->fStart > EndOfNote(*first) || next->fKey != first->fKey) {
					j++;
					continue;
				}
				if (EndOfNote(*next) > EndOfNote(*first))
					first->fLength =
						ClampedTicks((int64)next->fStart - first->fStart + next->fLength);
				phrase->RemoveEvent(j);
			}
			// Fetched again because the removals above may have moved events. From here on, times
			// are track ticks, so that notes of different placements can be compared.
			PhraseEvent* first = phrase->GetEvent(i);
			int64 firstStart = first->fStart + position;
			int64 end = firstStart + first->fLength;
			for (size_t q = p + 1; q < count; q++) {
				PlacedPhrase* following = placements[q];
				// A placement may be listed twice, and without this test a note could meet itself
				// and be removed.
				if (following == placement)
					continue;
				int64 followingPosition = following->GetPosition();
				// The search ends here rather than skipping one placement, so the order of the
				// list matters: a placement listed after one that is out of reach is not examined,
				// even if it starts early enough.
				if (followingPosition > end)
					break;
				Phrase* other = following->GetRendered();
				for (int32 f = 0; f < other->CountEvents();) {
					const PhraseEvent* note = other->GetEvent(f);
					int64 start = note->fStart + followingPosition;
					if (start > end || note->fKey != first->fKey) {
						f++;
						continue;
					}
					// A note that ends earlier adds nothing to the length but is still removed.
					// Its times are read first, because after the removal the slot may hold
					// another event.
					if (start + note->fLength >= end)
						first->fLength = ClampedTicks(start - firstStart + note->fLength);
					other->RemoveEvent(f);
					// Worked out from the stored length, which may have been clamped. A later end
					// can bring further notes and placements within reach.
					end = firstStart + first->fLength;
				}
			}
		}
	}
}

}  // namespace

TEST(NoteOperationsTest, JoinNotesAcrossATrackMatchesWalkingTheWholeTrack)
{
	// Up to five placements, some overlapping, out of order or listed twice, of unsorted notes
	// of a few keys on a coarse grid, some empty or reaching past the placement; and lengths
	// near the limit of a tick count.
	uint32 state = 7;
	auto next = [&](uint32 range) {
		state = state * 1103515245u + 12345u;
		return (int32)((state >> 16) % range);
	};
	for (int round = 0; round < 400; round++) {
		int32 placementCount = 1 + next(5);
		// Slot 0 is for the walk and slot 1 for the variation. Ownership through pointers keeps
		// each placement's address fixed while the vectors grow, which the lists need.
		std::vector<std::unique_ptr<PlacedPhrase>> owned[2];
		std::vector<PlacedPhrase*> lists[2];
		std::vector<int32> order;
		for (int32 p = 0; p < placementCount; p++) {
			std::vector<PhraseEvent> notes;
			int32 notesCount = next(40);
			for (int32 i = 0; i < notesCount; i++) {
				int32 length = 32 * next(4);
				// One round in fifty mixes in lengths of INT32_MAX or 1000 or 2000 ticks less, so
				// that joined ends go past the int32 range.
				if (round % 50 == 49 && next(8) == 0)
					length = INT32_MAX - next(3) * 1000;
				PhraseEvent note =
					Note(next(24) * 32 - (next(10) == 0 ? 64 : 0), length, (int16)(60 + next(3)));
				// Numbers the notes, at most 40 per placement, so that the comparison shows which
				// of several equal notes survived.
				note.fIndex = (int8)i;
				notes.push_back(note);
			}
			// Placements are 768 long but only about 512 apart, shifted by up to 256 either way.
			// They can overlap, and two neighbours can even start together: 0 * 512 + 256 equals 1
			// * 512 - 256.
			int32 position = p * 512 + (next(3) - 1) * 256;
			for (int32 copy = 0; copy < 2; copy++) {
				owned[copy].push_back(std::make_unique<PlacedPhrase>());
				FillRendered(owned[copy].back().get(), 768, notes, position);
			}
			order.push_back(p);
			if (next(6) == 0)
				order.push_back(p);
		}
		// Exchanging the ends puts the list out of track order, which exercises the early end of
		// the search. A list of one entry is left as it was.
		if (next(4) == 0)
			std::swap(order[0], order[order.size() - 1]);
		PList list;
		for (int32 p : order) {
			// Both lists follow the same order and repeat the same entries, since the result
			// depends on both.
			lists[0].push_back(owned[0][(size_t)p].get());
			list.AddItem(owned[1][(size_t)p].get());
		}
		JoinTrackByWalking(lists[0]);
		Modificator join;
		DefineJoinNotes(&join);
		// The target handed to Apply is a PList and not a single placement, so the flag has to be
		// set before the call.
		join.fFlags |= kModificatorTargetIsList;
		(void)join.Apply(&list, nullptr, nullptr);
		for (int32 p = 0; p < placementCount; p++) {
			const Phrase* expected = owned[0][(size_t)p]->GetRendered();
			const Phrase* joined = owned[1][(size_t)p]->GetRendered();
			// Has to stop the test on a mismatch, because the comparison below reads the expected
			// number of events from both phrases.
			ASSERT_EQ(joined->CountEvents(), expected->CountEvents()) << round << " " << p;
			// Compares whole events byte by byte, so a change to a field that joining should leave
			// alone is noticed too.
			EXPECT_EQ(memcmp(joined->Events(), expected->Events(),
						  sizeof(PhraseEvent) * (size_t)expected->CountEvents()),
				0)
				<< round << " " << p;
		}
	}
}
