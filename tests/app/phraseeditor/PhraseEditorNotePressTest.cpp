// Left presses in the note modes, drawing notes, and the mouse dispatch and hover cursors of the
// piano roll.
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "framework/PLocker.h"
#include "framework/PSystem.h"
#include "ui/core/UICursor.h"
#include "ui/core/UITestSupport.h"

#include "PhraseEditorInteractionSupport.h"

using namespace interaction;

namespace {

// Code of the selection message the window twin listens for. Its note_ix is the index of the
// single selected note, or -1 if there is none.
constexpr uint32 kEditorSelection = FourCC('P', 'E', 'n', '!');

// Builds on the song lane fixture, whose lane, track, editor, bars and host the tests use
// directly. A press runs to its release inside MouseDown, so the results can be checked as soon as
// it returns.
class NotePress : public SongLaneTest {
protected:
	// A press and its release where it began.
	void Click(PPoint point, uint32 clicks = 1, UIModifier modifiers = UIModifier::kNone)
	{
		ResetView();
		// The script must exist before MouseDown, which takes the rest of the gesture from it. The
		// modifiers are set in the script and in the event, since the two are separate sources.
		ScriptedInput input;
		input.modifiers = modifiers;
		input.Drag({point});
		lane->MouseDown(UIMouseEvent(point, UIMouseButton::kPrimary, clicks, modifiers));
	}
	// EXPECT does not stop the test, so an empty track gives null and a track with several phrases
	// gives the first.
	PlacedPhrase* Only()
	{
		EXPECT_EQ(track->CountPhrases(), 1);
		return track->CountPhrases() > 0 ? track->PhraseAt(0) : nullptr;
	}
};

}  // namespace

TEST_F(NotePress, DoubleClickDividesAtTheSnapPointAndJoinsAtAnEnd)
{
	// The notes span 256 to 512 and 640 to 768, which leaves a gap of 128 ticks between them.
	PlacedPhrase* placement = Place(0, 1024, {Absolute(256, 256, 64), Absolute(640, 128, 64)});
	lane->SelectNote(placement, 0);
	// Tick 384 is well inside the note, so it is split there into 256 to 384 and 384 to 512.
	Click(At(384, 64), 2);
	ASSERT_EQ(editor.history.size(), 1u);
	EXPECT_EQ(editor.history[0], "Note divided");
	EXPECT_TRUE(editor.historyLocked[0]) << "recorded under the song lock";
	Phrase* copy = Only()->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 3);
	EXPECT_EQ(copy->Events()[0].fLength, 128);
	// Event starts count from the placement's position, which an edit may change, so the checks
	// convert to and from song ticks.
	EXPECT_EQ(copy->Events()[1].fStart, 384 - Only()->GetPosition());
	EXPECT_EQ(copy->Events()[1].End() + Only()->GetPosition(), 512) << "the note-off stays";
	EXPECT_EQ(Only()->GetPhrase()->CountEvents(), 3) << "the song holds the division";

	// The second half is selected: a double click at its end joins it with the next note.
	const int32 second = copy->GetSingleSelectedEvent();
	// The joins below work on the selected half, so the test cannot go on without one.
	ASSERT_GE(second, 0);
	// 496 snaps to 512, the end of the second half. The joined note runs from 384 to 768 and
	// swallows the gap from 512 to 640.
	Click(At(496, 64), 2);  // inside the note; snapped to its end
	EXPECT_EQ(editor.history.back(), "Notes joined");
	copy = Only()->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 2);
	EXPECT_EQ(copy->Events()[1].fStart + Only()->GetPosition(), 384);
	EXPECT_EQ(copy->Events()[1].End() + Only()->GetPosition(), 768) << "the later note-off";

	// At its start it joins with the note before.
	Click(At(400, 64), 2);
	EXPECT_EQ(editor.history.back(), "Notes joined");
	ASSERT_EQ(Only()->GetEditCopy()->CountEvents(), 1);
	EXPECT_EQ(Only()->GetEditCopy()->Events()[0].fLength, 512);
}

TEST(PhraseEditorNotePress, AJoinThatWouldDropANoteOffIsNotMade)
{
	FakeEditor editor;
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->SetSnapTicks(64);
	// An open-ended note (length -1) after the pressed one: joining would end before it.
	auto placement = MakePlacement(0, 1024, {{0, 128, 64}, {128, -1, 64}});
	element->AddPhrase(placement.get());
	element->SelectNote(placement.get(), 0);
	ScriptedInput input;
	input.Drag({PPoint(15, 115)});
	element->MouseDown(
		UIMouseEvent(PPoint(15, 115), UIMouseButton::kPrimary, 2, UIModifier::kNone));
	const Phrase* copy = placement->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 2);
	EXPECT_EQ(copy->Events()[0].fLength, 128);
	for (int32 i = 0; i < copy->CountEvents(); i++)
		EXPECT_NE(copy->Events()[i].fLength, 0);
}

TEST_F(NotePress, AltDragLeavesUnselectedCopiesBehind)
{
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 128, 64), Absolute(256, 128, 65)});
	lane->SelectAllNotes();
	{
		// The block ends this script before Click sets up its own.
		ScriptedInput input;
		input.modifiers = UIModifier::kAlt;
		input.Drag({At(0, 64), At(512, 64)});
		lane->MouseDown(UIMouseEvent(At(0, 64), UIMouseButton::kPrimary, 1, UIModifier::kAlt));
	}
	EXPECT_EQ(editor.history.back(), "Notes moved");
	const Phrase* copy = Only()->GetEditCopy();
	// Two moved notes and the two copies left in their old places. The selection stays with the
	// moved ones: 0 + 512 and 256 + 512.
	ASSERT_EQ(copy->CountEvents(), 4);
	int32 selected = 0;
	for (int32 i = 0; i < copy->CountEvents(); i++) {
		const PhraseEvent& note = copy->Events()[i];
		const int32 start = note.fStart + Only()->GetPosition();
		if ((note.fFlags & kEventSelected) != 0) {
			selected++;
			EXPECT_TRUE(start == 512 || start == 768) << start;
		} else
			EXPECT_TRUE(start == 0 || start == 256) << start;
		EXPECT_EQ(note.fLength, 128);
	}
	EXPECT_EQ(selected, 2);

	// Released where it began: the copies lie on the notes, and nothing moved.
	editor.history.clear();
	(void)placement;
	Click(At(512, 64), 1, UIModifier::kAlt);
	// The press itself makes the copies, so the two selected notes bring the count from 4 to 6
	// even without a move. The history entry depends on the move and is missing.
	EXPECT_EQ(Only()->GetEditCopy()->CountEvents(), 6);
	EXPECT_TRUE(editor.history.empty());
}

// A relative note dragged on into a bar without a chord stops there, and what the drag did up
// to there is a move like any other.
TEST_F(NotePress, ARelativeNoteDraggedIntoABarWithoutAChordRecordsTheMove)
{
	// The new unit follows the existing bars and has no chord, so from tick 4096 on a relative
	// note has nothing to refer to.
	AddUnit(bars[0]->Parent(), "E", 4 * kBeat, nullptr);
	// The new bar counts only once the structure has been marked stale and rebuilt, so both calls
	// come before the press.
	composition.InvalidateStructure();
	composition.UpdateStructure();
	lane->SetTimeRange(0, 20 * kBeat);
	// The phrase covers 3072 to 5120 and so reaches into the bar without a chord; the edge of the
	// phrase is not what stops the note.
	PlacedPhrase* placement = Place(3 * 1024, 2048, {ChordTone(0, 128, 0)});
	lane->SelectNote(placement, 0);
	{
		ResetView();
		ScriptedInput input;
		// The middle point moves the note by 256 ticks while it still has a chord. That part is
		// what must be recorded when the last point enters the empty bar.
		input.Drag({At(3 * 1024, 60), At(3 * 1024 + 256, 60), At(4 * 1024 + 256, 60)});
		lane->MouseDown(
			UIMouseEvent(At(3 * 1024, 60), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	}
	// back() on an empty history would be undefined, so this check has to end the test.
	ASSERT_FALSE(editor.history.empty());
	EXPECT_EQ(editor.history.back(), "Notes moved");
}

TEST_F(NotePress, APlainClickSelectsAndTellsTheSongEditorAtOnce)
{
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 128, 64), Absolute(256, 128, 65)});
	editor.settings["notepreview"] = 1;
	Click(At(256, 65));
	ASSERT_FALSE(host.messages.empty());
	// The index is the note's place in the phrase: the note at 256 is the second event.
	EXPECT_EQ(host.messages[0].noteIndex, 1);
	EXPECT_EQ(host.messages[0].phrase, placement);
	EXPECT_TRUE(host.messages[0].hasEditor);
	EXPECT_TRUE(lane->LanePressHandled());
	ASSERT_EQ(editor.previews.size(), 1u);
	EXPECT_EQ(editor.previews[0].key, 65);
	EXPECT_EQ(lane->FocusPhrase(), placement);

	// Ctrl adds a note and publishes the selection: two notes.
	host.messages.clear();
	Click(At(0, 64), 1, UIModifier::kControl);
	ASSERT_FALSE(host.messages.empty());
	// -2 stands for several selected notes, against -1 for none and an index from 0 up for a
	// single one.
	EXPECT_EQ(host.messages.back().noteIndex, -2);

	// Empty space: no phrase, no note.
	host.messages.clear();
	editor.previews.clear();
	editor.settings["notepreview"] = 0;
	Click(At(768, 70));
	ASSERT_FALSE(host.messages.empty());
	EXPECT_EQ(host.messages[0].phrase, nullptr);
	EXPECT_EQ(host.messages[0].noteIndex, -1);
	// The press also drops the two notes selected before, so the message and the edit copy agree.
	EXPECT_EQ(placement->GetEditCopy()->CountSelected(), 0);
	EXPECT_TRUE(editor.previews.empty());
}

TEST_F(NotePress, DoubleClickOnEmptySpaceDrawsIntoANewPhraseAtTheBeat)
{
	editor.settings["snap"] = 64;
	Click(At(1600, 70));  // a single click first, as a double click begins
	ScriptedInput input;
	input.Drag({At(1600, 70), At(1600 + 128, 70)});
	lane->MouseDown(UIMouseEvent(At(1600, 70), UIMouseButton::kPrimary, 2, UIModifier::kNone));
	ASSERT_EQ(editor.history.size(), 1u);
	EXPECT_EQ(editor.history[0], "Notes created");
	PlacedPhrase* drawn = Only();
	ASSERT_NE(drawn, nullptr);
	// The phrase starts at the beat below the press, 6 * 256 = 1536, and the note keeps the
	// remaining 1600 - 1536 = 64 as its start.
	EXPECT_EQ(drawn->GetPosition(), 1536);
	EXPECT_STREQ(drawn->GetEditCopy()->Name(), "New");
	const PhraseEvent& note = drawn->GetEditCopy()->Events()[0];
	EXPECT_EQ(note.fStart, 64);
	EXPECT_EQ(note.fLength, 64 + 128) << "one snap step, then lengthened by the drag";
	EXPECT_EQ(note.fKey, 70);
	EXPECT_EQ(note.fLevelCode, kAccentStrong);
	EXPECT_EQ(note.fFlags & kEventAbsoluteForm, 0u) << "relative to the chord in force";
	// The note is stored relative to the chord, so the row it sounds on can be checked only in a
	// fresh rendering.
	Regenerate();
	EXPECT_EQ(drawn->GetRendered()->Events()[0].fKey, 70) << "it plays the pressed row";
}

TEST_F(NotePress, ADrawnNoteInATransposedFocusPhraseSoundsThePressedRow)
{
	PlacedPhrase* focus = Place(0, 1024, {Absolute(0, 128, 64)});
	// The drawn note is transposed along with the phrase, so drawing has to allow for the shift or
	// the note would sound off the pressed row.
	focus->SetTranspose(3, kTransposeNotes);
	Regenerate();
	lane->SelectNote(focus, 0);
	// The phrase with the selected note becomes the focus, and the drawn note goes into it instead
	// of into a new placement.
	ASSERT_TRUE(lane->UpdateFocusPhrase());
	Click(At(512, 62));  // the single click keeps the focus for the double click
	ScriptedInput input;
	input.Drag({At(512, 62)});
	lane->MouseDown(UIMouseEvent(At(512, 62), UIMouseButton::kPrimary, 2, UIModifier::kNone));
	ASSERT_EQ(track->CountPhrases(), 1);
	Regenerate();
	const Phrase* rendered = track->PhraseAt(0)->GetRendered();
	ASSERT_EQ(rendered->CountEvents(), 2);
	// Index 1 is the drawn note: it starts at 512, after the one at 0.
	EXPECT_EQ(rendered->Events()[1].fKey, 62);
}

TEST_F(NotePress, CtrlAltDrawsSixSelectedChordNotes)
{
	ScriptedInput input;
	input.modifiers = UIModifier::kControl | UIModifier::kAlt;
	input.Drag({At(256, 66)});
	// The event carries Ctrl alone. Alt is found only in the scripted state, so the lane must read
	// the live modifiers to tell this gesture apart.
	lane->MouseDown(UIMouseEvent(At(256, 66), UIMouseButton::kPrimary, 1, UIModifier::kControl));
	const Phrase* copy = Only()->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 6);
	for (int32 i = 0; i < 6; i++) {
		EXPECT_EQ(copy->Events()[i].fIndex, i);
		// Comparing with the whole mask asks for all three bits; a test against zero would pass
		// with one of them.
		EXPECT_EQ(copy->Events()[i].fFlags & 0x111u, 0x111u);
		EXPECT_NE(copy->Events()[i].fFlags & kEventSelected, 0u);
		EXPECT_EQ(copy->Events()[i].fStart, copy->Events()[0].fStart);
	}
	EXPECT_EQ(editor.history.back(), "Notes created");
}

TEST_F(NotePress, DrawnNotesTakeScaleOrSemitoneOffsetsByTheSetting)
{
	// D over the C chord is no chord tone: its offset shows the setting's unit.
	for (int32 setting : {1, 0}) {
		editor.settings["PEnoteoff"] = setting;
		// RemovePhrase hands the placement back and the loop deletes it. Each round thus starts
		// with an empty track, as Only expects a single phrase.
		while (track->CountPhrases() > 0)
			delete track->RemovePhrase(track->PhraseAt(0), false, true);
		// The focus may still point at the placement just deleted, so it is cleared before the
		// next press.
		lane->SetFocusPhrase(nullptr);
		ResetView();
		ScriptedInput input;
		input.Drag({At(256, 62)});
		lane->MouseDown(UIMouseEvent(At(256, 62), UIMouseButton::kPrimary, 2, UIModifier::kNone));
		const PhraseEvent& note = Only()->GetEditCopy()->Events()[0];
		const uint32 units = note.fFlags & (kEventOffsetOntoScale | kEventOffsetScaleSteps);
		EXPECT_EQ(units != 0, setting == 1) << "PEnoteoff " << setting;
		// The setting changes the unit of the stored offset, not the pitch: the key is 62 in both
		// rounds.
		EXPECT_EQ(note.fKey, 62);
	}
}

TEST_F(NotePress, APercussionLanePressNeitherResizesNorDuplicates)
{
	lane = MakeLane(kPESingleRow, kPEModeSongNotes);
	PlacedPhrase* placement = Place(0, 1024, {Absolute(256, 64, 36)});
	const float y = 8;
	lane->SelectNote(placement, 0);
	ScriptedInput input;
	input.modifiers = UIModifier::kAlt;
	// The press starts at the note's left edge and moves four pixels, a gesture that could be
	// taken for a resize or an Alt copy.
	input.Drag({PPoint(X(256), y), PPoint(X(256) + 4, y)});
	lane->MouseDown(UIMouseEvent(PPoint(X(256), y), UIMouseButton::kPrimary, 1, UIModifier::kAlt));
	const Phrase* copy = Only()->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 1) << "no copy left behind";
	EXPECT_EQ(copy->Events()[0].fLength, 64);
	EXPECT_EQ(copy->Events()[0].fLevelCode, kAccentMedium) << "Alt steps the accent instead";
}

// #pragma mark - The phrase editor's twin

TEST(PhraseEditorNotePressEditor, PostsTheSelectionToItsWindowWithoutTheEditor)
{
	FakeEditor editor;
	HeadlessWindow window;
	// The handler writes and the test reads, possibly on different threads, so both take the lock.
	struct Received {
		std::mutex lock;
		std::vector<int32> indexes;
		std::vector<bool> withEditor;
	} received;
	ASSERT_EQ(window->AddHandler(
				  kEditorSelection,
				  [](void* cookie, PMessage* message) {
					  auto* into = static_cast<Received*>(cookie);
					  std::lock_guard<std::mutex> hold(into->lock);
					  into->indexes.push_back(message->GetInt32("note_ix"));
					  void* editorPointer = nullptr;
					  // Records whether the field is there at all, not what it holds: the song
					  // lane sends an editor, this element must not.
					  into->withEditor.push_back(
						  message->FindPointer("editor", &editorPointer) == P_OK);
					  return true;
				  },
				  &received),
		P_OK);
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->ConfigureForHost(kPEHostPhraseEditorWindow);
	element->SetTimeRange(0, 1024);
	element->SetBeatWidth(32);
	element->SetTargetWindow(window.Get());
	auto placement = MakePlacement(0, 1024, {{0, 64, 64}, {256, 64, 65}});
	element->AddPhrase(placement.get());
	{
		ScriptedInput input;
		// One beat is 32 pixels wide and the inset is 1, so x = 33 is tick 256, the start of the
		// second note.
		input.Drag({PPoint(33, 105)});
		element->MouseDown(
			UIMouseEvent(PPoint(33, 105), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	}
	{
		ScriptedInput input;
		input.Drag({PPoint(150, 40)});
		element->MouseDown(
			UIMouseEvent(PPoint(150, 40), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	}
	{
		// Ctrl and Alt together draw six chord notes: no single note is selected.
		ScriptedInput input;
		input.modifiers = UIModifier::kControl | UIModifier::kAlt;
		input.Drag({PPoint(100, 95)});
		element->MouseDown(
			UIMouseEvent(PPoint(100, 95), UIMouseButton::kPrimary, 1, UIModifier::kControl));
	}
	// Idle lets the window work through its queue; without it the list could still be short when
	// it is read.
	window.Idle();
	std::lock_guard<std::mutex> hold(received.lock);
	// Three presses post four messages, so a receiver cannot count on one message per press.
	ASSERT_EQ(received.indexes.size(), 4u);
	EXPECT_EQ(received.indexes[0], 1);
	EXPECT_EQ(received.indexes[1], -1);
	EXPECT_EQ(received.indexes[2], -1) << "the press on empty space";
	EXPECT_EQ(received.indexes[3], -1) << "after a chord";
	for (bool withEditor : received.withEditor)
		EXPECT_FALSE(withEditor);
	// The two original notes and six new ones. Only the new ones are selected, which is why the
	// last index is -1.
	EXPECT_EQ(placement->GetEditCopy()->CountEvents(), 8);
	EXPECT_EQ(placement->GetEditCopy()->CountSelected(), 6);
}

// #pragma mark - Dispatch and hover

TEST_F(NotePress, EachModeAndButtonReachesItsHandler)
{
	ScriptedMenus menus;
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 128, 64)});
	// buttons is a bit mask: 1 is left, 2 is right, 4 is the middle button, and 3 is left with
	// right. menus is the number of menus the press should open.
	struct Case {
		int32 mode;
		uint32 buttons;
		int32 menus;
	};
	// Mode 0 does nothing; the right button alone opens the note modes' menus; left with right
	// or the middle button is a left press.
	const std::vector<Case> cases = {
		{kPEModeDisplay, 1, 0},
		{kPEModeDisplay, 2, 0},
		{kPEModeSongNotes, 2, 1},
		{kPEModeSongNotes, 3, 0},
		{kPEModeSongNotes, 4, 0},
		{kPEModeTrackEnvelope, 2, 1},
		{kPEModeGlobalEnvelope, 2, 0},
	};
	for (const Case& c : cases) {
		lane->SetEditMode(c.mode);
		// The counter runs on across cases, so it is cleared for each.
		menus.opened = 0;
		ScriptedInput input;
		input.Drag({At(768, 70)});
		lane->MouseDown(
			UIMouseEvent(At(768, 70), UIMouseButtonsOf(c.buttons), 1, UIModifier::kNone));
		EXPECT_EQ(menus.opened, c.menus) << "mode " << c.mode << " buttons " << c.buttons;
	}
	// The presses all hit empty space with a click count of 1, so none of them may have drawn a
	// note.
	EXPECT_EQ(placement->GetEditCopy()->CountEvents(), 1);

	// Single-row lanes ignore every press in the envelope modes.
	lane = MakeLane(kPESingleRow, kPEModeTrackEnvelope);
	// The count is taken before the presses and compared afterwards, so the test does not depend
	// on how many points a new envelope has.
	const int32 points = track->PhraseEnvelope()->Envelope(0).fCount;
	ScriptedInput input;
	input.Drag({PPoint(40, 8)});
	lane->MouseDown(UIMouseEvent(PPoint(40, 8), UIMouseButton::kPrimary, 2, UIModifier::kNone));
	lane->MouseDown(UIMouseEvent(PPoint(40, 8), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	EXPECT_EQ(track->PhraseEnvelope()->Envelope(0).fCount, points);
	// The last case left the counter at 0, so this covers the right press on the single-row lane.
	EXPECT_EQ(menus.opened, 0);
}

TEST_F(NotePress, ThePencilShowsOverNoteEndsAndLeavesWithThePointer)
{
	Place(0, 1024, {Absolute(0, 256, 64)});  // x 0 to 32
	(void)SetCursorShape(UI_CURSOR_ARROW);
	// A beat is 32 pixels wide, so tick 250 is at about x 31, just inside the note's end.
	lane->MouseMoved(At(250, 64), UITransit::kEntered, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW) << "entering changes nothing";
	lane->MouseMoved(At(250, 64), UITransit::kInside, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_PENCIL);
	EXPECT_TRUE(lane->HoverCursorSet());
	// Tick 40 is at x 5, still on the note but away from its end, so the pencil goes.
	lane->MouseMoved(At(40, 64), UITransit::kInside, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW);
	lane->MouseMoved(At(250, 64), UITransit::kInside, nullptr);
	lane->MouseMoved(At(250, 64), UITransit::kExited, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW);
	EXPECT_FALSE(lane->HoverCursorSet());
	(void)SetCursorShape(UI_CURSOR_HAND);
	// The flag was cleared by the first exit, so the lane leaves a cursor that something else has
	// set.
	lane->MouseMoved(At(250, 64), UITransit::kExited, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_HAND) << "only its own pencil is reset";
	(void)SetCursorShape(UI_CURSOR_ARROW);
}

TEST_F(NotePress, ThePhraseModesShowTheSizeCursorOverOrdinaryResizeHandles)
{
	PlacedPhrase* ordinary = Place(0, 1024, {Absolute(0, 256, 64), Absolute(256, 256, 62)});
	lane->SetEditMode(kPEModeSongPhrases);
	const PRect box = lane->PhraseRect(ordinary);
	// Two pixels in from the lower right corner of the phrase box, where the resize handle is.
	const PPoint handle(box.right - 2, box.bottom - 2);
	lane->MouseMoved(handle, UITransit::kInside, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_SIZE_WE);
	lane->MouseMoved(PPoint(box.left + 30, box.top + 2), UITransit::kInside, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW);
	// A non-null message means something is being dragged over the lane. The cursor was an arrow
	// before, so a change at the handle would show.
	PMessage drag(FourCC('d', 'r', 'a', 'g'));
	lane->MouseMoved(handle, UITransit::kInside, &drag);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW) << "left alone under a drag";
	// The same point no longer acts as a handle once the phrase is flagged as audio, so the
	// position alone does not decide the cursor.
	ordinary->GetPhrase()->AddFlags(kPhraseAudio);
	lane->MouseMoved(handle, UITransit::kInside, nullptr);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW);
}

// A move of the pointer while another thread's edit adds a placement waits for the edit: the
// thread sanitizer sees the hover's reading ordered after the edit's writing.
TEST_F(NotePress, AHoverWaitsForAnEditOnAnotherThread)
{
	Place(0, 1024, {Absolute(0, 256, 64)});
	lane->SetEditMode(kPEModeSongPhrases);
	std::atomic<bool> editing{false};
	std::thread edit([&] {
		// Held until the thread function returns, so the pause after the store keeps the song
		// locked while the hover arrives.
		PAutoLocker song(&editor.lock);
		Place(1024, 1024, {Absolute(0, 256, 62)});
		// Relaxed: only the song lock may order the two threads.
		editing.store(true, std::memory_order_relaxed);
		(void)SnoozeMicroseconds(50000);
	});
	// Once the flag is seen, the other thread has added its placement and has most likely not yet
	// let go of the lock.
	while (!editing.load(std::memory_order_relaxed))
		std::this_thread::yield();
	lane->MouseMoved(At(250, 64), UITransit::kInside, nullptr);
	// The count is read without the lock, so the edit must have finished first.
	edit.join();
	EXPECT_EQ(track->CountPhrases(), 2);
}

TEST_F(NotePress, CtrlShiftDragsAChordToneOrElseDrawsANote)
{
	lane->SetShadeChordNotes(2);
	Chord c = ChordOf({60, 64, 67});
	lane->AddChordOverlay(0, 1024, &c, 5);
	ResetView();
	{
		ScriptedInput input;
		input.modifiers = UIModifier::kShift | UIModifier::kControl;
		// The press is on E, a tone of the overlay's chord, and the drag goes one row down.
		input.Drag({At(256, 64), At(256, 63)});
		lane->MouseDown(UIMouseEvent(At(256, 64), UIMouseButton::kPrimary, 1,
			UIModifier::kShift | UIModifier::kControl));
	}
	// The edit reaches the bar's own chord, not just the overlay: the second interval goes from 4
	// to 3.
	EXPECT_EQ(bars[0]->fChord.IntervalAt(1), 3) << "E down to E flat";
	// Comparing the whole list also shows that the drag left a single entry.
	EXPECT_EQ(editor.history, std::vector<std::string>{"Chord edited"});
	EXPECT_EQ(track->CountPhrases(), 0);

	// D is no chord tone: the gesture draws there instead.
	Click(At(256, 62), 1, UIModifier::kShift | UIModifier::kControl);
	ASSERT_EQ(track->CountPhrases(), 1);
	EXPECT_EQ(Only()->GetEditCopy()->Events()[0].fKey, 62);
	EXPECT_EQ(editor.history.back(), "Notes created");
}
