// Selection, the note-selection message, note edits and normalising, and the hit tests of the
// piano roll.
#include <gtest/gtest.h>

#include "PhraseEditorInteractionSupport.h"

using namespace interaction;

namespace {

// Drives the element through selection, normalising and hit testing, and compares the marks,
// events, bounds and messages that come out. Selection sits in two places, the mark of a placement
// and a flag on the notes in its copies, and the two can be set apart from each other. Tests that
// call MakeElement keep the placements themselves and lend bare pointers; those on SongLaneTest
// get placements from Place, on the fixture's track. The results of note edits are read back from
// the edit copy.
constexpr uint32 kSongSelection = FourCC('S', 'e', 'l', '!');

struct PhraseList {
	// Placements of the element's own list, kept alive by the test.
	std::vector<std::unique_ptr<PlacedPhrase>> owned;
	// Stores the placement before lending it out. A growing vector moves the unique_ptrs and not
	// the placements, so pointers returned earlier stay valid.
	PlacedPhrase* Add(PhraseEditorElement* element, std::unique_ptr<PlacedPhrase> placement)
	{
		owned.push_back(std::move(placement));
		element->AddPhrase(owned.back().get());
		return owned.back().get();
	}
};

}  // namespace

// #pragma mark - Phrase selection

TEST(PhraseEditorSelection, PhrasesByNameAndRangeWithExactBounds)
{
	auto element = MakeElement(0, kPEModeDisplay);
	PhraseList list;
	PlacedPhrase* bass = list.Add(element.get(), MakePlacement(1024, 256, {}, "Bass"));
	// This name and the next are near misses for "Bass": one differs in case, the other has it as
	// a prefix.
	PlacedPhrase* lower = list.Add(element.get(), MakePlacement(0, 256, {}, "bass"));
	PlacedPhrase* longer = list.Add(element.get(), MakePlacement(2048, 256, {}, "Bass 2"));

	EXPECT_FALSE(element->DeselectAllPhrases(nullptr));
	element->SelectPhrases(nullptr, "Bass");
	EXPECT_EQ(bass->GetMark(), 1);
	EXPECT_EQ(lower->GetMark(), 0);
	EXPECT_EQ(longer->GetMark(), 0);
	EXPECT_TRUE(element->DeselectAllPhrases(nullptr));

	// The start of the range belongs to it: the phrase at 1024 is selected, the one at 0 is not.
	element->SelectPhrasesInRange(nullptr, 1024, 2048);
	EXPECT_EQ(bass->GetMark(), 1);
	EXPECT_EQ(longer->GetMark(), 0) << "the end of the range is not in it";
	EXPECT_EQ(element->FindNearestSelectedPhrase(longer), bass);

	PList collected;
	element->CollectSelectedPhrases(&collected, false, false);
	ASSERT_EQ(collected.CountItems(), 1);
	EXPECT_EQ(collected.ItemAt(0), bass);
}

TEST(PhraseEditorSelection, DeselectingNotesClearsEveryCopyAndReportsASelectedPhrase)
{
	auto element = MakeElement(0, kPEModePhraseEditor);
	PhraseList list;
	PlacedPhrase* phrase = list.Add(element.get(), MakePlacement(0, 1024, {{0, 64, 60}}));
	phrase->SetMark(1);
	EXPECT_TRUE(element->DeselectAllNotes()) << "a phrase alone was selected";
	EXPECT_FALSE(element->DeselectAllNotes());

	element->SelectAllNotes();
	// Each copy carries its own flags, so one that was passed over would still show the note as
	// selected.
	for (Phrase* copy : {phrase->GetPhrase(), phrase->GetRendered(), phrase->GetEditCopy()})
		EXPECT_EQ(copy->CountSelected(), 1);
	EXPECT_TRUE(element->DeselectAllNotes());
	for (Phrase* copy : {phrase->GetPhrase(), phrase->GetRendered(), phrase->GetEditCopy()})
		EXPECT_EQ(copy->CountSelected(), 0);
	EXPECT_EQ(phrase->GetMark(), 0);
}

TEST(PhraseEditorSelection, CollectsAtMostTheMaximum)
{
	auto element = MakeElement(0, kPEModePhraseEditor);
	PhraseList list;
	list.Add(element.get(),
		MakePlacement(0, 1024,
			{{0, 64, 60}, {64, 64, 62}, {128, 64, 64}, {192, 64, 65}, {256, 64, 67}}));
	element->SelectAllNotes();
	int32 indexes[2] = {-1, -1};
	PlacedPhrase* placements[2] = {};
	EXPECT_EQ(element->CollectSelectedNotes(indexes, placements, 2), 2);
	EXPECT_EQ(indexes[0], 0);
	EXPECT_EQ(indexes[1], 1);
	// A maximum of 0 with null arrays counts without writing and without a cap, so all 5 notes are
	// reported.
	EXPECT_EQ(element->CollectSelectedNotes(nullptr, nullptr, 0), 5);
}

// #pragma mark - The note-selection message

class NoteSelectionMessage : public SongLaneTest {};

TEST_F(NoteSelectionMessage, ReportsTheSingleNoteOrHowManyInTrackMode)
{
	PlacedPhrase* first = Place(0, 1024, {Absolute(0, 64, 60), Absolute(64, 64, 62)});
	PlacedPhrase* second = Place(1024, 1024, {Absolute(0, 64, 64)});
	struct Case {
		// The notes to select, then what the message must carry. The index is the note's own for a
		// single note, -1 for none and -2 for several. With several notes the phrase is the first
		// one when they span two phrases, and null when they share one.
		std::vector<std::pair<PlacedPhrase*, int32>> selected;
		int32 index;
		PlacedPhrase* phrase;
	};
	const std::vector<Case> cases = {
		{{}, -1, nullptr},
		{{{second, 0}}, 0, second},
		{{{first, 1}}, 1, first},
		{{{first, 0}, {second, 0}}, -2, first},
		{{{first, 0}, {first, 1}}, -2, nullptr},
	};
	for (const Case& c : cases) {
		(void)lane->DeselectAllNotes();
		for (const auto& [placement, index] : c.selected)
			lane->SelectNote(placement, index);
		// Cleared after the selecting, so that the count below covers PublishNoteSelection alone.
		host.messages.clear();
		lane->PublishNoteSelection();
		ASSERT_EQ(host.messages.size(), 1u);
		EXPECT_EQ(host.messages[0].what, kSongSelection);
		EXPECT_EQ(host.messages[0].noteIndex, c.index);
		EXPECT_EQ(host.messages[0].phrase, c.phrase);
		EXPECT_TRUE(host.messages[0].hasEditor);
	}

	lane->SetNoteSelectionWhat(0);
	host.messages.clear();
	lane->PublishNoteSelection();
	EXPECT_TRUE(host.messages.empty());
}

// Deselecting every note of a song's lanes tells a track of an edit copy changed only where
// the copy held a selection: its next commit then looks again at no copy it left as it was.
TEST_F(NoteSelectionMessage, DeselectingTouchesOnlyTheEditCopiesThatHeldASelection)
{
	PlacedPhrase* first = Place(0, 1024, {Absolute(0, 64, 60), Absolute(64, 64, 62)});
	(void)Place(1024, 1024, {Absolute(0, 64, 64)});
	(void)lane->DeselectAllNotes();
	const uint64 serial = track->EditCopiesSerial();
	EXPECT_FALSE(lane->DeselectAllNotes());
	EXPECT_EQ(serial, track->EditCopiesSerial()) << "nothing was selected";

	lane->SelectNote(first, 1);
	ASSERT_EQ(1, first->GetEditCopyToMark()->CountSelected());
	// Read again after SelectNote, so that a change made by selecting is not taken for one made by
	// deselecting.
	const uint64 selected = track->EditCopiesSerial();
	EXPECT_TRUE(lane->DeselectAllNotes());
	EXPECT_EQ(0, first->GetEditCopyToMark()->CountSelected());
	EXPECT_NE(selected, track->EditCopiesSerial());
}

// #pragma mark - Normalising

TEST(PhraseEditorNormalising, OwnListCutsOrExtendsByTheAutoExtendSetting)
{
	struct Case {
		int32 start, length;
		bool extend;
		int32 wantStart, wantLength;  // -1: the note is gone
		int32 phraseLength;
	};
	// Without extending, a note is clipped to 0..1024: -100 + 300 ends at 200, so 200 ticks
	// remain, and 1000 + 100 keeps 24. A note wholly outside goes, even one starting at exactly
	// 1024. With extending the phrase grows by beats of 256: a note ending at 1030 gives 1280, one
	// starting at 1024 or 1100 gives 1536. A beat added in front moves the note at -10 to 246.
	const std::vector<Case> cases = {
		{-100, 60, false, -1, -1, 1024},
		{-100, 300, false, 0, 200, 1024},
		{1000, 100, false, 1000, 24, 1024},
		{1024, 50, false, -1, -1, 1024},
		{1000, 30, true, 1000, 30, 1280},
		{1024, 200, true, 1024, 200, 1536},
		{-10, 100, true, 246, 100, 1280},
		// With auto-extend a note moved past the end lengthens the phrase: it is never lost.
		{1100, 64, true, 1100, 64, 1536},
	};
	for (const Case& c : cases) {
		auto element = MakeElement(0, kPEModePhraseEditor);
		element->SetAutoExtendPhrase(c.extend ? 1 : 0);
		auto placement = MakePlacement(0, 1024, {{c.start, c.length, 60}});
		element->AddPhrase(placement.get());
		EXPECT_TRUE(element->NormalizePhrases());
		const Phrase* copy = placement->GetEditCopy();
		SCOPED_TRACE(testing::Message() << "note " << c.start << "+" << c.length);
		if (c.wantStart < 0)
			EXPECT_EQ(copy->CountEvents(), 0);
		else {
			ASSERT_EQ(copy->CountEvents(), 1);
			EXPECT_EQ(copy->Events()[0].fStart, c.wantStart);
			EXPECT_EQ(copy->Events()[0].fLength, c.wantLength);
		}
		EXPECT_EQ(placement->GetLength(), c.phraseLength);
		EXPECT_EQ(element->EndTick(), c.phraseLength);
	}
}

class TrackNormalising : public SongLaneTest {};

TEST_F(TrackNormalising, ThePhraseFollowsItsNotesByWholeBeats)
{
	struct Case {
		int32 first, last;  // the notes' span in the phrase of 2048 ticks at 1024
		int32 position, length;
	};
	// The start rounds down to a beat and the end rounds up. 600 to 2048 becomes 512 to 2048:
	// position 1024 + 512 = 1536, length 1536. A start of -1 takes a whole beat in front, so the
	// position is 768, and with 2000 rounded to 2048 the length is 2304.
	const std::vector<Case> cases = {
		{0, 700, 1024, 768},
		{600, 2048, 1536, 1536},
		{-1, 2000, 768, 2304},
		{0, 2048, 1024, 2048},
	};
	for (const Case& c : cases) {
		PlacedPhrase* placement = Place(1024, 2048, {Absolute(0, 64, 60)});
		Phrase* copy = placement->GetEditCopy();
		// Swaps the placed note for two that span exactly first to last; the second starts 64
		// ticks before last, as in 636 + 64 = 700.
		copy->MakeEmpty();
		copy->AddEvent(Absolute(c.first, 64, 60));
		copy->AddEvent(Absolute(c.last - 64, 64, 62));
		const bool changed = lane->NormalizePhrases();
		EXPECT_EQ(changed, c.position != 1024 || c.length != 2048);
		EXPECT_EQ(placement->GetPosition(), c.position) << c.first << ".." << c.last;
		EXPECT_EQ(placement->GetLength(), c.length) << c.first << ".." << c.last;
		// The notes keep their song ticks.
		EXPECT_EQ(placement->GetPosition() + copy->Events()[0].fStart, 1024 + c.first);
		// Takes the placement back from the track and frees it, so that it is not in the lane for
		// the next case.
		delete track->RemovePhrase(placement, false, true);
	}
}

TEST(PhraseEditorNoteEdits, SetPhraseLengthCutsEvenWithAutoExtend)
{
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->SetAutoExtendPhrase(1);
	auto placement = MakePlacement(0, 1024, {{0, 64, 60}, {500, 400, 62}, {800, 64, 64}});
	element->AddPhrase(placement.get());
	// Leaves the first note whole, cuts the one from 500 to 900 down to 268 ticks and drops the
	// one at 800. Extending is on, yet the phrase must not grow back to fit them.
	element->SetPhraseLength(768);
	const Phrase* copy = placement->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 2);
	EXPECT_EQ(copy->Events()[1].End(), 768);
	EXPECT_EQ(placement->GetLength(), 768);
	EXPECT_EQ(element->EndTick(), 768);
}

TEST(PhraseEditorNoteEdits, ConvertsOnlySelectedAbsoluteNotesAndKeepsTheirPitch)
{
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->SetScale(CMajor());
	element->SetChord(ChordOf({60, 64, 67}));
	// Note 0 is absolute and selected, note 1 absolute but deselected below, and note 2 selected
	// but already relative to the chord. The conversion may change note 0 alone.
	auto placement = MakePlacement(0, 1024,
		{{0, 64, 64}, {64, 64, 67}, {128, 64, 60, kEventChordForm | kEventOffsetSemitones}});
	placement->GetEditCopy()->Events()[2].fIndex = 0;
	element->AddPhrase(placement.get());
	placement->GetEditCopy()->SelectAll();
	placement->GetEditCopy()->Events()[1].fFlags &= ~(uint32)kEventSelected;
	// A copy by value, taken once the selection is set, so that the flags compared later include
	// it.
	const PhraseEvent relative = placement->GetEditCopy()->Events()[2];

	element->ConvertSelectionToRelative();
	const Phrase* copy = placement->GetEditCopy();
	EXPECT_EQ(copy->Events()[0].fFlags & kEventAbsoluteForm, 0u);
	EXPECT_NE(copy->Events()[0].fFlags & kEventSelected, 0u);
	EXPECT_NE(copy->Events()[1].fFlags & kEventAbsoluteForm, 0u) << "not selected";
	EXPECT_EQ(copy->Events()[2].fFlags, relative.fFlags);
	EXPECT_EQ(copy->Events()[2].fIndex, relative.fIndex);

	// Works the key out again from the relative form, with the same chord and scale; getting 64
	// back shows that the pitch was kept.
	Chord chord = element->GetChord();
	placement->ResolveNotes(0, 1024, &chord, &element->GetScale(), false, true, true);
	EXPECT_EQ(placement->GetEditCopy()->Events()[0].fKey, 64);
}

// #pragma mark - Hit tests

class PhraseHitTest : public SongLaneTest {};

TEST_F(PhraseHitTest, MagnetButtonResizeHandleAndHiddenLanes)
{
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 256, 64), Absolute(256, 256, 62)});
	lane->SetEditMode(kPEModeSongPhrases);
	const PRect box = lane->PhraseRect(placement);
	// A condition for the points tried below, so a lower box ends the test here. The bottom row
	// counts as part of the box, hence the + 1.
	ASSERT_GE(box.bottom + 1 - box.top, 16);
	PlacedPhrase* hit = nullptr;
	EXPECT_TRUE(lane->FindHitAt(PPoint(box.left + 3, box.top - 5), &hit)) << "the magnet button";
	EXPECT_EQ(hit, placement);
	hit = nullptr;
	EXPECT_TRUE(lane->FindHitAt(PPoint(box.right - 2, box.bottom - 2), &hit));
	EXPECT_TRUE(lane->ResizeHandleRect(placement).Contains(PPoint(box.right - 2, box.bottom - 2)));
	EXPECT_FALSE(lane->FindHitAt(PPoint(box.right + 30, box.bottom), &hit));

	track->SetDisplayOption(1);
	hit = nullptr;
	EXPECT_FALSE(lane->FindHitAt(PPoint(box.left + 3, box.top + 3), &hit));
	// Put back, so that the next miss is due to the envelope mode and not to the display option.
	track->SetDisplayOption(0);
	composition.SetPhraseEnvelopeMode(1);
	EXPECT_FALSE(lane->FindHitAt(PPoint(box.left + 3, box.top + 3), &hit));
	// A miss leaves the caller's pointer as it was, here null since the reset above.
	EXPECT_EQ(hit, nullptr);
}

TEST(PhraseEditorHitTest, OwnPhraseStartMarkNeedsATallBox)
{
	auto element = MakeElement(0, kPEModeDisplay);
	// Two rows of 10 pixels: a box 20 high; one row: 10.
	auto tall = MakePlacement(0, 256, {{0, 64, 64}, {64, 64, 65}});
	element->AddPhrase(tall.get());
	const PRect box = element->PhraseRect(tall.get());
	PlacedPhrase* hit = nullptr;
	EXPECT_TRUE(element->FindHitAt(PPoint(box.left + 2, box.top - 5), &hit));
	EXPECT_EQ(hit, tall.get());
	EXPECT_TRUE(element->StartMarkRect(tall.get()).Contains(PPoint(box.left + 2, box.top - 5)));
}

TEST(PhraseEditorHitTest, NotesEndZoneAndEdges)
{
	auto element = MakeElement(0, kPEModePhraseEditor);
	// 30 pixels: 240 ticks from x 100; 8 pixels: 64 ticks from x 150.
	auto placement = MakePlacement(0, 1024, {{800, 240, 64}, {1200, 64, 66}});
	element->AddPhrase(placement.get());
	struct Case {
		float x;
		int32 key;
		bool hit;
		bool endZone;
	};
	// The end zone shrinks with the note. On the 30 pixel note from 100 it begins between 119 and
	// 121; on the 8 pixel one from 150, between 154 and 155, so the first half can still be hit as
	// the note's body. The right edge is outside: 130 misses.
	const std::vector<Case> cases = {
		{100, 64, true, false},
		{119, 64, true, false},
		{121, 64, true, true},
		{129, 64, true, true},
		{130, 64, false, false},
		{150, 66, true, false},
		{154, 66, true, false},
		{155, 66, true, true},
	};
	for (const Case& c : cases) {
		PlacedPhrase* hit = nullptr;
		int32 index = -1;
		bool endZone = false;
		// Aims at the middle of the key's row. Rows are 10 pixels high and the row of key 60 ends
		// at 160, so key 64 is tried at 160 - 40 - 5 = 115.
		const bool found = element->FindNoteAt(PPoint(c.x, 160.0f - (c.key - 60) * 10.0f - 5.0f),
			&hit, &index, &endZone);
		EXPECT_EQ(found, c.hit) << "x " << c.x;
		if (found) {
			EXPECT_EQ(endZone, c.endZone) << "x " << c.x;
		}
	}
}

TEST(PhraseEditorHitTest, NoteStartsInTheSingleRowView)
{
	auto element = MakeElement(kPESingleRow, kPEModeRhythm, PRect(0, 0, 200, 18));
	element->SetBeatWidth(32);
	// Starts at x 40 and 46 (6 pixels apart); rows are 16 pixels high: 4 pixels of tolerance.
	auto placement = MakePlacement(0, 1024, {{320, 64, 60}, {368, 64, 60}, {640, 64, 60}});
	element->AddPhrase(placement.get());
	struct Case {
		float x;
		int32 index;
	};
	// The third start is at x 80. 36 is 4 pixels from the start at 40 and just within reach; 44 is
	// within reach of both 40 and 46 and takes the nearer, 46; 75 is 5 short of 80 and finds
	// nothing, which leaves the index at -1.
	for (const Case& c : std::vector<Case>{{36, 0}, {42, 0}, {44, 1}, {49.5f, 1}, {75, -1}}) {
		PlacedPhrase* hit = nullptr;
		int32 index = -1;
		const bool found = element->FindNoteStartNear(PPoint(c.x, 8), &hit, &index, nullptr);
		EXPECT_EQ(found, c.index >= 0) << "x " << c.x;
		EXPECT_EQ(index, c.index) << "x " << c.x;
	}
	PlacedPhrase* hit = nullptr;
	int32 index = -1;
	const int32 tick = 640;
	EXPECT_TRUE(element->FindNoteStartingAt(&hit, &index, &tick));
	EXPECT_EQ(index, 2);
	EXPECT_FALSE(element->FindNoteStartingAt(&hit, &index, nullptr));
}

TEST_F(PhraseHitTest, FocusPhraseAndTargetTrack)
{
	PlacedPhrase* first = Place(0, 1024, {Absolute(0, 64, 60)});
	PlacedPhrase* second = Place(1024, 1024, {Absolute(0, 64, 62)});
	lane->SelectNote(first, 0);
	EXPECT_TRUE(lane->UpdateFocusPhrase());
	EXPECT_EQ(lane->FocusPhrase(), first);
	// Adds to the selection, so notes of two phrases are now selected and no single phrase has the
	// focus. UpdateFocusPhrase returns whether the focus changed, which is why the repeated call
	// is false.
	lane->SelectNote(second, 0);
	EXPECT_TRUE(lane->UpdateFocusPhrase());
	EXPECT_EQ(lane->FocusPhrase(), nullptr);
	EXPECT_FALSE(lane->UpdateFocusPhrase());

	EXPECT_EQ(lane->TargetTrack(), track);
	auto empty = MakeElement(0, kPEModeSongNotes);
	EXPECT_EQ(empty->TargetTrack(), nullptr);
}
