// The modal drags of the piano roll, driven by a scripted pointer: resizing and moving notes,
// rhythm events and rubber bands, and how every drag leaves its phrases however it ends.
#include <set>

#include <gtest/gtest.h>

#include "platform/PlatWindowHeadless.h"
#include "ui/core/UICursor.h"
#include "ui/core/UITestSupport.h"

#include "PhraseEditorInteractionSupport.h"

using namespace interaction;

namespace {

// Every note inside its phrase, in start order and of some length; positions in the song.
void ExpectConsistent(Track* track, int32 songEnd)
{
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		PlacedPhrase* placement = track->PhraseAt(i);
		SCOPED_TRACE(testing::Message() << "phrase at " << placement->GetPosition());
		EXPECT_GE(placement->GetPosition(), 0);
		EXPECT_LT(placement->GetPosition(), songEnd);
		for (const Phrase* copy :
			{(const Phrase*)placement->GetPhrase(), (const Phrase*)placement->GetEditCopy()}) {
			for (int32 e = 0; e < copy->CountEvents(); e++) {
				const PhraseEvent& note = copy->Events()[e];
				EXPECT_GE(note.fStart, 0);
				EXPECT_GE(note.fLength, 1);
				EXPECT_LE(note.End(), placement->GetLength());
				if (e > 0) {
					EXPECT_LE(copy->Events()[e - 1].fStart, note.fStart);
				}
			}
		}
	}
}

}  // namespace

// #pragma mark - Resizing

TEST(PhraseEditorResizeDrag, SnapsAndKeepsTheShortestLength)
{
	struct Case {
		int32 snap;
		float dx;  // pixels; 8 ticks each
		int32 length;
	};
	const std::vector<Case> cases = {
		{64, -12.5f, 64},  // SnapTickNearest(0, 64) = 0, raised to 16, then to the snap step
		{8, -11.25f, 16},  // 10 ticks snap to 8; the 16-tick minimum wins
		{64, 8, 192},      // 164 to the nearest 64
		{1, 3, 124},
	};
	for (const Case& c : cases) {
		FakeEditor editor;
		auto element = MakeElement(0, kPEModePhraseEditor);
		element->SetSnapTicks(c.snap);
		auto placement = MakePlacement(0, 1024, {{0, 100, 64}});
		placement->GetEditCopy()->SelectAll();
		element->AddPhrase(placement.get());
		ScriptedInput input;
		const PPoint press(12, 115);
		input.Drag({press, PPoint(press.x + c.dx, press.y)});
		EXPECT_TRUE(element->DragResizeNotes(press, false));
		EXPECT_EQ(placement->GetEditCopy()->Events()[0].fLength, c.length) << "snap " << c.snap;
		EXPECT_EQ(input.paused, 2 * MouseTracker::kDragPause);
	}
}

TEST(PhraseEditorResizeDrag, APointerOutsideTheGridChangesNothingUntilItReturns)
{
	FakeEditor editor;
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->SetSnapTicks(1);
	auto placement = MakePlacement(0, 1024, {{0, 100, 64}});
	placement->GetEditCopy()->SelectAll();
	element->AddPhrase(placement.get());
	ScriptedInput input;
	input.Drag({PPoint(12, 115), PPoint(40, -30), PPoint(60, 400)});
	EXPECT_FALSE(element->DragResizeNotes(PPoint(12, 115), false));
	EXPECT_EQ(placement->GetEditCopy()->Events()[0].fLength, 100);
}

// #pragma mark - Moving

class MoveDrag : public SongLaneTest {
protected:
	// The lane in the window, drawn whole, with a placement's note selected.
	void Show(UIWindow* window, PlacedPhrase* placement, int32 note)
	{
		ASSERT_TRUE(window->LockHierarchy());
		window->RootElement()->AddChild(lane.get());
		PlaceElement(lane.get(), PRect(0, 0, 512, 160));
		ResetView();
		lane->SelectNote(placement, note);
		window->UnlockHierarchy();
		window->InvalidateRect(lane->Frame(), UIInvalidate::kNow, lane.get());
	}
	// The drag from press, the steps scripted; the lane leaves the window after it.
	bool DragInWindow(UIWindow* window, PPoint press)
	{
		if (!window->LockHierarchy())
			return false;
		const bool moved = lane->DragMoveNotes(press, false);
		window->RootElement()->RemoveChild(lane.get());
		window->UnlockHierarchy();
		return moved;
	}
	// What the steps repainted, against a whole draw of the lane now.
	void ExpectStepsDrewTheWhole(UIWindow* window, int32* compared)
	{
		PBitmap* back = window->BackView();
		const PRect frame = lane->Frame();
		std::vector<uint32> stepped, whole;
		for (int32 y = (int32)frame.top; y < (int32)frame.bottom; y++)
			for (int32 x = (int32)frame.left; x < (int32)frame.right; x++)
				stepped.push_back(back->GetPixel(x, y));
		window->InvalidateRect(frame, UIInvalidate::kNow, lane.get());
		for (int32 y = (int32)frame.top; y < (int32)frame.bottom; y++)
			for (int32 x = (int32)frame.left; x < (int32)frame.right; x++)
				whole.push_back(back->GetPixel(x, y));
		int32 differing = 0;
		PRect where;
		const int32 width = (int32)frame.Width();
		for (size_t i = 0; i < whole.size(); i++) {
			if (stepped[i] == whole[i])
				continue;
			differing++;
			const PPoint at(frame.left + (float)((int32)i % width),
				frame.top + (float)((int32)i / width));
			where = where.IsValid() ? (where | PRect(at, at)) : PRect(at, at);
		}
		EXPECT_EQ(differing, 0) << "after step " << *compared << ", from (" << where.left << ", "
								<< where.top << ") to (" << where.right << ", " << where.bottom
								<< ")";
		(*compared)++;
	}
};

TEST_F(MoveDrag, AbsoluteNotesFollowTheRowsAndRelativeOnesKeepTheirPitch)
{
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 128, 60), ChordTone(256, 128, 1)});
	ASSERT_EQ(EditNote(placement, 1).fKey, 64) << "E, the chord's second tone";
	lane->SelectAllNotes();
	ScriptedInput input;
	// Three rows up, then back down three rows and one bar on, into the F chord.
	input.Drag({At(256, 64), At(256, 67), At(1280, 64)});
	EXPECT_TRUE(lane->DragMoveNotes(At(256, 64), false));

	ASSERT_EQ(track->CountPhrases(), 1);
	PlacedPhrase* moved = track->PhraseAt(0);
	EXPECT_EQ(moved->GetPosition(), 1024);
	const Phrase* copy = moved->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 2);
	EXPECT_EQ(copy->Events()[0].fKey, 60);
	EXPECT_EQ(copy->Events()[1].fKey, 64) << "E over F: the pitch stays";
	EXPECT_EQ(copy->Events()[1].fFlags & kEventAbsoluteForm, 0u) << "still relative";
	EXPECT_EQ(moved->GetPosition() + copy->Events()[1].fStart, 1280);
	ExpectConsistent(track, composition.SongEnd());
	EXPECT_EQ(host.timeDisplays.back(), -1);
}

TEST_F(MoveDrag, EachStepRepaintsWhatItMovedAsAWholeDrawShowsIt)
{
	PlacedPhrase* placement = Place(0, 2048,
		{Absolute(0, 128, 60), ChordTone(256, 128, 1), Absolute(512, 128, 67),
			ChordTone(1280, 128, 2)});
	HeadlessWindow window(PRect(100, 100, 700, 300));
	Show(window.Get(), placement, 2);

	int32 compared = 0;
	auto compare = [&] { ExpectStepsDrewTheWhole(window.Get(), &compared); };
	ScriptedInput input;
	// Right by a sixteenth, up two rows, on into the next bar, and back over where it began.
	input.Drag({At(512, 67), At(576, 67)})
		.Then(compare)
		.Drag({At(576, 69)})
		.Then(compare)
		.Drag({At(1152, 69)})
		.Then(compare)
		.Drag({At(448, 66)})
		.Then(compare);
	EXPECT_TRUE(DragInWindow(window.Get(), At(512, 67)));
	EXPECT_EQ(compared, 4);
	EXPECT_EQ(EditNote(track->PhraseAt(0), 2).fKey, 66);
}

// Notes moved all over the lane at once repaint in pieces: one crossing the edge of a column
// (every beat here), notes far apart and close above one another, moved up and down rows and on
// over a bar, the highest moving the box's top and its label, and still notes beside and under
// them whose edges reach into the repainted pieces.
TEST_F(MoveDrag, NotesMovedFarApartRepaintAsAWholeDrawShowsThem)
{
	PlacedPhrase* placement = Place(0, 4096,
		{Absolute(0, 256, 62), Absolute(240, 64, 65), Absolute(256, 128, 62),
			Absolute(1024, 256, 64), Absolute(1100, 128, 64), Absolute(1536, 128, 69),
			Absolute(1552, 96, 67), Absolute(2000, 128, 70), Absolute(3520, 160, 61),
			Absolute(3584, 128, 61)});
	lane->SetShowPhraseNames(1);
	HeadlessWindow window(PRect(100, 100, 700, 300));
	Show(window.Get(), placement, 2);
	for (const int32 note : {1, 5, 6, 7, 9})
		lane->SelectNote(placement, note);

	int32 compared = 0;
	auto compare = [&] { ExpectStepsDrewTheWhole(window.Get(), &compared); };
	ScriptedInput input;
	// Right by a sixteenth (the note at 240 crosses the edge at 256), up two rows, back a
	// half note and down one, then on a dotted quarter and up three.
	input.Drag({At(256, 62), At(320, 62)})
		.Then(compare)
		.Drag({At(320, 64)})
		.Then(compare)
		.Drag({At(128, 63)})
		.Then(compare)
		.Drag({At(640, 66)})
		.Then(compare);
	EXPECT_TRUE(DragInWindow(window.Get(), At(256, 62)));
	EXPECT_EQ(compared, 4);
	const Phrase* copy = track->PhraseAt(0)->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 10);
	std::multiset<int32> keys;
	for (int32 i = 0; i < copy->CountEvents(); i++)
		keys.insert(copy->Events()[i].fKey);
	EXPECT_EQ(keys, (std::multiset<int32>{61, 62, 64, 64, 65, 66, 69, 71, 73, 74}))
		<< "the selected notes went four rows up";
}

// In a percussion lane the events are accent marks, which reach past their events' rects.
TEST_F(MoveDrag, PercussionEventsMovedApartRepaintWithTheirAccentMarks)
{
	lane = MakeLane(kPESingleRow, kPEModeSongNotes);
	PlacedPhrase* placement = Place(0, 4096,
		{Absolute(256, 64, 36), Absolute(320, 64, 36), Absolute(1500, 64, 36),
			Absolute(2500, 64, 36), Absolute(3000, 64, 36)});
	HeadlessWindow window(PRect(100, 100, 700, 300));
	Show(window.Get(), placement, 1);
	for (const int32 event : {2, 3, 4})
		lane->SelectNote(placement, event);

	int32 compared = 0;
	auto compare = [&] { ExpectStepsDrewTheWhole(window.Get(), &compared); };
	ScriptedInput input;
	input.Drag({PPoint(X(320), 8), PPoint(X(384), 8)})
		.Then(compare)
		.Drag({PPoint(X(640), 8)})
		.Then(compare)
		.Drag({PPoint(X(288), 8)})
		.Then(compare);
	EXPECT_TRUE(DragInWindow(window.Get(), PPoint(X(320), 8)));
	EXPECT_EQ(compared, 3);
}

// A phrase longer than its notes is fitted to them at the first step, and grows again when its
// last note is dragged past the end: the box's end and its name label change with its length.
TEST_F(MoveDrag, ALengthChangedByAStepIsRepaintedWithTheBoxAndItsLabel)
{
	PlacedPhrase* placement =
		Place(0, 3000, {Absolute(0, 128, 60), Absolute(512, 128, 67), Absolute(1280, 128, 64)});
	// A name wider than the box: its label is cut to the box's width.
	placement->GetPhrase()->SetName(
		"A phrase whose name is far wider than its box, whatever length it has");
	lane->SetShowPhraseNames(1);
	HeadlessWindow window(PRect(100, 100, 700, 300));
	Show(window.Get(), placement, 2);

	int32 compared = 0;
	std::vector<int32> lengths;
	auto compare = [&] {
		lengths.push_back(track->PhraseAt(0)->GetEffectiveLength());
		ExpectStepsDrewTheWhole(window.Get(), &compared);
	};
	ScriptedInput input;
	input.Drag({At(1280, 64), At(1312, 64)})
		.Then(compare)
		.Drag({At(2560, 64)})
		.Then(compare)
		.Drag({At(1344, 64)})
		.Then(compare);
	EXPECT_TRUE(DragInWindow(window.Get(), At(1280, 64)));
	EXPECT_EQ(compared, 3);
	// The steps did change the length, each time.
	ASSERT_EQ(lengths.size(), 3u);
	EXPECT_NE(lengths[0], 3000);
	EXPECT_GT(lengths[1], lengths[0]);
	EXPECT_LT(lengths[2], lengths[1]);
}

TEST_F(MoveDrag, AMovedNoteOfATransposedPhraseSoundsTheRowItIsDraggedTo)
{
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 128, 60), ChordTone(256, 128, 0)});
	placement->SetTranspose(2, kTransposeNotes);
	Regenerate();
	const int32 shownAbsolute = EditNote(placement, 0).fKey;
	const int32 shownRelative = EditNote(placement, 1).fKey;
	lane->SelectAllNotes();
	ScriptedInput input;
	input.Drag({At(256, shownRelative), At(256, shownRelative + 1)});
	EXPECT_TRUE(lane->DragMoveNotes(At(256, shownRelative), false));
	Regenerate();
	PlacedPhrase* moved = track->PhraseAt(0);
	EXPECT_EQ(moved->GetEditCopy()->Events()[0].fKey, shownAbsolute + 1);
	EXPECT_EQ(moved->GetEditCopy()->Events()[1].fKey, shownRelative + 1);
	EXPECT_EQ(moved->GetRendered()->Events()[1].fKey, shownRelative + 1) << "as it plays";
}

TEST_F(MoveDrag, OnlyARowChangeSoundsTheNotes)
{
	Place(0, 1024, {Absolute(0, 128, 60), Absolute(128, 128, 62)});
	lane->SelectAllNotes();
	editor.settings["notepreview"] = 8;
	{
		ScriptedInput input;
		input.Drag({At(0, 60), At(256, 60), At(512, 60)});
		EXPECT_TRUE(lane->DragMoveNotes(At(0, 60), false));
		EXPECT_TRUE(editor.previews.empty());
	}
	{
		ScriptedInput input;
		input.Drag({At(512, 60), At(512, 61)});
		EXPECT_TRUE(lane->DragMoveNotes(At(512, 60), false));
		ASSERT_EQ(editor.previews.size(), 2u);
		EXPECT_EQ(editor.previews[0].key, 61);
		EXPECT_EQ(editor.previews[0].start, 0);
		EXPECT_EQ(editor.previews[1].start, 128) << "the second note after the first";
		EXPECT_EQ(editor.previews[0].track, track);
		ASSERT_EQ(editor.stops.size(), 1u);
	}
	editor.previews.clear();
	editor.settings["notepreview"] = 255 & ~8;
	ScriptedInput input;
	input.Drag({At(512, 61), At(512, 63)});
	EXPECT_TRUE(lane->DragMoveNotes(At(512, 61), false));
	EXPECT_TRUE(editor.previews.empty());
}

TEST_F(MoveDrag, ADragEndingOutsideTheWindowLeavesTheSongConsistent)
{
	const std::vector<PPoint> ends = {PPoint(-5000, Y(62)), PPoint(9000, Y(62)),
		PPoint(X(512), 5000), PPoint(X(512), -900)};
	for (PPoint end : ends) {
		SCOPED_TRACE(testing::Message() << "released at " << end.x << "," << end.y);
		while (track->CountPhrases() > 0)
			delete track->RemovePhrase(track->PhraseAt(0), false, true);
		Place(1024, 1024, {Absolute(0, 128, 62), Absolute(384, 512, 64)});
		lane->SelectAllNotes();
		ScriptedInput input;
		input.Drag({At(1024, 62), PPoint((At(1024, 62).x + end.x) / 2, end.y), end});
		(void)lane->DragMoveNotes(At(1024, 62), false);
		ExpectConsistent(track, composition.SongEnd());
		int32 notes = 0;
		for (int32 i = 0; i < track->CountPhrases(); i++)
			notes += track->PhraseAt(i)->GetEditCopy()->CountEvents();
		EXPECT_EQ(notes, 2) << "no note is lost";
	}
}

TEST(PhraseEditorMoveDrag, OwnPhraseGrowsToNotesDraggedPastItsEnd)
{
	FakeEditor editor;
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->SetAutoExtendPhrase(1);
	element->SetSnapTicks(64);
	auto placement = MakePlacement(0, 1024, {{0, 64, 64}, {512, 64, 65}});
	element->AddPhrase(placement.get());
	placement->GetEditCopy()->SelectAll();
	ScriptedInput input;
	input.Drag({PPoint(2, 115), PPoint(600, 115)});
	EXPECT_TRUE(element->DragMoveNotes(PPoint(2, 115), true));
	EXPECT_EQ(placement->GetEditCopy()->CountEvents(), 2);
	EXPECT_GE(placement->GetLength(), placement->GetEditCopy()->Events()[1].End());
}

TEST(PhraseEditorMoveDrag, NothingSelectedIsNoDrag)
{
	auto element = MakeElement(0, kPEModePhraseEditor);
	auto placement = MakePlacement(0, 1024, {{0, 64, 64}});
	element->AddPhrase(placement.get());
	ScriptedInput input;
	input.Drag({PPoint(2, 115), PPoint(60, 95)});
	EXPECT_FALSE(element->DragMoveNotes(PPoint(2, 115), true));
	EXPECT_EQ(input.reads, 0);
}

TEST(PhraseEditorMoveDrag, AWindowClosedDuringTheDragEndsItWithThePhraseInOrder)
{
	FakeEditor editor;
	HeadlessWindow window(PRect(100, 100, 420, 340), 0x33 | UI_WINDOW_CLOSE_HIDES);
	auto* element = new PhraseEditorElement(0, kPEModePhraseEditor);
	ASSERT_TRUE(window->LockHierarchy());
	window->RootElement()->AddChild(element);
	PlaceElement(element, PRect(0, 0, 200, 160));
	element->SetTimeRange(0, 1024);
	element->SetNoteRange(75, 60);
	element->SetMaxZoom(40);
	element->SetMinVisibleNotes(1);
	element->SetHeight(160);
	element->SetZoom(10);
	element->SetBeatWidth(32);
	element->SetSnapTicks(64);
	// The window thread draws the phrase as soon as it is added.
	auto placement = MakePlacement(0, 1024, {{0, 64, 64}, {256, 64, 65}});
	element->AddPhrase(placement.get());
	placement->GetEditCopy()->Events()[0].fFlags |= kEventSelected;
	window->UnlockHierarchy();

	ScriptedInput input;
	input.Drag({PPoint(2, 115), PPoint(66, 115)})
		.Then([&] {
			// The window thread closes the window and paints meanwhile, under the lock.
			window->UnlockHierarchy();
			PlatEvent close;
			close.type = kPlatEventClose;
			window.Native()->Inject(close);
			window.Native()->WaitUntilIdle();
			EXPECT_TRUE(window->LockHierarchy());
		})
		.Drag({PPoint(150, 115), PPoint(190, 55)});
	// The drag runs on the test's thread: it edits the phrase the window thread draws.
	ASSERT_TRUE(window->LockHierarchy());
	element->HandleMouseDown(
		UIMouseEvent(PPoint(2, 115), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	window->UnlockHierarchy();
	window.Idle();

	EXPECT_LT(input.next, input.steps.size()) << "the drag read on after the close";
	const Phrase* copy = placement->GetEditCopy();
	ASSERT_EQ(copy->CountEvents(), 2);
	// The note went to 512 (x 66) and no further; the notes are in order again.
	EXPECT_EQ(copy->Events()[0].fStart, 256);
	EXPECT_EQ(copy->Events()[1].fStart, 512);
	EXPECT_NE(copy->Events()[1].fFlags & kEventSelected, 0u);
	EXPECT_FALSE(element->ModalDragActive());
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW);
	ASSERT_TRUE(window->LockHierarchy());
	window->RootElement()->RemoveChild(element);
	window->UnlockHierarchy();
	delete element;
}

// #pragma mark - Rhythm events

TEST(PhraseEditorRhythmDrag, StopsAtTheStartAndOneSnapStepBeforeTheEnd)
{
	auto element = MakeElement(kPESingleRow, kPEModeRhythm, PRect(0, 0, 200, 18));
	element->SetBeatWidth(32);
	element->SetSnapTicks(64);
	auto placement = MakePlacement(0, 1024, {{256, 64, 60, kEventChordForm, kAccentWeak}});
	element->AddPhrase(placement.get());
	struct Case {
		float x;
		int32 start;
	};
	for (const Case& c : std::vector<Case>{{300, 960}, {-300, 0}, {48, 384}}) {
		placement->GetPhrase()->Events()[0].fStart = 256;
		ScriptedInput input;
		input.Drag({PPoint(32, 8), PPoint(c.x, 8)});
		EXPECT_TRUE(element->DragRhythmEvent(PPoint(32, 8), placement.get(), 0));
		EXPECT_EQ(placement->GetPhrase()->Events()[0].fStart, c.start) << "x " << c.x;
	}
	ScriptedInput still;
	still.Drag({PPoint(32, 8), PPoint(32, 8)});
	EXPECT_FALSE(element->DragRhythmEvent(PPoint(32, 8), placement.get(), 0));
}

// #pragma mark - Rubber bands

TEST(PhraseEditorRubberBand, KeepsEightPixelsFromTheAnchorInTheDragsDirection)
{
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->BeginRubberBand(50, 50);
	EXPECT_EQ(element->RubberBand()[2], 58);
	element->UpdateRubberBand(53, 47);
	EXPECT_EQ(element->RubberBand()[2], 58);
	EXPECT_EQ(element->RubberBand()[3], 42);
	element->UpdateRubberBand(20, 90);
	EXPECT_EQ(element->RubberBand()[2], 20);
	EXPECT_EQ(element->RubberBand()[3], 90);
	element->EndRubberBand();
	EXPECT_LT(element->RubberBand()[0], 0);
}

class LaneRubberBand : public SongLaneTest {};

TEST_F(LaneRubberBand, SelectsWhatItTouchesFromScratchAndSoundsEachNewNote)
{
	// Band from tick 512 (x 64) to tick 1024 (x 128), rows 62 to 64.
	PlacedPhrase* placement = Place(0, 2048,
		{Absolute(256, 256, 63),       // ends exactly at the left tick: taken
			Absolute(1024, 64, 62),    // starts exactly at the right tick: taken
			Absolute(600, 64, 66),     // above the band
			Absolute(1100, 64, 63)});  // right of it
	editor.settings["notepreview"] = 2;
	const PPoint press(X(512), Y(64) - 4);
	const PPoint wide(X(1024), Y(62) + 4), narrow(X(700), Y(62) + 4);
	ScriptedInput input;
	// The first reading at the press point waits; the band starts at the second, grows, shrinks
	// and grows again.
	input.Drag({press, wide, wide, narrow, wide});
	lane->MouseDown(UIMouseEvent(press, UIMouseButton::kPrimary, 1, UIModifier::kNone));
	const Phrase* copy = placement->GetEditCopy();
	auto selected = [&](int32 i) { return (copy->Events()[i].fFlags & kEventSelected) != 0; };
	EXPECT_TRUE(selected(0));
	EXPECT_TRUE(selected(1));
	EXPECT_FALSE(selected(2));
	EXPECT_FALSE(selected(3));
	EXPECT_LT(lane->RubberBand()[0], 0) << "gone after the release";
	// Note 1 was taken, left behind when the band shrank to x 700, and taken again.
	int32 soundedAt62 = 0;
	for (const FakeEditor::Preview& preview : editor.previews)
		soundedAt62 += preview.key == 62 ? 1 : 0;
	EXPECT_EQ(soundedAt62, 2);
	EXPECT_EQ(editor.stops.size(), 1u) << "the sounding notes stop once per drag";
	ASSERT_FALSE(host.messages.empty());
	EXPECT_EQ(host.messages.back().noteIndex, -2) << "published on release";
}

TEST_F(LaneRubberBand, AVerticalStartShowsNoBandAndAReleaseSelectsNothing)
{
	PlacedPhrase* placement = Place(0, 1024, {Absolute(0, 256, 63)});
	ScriptedInput input;
	input.Drag({At(512, 70), At(512, 62)});
	lane->MouseDown(UIMouseEvent(At(512, 70), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_EQ(placement->GetEditCopy()->CountSelected(), 0);
	EXPECT_EQ(input.paused, 2 * MouseTracker::kWaitPause);
}

TEST(PhraseEditorRubberBandEditor, TakesOnlyNotesItsChordAndScaleResolve)
{
	FakeEditor editor;
	auto element = MakeElement(0, kPEModePhraseEditor);
	element->SetScale(CMajor());
	element->SetChord(ChordOf({60, 64, 67}));
	auto placement = MakePlacement(0, 1024, {{0, 64, 64}, {64, 64, 64}});
	// The second note resolves to no key at all.
	PhraseEvent& unresolved = placement->GetEditCopy()->Events()[1];
	unresolved.fFlags = kEventSemitoneForm;
	unresolved.fIndex = -20;
	element->AddPhrase(placement.get());
	ScriptedInput input;
	input.Drag({PPoint(150, 150), PPoint(160, 150), PPoint(0, 0)});
	element->MouseDown(
		UIMouseEvent(PPoint(150, 150), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_NE(placement->GetEditCopy()->Events()[0].fFlags & kEventSelected, 0u);
	EXPECT_EQ(placement->GetEditCopy()->Events()[1].fFlags & kEventSelected, 0u);
}
