// The song lanes' phrase mode, the chord-tone drag, the note menus, the rhythm editor and the
// phrase envelope modes.
#include <mutex>

#include <gtest/gtest.h>

#include "phrases/Modificator.h"
#include "ui/core/UITestSupport.h"

#include "PhraseEditorInteractionSupport.h"

using namespace interaction;

namespace {

// Drives the song lane, the note menu, the rhythm editor and the envelope modes through MouseDown,
// with a scripted pointer feeding the tracking loops. Each press runs its whole drag before
// MouseDown returns, so a test can check the result at once: the phrases, chords or envelope
// points, the history texts, and the messages sent to the lane host or a recording window. The two
// codes here are counted at the host to tell a lane update from one that covers the tracks too.
// State carries over between the presses of a test, so their order matters.
constexpr uint32 kUpdateLanes = FourCC('U', 'p', 'd', 'a');
constexpr uint32 kUpdateLanesAndTracks = FourCC('U', 'p', 'd', '2');

// Adds a one-call press to the song lane fixture; the view, host and history it works on are the
// fixture's.
class LaneModes : public SongLaneTest {
protected:
	void Press(PPoint point, uint32 buttons = 1, uint32 clicks = 1,
		UIModifier modifiers = UIModifier::kNone, std::initializer_list<PPoint> drag = {})
	{
		// An earlier drag may have refitted the rows, which would put the same pixel on another
		// note.
		ResetView();
		// Lives for this press alone. Its destructor clears the global tracking input, so a test
		// must not keep a ScriptedInput of its own across a call to Press.
		ScriptedInput input;
		// The modifiers go in twice, as the tracking loops can ask the input for them while the
		// press itself carries them in its event.
		input.modifiers = modifiers;
		if (drag.size() == 0)
			input.Drag({point});
		else
			input.Drag(drag);
		lane->MouseDown(UIMouseEvent(point, UIMouseButtonsOf(buttons), clicks, modifiers));
	}

	// The unit chord's pitch classes, root first.
	static std::vector<int32> Notes(const Chord& chord)
	{
		std::vector<int32> notes;
		// Just the root is reduced to one octave and the intervals are added on top, so a root of
		// B with intervals 5 and 8 reads 11, 16, 19 and is not wrapped to 11, 4, 7.
		for (int32 i = 0; i < chord.GetNoteCount(); i++)
			notes.push_back(chord.GetRoot() % 12 + chord.IntervalAt(i));
		return notes;
	}
};

// A window whose looper records the what codes posted to it.
struct RecordingWindow {
	RecordingWindow()
	{
		// The handlers get this object's address as their cookie, so it must stay where it was
		// built. Codes outside this list are not recorded.
		for (uint32 what : {FourCC('n', 'o', 't', 'e'), FourCC('P', 'E', 'n', '!'),
				 FourCC('X', 't', 'n', 'd'), FourCC('G', 'M', 'a', '!')}) {
			EXPECT_EQ(window->AddHandler(
						  what,
						  [](void* cookie, PMessage* message) {
							  auto* self = static_cast<RecordingWindow*>(cookie);
							  // Shares the lock with Count and LastIndex, since the looper may
							  // deliver on another thread than the one the test reads from.
							  std::lock_guard<std::mutex> hold(self->lock);
							  self->whats.push_back(message->what);
							  if (message->what == FourCC('P', 'E', 'n', '!'))
								  self->indexes.push_back(message->GetInt32("note_ix"));
							  return true;
						  },
						  this),
				P_OK);
		}
	}
	int32 Count(uint32 what)
	{
		// Waits for the posted messages before taking the lock. With the lock held, a handler that
		// needs it could not finish, and the wait might never end.
		window.Idle();
		std::lock_guard<std::mutex> hold(lock);
		return (int32)std::count(whats.begin(), whats.end(), what);
	}
	int32 LastIndex()
	{
		window.Idle();
		std::lock_guard<std::mutex> hold(lock);
		// -100 means that no index has arrived; -1 would not do, as it is an index the editor
		// really sends.
		return indexes.empty() ? -100 : indexes.back();
	}

	HeadlessWindow window;
	std::mutex lock;
	std::vector<uint32> whats;
	std::vector<int32> indexes;
};

}  // namespace

// #pragma mark - Phrase mode

TEST_F(LaneModes, TheMagnetButtonCyclesAndItsMenuSetsAMode)
{
	lane->SetEditMode(kPEModeSongPhrases);
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 256, 64), Absolute(256, 256, 62)});
	// Worked out anew for each press, from where the lane shows the button at that moment.
	auto magnet = [&] {
		const PRect button = lane->MagnetButtonRect(placement);
		return PPoint(button.left + 4, button.top + 4);
	};
	// From the initial 0, clicks step through 1, 0x80 and back to 0. The modes 2 and 0x81 are
	// outside this cycle, and a click on them goes straight to 0.
	for (int32 mode : {1, 0x80, 0}) {
		Press(magnet());
		EXPECT_EQ(placement->GetMagnetMode(), mode);
	}
	for (int32 from : {2, 0x81}) {
		placement->SetMagnet(from);
		Press(magnet());
		EXPECT_EQ(placement->GetMagnetMode(), 0) << "from " << from;
	}
	// Three clicks of the cycle and two from the other modes make five entries.
	EXPECT_EQ(editor.history.size(), 5u);
	EXPECT_EQ(editor.history.back(), "Phrase magnet changed");
	EXPECT_EQ(host.Count(kUpdateLanesAndTracks), 5);
	EXPECT_FALSE(lane->LanePressHandled()) << "a magnet press sets no result";

	ScriptedMenus menus;
	// Set directly, which records no history, so that the menu has this mode's item to mark. The
	// trailing * in the expected text is added by ScriptedMenus.
	placement->SetMagnet(0x80);
	Press(magnet(), 2);
	ASSERT_EQ(menus.shown.size(), 5u);
	EXPECT_EQ(menus.shown[3], "Activate (Highest Note Follows Envelope) *");
	EXPECT_EQ(editor.history.size(), 5u) << "a dismissed menu records nothing";
	// The answer is used up by the next menu and must match the label exactly. A choice from the
	// menu posts the plain lane update, where a click posts the one for lanes and tracks.
	menus.answer = "Activate Magnet (Approach Average Note Height Of Previous Phrase)";
	Press(magnet(), 2);
	EXPECT_EQ(placement->GetMagnetMode(), 2);
	EXPECT_EQ(host.Count(kUpdateLanes), 1);
	EXPECT_EQ(editor.history.size(), 6u);
}

TEST_F(LaneModes, ClicksShiftAndCtrlSelectPhrasesAndTheHandleAsksForAResize)
{
	lane->SetEditMode(kPEModeSongPhrases);
	PlacedPhrase* first = Place(0, 512, {Absolute(0, 256, 64), Absolute(256, 256, 62)});
	PlacedPhrase* second = Place(1024, 512, {Absolute(0, 256, 64), Absolute(256, 256, 62)});
	PlacedPhrase* third = Place(2048, 512, {Absolute(0, 256, 64), Absolute(256, 256, 62)});
	// A point near the top left of the phrase's box, well away from the resize handle in its
	// bottom right corner.
	auto inside = [&](PlacedPhrase* placement) {
		const PRect box = lane->PhraseRect(placement);
		return PPoint(box.left + 20, box.top + 2);
	};

	// Shift without a selection toggles like Ctrl.
	Press(inside(second), 1, 1, UIModifier::kShift);
	EXPECT_EQ(second->GetMark(), 1);
	Press(inside(third), 1, 1, UIModifier::kControl);
	EXPECT_EQ(third->GetMark(), 1);
	// A plain click on a selected phrase keeps the others selected.
	Press(inside(second));
	EXPECT_EQ(third->GetMark(), 1);
	EXPECT_TRUE(lane->LanePressHandled());
	// Shift from the nearest selected phrase selects the range up to the clicked one.
	(void)lane->DeselectAllPhrases(nullptr);
	// With the third phrase alone selected, a Shift click on the first must also take in the
	// second between them, so the marks add up to 3.
	third->SetMark(1);
	Press(inside(first), 1, 1, UIModifier::kShift);
	EXPECT_EQ(first->GetMark() + second->GetMark() + third->GetMark(), 3);
	ASSERT_FALSE(host.broadcasts.empty());
	EXPECT_EQ(host.broadcasts.back(), first);

	const PRect box = lane->PhraseRect(first);
	Press(PPoint(box.right - 2, box.bottom - 2));
	EXPECT_TRUE(lane->LaneResizeRequested());
	first->GetPhrase()->AddFlags(kPhraseLine);
	Press(PPoint(box.right - 2, box.bottom - 2));
	EXPECT_FALSE(lane->LaneResizeRequested()) << "line phrases have no resize handle";
	first->GetPhrase()->ClearFlags(kPhraseLine);

	// A double click on empty space only deselects.
	lane->ClearLaneResults();
	host.broadcasts.clear();
	// Tick 3500 lies behind the end of the third phrase at 2560.
	Press(At(3500, 70), 1, 2);
	EXPECT_EQ(first->GetMark() + second->GetMark() + third->GetMark(), 0);
	EXPECT_TRUE(host.broadcasts.empty());
	EXPECT_FALSE(lane->LanePressHandled());
}

TEST_F(LaneModes, CtrlDrawsALinePhraseAndItsEndPointsFollowThePointer)
{
	lane->SetEditMode(kPEModeSongPhrases);
	// The drag runs two beats to the right and three notes up, and its ends become the line's two
	// envelope points.
	Press(At(512, 64), 1, 1, UIModifier::kControl, {At(512, 64), At(1024, 67)});
	ASSERT_EQ(track->CountPhrases(), 1);
	PlacedPhrase* line = track->PhraseAt(0);
	EXPECT_NE(line->GetPhrase()->Flags() & kPhraseLine, 0u);
	const Modificator* generator = line->GetPhrase()->GetGenerator();
	ASSERT_NE(generator, nullptr);
	int32 tick = -1;
	float value = 0;
	ASSERT_EQ(generator->GetEnvelopePoint(0, 0, &tick, &value), 0);
	// Envelope ticks count from the start of the phrase, so its position is added to get the song
	// tick.
	EXPECT_EQ(line->GetPosition() + tick, 512);
	EXPECT_EQ(value, 64);
	ASSERT_EQ(generator->GetEnvelopePoint(0, 1, &tick, &value), 0);
	EXPECT_EQ(line->GetPosition() + tick, 1024);
	EXPECT_EQ(value, 67);
	EXPECT_EQ(editor.history.back(), "Phrase drawn (line)");
	EXPECT_EQ(host.Count(kUpdateLanes), 1);
	EXPECT_EQ(host.broadcasts.back(), line);
	EXPECT_GT(line->GetRendered()->CountEvents(), 0) << "rendered as it was drawn";

	// Its end point, grabbed and pulled below the rows: it does not move.
	Regenerate();
	// Press resets the view only after its arguments have been worked out, so the view must
	// already be reset when the handle's rectangle is read.
	ResetView();
	const PRect handle = lane->LineHandleRect(line, 1);
	const PPoint grab(handle.left + 1, handle.top + 1);
	PlacedPhrase* found = nullptr;
	int32 index = -1;
	ASSERT_TRUE(lane->FindLineEndpointAt(grab, &found, &index));
	EXPECT_EQ(index, 1);
	// The pointer also goes 40 pixels, or 320 ticks, to the right. The end point keeps its tick as
	// well, so a position off the rows is dropped as a whole and not clamped; the history entry
	// and the selection come all the same.
	Press(grab, 1, 1, UIModifier::kNone, {grab, PPoint(grab.x + 40, 4000)});
	ASSERT_EQ(generator->GetEnvelopePoint(0, 1, &tick, &value), 0);
	EXPECT_EQ(line->GetPosition() + tick, 1024);
	EXPECT_EQ(editor.history.back(), "Line phrase endpoint moved");
	EXPECT_EQ(line->GetMark(), 1);
}

TEST_F(LaneModes, ShiftCtrlDoubleClicksRemoveAndAddChordTones)
{
	lane->SetEditMode(kPEModeSongPhrases);
	lane->SetShadeChordNotes(2);
	// The overlay takes the chord's address, so this one has to live until ClearOverlays.
	Chord c = ChordOf({60, 64, 67});
	lane->AddChordOverlay(0, 1024, &c, 5);
	// E is a chord tone of bar A: it goes.
	Press(At(256, 64), 1, 2, UIModifier::kShift | UIModifier::kControl);
	EXPECT_EQ(Notes(bars[0]->fChord), (std::vector<int32>{0, 7}));
	EXPECT_TRUE(lane->LaneChordEdited());
	EXPECT_EQ(editor.history.back(), "Chord edited");
	EXPECT_EQ(host.keptRanges, 1);
	EXPECT_EQ(host.updates, 1);
	// D is none: it comes in.
	lane->ClearOverlays();
	// The overlay is set by hand and must match what the bar now holds, C and G, for the click on
	// D to count as one on a non-tone.
	Chord fifth = ChordOf({60, 67});
	lane->AddChordOverlay(0, 1024, &fifth, 5);
	Press(At(256, 62), 1, 2, UIModifier::kShift | UIModifier::kControl);
	EXPECT_EQ(Notes(bars[0]->fChord), (std::vector<int32>{0, 2, 7}));
	EXPECT_EQ(editor.history.size(), 2u);
	// A single Shift+Ctrl click on a non-tone changes nothing.
	Press(At(256, 65), 1, 1, UIModifier::kShift | UIModifier::kControl);
	EXPECT_EQ(Notes(bars[0]->fChord), (std::vector<int32>{0, 2, 7}));
}

TEST_F(LaneModes, TheRubberBandSelectsPhrasesByTheirRenderedNotes)
{
	Track* hidden = new Track(-1, nullptr, &composition, false);
	ASSERT_EQ(composition.AppendTrack(hidden), 0);
	lane->AddTrack(hidden);
	// Place always uses the fixture's track, so the phrase of the hidden lane is put together
	// here.
	PlacedPhrase* hiddenPhrase = new PlacedPhrase;
	hiddenPhrase->GetPhrase()->SetLength(256);
	ASSERT_NE(hidden->AddPhrase(hiddenPhrase, 0), 0);
	hidden->SetDisplayOption(1);
	lane->SetEditMode(kPEModeSongPhrases);
	// The band spans ticks 400 to 1700 and the rows of notes 64 to 62. Both phrases' notes lie
	// inside it in time, at 512 and 1536, but 63 is within the rows and 70 is above them.
	PlacedPhrase* touched = Place(0, 1024, {Absolute(512, 128, 63)});
	PlacedPhrase* missed = Place(1024, 1024, {Absolute(512, 128, 70)});
	ResetView();
	ScriptedInput input;
	// The press deselects every phrase; what the band then selects is its own.
	input.Drag({At(400, 64)}).Then([&] { hiddenPhrase->SetMark(1); });
	input.Drag({At(700, 62), At(1700, 62)});
	lane->MouseDown(UIMouseEvent(At(400, 64), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_EQ(touched->GetMark(), 1);
	EXPECT_EQ(missed->GetMark(), 0);
	EXPECT_EQ(hiddenPhrase->GetMark(), 1) << "a hidden lane keeps its selection";
	// A negative first coordinate stands for no band, so the drag has cleared its own.
	EXPECT_LT(lane->RubberBand()[0], 0);
}

// #pragma mark - The chord-tone drag

TEST_F(LaneModes, DraggingAChordToneReplacesTheUnitsChordOnceARowChanges)
{
	struct Case {
		int32 pressRow;
		int32 toRow;
		int32 index;
		std::vector<int32> notes;
	};
	// The tone moves by the difference of the rows, whatever note the pressed row shows. From 70
	// to 69 is one down: C's 0 would become -1, so it is written as 11 and the others go up an
	// octave, 4 to 16 and 7 to 19. From 64 to 67, E's 4 becomes 7, which the chord already has,
	// and the two merge.
	const std::vector<Case> cases = {
		{64, 63, 1, {0, 3, 7}},     // E down to E flat
		{70, 69, 0, {11, 16, 19}},  // the first tone under the others, which are raised
		{64, 67, 1, {0, 7}},        // onto G: one tone less
		{64, 64, 1, {0, 4, 7}},     // the same row changes nothing
	};
	for (const Case& c : cases) {
		bars[0]->fChord = ChordOf({60, 64, 67});
		editor.history.clear();
		ScriptedInput input;
		// The last point is far below the rows and must leave the chord as the second point made
		// it.
		input.Drag({At(256, c.pressRow), At(300, c.toRow), PPoint(X(300), 5000)});
		// The starting chord is passed as a separate copy, because the unit's own chord is
		// overwritten while the drag runs.
		lane->DragChordTone(Chord(bars[0]->fChord), c.index, &bars[0]->fChord, c.pressRow);
		EXPECT_EQ(Notes(bars[0]->fChord), c.notes) << c.pressRow << " to " << c.toRow;
		// One entry per drag, even for the case that ends on the row it began on.
		EXPECT_EQ(editor.history, std::vector<std::string>{"Chord edited"});
		EXPECT_NE(lane->Options() & kPEFitHeight, 0u);
	}
	// A lane without a song editor records nothing.
	lane->SetLaneHost(nullptr);
	editor.history.clear();
	ScriptedInput input;
	input.Drag({At(256, 64), At(256, 65)});
	lane->DragChordTone(Chord(bars[0]->fChord), 1, &bars[0]->fChord, 64);
	EXPECT_TRUE(editor.history.empty());
	// The loop's last case left C, E, G. Without a host the tone still moves, from 4 to 5; just
	// the history entry is missing.
	EXPECT_EQ(Notes(bars[0]->fChord), (std::vector<int32>{0, 5, 7}));
}

// #pragma mark - Note menus

TEST_F(LaneModes, LaneMenusHoldTheHintsAndAudioLanesOpenNone)
{
	ScriptedMenus menus;
	// This item is disabled, so ScriptedMenus returns no choice. The brackets in the expected
	// texts are its mark for disabled items.
	menus.answer = "HINTS:";
	Press(At(600, 70), 2);
	ASSERT_EQ(menus.opened, 1);
	EXPECT_EQ(menus.shown,
		(std::vector<std::string>{"(HINTS:)", "(Double click or Ctrl-click: Draw Notes)",
			"(Ctrl-Alt-click: Draw 6 Chord Notes)", "(Alt-drag: Duplicate Selected Notes)",
			"(Double click inside note: Divide Or Join Notes)"}));
	track->SetKind(kTrackKindAudio);
	Press(At(600, 70), 2);
	EXPECT_EQ(menus.opened, 1);
}

TEST_F(LaneModes, PercussionRightClicksStepAccentsDownAndAddEvents)
{
	// Replaces the fixture's lane with a single-row one, where y does not choose a note and a
	// press at y 8 hits the event by its tick.
	lane = MakeLane(kPESingleRow, kPEModeSongNotes);
	PlacedPhrase* placement = Place(0, 1024, {Absolute(256, 64, 36)});
	(void)placement;
	const PPoint event(X(256), 8);
	// Place gives notes the strong accent, so three right clicks lead to medium, to weak and then
	// to removal.
	Press(event, 2);
	EXPECT_EQ(EditNote(track->PhraseAt(0), 0).fLevelCode, kAccentMedium);
	Press(event, 2);
	EXPECT_EQ(EditNote(track->PhraseAt(0), 0).fLevelCode, kAccentWeak);
	EXPECT_TRUE(editor.history.empty()) << "accents record no history";
	Press(event, 2);
	EXPECT_EQ(track->CountPhrases(), 0) << "its last event gone, the phrase leaves the track";

	// The track is empty by now, so the click has to create a phrase as well as the event.
	Press(PPoint(X(512), 8), 2);
	ASSERT_EQ(track->CountPhrases(), 1);
	EXPECT_EQ(EditNote(track->PhraseAt(0), 0).fFlags & kEventAbsoluteForm, kEventAbsoluteForm);
	EXPECT_EQ(EditNote(track->PhraseAt(0), 0).fKey, 60) << "an instrument without a note";
	EXPECT_EQ(editor.history, std::vector<std::string>{"Notes created"});
}

TEST(PhraseEditorNoteMenu, CommandsNotifyButSelectingDoesNot)
{
	FakeEditor editor;
	ScriptedMenus menus;
	RecordingWindow recording;
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->SetTargetWindow(recording.window.Get());
	element->SetNotifyMessage(new PMessage(FourCC('n', 'o', 't', 'e')));
	element->SetNoteSelectionWhat(FourCC('P', 'E', 'n', '!'));
	element->SetScale(CMajor());
	element->SetChord(ChordOf({60, 64, 67}));
	auto placement =
		MakePlacement(0, 1024, {{0, 64, 64}, {180, 64, 65}, {330, 64, 67}, {500, 64, 69}});
	element->AddPhrase(placement.get());

	// x 150 is far to the right of the last note, which ends at tick 564, so the menu opens for
	// the editor and not for a note.
	element->MouseDown(
		UIMouseEvent(PPoint(150, 40), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	ASSERT_EQ(menus.shown.size(), 14u);
	EXPECT_EQ(menus.shown[8], "(Convert Selection To Relative Form)") << "nothing selected";
	EXPECT_EQ(menus.shown[9], "(Remove Selection)");

	menus.answer = "Select All Notes";
	element->MouseDown(
		UIMouseEvent(PPoint(150, 40), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	EXPECT_EQ(placement->GetEditCopy()->CountSelected(), 4);
	menus.answer = "Deselect All Notes";
	element->MouseDown(
		UIMouseEvent(PPoint(150, 40), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	EXPECT_EQ(placement->GetEditCopy()->CountSelected(), 0);
	// Selecting changes no phrase data: the two commands send the selection code twice and the
	// change message not once.
	EXPECT_EQ(recording.Count(FourCC('n', 'o', 't', 'e')), 0);
	EXPECT_EQ(recording.Count(FourCC('P', 'E', 'n', '!')), 2);

	// The > leads ScriptedMenus into the submenu of the first label.
	menus.answer = "Quantize To>Triplets";
	element->MouseDown(
		UIMouseEvent(PPoint(150, 40), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	// This pointer is read again after the later commands, so the test relies on them changing the
	// edit copy in place.
	const Phrase* copy = placement->GetEditCopy();
	EXPECT_EQ(copy->Events()[0].fStart, 0);
	// The starts 180, 330 and 500 each move ten ticks, to 170, 340 and 510.
	EXPECT_EQ(copy->Events()[1].fStart, 170);
	EXPECT_EQ(copy->Events()[2].fStart, 340);
	EXPECT_EQ(copy->Events()[3].fStart, 510);
	EXPECT_EQ(recording.Count(FourCC('n', 'o', 't', 'e')), 1);

	element->SelectNote(placement.get(), 2);
	menus.answer = "Convert Selection To Relative Form";
	element->MouseDown(
		UIMouseEvent(PPoint(150, 40), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	EXPECT_EQ(copy->Events()[2].fFlags & kEventAbsoluteForm, 0u);
	EXPECT_EQ(recording.LastIndex(), 2);
	menus.answer = "Remove Selection";
	element->MouseDown(
		UIMouseEvent(PPoint(150, 40), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	EXPECT_EQ(copy->CountEvents(), 3);
	// With the selected note gone, the index sent is -1 for no selection.
	EXPECT_EQ(recording.LastIndex(), -1);
	menus.answer = "Align To Beats";
	element->MouseDown(
		UIMouseEvent(PPoint(150, 40), UIMouseButton::kSecondary, 1, UIModifier::kNone));
	EXPECT_EQ(recording.Count(FourCC('X', 't', 'n', 'd')), 1);
	// Quantize, convert, remove and align make four changes; aligning also sent the extra code
	// checked above.
	EXPECT_EQ(recording.Count(FourCC('n', 'o', 't', 'e')), 4);
}

// #pragma mark - The rhythm editor

class RhythmEditor : public testing::Test {
protected:
	void SetUp() override
	{
		element = MakeElement(kPESingleRow, kPEModeRhythm, PRect(0, 0, 200, 18));
		// At 32 pixels a beat one pixel is 8 ticks, and the snap of 256 puts events on whole
		// beats.
		element->SetBeatWidth(32);
		element->SetSnapTicks(256);
		Phrase rhythm;
		rhythm.SetLength(1024);
		placement = std::make_unique<PlacedPhrase>(&rhythm);
		element->AddPhrase(placement.get());
	}
	void Click(float x, uint32 buttons = 1, std::initializer_list<PPoint> drag = {})
	{
		ScriptedInput input;
		if (drag.size() == 0)
			input.Drag({PPoint(x, 8)});
		else
			input.Drag(drag);
		element->MouseDown(
			UIMouseEvent(PPoint(x, 8), UIMouseButtonsOf(buttons), 1, UIModifier::kNone));
	}
	// The tests read the source phrase itself, so an edit that reached just a working copy would
	// fail them.
	const Phrase* Source() const { return placement->GetPhrase(); }

	FakeEditor editor;
	std::unique_ptr<PhraseEditorElement> element;
	std::unique_ptr<PlacedPhrase> placement;
};

TEST_F(RhythmEditor, ClicksCycleTheAccentAndRightClicksRemove)
{
	editor.settings["notepreview"] = 1;
	// The first click on an empty beat adds a weak event, the next two raise it, and a fourth
	// removes it. x 32 is tick 256.
	for (int8 level : {kAccentWeak, kAccentMedium, kAccentStrong}) {
		Click(32);
		ASSERT_EQ(Source()->CountEvents(), 1);
		EXPECT_EQ(Source()->Events()[0].fLevelCode, level);
		EXPECT_EQ(Source()->Events()[0].fStart, 256);
	}
	Click(32);
	EXPECT_EQ(Source()->CountEvents(), 0);
	// Four clicks but three previews: the one that removes the event is silent.
	ASSERT_EQ(editor.previews.size(), 3u);
	EXPECT_EQ(editor.previews[0].target, kPreviewRhythm);
	EXPECT_EQ(editor.previews[0].key, 60);
	EXPECT_EQ(editor.previews[0].velocity, 60);
	EXPECT_EQ(editor.previews[0].length, 16) << "a new event sounds its own length";

	// A click 100 ticks after a beat lands on it; 150 after, on the next.
	Click(32 + 12.5f);
	Click(32 + 18.75f);
	ASSERT_EQ(Source()->CountEvents(), 2);
	EXPECT_EQ(Source()->Events()[0].fStart, 256);
	EXPECT_EQ(Source()->Events()[1].fStart, 512);
	Click(64, 2);
	EXPECT_EQ(Source()->CountEvents(), 1);
	// x 150 is tick 1200, past the phrase's 1024 ticks, so no event can be under the pointer.
	Click(150, 2);
	EXPECT_EQ(Source()->CountEvents(), 0) << "a right click beside the events clears the rhythm";

	editor.previews.clear();
	editor.settings["notepreview"] = 0;
	Click(32);
	EXPECT_TRUE(editor.previews.empty());
}

TEST_F(RhythmEditor, ADraggedEventReplacesTheOneWhereItLands)
{
	Click(32);
	Click(96);
	ASSERT_EQ(Source()->CountEvents(), 2);
	// The event from tick 256 is pulled over 512 onto the one at 768. One event remains, so the
	// two are not stacked on the same tick.
	Click(32, 1, {PPoint(32, 8), PPoint(64, 8), PPoint(96, 8)});
	ASSERT_EQ(Source()->CountEvents(), 1);
	EXPECT_EQ(Source()->Events()[0].fStart, 768);
}

TEST_F(RhythmEditor, EachEditReachesTheRhythmGeneratorAndItsPanel)
{
	RecordingWindow recording;
	Modificator rhythm;
	rhythm.fCount = 1;
	element->SetTargetWindow(recording.window.Get());
	element->SetRhythmTarget(&rhythm, FourCC('G', 'M', 'a', '!'), nullptr, nullptr);
	Click(32);
	Click(96);
	EXPECT_EQ(recording.Count(FourCC('G', 'M', 'a', '!')), 2);
	// The generator's first envelope holds one point for each event of the rhythm.
	EXPECT_EQ(rhythm.Envelope(0).fCount, 2);
	EXPECT_EQ(placement->GetRendered()->CountEvents(), 2) << "regenerated";
}

// #pragma mark - Phrase envelopes

class EnvelopeModes : public SongLaneTest {
protected:
	void Press(PPoint point, uint32 buttons, uint32 clicks, std::initializer_list<PPoint> drag = {})
	{
		ResetView();
		ScriptedInput input;
		if (drag.size() == 0)
			input.Drag({point});
		else
			input.Drag(drag);
		lane->MouseDown(UIMouseEvent(point, UIMouseButtonsOf(buttons), clicks, UIModifier::kNone));
	}
	static PPoint PointAt(int32 tick, float value)
	{
		// A value is a height and not a row: 60 is the bottom edge at y 160 and 65 is y 110, half
		// a row below the middle of note 65's row.
		return PPoint(X(tick), 160.0f - (value - 60.0f) * 10.0f);
	}
	// Points come in stored order, so comparing the lists also checks that the envelope stays
	// sorted by tick.
	std::vector<std::pair<int32, float>> Points(const Modificator* envelope)
	{
		std::vector<std::pair<int32, float>> points;
		const ParamEnvelope& e = envelope->Envelope(0);
		for (int32 i = 0; i < e.fCount; i++)
			points.push_back({e.fPoints[i].fTick, e.fPoints[i].fValue});
		return points;
	}
};

TEST_F(EnvelopeModes, DoubleClicksAddAndRemovePointsAndADragPassesOverOthers)
{
	lane->SetEditMode(kPEModeGlobalEnvelope);
	Modificator* global = composition.GlobalPhraseEnvelope();
	// Drops whatever points the envelope starts with, so the lists below hold this test's own.
	global->ClearEnvelope(0);
	for (int32 tick : {256, 512, 768, 1024})
		(void)global->AddEnvelopePoint(0, tick, 65.0f);
	Press(PointAt(256, 65), 1, 1);
	EXPECT_EQ(global->Envelope(0).fCount, 4) << "a single click drags in place";
	Press(PointAt(1536, 65), 1, 1);
	EXPECT_EQ(global->Envelope(0).fCount, 4) << "a single click far away does nothing";

	Press(PointAt(512, 65), 1, 2);
	EXPECT_EQ(Points(global),
		(std::vector<std::pair<int32, float>>{{256, 65.0f}, {768, 65.0f}, {1024, 65.0f}}));

	// A double click 11 pixels from every point adds one and drags it to the right past two.
	const PPoint away = PPoint(X(256) + 11, PointAt(256, 65).y);
	// The new point starts near tick 344 and ends at 1100, passing 768 and 1024. The points it
	// passes are removed, which leaves 256 and the dragged one.
	Press(away, 1, 2, {away, PointAt(1100, 68)});
	EXPECT_EQ(Points(global), (std::vector<std::pair<int32, float>>{{256, 65.0f}, {1100, 68.0f}}));
	EXPECT_FALSE(track->HasOwnPhraseEnvelope()) << "mode 5 leaves the tracks alone";

	ScriptedMenus menus;
	Press(PointAt(2000, 65), 2, 1);
	// The global envelope has no menu; the track mode in the next test does.
	EXPECT_EQ(menus.opened, 0);
}

TEST_F(EnvelopeModes, ATrackTakesItsOwnEnvelopeWhenEditedAndTheMenuReturnsIt)
{
	lane->SetEditMode(kPEModeTrackEnvelope);
	// The track's envelope is then given a point of its own, so that it differs from the global
	// one and the return to it can be seen.
	track->CopyGlobalPhraseEnvelope();
	Modificator* own = track->PhraseEnvelope();
	own->ClearEnvelope(0);
	(void)own->AddEnvelopePoint(0, 512, 66.0f);
	// The drag moves the point by 128 ticks and from 66 to 70, and this edit is what makes the
	// envelope the track's own.
	Press(PointAt(512, 66), 1, 1, {PointAt(512, 66), PointAt(640, 70)});
	EXPECT_TRUE(track->HasOwnPhraseEnvelope());
	EXPECT_EQ(Points(own), (std::vector<std::pair<int32, float>>{{640, 70.0f}}));

	ScriptedMenus menus;
	menus.answer = "Use Global Phrase Envelope";
	Press(PointAt(2000, 65), 2, 1);
	EXPECT_FALSE(track->HasOwnPhraseEnvelope());
	// The same object is read again: its points must be the global ones now, and not just the flag
	// cleared.
	EXPECT_EQ(Points(own), Points(composition.GlobalPhraseEnvelope()));
}
