// The song view's note-row zoom and its beat-width and row-height drags.
#include "LaneDrags.h"

#include <algorithm>
#include <cmath>

#include "app/controls/MouseTracking.h"
#include "app/edits/EditorServices.h"
#include "app/edits/TrackHeaderCommands.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/songview/SongView.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PlacementServices.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

namespace {

// Runs two modal drags in the song view, each polling the mouse until its button state ends the
// loop. DragLaneZoom scrolls or zooms the notes of a phrase row through its editor, while
// DragTrackHeight changes the beat width, the row height or both. Heights are read by StoredHeight
// and written by StoreHeight, which choose the owner by the row's kind and must agree on it.
constexpr int32 kCursorWestEast = 1;
constexpr int32 kCursorNorthSouth = 2;
constexpr int32 kCursorSizeAll = 3;

void RedrawNow(SongView* view)
{
	// The repaint is immediate because the drag loops occupy the window thread.
	if (view->Window() != nullptr)
		view->Window()->InvalidateRect(view->Frame(), UIInvalidate::kNow, view);
}

// The height the row keeps, or -1 for a row that keeps none; the phrase row's is the view's.
int32 StoredHeight(SongView* view, const SongViewLane& lane)
{
	switch (lane.kind) {
		case kLaneGroupTrack:
			return view->GroupTrackHeight();
		case kLaneTrack:
			return lane.track != nullptr ? lane.track->Height() : -1;
		case kLaneEnvelope:
			return lane.envelope != nullptr && lane.paramIndex >= 0
					&& lane.paramIndex < kModificatorMaxParams
				? lane.envelope->fParams[lane.paramIndex].fLaneHeight
				: -1;
		case kLaneController:
			return lane.controller != nullptr ? lane.controller->fDefinition.fLaneHeight : -1;
		default:
			return -1;
	}
}

// The group track's height is the view's; the others are the song's, kept with it without a
// version (the quit asks). The track is named by its ID and found again under the song lock.
void StoreHeight(SongView* view, const SongViewLane& lane, int32 height)
{
	if (lane.kind == kLaneGroupTrack) {
		view->SetGroupTrackHeight(height);
		return;
	}
	if (lane.track == nullptr)
		return;
	// The change carries the track's ID plus an envelope or controller where the row shows one; a
	// plain track row needs the ID alone.
	LaneHeightChange change;
	change.trackID = lane.track->ID();
	change.height = height;
	if (lane.kind == kLaneEnvelope) {
		change.envelope = lane.envelope;
		change.paramIndex = lane.paramIndex;
	} else if (lane.kind == kLaneController)
		change.controller = lane.controller;
	else if (lane.kind != kLaneTrack)
		return;
	(void)StoreLaneHeights({change}, view->Window());
}

}  // namespace

namespace SongEditor {

int32 LaneOccurrence(SongView* view, const SongViewLane& lane)
{
	int32 occurrence = 1;
	for (int32 i = 0; i < view->CountLanes(); i++) {
		const SongViewLane* row = view->LaneRecordAt(i);
		// A caller may pass a copy whose address matches no row, so an equal position also
		// identifies the row. For a track shown in rows 2 and 5, the copy of row 5 gives 2.
		if (row == nullptr || row == &lane || (row->x == lane.x && row->y == lane.y))
			break;
		if (row->kind == lane.kind && row->track == lane.track && row->envelope == lane.envelope
			&& row->controller == lane.controller)
			occurrence++;
	}
	return occurrence;
}

void DragLaneZoom(SongView* view, SongViewLane lane, int32 clicks)
{
	PhraseEditorElement* editor = lane.editor;
	if (view == nullptr || editor == nullptr)
		return;
	// A double-click resets the scroll instead of starting a drag.
	if (clicks > 1) {
		editor->ResetVerticalScroll();
		editor->UpdateNoteRange();
		view->Update();
		return;
	}
	TrackingInput* input = CurrentTrackingInput();
	UIWindow* window = view->Window();
	(void)SetCursorShape(kCursorNorthSouth);
	PPoint point;
	UIMouseButton buttons = UIMouseButton::kNone;
	input->GetMouse(window, &point, &buttons);
	float lastY = point.y;
	while (buttons == UIMouseButton::kPrimary) {
		if (point.y != lastY) {
			const float dy = point.y - lastY;
			// Shift is read at each movement, so one drag can switch between zooming and
			// scrolling. Moving down zooms by -1, moving up by 1.
			if (UIHolds(input->ModifierKeys(), UIModifier::kShift))
				editor->ZoomSteps(dy > 0 ? -1 : 1);
			else
				editor->ScrollPixels(std::trunc(dy));
			editor->UpdateNoteRange();
			lastY = point.y;
			RedrawNow(view);
		}
		input->Pause(window, SongEditor::kLaneZoomPause);
		input->GetMouse(window, &point, &buttons);
	}
	(void)RestoreCursor();
}

void DragTrackHeight(SongView* view, SongViewLane lane, bool horizontal, bool vertical)
{
	if (view == nullptr)
		return;
	const int32 occurrence = vertical ? LaneOccurrence(view, lane) : 1;
	const int32 startHeight = StoredHeight(view, lane);
	if (lane.kind == kLaneTrack && lane.track != nullptr
		&& lane.track->Kind() == kTrackKindPercussion)
		vertical = false;
	if (!horizontal && !vertical)
		return;
	TrackingInput* input = CurrentTrackingInput();
	UIWindow* window = view->Window();
	PPoint start;
	UIMouseButton buttons = UIMouseButton::kNone;
	input->GetMouse(window, &start, &buttons);
	(void)SetCursorShape(horizontal && vertical ? kCursorSizeAll
			: horizontal                        ? kCursorWestEast
												: kCursorNorthSouth);
	const PRect frame = view->Frame();
	// The pointer's distance from the row's own left edge; together with the scroll offset it
	// gives the tick that has to stay under the pointer.
	const float anchor = start.x - frame.left - (float)lane.x;
	const int32 anchorTick =
		view->PixelsToTicks((int32)std::trunc(view->ScrollOffset().x + anchor));
	// Widths are computed from this start value, not from the last one, so rounding does not add
	// up.
	const int32 startWidth = view->BeatWidth();
	float handledDx = 0;
	float handledDy = 0;
	while (buttons != UIMouseButton::kNone) {
		input->Pause(window, SongEditor::kRowSizePause);
		PPoint point;
		input->GetMouse(window, &point, &buttons);
		if (buttons == UIMouseButton::kNone)
			break;
		const float dx = point.x - start.x;
		if (horizontal && dx != handledDx) {
			handledDx = dx;
			// With a start width of 40, 25 pixels to the right give 40 * 125 / 100 = 50. A hundred
			// or more to the left would reach zero or less, and the minimum catches that.
			const int32 width = std::max(kMinimumBeatWidth,
				(int32)std::trunc((double)startWidth * (point.x + 100 - start.x) / 100));
			if (width != view->BeatWidth()) {
				// Width 50 and tick 2560 give 500 pixels; less an anchor of 120, the scroll is
				// 380. The product is 64-bit, as it can exceed 32 bits late in a song.
				const float scrollX =
					std::max(0.0f, (float)(((int64)width * anchorTick) >> 8) - anchor);
				view->ScrollTo(PPoint(scrollX, view->ScrollOffset().y));
				view->SetBeatWidth(width, false);
				view->Update();
				RedrawNow(view);
			}
		}
		const float dy = point.y - start.y;
		if (vertical && startHeight >= 0 && dy != handledDy) {
			handledDy = dy;
			// Copies of the row above it grow as well, so the movement is shared out: 30 pixels on
			// the second occurrence add 15.
			const int32 height = std::max(kMinimumRowHeight,
				(int32)std::trunc(dy / (float)occurrence + 0.49f) + startHeight);
			if (height != StoredHeight(view, lane)) {
				StoreHeight(view, lane, height);
				view->Update();
				RedrawNow(view);
			}
		}
	}
	(void)RestoreCursor();
}

}  // namespace SongEditor
