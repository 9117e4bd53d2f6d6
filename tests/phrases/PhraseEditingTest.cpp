// Tests of the queries and edits over a phrase's events and of the scale-step offset helper.
#include "phrases/Phrase.h"

#include <functional>

#include <gtest/gtest.h>

#include "music/ChunkStream.h"
#include "phrases/Modificator.h"
#include "phrases/ScaleSteps.h"

#include "PhraseTestSupport.h"

namespace {

using Ints = std::vector<int32>;

// Grid positions 0, 0, 256, 256, 512; events 2 and 3 were moved off the grid.
void FillGridPhrase(Phrase* phrase)
{
	phrase->AddEvent(MakeEvent(0, 100));
	phrase->AddEvent(MakeEvent(0, 50));
	PhraseEvent swung = MakeEvent(270, 30);
	// The grid position is the start less the grid offset, so 270 - 14 and 250 - (-6) both give
	// 256 and the two events share one position, although their starts differ and event 3 begins
	// before event 2.
	swung.fGridOffset = 14;
	phrase->AddEvent(swung);
	PhraseEvent early = MakeEvent(250, 60);
	early.fGridOffset = -6;
	phrase->AddEvent(early);
	phrase->AddEvent(MakeEvent(512, 50));
}

TEST(PhraseQueryTest, GridPositions)
{
	Phrase phrase;
	FillGridPhrase(&phrase);
	// Five events give three positions, 0, 256 and 512, because events with the same position are
	// counted once.
	EXPECT_EQ(phrase.CountGridPositions(), 3);

	// A negative index counts back from the last position: -1 gives position 512 with event 4 and
	// -2 gives 256 with events 2 and 3. An index outside the three positions, such as 3 or -4,
	// leaves the list empty.
	struct {
		int32 n;
		Ints expected;
	} cases[] = {{0, {0, 1}}, {1, {2, 3}}, {2, {4}}, {3, {}}, {-1, {4}}, {-2, {2, 3}}, {-4, {}}};
	for (const auto& c : cases) {
		PList list;
		phrase.EventsAtGridIndex(&list, c.n);
		EXPECT_EQ(Indexes(list), c.expected) << "grid index " << c.n;
	}

	PList pointers;
	phrase.EventPointersAtGridIndex(&pointers, 1);
	ASSERT_EQ(pointers.CountItems(), 2);
	// The list holds pointers to the phrase's own events, not to copies, so a write through one
	// changes the phrase.
	EXPECT_EQ(pointers.ItemAt(0), phrase.GetEvent(2));

	// The end of the range is excluded: 256 lies in 200 to 257, but 512 does not lie in 257 to
	// 512.
	EXPECT_TRUE(phrase.HasGridPositionIn(200, 257));
	EXPECT_FALSE(phrase.HasGridPositionIn(257, 512));
	EXPECT_EQ(Phrase().CountGridPositions(), 0);
}

TEST(PhraseQueryTest, ShortestAndLongest)
{
	Phrase phrase;
	FillGridPhrase(&phrase);
	// The lengths are 100, 50, 30, 60 and 50, so event 2 is the shortest and event 0 the longest.
	EXPECT_EQ(phrase.IndexOfShortestEvent(), 2);
	EXPECT_EQ(phrase.IndexOfLongestEvent(), 0);
	PList shortest;
	phrase.FindShortestEvents(&shortest);
	EXPECT_EQ(Indexes(shortest), Ints{2});
	PList longest;
	phrase.FindLongestEvents(&longest);
	EXPECT_EQ(Indexes(longest), Ints{0});

	// The match is on start plus length. Event 4 is also 50 long but ends at 562, so event 1 alone
	// is found.
	PList fifty;
	phrase.FindEventsEndingAt(&fifty, 50);
	EXPECT_EQ(Indexes(fifty), Ints{1});
	PList atZero;
	phrase.FindEventsStartingAt(&atZero, 0);
	EXPECT_EQ(Indexes(atZero), (Ints{0, 1}));

	Phrase empty;
	// An empty phrase gives 0 here and not -1, so the result does not tell a caller that there is
	// no event; the count has to be checked first.
	EXPECT_EQ(empty.IndexOfShortestEvent(), 0);
	EXPECT_EQ(empty.IndexOfLongestEvent(), 0);
	// The outputs start at 5 so that the -1 can only come from the call, which must write both
	// values even when there are no events.
	int32 first = 5;
	int32 last = 5;
	empty.FindFirstAndLastEvent(&first, &last);
	EXPECT_EQ(first, -1);
	EXPECT_EQ(last, -1);

	phrase.FindFirstAndLastEvent(&first, &last);
	EXPECT_EQ(first, 0);
	EXPECT_EQ(last, 4);
}

TEST(PhraseQueryTest, Intervals)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(128, 10));
	phrase.AddEvent(MakeEvent(256, 10));
	phrase.AddEvent(MakeEvent(384, 10));
	PList shortest;
	phrase.FindShortestIntervals(&shortest, 0, 1024);
	// The item -1 stands for the gap before the first event, here the 128 from the range start to
	// the event at 128. Other items are the index of the event the gap follows.
	EXPECT_EQ(Indexes(shortest), (Ints{-1, 1}));
	PList longest;
	phrase.FindLongestIntervals(&longest, 0, 1024);
	// The last gap runs to the end of the range: 1024 - 384 is 640, against 128 for the others.
	EXPECT_EQ(Indexes(longest), Ints{2});

	// With an event right at the range start there is no gap in front of it, so -1 is not listed.
	// The gaps are 100 after event 0 and 200 from event 1 to the range end.
	Phrase atZero;
	atZero.AddEvent(MakeEvent(0, 10));
	atZero.AddEvent(MakeEvent(100, 10));
	PList list;
	atZero.FindShortestIntervals(&list, 0, 300);
	EXPECT_EQ(Indexes(list), Ints{0});
}

TEST(PhraseQueryTest, KeysAndForms)
{
	Phrase phrase;
	phrase.AddEvent(MakeKeyEvent(0, 10, 64));
	phrase.AddEvent(MakeKeyEvent(100, 10, 72));
	PhraseEvent unresolved = MakeEvent(200, 10);
	unresolved.fKey = kUnresolvedKey;
	phrase.AddEvent(unresolved);
	phrase.AddEvent(MakeKeyEvent(300, 10, 64));
	// Key 130 is set directly on the event, which puts it above 127, the highest MIDI key.
	PhraseEvent tooHigh = MakeKeyEvent(400, 10, 0);
	tooHigh.fKey = 130;
	phrase.AddEvent(tooHigh);

	// Neither the unresolved key nor 130 counts as the highest; 72 wins.
	EXPECT_EQ(phrase.GetHighestKey(), 72);
	// The second argument is a length: 200 to 400 takes in the note at 300 with key 64. A range
	// without notes gives 0.
	EXPECT_EQ(phrase.GetHighestKeyInRange(200, 200), 64);
	EXPECT_EQ(phrase.GetHighestKeyInRange(500, 100), 0);
	PList keys;
	phrase.CollectUsedKeys(&keys);
	// Key 64 is used by two notes but listed once, and the unresolved key and 130 are left out.
	EXPECT_EQ(Indexes(keys), (Ints{64, 72}));

	EXPECT_TRUE(phrase.HasAbsoluteEvents());
	EXPECT_FALSE(phrase.HasResolvedKeys());
	// Event 2 is the one that held the answer at false, so giving it the cached-key flag is enough
	// to turn it to true. The generator flag then makes both queries false whatever the events
	// hold.
	phrase.GetEvent(2)->fFlags |= kEventCachedKey;
	EXPECT_TRUE(phrase.HasResolvedKeys());
	phrase.AddFlags(kPhraseGenerator);
	EXPECT_FALSE(phrase.HasAbsoluteEvents());
	EXPECT_FALSE(phrase.HasResolvedKeys());

	// The comparison ignores the selected and resolved-beyond flags and fKey, so the changed copy
	// still matches event 3. The generated flag does count, and setting it ends the match.
	PhraseEvent probe = *phrase.GetEvent(3);
	probe.fFlags |= kEventSelected | kEventResolvedBeyond;
	probe.fKey = 1;
	EXPECT_EQ(phrase.FindEqualEvent(probe), 3);
	probe.fFlags |= kEventGenerated;
	EXPECT_EQ(phrase.FindEqualEvent(probe), -1);

	// The notes dropped are the one at 200 with an unresolved key and the one at 400 with key 130.
	phrase.RemoveUnplayableEvents();
	EXPECT_EQ(Starts(phrase), (Ints{0, 100, 300}));
}

TEST(PhraseQueryTest, SelectionAndMarkResets)
{
	Phrase phrase;
	for (int32 i = 0; i < 3; i++)
		phrase.AddEvent(MakeEvent(i * 100, 10));
	EXPECT_EQ(phrase.GetSingleSelectedEvent(), -1);
	EXPECT_FALSE(phrase.ClearSelection());
	phrase.SelectEvent(1);
	// Index 7 is outside the three events and must change nothing, so event 1 stays the single
	// selected one.
	phrase.SelectEvent(7);
	EXPECT_EQ(phrase.GetSingleSelectedEvent(), 1);
	phrase.SelectAll();
	EXPECT_EQ(phrase.CountSelected(), 3);
	// The result -1 covers both no selection and more than one selected event.
	EXPECT_EQ(phrase.GetSingleSelectedEvent(), -1);
	EXPECT_TRUE(phrase.ClearSelection());
	EXPECT_EQ(phrase.CountSelected(), 0);

	PhraseEvent* event = phrase.GetEvent(0);
	event->fFlags |= kEventGenerated | kEventCachedKey;
	event->fLevel = 0.25f;
	event->fLinkWord = 4;
	event->fConnectionWords[1] = 9;
	event->fEditorMarks[0] = 1;
	event->fEditorMarks[1] = 2;
	event->fEditorWords[0] = event;
	event->fEditorWords[1] = event;
	phrase.ClearGeneratedFlags();
	phrase.ClearCachedKeys();
	phrase.ResetLevels();
	// The generated and cached-key flags are cleared one by one, and the form flag beside them
	// must survive.
	EXPECT_EQ(event->fFlags, (uint32)kEventChordForm);
	EXPECT_EQ(event->fLevel, 1.0f);

	// With true, the first editor mark is kept and the second cleared, while of the editor words
	// the first is cleared and the second kept.
	phrase.ResetEventMarks(true);
	EXPECT_EQ(event->fEditorMarks[0], 1);
	EXPECT_EQ(event->fEditorMarks[1], 0);
	EXPECT_EQ(event->fEditorWords[0], nullptr);
	EXPECT_EQ(event->fEditorWords[1], event);

	phrase.SetFlags(kPhraseGenerator);
	// The call leaves the events of a generator phrase as they are. Once that flag is gone, the
	// link word returns to -1 and the connection words to 0.
	phrase.ResetConnectionMarks();
	EXPECT_EQ(event->fLinkWord, 4);
	phrase.SetFlags(0);
	phrase.ResetConnectionMarks();
	EXPECT_EQ(event->fLinkWord, -1);
	EXPECT_EQ(event->fConnectionWords[1], 0);
}

// A phrase found without a selected note is not looked through again: every way a selected note
// comes in after that is one the next clearing still finds and clears.
TEST(PhraseQueryTest, ASelectionThatComesInAfterAClearingIsClearedByTheNext)
{
	// The last two cases capture this phrase by reference, so it has to outlive the table and keep
	// its selection throughout.
	Phrase selected;
	selected.AddEvent(MakeEvent(0, 10, kEventChordForm | kEventSelected));
	struct Case {
		const char* how;
		std::function<void(Phrase*)> select;
	};
	const Case cases[] = {
		{"SelectEvent", [](Phrase* phrase) { phrase->SelectEvent(1); }},
		{"SelectAll", [](Phrase* phrase) { phrase->SelectAll(); }},
		{"a flag set through GetEvent",
			[](Phrase* phrase) { phrase->GetEvent(2)->fFlags |= kEventSelected; }},
		{"a flag set through Events",
			[](Phrase* phrase) { phrase->Events()[0].fFlags ^= kEventSelected; }},
		{"a selected event added",
			[](Phrase* phrase) {
				phrase->AddEvent(MakeEvent(400, 10, kEventChordForm | kEventSelected));
			}},
		{"a selected event inserted",
			[](Phrase* phrase) {
				(void)phrase->InsertEvent(MakeEvent(50, 10, kEventChordForm | kEventSelected),
					false);
			}},
		{"a selected event merged in",
			[](Phrase* phrase) {
				PhraseEvent event = MakeKeyEvent(600, 10, 70);
				event.fFlags |= kEventSelected;
				(void)phrase->InsertEventMerging(&event, 1);
			}},
		{"pointers at a grid position",
			[](Phrase* phrase) {
				// The pointers reach into the phrase's storage, so the flag is set without a
				// further call to the phrase. Handing them out must therefore already end its
				// knowledge of having no selection.
				PList pointers;
				phrase->EventPointersAtGridIndex(&pointers, 0);
				static_cast<PhraseEvent*>(pointers.ItemAt(0))->fFlags |= kEventSelected;
			}},
		{"a copy of a phrase with a selection",
			[&selected](Phrase* phrase) { phrase->Assign(selected, false); }},
		{"a chunk read with a selected note",
			[&selected](Phrase* phrase) {
				// The note makes a round trip through a chunk, read back from the bytes up to the
				// write position. A failed ASSERT leaves just this lambda; the ASSERT_GT after the
				// call then stops the test.
				ChunkStream written;
				ASSERT_EQ(P_OK, selected.WriteChunk(&written));
				ChunkStream reader(written.Buffer(), written.Position());
				ASSERT_EQ(P_OK, phrase->ReadChunk(&reader));
			}},
	};
	for (const Case& c : cases) {
		Phrase phrase;
		for (int32 i = 0; i < 3; i++)
			phrase.AddEvent(MakeEvent(i * 100, 10));
		// These two calls come before the selection on purpose: they bring the phrase into the
		// state of being known to have no selected note, which the case must then undo.
		EXPECT_FALSE(phrase.NoteWhetherSelected()) << c.how;
		EXPECT_FALSE(phrase.ClearSelection()) << c.how;
		c.select(&phrase);
		ASSERT_GT(phrase.CountSelected(), 0) << c.how;
		EXPECT_TRUE(phrase.NoteWhetherSelected()) << c.how;
		EXPECT_TRUE(phrase.ClearSelection()) << c.how;
		EXPECT_EQ(0, phrase.CountSelected()) << c.how;
		// The second clearing finds nothing left and reports false.
		EXPECT_FALSE(phrase.ClearSelection()) << c.how;
	}

	// A copy of a phrase known to be without a selection knows it too, and looking changes
	// nothing.
	Phrase clear;
	clear.AddEvent(MakeEvent(0, 10));
	(void)clear.ClearSelection();
	Phrase copy;
	// The phrase is still empty here, so nothing gets selected, but the call may leave it
	// expecting a selection. Assign must replace that with what the source knows.
	copy.SelectAll();
	copy.Assign(clear, false);
	EXPECT_FALSE(copy.ClearSelection());
	EXPECT_TRUE(selected.NoteWhetherSelected());
	EXPECT_EQ(1, selected.CountSelected());
}

TEST(PhraseEditTest, ClipToLength)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(-100, 200));
	phrase.AddEvent(MakeEvent(-300, 100));
	phrase.AddEvent(MakeEvent(500, 100));
	phrase.AddEvent(MakeEvent(1000, 100));
	phrase.AddEvent(MakeEvent(1024, 10));
	// The note at -100 loses its part before 0 and keeps 100, the one ending at -200 goes, the one
	// at 1000 is cut to 24, and the one starting exactly at 1024 goes.
	EXPECT_TRUE(phrase.ClipToLength(1024, false));
	EXPECT_EQ(Starts(phrase), (Ints{0, 500, 1000}));
	EXPECT_EQ(Lengths(phrase), (Ints{100, 100, 24}));
	// The result tells whether anything changed, so clipping again gives false.
	EXPECT_FALSE(phrase.ClipToLength(1024, false));

	Phrase early;
	early.SetLength(512);
	early.AddEvent(MakeEvent(-100, 200));
	early.AddEvent(MakeEvent(400, 200));
	// Length 0 means the phrase's own length, 512, so the note at 400 is cut to 112. With true, a
	// note starting before 0 is removed instead of cut, even though it sounds until 100.
	EXPECT_TRUE(early.ClipToLength(0, true));
	EXPECT_EQ(Starts(early), Ints{400});
	EXPECT_EQ(Lengths(early), Ints{112});

	// A note cut to begin at 0 is not checked against the length in the same call.
	Phrase longNote;
	longNote.AddEvent(MakeEvent(-10, 2000));
	longNote.ClipToLength(1024, false);
	EXPECT_EQ(Lengths(longNote), Ints{1990});
}

TEST(PhraseEditTest, ReduceToRhythm)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(0, 512, kEventChordForm | kEventSelected, 0));
	phrase.AddEvent(MakeEvent(0, 512, kEventChordForm, 1));
	phrase.AddEvent(MakeEvent(0, 512, kEventScaleForm, 2));
	PhraseEvent last = MakeEvent(512, 256, kEventAbsoluteForm, 60);
	last.fOctave = 2;
	phrase.AddEvent(last);
	// One event per start remains, so the three notes at 0 become one. Length, flags, index and
	// octave are overwritten with the same values for both, and the selection and the old form are
	// lost.
	phrase.ReduceToRhythm();
	ASSERT_EQ(phrase.CountEvents(), 2);
	EXPECT_EQ(Starts(phrase), (Ints{0, 512}));
	for (int32 i = 0; i < 2; i++) {
		const PhraseEvent* event = phrase.GetEvent(i);
		EXPECT_EQ(event->fLength, 64);
		EXPECT_EQ(event->fFlags, 0x11u);
		EXPECT_EQ(event->fIndex, 0);
		EXPECT_EQ(event->fOctave, 0);
	}
}

TEST(PhraseEditTest, RemoveGeneratorsKeepsTheNotes)
{
	Phrase phrase;
	phrase.SetFlags(0x1B40);
	// The phrase takes ownership of both objects; the test keeps no pointer and deletes nothing.
	phrase.AdoptGenerator(new Modificator);
	phrase.AdoptRhythmGenerator(new Modificator);
	phrase.AddEvent(MakeEvent(0, 10, kEventChordForm | kEventGenerated));
	phrase.RemoveGenerators();
	// Of 0x1B40 the bits 0x140 are cleared and 0x1A00 stays. The note itself stays too and loses
	// its generated mark.
	EXPECT_EQ(phrase.Flags(), 0x1A00u);
	EXPECT_EQ(phrase.GetGenerator(), nullptr);
	EXPECT_EQ(phrase.GetRhythmGenerator(), nullptr);
	EXPECT_EQ(phrase.GetEvent(0)->fFlags, (uint32)kEventChordForm);

	Phrase ordinary;
	ordinary.AddEvent(MakeEvent(0, 10, kEventChordForm | kEventGenerated));
	// Without generator flags on the phrase the call leaves the events alone, so the generated
	// mark remains.
	ordinary.RemoveGenerators();
	EXPECT_EQ(ordinary.GetEvent(0)->fFlags, (uint32)(kEventChordForm | kEventGenerated));
}

TEST(PhraseEditTest, TrimToBeats)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(300, 400));
	phrase.AddEvent(MakeEvent(900, 100));
	// The first start, 300, is rounded down to 256, which is returned and taken off the starts.
	// The last end, 1000, is rounded up to 1024, leaving a length of 768.
	EXPECT_EQ(phrase.TrimToBeats(), 256);
	EXPECT_EQ(phrase.Length(), 768);
	EXPECT_EQ(Starts(phrase), (Ints{44, 644}));

	Phrase empty;
	empty.SetLength(99);
	// With no events there is nothing to measure, so the set length stays.
	EXPECT_EQ(empty.TrimToBeats(), 0);
	EXPECT_EQ(empty.Length(), 99);
}

TEST(PhraseEditTest, SplitAndDuplicate)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(0, 512, kEventChordForm | kEventSelected));
	phrase.AddEvent(MakeEvent(600, 10));
	// The second argument is a position in the phrase, not a distance into the event, as the later
	// split of the note at 600 by 605 shows. The selection passes to the second part.
	phrase.SplitEvent(0, 128);
	ASSERT_EQ(phrase.CountEvents(), 3);
	EXPECT_EQ(Starts(phrase), (Ints{0, 128, 600}));
	EXPECT_EQ(Lengths(phrase), (Ints{128, 384, 10}));
	EXPECT_EQ(phrase.GetEvent(0)->fFlags & kEventSelected, 0u);
	EXPECT_NE(phrase.GetEvent(1)->fFlags & kEventSelected, 0u);
	phrase.SplitEvent(2, 605);
	EXPECT_EQ(Starts(phrase), (Ints{0, 128, 600, 605}));

	Phrase notes;
	notes.AddEvent(MakeEvent(0, 10, kEventChordForm | kEventSelected, 1));
	notes.AddEvent(MakeEvent(100, 10, kEventChordForm, 2));
	notes.AddEvent(MakeEvent(200, 10, kEventChordForm | kEventSelected, 3));
	notes.DuplicateSelected();
	ASSERT_EQ(notes.CountEvents(), 5);
	// Each copy goes right behind its original, and the selection moves from the original to the
	// copy.
	const int8 indexes[] = {1, 1, 2, 3, 3};
	const bool selected[] = {false, true, false, false, true};
	for (int32 i = 0; i < 5; i++) {
		EXPECT_EQ(notes.GetEvent(i)->fIndex, indexes[i]) << i;
		EXPECT_EQ((notes.GetEvent(i)->fFlags & kEventSelected) != 0, selected[i]) << i;
	}
}

TEST(PhraseEditTest, JoinEvent)
{
	Phrase near;
	near.AddEvent(MakeKeyEvent(100, 200, 60));
	near.AddEvent(MakeKeyEvent(200, 50, 62));
	near.AddEvent(MakeKeyEvent(512, 100, 60));
	// Joining backward removes the note at 100, so the joined one moves from index 2 to 1, which
	// is returned. It begins at 100 yet stands behind the note at 200, since the events are not
	// sorted again.
	EXPECT_EQ(near.JoinEvent(2, true), 1);
	ASSERT_EQ(near.CountEvents(), 2);
	EXPECT_EQ(near.GetEvent(1)->fStart, 100);
	EXPECT_EQ(near.GetEvent(1)->End(), 612);

	Phrase far;
	far.AddEvent(MakeKeyEvent(100, 100, 60));
	far.AddEvent(MakeKeyEvent(512, 100, 60));
	// The starts are 412 apart as before, but the silence between the notes is 312 instead of 212,
	// which is too long for joining backward.
	EXPECT_EQ(far.JoinEvent(1, true), -1);
	EXPECT_EQ(far.CountEvents(), 2);

	// Forward joining takes the nearest later same-key note however far.
	far.AddEvent(MakeKeyEvent(5000, 100, 60));
	// The note at 3000 is added behind the one at 5000, so the search has to compare starts and
	// not take the first match in the list.
	far.AddEvent(MakeKeyEvent(3000, 100, 60));
	EXPECT_EQ(far.JoinEvent(1, false), 1);
	EXPECT_EQ(far.GetEvent(1)->fStart, 512);
	EXPECT_EQ(far.GetEvent(1)->End(), 3100);
	EXPECT_EQ(Starts(far), (Ints{100, 512, 5000}));
}

TEST(PhraseEditTest, RotateRepeatAndRemoveDuplicates)
{
	Phrase rotated;
	rotated.AddEvent(MakeEvent(0, 10));
	rotated.AddEvent(MakeEvent(700, 10));
	// Starts wrap at the length and the events are sorted again: 700 + 400 - 1024 is 76, which now
	// comes before 400. Negative shifts wrap the other way, 76 - 500 + 1024 being 600, and length
	// 0 changes nothing.
	rotated.RotateEvents(400, 1024);
	EXPECT_EQ(Starts(rotated), (Ints{76, 400}));
	rotated.RotateEvents(-500, 1024);
	EXPECT_EQ(Starts(rotated), (Ints{600, 924}));
	rotated.RotateEvents(5, 0);
	EXPECT_EQ(Starts(rotated), (Ints{600, 924}));

	Phrase repeated;
	repeated.AddEvent(MakeEvent(0, 100));
	repeated.AddEvent(MakeEvent(200, 100));
	// The pattern repeats each 256 up to 700: copies start at 256, 456 and 512, and the next would
	// be at 712. The note at 200 runs past 256 but is not cut there. A period of 0 leaves the
	// phrase unchanged.
	repeated.RepeatToLength(256, 700);
	EXPECT_EQ(Starts(repeated), (Ints{0, 200, 256, 456, 512}));
	EXPECT_EQ(Lengths(repeated), (Ints{100, 100, 100, 100, 100}));
	repeated.RepeatToLength(0, 700);
	EXPECT_EQ(repeated.CountEvents(), 5);

	Phrase cut;
	cut.AddEvent(MakeEvent(0, 300));
	cut.AddEvent(MakeEvent(250, 10));
	// A target shorter than the period cuts instead: the first note is shortened to 200, and the
	// one at 250 is dropped.
	cut.RepeatToLength(512, 200);
	EXPECT_EQ(Lengths(cut), Ints{200});

	Phrase doubled;
	doubled.AddEvent(MakeEvent(0, 100, kEventChordForm, 1));
	doubled.AddEvent(MakeEvent(0, 300, kEventChordForm, 1));
	doubled.AddEvent(MakeEvent(50, 100, kEventChordForm, 2));
	doubled.AddEvent(MakeEvent(200, 100, kEventChordForm, 1));
	doubled.AddEvent(MakeEvent(0, 100, kEventScaleForm, 1));
	// A duplicate needs the same start and the same note. The second event goes although it is
	// longer than the first; the equal note at 200 stays, and so does the scale-form note at 0.
	doubled.RemoveDuplicateNotes();
	EXPECT_EQ(Starts(doubled), (Ints{0, 50, 200, 0}));
	EXPECT_EQ(Lengths(doubled), (Ints{100, 100, 100, 100}));
}

TEST(ScaleStepsTest, OffsetsBetweenKeys)
{
	const int16 major[7] = {0, 2, 4, 5, 7, 9, 11};
	uint32 flags = 0;
	// The preset 9 shows that the index is written. The three outputs are reused below, so each
	// call must replace the earlier values and not add to them.
	int8 index = 9;
	int8 offset = 0;
	// From 60 the scale goes to 62 and 64, so the offset is 2 steps and not 4 semitones. Key 61
	// below is not on the scale and gives false with offset 0.
	EXPECT_TRUE(ScaleStepOffsetBetweenKeys(64, false, 60, &flags, &index, &offset, 7, major));
	EXPECT_EQ(flags, 0x41u);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(offset, 2);

	EXPECT_FALSE(ScaleStepOffsetBetweenKeys(61, false, 60, &flags, &index, &offset, 7, major));
	EXPECT_EQ(offset, 0);

	// Downward the steps are 59, 57 and 55, which gives -3. The boolean swaps the flag bit 0x01
	// for 0x80 and leaves 0x40 in place.
	EXPECT_TRUE(ScaleStepOffsetBetweenKeys(55, true, 60, &flags, &index, &offset, 7, major));
	EXPECT_EQ(flags, 0xC0u);
	EXPECT_EQ(offset, -3);

	// The starting key need not be on the scale.
	EXPECT_TRUE(ScaleStepOffsetBetweenKeys(64, false, 61, &flags, &index, &offset, 7, major));
	EXPECT_EQ(offset, 2);
	EXPECT_TRUE(ScaleStepOffsetBetweenKeys(60, false, 60, &flags, &index, &offset, 7, major));
	EXPECT_EQ(offset, 0);

	// With a scale size of 0 the offset is the plain key difference, 64 - 60, and 0x10 takes the
	// place of 0x40. The last case shows that the size decides this even when a scale array is
	// passed.
	EXPECT_TRUE(ScaleStepOffsetBetweenKeys(64, false, 60, &flags, &index, &offset, 0, nullptr));
	EXPECT_EQ(flags, 0x11u);
	EXPECT_EQ(offset, 4);
	EXPECT_TRUE(ScaleStepOffsetBetweenKeys(48, true, 60, &flags, &index, &offset, 0, major));
	EXPECT_EQ(flags, 0x90u);
	EXPECT_EQ(offset, -12);
}

}  // namespace
