// The song view's coordinates: ticks and pixels, the lookups of lanes and cells, the preferred
// size, and the wheel over the lanes and over the piano keys of a track header.
#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorElement.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

TEST(SongViewGeometryTest, TicksAndPixelsFollowTheBeatWidth)
{
	FakeEditor editor;
	SongView view;
	struct Case {
		int32 beatWidth;
		int32 ticks;
		int32 pixels;
	} toPixels[] = {{32, 256, 32}, {32, 128, 16}, {32, 7, 0}, {32, -8, -1}, {10, 384, 15}};
	for (const Case& c : toPixels) {
		view.SetBeatWidth(c.beatWidth, false);
		EXPECT_EQ(view.TicksToPixels(c.ticks), c.pixels) << c.beatWidth << " " << c.ticks;
	}
	Case toTicks[] = {{32, 256, 32}, {32, 8, 1}, {32, -8, -1}, {10, 384, 15}};
	for (const Case& c : toTicks) {
		view.SetBeatWidth(c.beatWidth, false);
		EXPECT_EQ(view.PixelsToTicks(c.pixels), c.ticks) << c.beatWidth << " " << c.pixels;
	}
}

TEST(SongViewGeometryTest, LanesAndCellsAreFoundByContentPoint)
{
	SongFixture song(4);
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	song.Show();
	SongView* view = song.view.get();
	const SongViewLane* trackLane = view->LaneRecordAt(2);
	const int32 right = kSongViewHeaderWidth + trackLane->width;
	// Three pixels past the lanes' right edge: only the timeline reaches there.
	EXPECT_EQ(view->LaneAt(right + 3, 5), view->LaneRecordAt(0));
	EXPECT_EQ(view->LaneAt(right + 3, 25), nullptr);
	EXPECT_EQ(view->LaneAt(right + 3, 50), nullptr);
	EXPECT_EQ(view->LaneAt(right - 1, 50), trackLane);
	EXPECT_EQ(view->LaneAt(right - 1, 50, track), trackLane);
	// The header column lies outside every lane; LaneAtY finds the row there.
	EXPECT_EQ(view->LaneAt(20, 50), nullptr);
	EXPECT_EQ(view->LaneAtY(20, 50), trackLane);
	EXPECT_EQ(view->LaneAtY(20, 80), nullptr);

	SongViewLane* master = view->LaneRecordAt(1);
	EXPECT_EQ(view->LaneCellAt(master, kSongViewHeaderWidth + 6 + 128, 20), &master->cells[1]);
	EXPECT_EQ(view->LaneCellAt(master, kSongViewHeaderWidth + 6 + 127, 39), &master->cells[0]);
	EXPECT_EQ(view->LaneCellAt(master, kSongViewHeaderWidth + 6 + 127, 40), nullptr);
	EXPECT_EQ(view->LaneCellAt(view->LaneRecordAt(0), kSongViewHeaderWidth + 10, 5), nullptr);
}

TEST(SongViewGeometryTest, ThePreferredSizeIsTheFrameUntilTheLanesAreBuilt)
{
	SongFixture song(4, PRect(0, 0, 333, 222));
	song.view->CalcPreferredSize();
	float width = 0, height = 0;
	song.view->GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 333);
	EXPECT_EQ(height, 222);
	song.Show();
	song.view->CalcPreferredSize();
	song.view->GetPreferredSize(&width, &height);
	EXPECT_EQ(width, song.view->ContentWidth());
	EXPECT_EQ(height, 40);
}

TEST(SongViewGeometryTest, TheWheelScrollsOrZoomsTheLaneUnderItsPianoKeys)
{
	SongFixture song(4, PRect(0, 0, 600, 300));
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	track->SetHeight(120);
	song.Show();
	Canvas canvas(600, 300, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	PhraseEditorElement* editor = song.view->LaneRecordAt(2)->editor;
	ASSERT_GT(editor->KeyboardDrawnWidth(), 8.0f);
	const float keys = kSongViewHeaderWidth - 4;
	const int32 bottom = editor->ContentBottomNote();
	const float zoom = editor->Zoom();

	song.view->MouseWheel(UIMouseEvent(PPoint(keys, 80), UIMouseButton::kNone, 0,
							  UIModifier::kNone),
		1);
	EXPECT_EQ(editor->ContentBottomNote(), bottom - 4);
	song.view->MouseWheel(UIMouseEvent(PPoint(keys, 80), UIMouseButton::kNone, 0,
							  UIModifier::kNone),
		-1);
	EXPECT_EQ(editor->ContentBottomNote(), bottom);
	song.view->MouseWheel(UIMouseEvent(PPoint(keys, 80), UIMouseButton::kNone, 0,
							  UIModifier::kShift),
		1);
	EXPECT_EQ(editor->Zoom(), zoom + 1);

	// Left of the keys, over the timeline and below the last lane the wheel does nothing.
	const float zoomed = editor->Zoom();
	song.view->MouseWheel(UIMouseEvent(PPoint(40, 80), UIMouseButton::kNone, 0, UIModifier::kShift),
		1);
	song.view->MouseWheel(UIMouseEvent(PPoint(300, 10), UIMouseButton::kNone, 0,
							  UIModifier::kShift),
		1);
	song.view->MouseWheel(UIMouseEvent(PPoint(300, 250), UIMouseButton::kNone, 0,
							  UIModifier::kShift),
		1);
	EXPECT_EQ(editor->Zoom(), zoomed);
	// Over the lane itself it acts as over the keys.
	song.view->MouseWheel(UIMouseEvent(PPoint(300, 80), UIMouseButton::kNone, 0,
							  UIModifier::kShift),
		-1);
	EXPECT_EQ(editor->Zoom(), zoomed - 1);
}
