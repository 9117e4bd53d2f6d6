// The song view's beat-width, row-height and note-row drags, driven through a scripted pointer.
#include "app/songeditor/LaneDrags.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "phrases/MIDIController.h"
#include "phrases/PlacementServices.h"

#include "SongEditorTestSupport.h"

using songeditortest::ScriptedInput;
using songeditortest::SongEditorFixture;

namespace {

// The view's own row of the track.
SongViewLane RowOf(SongView* view, Track* track)
{
	// The row is returned as a copy, so its height is the one at the time of the call. Tests that
	// change the height fetch the row anew before each drag.
	for (int32 i = 0; i < view->CountLanes(); i++) {
		const SongViewLane* row = view->LaneRecordAt(i);
		if (row->kind == kLaneTrack && row->track == track)
			return *row;
	}
	// ADD_FAILURE marks the test as failed but lets it run on, so an empty row still has to be
	// returned.
	ADD_FAILURE() << "no row of the track";
	return SongViewLane();
}

// A row further down that shows the same track again: its second occurrence.
SongViewLane SecondRowOf(Track* track)
{
	SongViewLane row;
	row.kind = kLaneTrack;
	row.track = track;
	row.x = 150;
	// Far below the view's own row, so that the drag takes this record for a later occurrence of
	// the track.
	row.y = 5000;
	row.height = track->Height();
	return row;
}

}  // namespace

TEST(LaneDragsTest, BeatWidthFollowsThePointerByOnePercentAPixelDownToItsFloor)
{
	SongEditorFixture song(8);
	Track* track = song.composition->AddTrack(nullptr);
	song.view->SetComposition(song.composition.get());
	const SongViewLane row = RowOf(song.view.get(), track);
	const int32 start = song.view->BeatWidth();
	{
		ScriptedInput input(
			{{PPoint(300, 50), 1, 0}, {PPoint(400, 50), 1, 0}, {PPoint(400, 50), 0, 0}});
		// The two flags choose what the drag changes: first the beat width, then the row height.
		// 100 pixels to the right at one percent each add the whole starting width, hence twice
		// the start.
		SongEditor::DragTrackHeight(song.view.get(), row, true, false);
	}
	EXPECT_EQ(song.view->BeatWidth(), 2 * start);

	song.view->SetBeatWidth(100, true);
	{
		// From a width of 100, 96 pixels to the left gives 4 and the way back 100 again, as the
		// distance counts from the press. The last move, 150 pixels left, would give -50 and stops
		// at the floor. Button 2 takes over midway without ending the drag.
		ScriptedInput input({{PPoint(300, 50), 1, 0}, {PPoint(204, 50), 2, 0},
			{PPoint(300, 50), 2, 0}, {PPoint(150, 50), 1, 0}, {PPoint(150, 50), 0, 0}});
		SongEditor::DragTrackHeight(song.view.get(), row, true, false);
	}
	// Any button keeps the drag going; the width never falls below 4.
	EXPECT_EQ(song.view->BeatWidth(), 4);
	EXPECT_GE(song.view->ScrollOffset().x, 0.0f);
	EXPECT_EQ(track->Height(), row.height);
}

TEST(LaneDragsTest, RowHeightGrowsByTheRoundedDistanceAndPercussionKeepsItsHeight)
{
	SongEditorFixture song(8);
	Track* track = song.composition->AddTrack(nullptr);
	song.view->SetComposition(song.composition.get());
	const int32 start = track->Height();
	struct Case {
		float dy;
		int32 change;
	};
	// The results match adding a half and cutting towards zero: -1 becomes -0.5 and then 0, -2
	// becomes -1.5 and then -1.
	for (const Case& c : {Case{10, 10}, Case{-1, 0}, Case{-2, -1}}) {
		track->SetHeight(start);
		ScriptedInput input({{PPoint(300, 100), 1, 0}, {PPoint(300, 100 + c.dy), 1, 0},
			{PPoint(300, 100 + c.dy), 0, 0}});
		SongEditor::DragTrackHeight(song.view.get(), RowOf(song.view.get(), track), false, true);
		EXPECT_EQ(track->Height(), start + c.change) << c.dy;
	}
	{
		// The second occurrence of a row grows by half the distance.
		track->SetHeight(start);
		ScriptedInput input(
			{{PPoint(300, 100), 1, 0}, {PPoint(300, 110), 1, 0}, {PPoint(300, 110), 0, 0}});
		SongEditor::DragTrackHeight(song.view.get(), SecondRowOf(track), false, true);
		// A track's height applies to both of its rows, so 5 more on each moves the lower edge of
		// the second by 10, along with the pointer.
		EXPECT_EQ(track->Height(), start + 5);
	}
	{
		track->SetHeight(start);
		// 500 pixels upwards would make the height negative; it stops at the minimum.
		ScriptedInput input(
			{{PPoint(300, 100), 1, 0}, {PPoint(300, -400), 1, 0}, {PPoint(300, -400), 0, 0}});
		SongEditor::DragTrackHeight(song.view.get(), RowOf(song.view.get(), track), false, true);
		EXPECT_EQ(track->Height(), SongEditor::kMinimumRowHeight);
	}

	track->SetHeight(start);
	track->SetKind(kTrackKindPercussion);
	const int32 width = song.view->BeatWidth();
	ScriptedInput input(
		{{PPoint(300, 100), 1, 0}, {PPoint(350, 150), 1, 0}, {PPoint(350, 150), 0, 0}});
	// Both flags are set and the pointer moves 50 pixels each way, so only the track's kind can
	// hold the height back; the width still follows.
	SongEditor::DragTrackHeight(song.view.get(), RowOf(song.view.get(), track), true, true);
	EXPECT_EQ(track->Height(), start);
	EXPECT_NE(song.view->BeatWidth(), width);
}

TEST(LaneDragsTest, ControllerLaneHeightBelongsToItsDefinition)
{
	SongEditorFixture song(8);
	Track* track = song.composition->AddTrack(nullptr);
	MIDIController* controller = track->AddControllerLane(7, 0, nullptr, kStatusControlChange, 1);
	controller->fDefinition.fLaneHeight = 40;
	song.view->SetComposition(song.composition.get());
	SongViewLane lane;
	lane.kind = kLaneController;
	lane.track = track;
	lane.controller = controller;
	lane.x = 150;
	lane.y = 6000;
	ScriptedInput input(
		{{PPoint(300, 100), 1, 0}, {PPoint(300, 120), 1, 0}, {PPoint(300, 120), 0, 0}});
	SongEditor::DragTrackHeight(song.view.get(), lane, false, true);
	// 40 plus the 20 pixels dragged, stored in the controller's definition and not in the track.
	EXPECT_EQ(controller->fDefinition.fLaneHeight, 60);

	// The phrase row's height is the view's.
	SongViewLane phraseRow;
	// This row has no track or controller, so its height can only be kept in the view.
	phraseRow.kind = kLaneGroupTrack;
	phraseRow.x = 150;
	phraseRow.y = 7000;
	const int32 start = song.view->GroupTrackHeight();
	ScriptedInput again(
		{{PPoint(300, 100), 1, 0}, {PPoint(300, 130), 1, 0}, {PPoint(300, 130), 0, 0}});
	SongEditor::DragTrackHeight(song.view.get(), phraseRow, false, true);
	EXPECT_EQ(song.view->GroupTrackHeight(), start + 30);
}

TEST(LaneDragsTest, ShiftZoomsTheNoteRowsOneStepPerMoveWhateverTheDistance)
{
	SongEditorFixture song(8);
	Track* track = song.composition->AddTrack(nullptr);
	song.view->SetComposition(song.composition.get());
	SongViewLane row = RowOf(song.view.get(), track);
	ASSERT_NE(row.editor, nullptr);
	// Read before the zoom is set by hand, as the double-click at the end must bring this value
	// back.
	const float automatic = row.editor->Zoom();
	row.editor->SetZoom(4.0f);
	{
		// Two moves upwards, one of them long: two steps.
		ScriptedInput input({{PPoint(100, 100), 1, 1}, {PPoint(100, 99), 1, 1},
			{PPoint(100, 40), 1, 1}, {PPoint(100, 40), 0, 1}});
		SongEditor::DragLaneZoom(song.view.get(), row, 1);
	}
	// The moves of 1 and 59 pixels count one step each, so 4 becomes 6; the single move down by 80
	// then takes one step back to 5.
	EXPECT_FLOAT_EQ(row.editor->Zoom(), 6.0f);
	{
		ScriptedInput input(
			{{PPoint(100, 100), 1, 1}, {PPoint(100, 180), 1, 1}, {PPoint(100, 180), 0, 1}});
		SongEditor::DragLaneZoom(song.view.get(), row, 1);
	}
	EXPECT_FLOAT_EQ(row.editor->Zoom(), 5.0f);

	// A double-click gives the row its automatic zoom and scroll again, without a drag.
	ASSERT_NE(automatic, 5.0f);
	// No script is in place for this call: the second click is handled without reading the
	// pointer.
	SongEditor::DragLaneZoom(song.view.get(), row, 2);
	EXPECT_FLOAT_EQ(row.editor->Zoom(), automatic);
	EXPECT_EQ(row.editor->YOffset(), 0);
}
