// The note operations of the song editor: note properties, accent and mapping, deletion and
// deselection, and the group track's transfers.
#include "app/songeditor/SongNoteEdits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "phrases/PlacedPhrase.h"

#include "SongEditorTestSupport.h"

using songeditortest::kBar;
using songeditortest::SongEditorFixture;
using songviewtest::PlaceNotes;

namespace {

using History = std::vector<std::string>;

// A note-editing song of two tracks with one phrase each, the view showing it.
struct NoteSong : SongEditorFixture {
	// The view gets the composition only after the tracks and phrases exist, and the history is
	// cleared last, so a test counts just the steps of its own edits.
	NoteSong()
	{
		first = composition->AddTrack(nullptr);
		second = composition->AddTrack(nullptr);
		a = PlaceNotes(first, 0, kBar, {{0, 256, 64}, {256, 256, 67}, {512, 256, 72}});
		b = PlaceNotes(second, kBar, kBar, {{0, 256, 48}, {512, 256, 57}});
		// An empty selection still matters: it fills the edit copy from the phrase, and the tests
		// go on to read and change notes through that copy.
		SelectNotes(a, {});
		SelectNotes(b, {});
		view->SetEditMode(kSongModeNotes);
		view->SetComposition(composition.get());
		editor.history.clear();
	}

	// Leaves the target's lane unset, which is enough for edits of one current note. Tests of
	// operations on selected notes pass a null placement with index -1 and set the lane
	// themselves.
	NoteEditTarget Current(PlacedPhrase* placement, int32 index)
	{
		NoteEditTarget target;
		target.view = view.get();
		target.placement = placement;
		target.noteIndex = index;
		return target;
	}

	// The lane editor that shows the track.
	PhraseEditorElement* LaneOf(Track* track)
	{
		// Gives the first lane editor that contains the track, or null if there is none; an editor
		// can hold several tracks. Callers assert the result before they use it.
		for (int32 i = 0; i < view->CountLaneEditors(); i++) {
			if (view->LaneEditorAt(i)->HasTrack(track))
				return view->LaneEditorAt(i);
		}
		return nullptr;
	}

	Track* first = nullptr;
	Track* second = nullptr;
	PlacedPhrase* a = nullptr;
	PlacedPhrase* b = nullptr;
};

}  // namespace

TEST(SongNoteEditsTest, NoteKindRewritesTheFormAndTellsTheToolbar)
{
	NoteSong song;
	PhraseEvent* note = song.a->GetEditCopy()->GetEvent(0);
	// Starts as a chord note with index 3, so the change to absolute form has to replace both the
	// form and the index. The octave, level, semitone and strict settings are there to show what
	// the change must leave alone.
	note->fFlags = kEventChordForm | kEventOffsetSemitones | kEventStrict;
	note->fIndex = 3;
	note->fOctave = 1;
	note->fLevelCode = 90;
	const NoteEditTarget target = song.Current(song.a, 0);

	NoteKindDisplay display;
	SongEditor::SetNoteKind(target, kNoteKindAbsolute, &display);
	// The note is fetched again after an edit instead of relying on the old pointer to outlive it.
	note = song.a->GetEditCopy()->GetEvent(0);
	EXPECT_EQ(note->fFlags & (kEventChordForm | kEventAbsoluteForm), (uint32)kEventAbsoluteForm);
	// The index becomes the note's own key, 64, and not the former chord index 3.
	EXPECT_EQ(note->fIndex, 64);
	EXPECT_EQ(note->fOffset, 0);
	EXPECT_EQ(note->fOctave, 1);
	EXPECT_EQ(note->fLevelCode, 90);
	EXPECT_NE(note->fFlags & kEventOffsetSemitones, 0u);
	EXPECT_NE(note->fFlags & kEventStrict, 0u);
	EXPECT_EQ(display.indexList, kNoteIndexMidiNotes);
	EXPECT_EQ(display.indexValue, 64);
	// The edit reached the source phrase.
	EXPECT_NE(song.a->GetPhrase()->GetEvent(0)->fFlags & kEventAbsoluteForm, 0u);

	SongEditor::SetNoteKind(target, kNoteKindChord, &display);
	note = song.a->GetEditCopy()->GetEvent(0);
	EXPECT_EQ(note->fFlags & 0x4083u, (uint32)kEventChordForm);
	// The 64 meant a key and has no use as a chord index, so leaving the absolute form starts the
	// index again at 0.
	EXPECT_EQ(note->fIndex, 0);
	EXPECT_EQ(display.indexList, kNoteIndexRange);

	// Written straight into the edit copy, which records no step. Going from chord to scale keeps
	// this 3, whereas coming from absolute reset the index.
	note->fIndex = 3;
	SongEditor::SetNoteKind(target, kNoteKindScale, &display);
	note = song.a->GetEditCopy()->GetEvent(0);
	EXPECT_EQ(note->fFlags & 0x4083u, (uint32)kEventScaleForm);
	EXPECT_EQ(note->fIndex, 3);
	EXPECT_EQ(display.indexList, kNoteIndexNumerals);
	EXPECT_EQ(display.indexValue, 3);

	SongEditor::SetNoteKind(target, kNoteKindBass, &display);
	// The bass kind resets the index to 0 and switches the toolbar's details off; going back to
	// scale must switch them on again.
	EXPECT_FALSE(display.detailsEnabled);
	EXPECT_EQ(song.a->GetEditCopy()->GetEvent(0)->fIndex, 0);
	SongEditor::SetNoteKind(target, kNoteKindScale, &display);
	EXPECT_TRUE(display.detailsEnabled);
	EXPECT_EQ(song.a->GetEditCopy()->GetEvent(0)->fFlags & 0x4083u, (uint32)kEventScaleForm);

	// One step for each of the five SetNoteKind calls. The round brackets build five equal
	// strings; the braces used in other tests build a list holding just the given one.
	EXPECT_EQ(song.editor.history, History(5, "Notes changed"));
}

TEST(SongNoteEditsTest, SingleFieldSettersTakeTheLowBitsAndNeedACurrentNote)
{
	NoteSong song;
	const NoteEditTarget target = song.Current(song.a, 1);
	// Only the low byte is kept: 0x105 is 256 + 5, so the index becomes 5.
	SongEditor::SetNoteIndex(target, 0x105);
	SongEditor::SetNoteOctave(target, -2);
	SongEditor::SetNoteOffset(target, 3);
	SongEditor::SetNoteOffsetUnit(target, 2);
	// The selected flag is passed in to show that the setter takes only index options from its
	// argument; it must not reach the phrase.
	SongEditor::SetNoteIndexOptions(target, kEventFromTop | kEventSelected);
	// Read from the source phrase and not from the edit copy, which shows that the setters carry
	// their change through to it.
	const PhraseEvent* note = song.a->GetPhrase()->GetEvent(1);
	EXPECT_EQ(note->fIndex, 5);
	EXPECT_EQ(note->fOctave, -2);
	EXPECT_EQ(note->fOffset, 3);
	EXPECT_EQ(note->fFlags & kEventOffsetUnitMask, (uint32)kEventOffsetOntoScale);
	EXPECT_EQ(note->fFlags & (kEventStrict | kEventFromTop), (uint32)kEventFromTop);
	EXPECT_EQ(note->fFlags & kEventSelected, 0u);
	SongEditor::SetNoteOffsetUnit(target, 0);
	EXPECT_EQ(song.a->GetPhrase()->GetEvent(1)->fFlags & kEventOffsetUnitMask,
		(uint32)kEventOffsetScaleSteps);
	// Six setter calls were made, the offset unit being set twice, and each leaves its own step;
	// they are not merged.
	EXPECT_EQ(song.editor.history.size(), 6u);

	// No current note, or an index past the phrase: nothing at all.
	song.editor.history.clear();
	SongEditor::SetNoteIndex(song.Current(nullptr, -1), 2);
	// The phrase has three notes, so index 7 lies past its end.
	SongEditor::SetNoteIndex(song.Current(song.a, 7), 2);
	EXPECT_TRUE(song.editor.history.empty());
}

TEST(SongNoteEditsTest, AccentChangesOnlySelectedNotesThatDifferAndRecordsOneStep)
{
	NoteSong song;
	song.SelectNotes(song.a, {0, 2});
	// Has to come after SelectNotes, which copies the phrase over the edit copy and would undo
	// this. Note 2 now has the accent already, so only note 0 is left to change.
	song.a->GetEditCopy()->GetEvent(2)->fLevelCode = kAccentMedium;
	NoteEditTarget target = song.Current(nullptr, -1);
	target.lane = song.LaneOf(song.first);
	ASSERT_NE(target.lane, nullptr);
	SongEditor::SetNoteAccent(target, kAccentMedium);
	EXPECT_EQ(song.a->GetPhrase()->GetEvent(0)->fLevelCode, kAccentMedium);
	// Note 1 is not selected and keeps its level of 100.
	EXPECT_EQ(song.a->GetPhrase()->GetEvent(1)->fLevelCode, 100);
	EXPECT_EQ(song.editor.history, History{"Notes changed"});

	// Nothing left to change: still one step.
	SongEditor::SetNoteAccent(target, kAccentMedium);
	// The step is recorded for the call and does not depend on whether a note changed.
	EXPECT_EQ(song.editor.history.size(), 2u);
}

TEST(SongNoteEditsTest, NoteMappingConvertsEachNoteAgainstTheChordAtItsTick)
{
	NoteSong song;
	// E in bar 1 (C major) and A in bar 2 (A minor): each a chord note of its own bar only.
	song.SelectNotes(song.a, {0});
	song.SelectNotes(song.b, {1});
	PhraseEditorElement* lane = song.LaneOf(song.first);
	ASSERT_NE(lane, nullptr);
	// One call has to cover both phrases, so the lane must show both tracks. The second is added
	// only if it is not there yet.
	if (!lane->HasTrack(song.second))
		lane->AddTrack(song.second);
	NoteEditTarget target = song.Current(nullptr, -1);
	target.lane = lane;
	SongEditor::SetNoteMapping(target, kRelativeChordSemitones);
	const PhraseEvent* e = song.a->GetPhrase()->GetEvent(0);
	EXPECT_NE(e->fFlags & kEventChordForm, 0u);
	// Indices count the chord's notes from 0: E is the second note of C, E, G. The A in the other
	// phrase is no note of C major, so its index 0 without an offset is only right against the
	// chord of bar 2.
	EXPECT_EQ(e->fIndex, 1);  // the third of C major
	EXPECT_EQ(e->fOffset, 0);
	const PhraseEvent* root = song.b->GetPhrase()->GetEvent(1);
	EXPECT_NE(root->fFlags & kEventChordForm, 0u);
	EXPECT_EQ(root->fIndex, 0);  // the root of A minor
	EXPECT_EQ(root->fOffset, 0);
	// The mapping also stays on the placement as its relative mode. Two phrases changed, yet a
	// single step is recorded.
	EXPECT_EQ(song.a->GetRelativeMode(), kRelativeChordSemitones);
	EXPECT_EQ(song.editor.history, History{"Notes changed"});
}

TEST(SongNoteEditsTest, NoteMappingStopsAtANoteBeyondTheSong)
{
	NoteSong song;
	// The phrase starts in the last of the eight bars, and its second note begins 2048 ticks
	// later, past the end of the song where no chord exists to map it against. Only that note is
	// selected, and the operation ends without a history step.
	PlacedPhrase* late = PlaceNotes(song.first, 7 * kBar, kBar, {{0, 256, 60}, {2048, 256, 62}});
	ASSERT_NE(late, nullptr);
	song.SelectNotes(late, {1});
	NoteEditTarget target = song.Current(nullptr, -1);
	target.lane = song.LaneOf(song.first);
	ASSERT_NE(target.lane, nullptr);
	SongEditor::SetNoteMapping(target, kRelativeChordSemitones);
	EXPECT_TRUE(song.editor.history.empty());
}

TEST(SongNoteEditsTest, DeletingAndDeselectingCoverEveryLaneEditor)
{
	NoteSong song;
	song.SelectNotes(song.a, {1});
	// The result tells whether a note was deselected: true the first time, false once nothing is
	// selected.
	EXPECT_TRUE(SongEditor::DeselectAllNotes(song.view.get()));
	EXPECT_FALSE(SongEditor::DeselectAllNotes(song.view.get()));

	song.SelectNotes(song.a, {1});
	song.SelectNotes(song.b, {0});
	// Spares the given track, so the note of the first phrase stays selected for the deletion that
	// follows, while the one in the second phrase is cleared and survives.
	EXPECT_TRUE(SongEditor::DeselectNotesExceptTrack(song.view.get(), song.first));
	EXPECT_NE(song.a->GetEditCopy()->GetEvent(1)->fFlags & kEventSelected, 0u);
	EXPECT_EQ(song.b->GetEditCopy()->GetEvent(0)->fFlags & kEventSelected, 0u);

	SongEditor::DeleteSelectedNotes(song.view.get());
	ASSERT_EQ(song.a->GetPhrase()->CountEvents(), 2);
	// The middle note, key 67, is gone, so the note with key 72 has moved up to index 1.
	EXPECT_EQ(song.a->GetPhrase()->GetEvent(1)->fKey, 72);
	EXPECT_EQ(song.b->GetPhrase()->CountEvents(), 2);
	// Nothing selected: still the step.
	SongEditor::DeleteSelectedNotes(song.view.get());
	EXPECT_EQ(song.editor.history, History(2, "Notes deleted"));
}

// The toolbar may still name a placement an edit has deleted: it is only compared, and the
// operations change and record nothing.
TEST(SongNoteEditsTest, NoteOperationsOnADeletedPlacementDoNothing)
{
	NoteSong song;
	// Built while the placement still exists; after the removal its pointer is only good for
	// comparing with the placements the tracks hold.
	const NoteEditTarget target = song.Current(song.a, 0);
	{
		// The song lock is held just for the removal and is released before the operations run.
		PAutoLocker locker(&song.editor.songLock);
		(void)song.first->RemovePhrase(song.a, true, true);
	}
	NoteKindDisplay display;
	// A marker value: finding -1 again afterwards shows that the display was not written to.
	display.indexList = -1;
	SongEditor::SetNoteKind(target, kNoteKindAbsolute, &display);
	SongEditor::SetNoteIndex(target, 3);
	SongEditor::SetNoteMapping(target, kRelativeChordSemitones);
	SongEditor::CommitCurrentNoteEdit(target);
	EXPECT_EQ(display.indexList, -1);
	EXPECT_EQ(song.first->CountPhrases(), 0);
	EXPECT_TRUE(song.editor.history.empty());
}

namespace {

// A group-track song: three member tracks and one track outside the group.
struct GroupSong : SongEditorFixture {
	// Overwrite is switched on because transfers are refused without it. The last track leaves the
	// group after the view has its composition, so tests can check that a track outside the group
	// is left alone.
	GroupSong()
	{
		for (Track*& track : tracks)
			track = composition->AddTrack(nullptr);
		composition->SetGroupTrackMode(1);
		composition->SetGroupTrackOverwrite(1);
		view->SetComposition(composition.get());
		tracks[3]->SetInGroupTrack(false);
		editor.history.clear();
	}

	Track* tracks[4] = {};
};

// Refuses the one track's lock.
class RefusingLocks : public TransferLocks {
public:
	explicit RefusingLocks(Track* refused) : fRefused(refused) {}
	// The refused track fails before the real lock is tried, while other tracks are really locked.
	// A transfer can thus meet the refusal when it already holds some locks.
	bool Lock(Track* track) override { return track != fRefused && TransferLocks::Lock(track); }

private:
	Track* fRefused;
};

}  // namespace

TEST(SongNoteEditsTest, GroupTransferGathersSelectedNotesIntoANewPhrase)
{
	GroupSong song;
	song.view->SetEditMode(kSongModeNotes);
	// Song ticks 300 and 700 on the first track, 1100 on the second; the second also keeps one.
	PlacedPhrase* a = PlaceNotes(song.tracks[0], 256, 1024, {{44, 100, 60}, {444, 100, 62}});
	// Position plus start gives the song tick: 1024 + 76 = 1100 is moved, and 1024 + 500 = 1524
	// stays behind.
	PlacedPhrase* b = PlaceNotes(song.tracks[1], 1024, 1024, {{76, 100, 64}, {500, 100, 65}});
	PlacedPhrase* outside = PlaceNotes(song.tracks[3], 0, 1024, {{0, 100, 40}});
	ASSERT_TRUE(a != nullptr && b != nullptr && outside != nullptr);
	SongEditorFixture::SelectNotes(a, {0, 1});
	SongEditorFixture::SelectNotes(b, {0});
	SongEditorFixture::SelectNotes(outside, {0});

	ASSERT_TRUE(SongEditor::MoveSelectionToTrack(song.view.get(), song.tracks[2]));
	// The emptied phrase left its track; the other was refitted around its last note.
	EXPECT_EQ(song.tracks[0]->CountPhrases(), 0);
	ASSERT_EQ(song.tracks[1]->CountPhrases(), 1);
	EXPECT_EQ(b->GetEditCopy()->CountEvents(), 1);
	ASSERT_EQ(song.tracks[2]->CountPhrases(), 1);
	PlacedPhrase* gathered = song.tracks[2]->PhraseAt(0);
	// The new phrase begins at the earliest gathered note, tick 300, and the starts are counted
	// from there: 300, 700 and 1100 become 0, 400 and 800. The last note ends at 900, inside the
	// length of 1024.
	EXPECT_EQ(gathered->GetPosition(), 300);
	EXPECT_STREQ(gathered->GetPhrase()->Name(), "New");
	EXPECT_EQ(gathered->GetPhrase()->Length(), 1024);
	const Phrase* notes = gathered->GetPhrase();
	ASSERT_EQ(notes->CountEvents(), 3);
	EXPECT_EQ(notes->GetEvent(0)->fStart, 0);
	EXPECT_EQ(notes->GetEvent(1)->fStart, 400);
	EXPECT_EQ(notes->GetEvent(2)->fStart, 800);
	EXPECT_EQ(notes->GetEvent(2)->fKey, 64);
	// Not a member: keeps its selected note.
	EXPECT_EQ(outside->GetEditCopy()->CountEvents(), 1);
	// The transfer records no history step of its own.
	EXPECT_TRUE(song.editor.history.empty());
}

TEST(SongNoteEditsTest, GroupTransferMovesMarkedPhrasesOrRefusesWholly)
{
	GroupSong song;
	// In this mode the transfer goes by the marks on whole phrases and not by selected notes.
	song.view->SetEditMode(kSongModePhrases);
	PlacedPhrase* a = PlaceNotes(song.tracks[0], 0, 1024, {{0, 100, 60}});
	PlacedPhrase* b = PlaceNotes(song.tracks[1], 2048, 1024, {{0, 100, 62}});
	ASSERT_TRUE(a != nullptr && b != nullptr);
	a->SetMark(1);
	b->SetMark(1);

	// A lock that cannot be taken: nothing moves at all.
	RefusingLocks refusing(song.tracks[1]);
	EXPECT_FALSE(SongEditor::MoveSelectionToTrack(song.view.get(), song.tracks[2], &refusing));
	// The same placements are still in their tracks, including the one whose own lock was not
	// refused: the move is made completely or not at all.
	EXPECT_EQ(song.tracks[0]->PhraseAt(0), a);
	EXPECT_EQ(song.tracks[1]->PhraseAt(0), b);
	EXPECT_EQ(song.tracks[2]->CountPhrases(), 0);

	// Clicking the track that holds one of them moves only the other.
	ASSERT_TRUE(SongEditor::MoveSelectionToTrack(song.view.get(), song.tracks[1]));
	EXPECT_EQ(song.tracks[0]->CountPhrases(), 0);
	ASSERT_EQ(song.tracks[1]->CountPhrases(), 2);
	// The placement itself was moved, not a copy, so the old pointer is still valid and its
	// position is unchanged.
	EXPECT_EQ(a->GetPosition(), 0);

	song.composition->SetGroupTrackOverwrite(0);
	// With overwrite off the move is refused even though the destination track is empty.
	EXPECT_FALSE(SongEditor::MoveSelectionToTrack(song.view.get(), song.tracks[2]));
}

TEST(SongNoteEditsTest, NoteTransferIsRefusedWithEveryNoteKeptWhenALockFails)
{
	GroupSong song;
	song.view->SetEditMode(kSongModeNotes);
	PlacedPhrase* a = PlaceNotes(song.tracks[0], 0, 1024, {{0, 100, 60}, {300, 100, 62}});
	ASSERT_NE(a, nullptr);
	SongEditorFixture::SelectNotes(a, {0, 1});
	// Here the destination's lock fails. Notes must not leave their phrase before that lock is
	// held, or they would have nowhere to go.
	RefusingLocks refusing(song.tracks[2]);
	EXPECT_FALSE(SongEditor::MoveSelectionToTrack(song.view.get(), song.tracks[2], &refusing));
	ASSERT_EQ(song.tracks[0]->CountPhrases(), 1);
	EXPECT_EQ(a->GetEditCopy()->CountEvents(), 2);
	EXPECT_EQ(song.tracks[2]->CountPhrases(), 0);
}

TEST(SongNoteEditsTest, TransferToADeletedTrackIsRefused)
{
	GroupSong song;
	song.view->SetEditMode(kSongModeNotes);
	PlacedPhrase* a = PlaceNotes(song.tracks[0], 0, 1024, {{0, 100, 60}, {300, 100, 62}});
	ASSERT_NE(a, nullptr);
	SongEditorFixture::SelectNotes(a, {0, 1});
	// The pointer is kept beyond the track's deletion, as a click target might be. The transfer
	// may only compare it with the tracks of the composition, not read through it.
	Track* gone = song.tracks[2];
	{
		PAutoLocker locker(&song.editor.songLock);
		// The removed track is handed back to the caller, who deletes it. The ID is read first,
		// while the track still exists.
		delete song.composition->RemoveTrackByID(gone->ID());
	}
	EXPECT_FALSE(SongEditor::MoveSelectionToTrack(song.view.get(), gone));
	ASSERT_EQ(song.tracks[0]->CountPhrases(), 1);
	EXPECT_EQ(a->GetEditCopy()->CountEvents(), 2);
	// Three of the four tracks remain, and the selected notes are still in their phrase because
	// the missing destination was noticed before anything moved.
	EXPECT_EQ(song.composition->CountTracks(), 3);
	EXPECT_TRUE(song.editor.history.empty());
}
