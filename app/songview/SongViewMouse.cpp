// The song view's mouse: each press goes to the handler of the zone under it (the header
// column, a lane's corner, the timeline, the master track, the track and group-track lanes with
// their piano rolls, the envelope and controller lanes), moves set the cursor a press there
// would use and track the chord name under the pointer; and the helpers the gestures share.
#include "SongView.h"

#include <algorithm>
#include <cmath>

#include "app/controls/EditorCodes.h"
#include "app/controls/MouseTracking.h"
#include "app/edits/EditorServices.h"
#include "app/edits/PlacementCommands.h"
#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {

// The lane corner that resizes a lane, and the zones of the hover cursors.
constexpr int32 kCornerSize = 6;
// Pixels on both sides of the timeline's end that show the resize cursor.
constexpr int32 kSongEndZone = 8;
// Has the same value as the edge zone of MasterTrackPress. The two must change together, or the
// cursor would promise a drag where a press selects.
constexpr int32 kCellEdgeZone = 4;
// Polls that _HeldLongEnough makes, with a pause after each; together they set how long a hold
// takes.
constexpr int32 kHoldPolls = 50;
// Upper limit in ticks for the snap setting, 4096.
constexpr int32 kMaxSnap = 16 * 256;

float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

// Accepts null, so a lookup that found no lane can be passed in directly.
bool IsEditorLane(const SongViewLane* lane)
{
	return lane != nullptr && (lane->kind == kLaneTrack || lane->kind == kLaneGroupTrack);
}

}  // namespace

// Gives one press in the forms the handlers need. With frame.top 50, a point at y 90 and a scroll
// of 200, content.y is 290, y is 240 and fixedY is 40. Lanes that scroll use y; the timeline and
// master-track rows use fixedY.
SongView::PressPoints SongView::_PressPoints(PPoint point) const
{
	PressPoints points;
	const PRect frame = Frame();
	const PPoint scroll = ScrollOffset();
	points.window = point;
	points.sx = RoundOffset(scroll.x);
	points.sy = RoundOffset(scroll.y);
	points.content = PPoint(point.x + points.sx, point.y + points.sy);
	points.x = (int32)(points.content.x - frame.left);
	points.y = (int32)(points.content.y - frame.top);
	points.fixedY = (int32)(point.y - frame.top);
	return points;
}

// The unscrolled position is tried first and counts only if it hits one of the two fixed rows.
// With a scroll of 200, a press 20 pixels below the top reaches the timeline, although a track
// lane lies at 220.
SongViewLane* SongView::_LaneForPress(const PressPoints& points, bool headerColumn)
{
	// The timeline and master-track rows stay put when the view scrolls down.
	SongViewLane* lane =
		headerColumn ? LaneAtY(points.x, points.fixedY) : LaneAt(points.x, points.fixedY, nullptr);
	if (lane != nullptr && (lane->kind == kLaneTimeline || lane->kind == kLaneMasterTrack))
		return lane;
	return headerColumn ? LaneAtY(points.x, points.y) : LaneAt(points.x, points.y, nullptr);
}

// #pragma mark - Presses

void SongView::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const uint32 clicks = event.clicks;
	const PRect frame = Frame();
	const PressPoints points = _PressPoints(point);
	// The header column does not scroll sideways: the test uses the unscrolled x.
	if (point.x < frame.left + (float)fHeaderWidth) {
		SongViewLane* lane = _LaneForPress(points, true);
		// Keeps x unscrolled and adds the vertical scroll to y, the form both header handlers
		// expect.
		const PPoint header(point.x - frame.left, point.y - frame.top + points.sy);
		if (event.IsPrimary())
			HeaderMouseDown(lane, header, (int32)clicks);
		else
			HeaderContextClick(lane, header, (int32)clicks);
		return;
	}
	SongViewLane* lane = _LaneForPress(points, false);
	if (lane == nullptr)
		return;
	// Tested before the switch, so the resize corner takes the press away from the lane's own
	// handler. The timeline is left out, so presses there always reach TimelinePress.
	if (lane->kind != kLaneTimeline && event.IsPrimary()
		&& points.x >= lane->x + lane->width - kCornerSize
		&& points.y >= lane->y + lane->height - kCornerSize) {
		DragTrackHeight(lane, true, true);
		return;
	}
	switch (lane->kind) {
		case kLaneTimeline:
			TimelinePress(lane, PPoint((float)points.x, (float)points.y), event);
			return;
		case kLaneTrack:
		case kLaneGroupTrack:
			_LanePress(lane, points, event);
			return;
		case kLaneMasterTrack: {
			// Mixes the two forms: x with the horizontal scroll, y without the vertical one, since
			// the cells of this row move sideways only.
			const PPoint master(points.content.x - frame.left, point.y - frame.top);
			if (event.IsPrimary())
				MasterTrackPress(lane, master, (int32)clicks);
			else
				MasterTrackContextClick(lane, master);
			return;
		}
		case kLaneEnvelope:
		case kLaneController:
			// The envelope and controller lanes are the song editor's lane editor's; it is
			// handed a copy, since an update during its drag rebuilds the lane table.
			if ((lane->kind == kLaneEnvelope && lane->envelope != nullptr)
				|| (lane->kind == kLaneController && lane->controller != nullptr))
				SongViewHost()->ControllerLanePress(*lane, PPoint((float)points.x, (float)points.y),
					event.buttons, clicks);
			return;
		default:
			return;
	}
}

// The lane's editor gets the press first, in window coordinates; the view then adds its own
// gestures, in content coordinates, if the editor is in phrase mode. The order below decides which
// gesture wins: insert, inspector, resize, open, drag.
void SongView::_LanePress(SongViewLane* lane, const PressPoints& points, const UIMouseEvent& press)
{
	PhraseEditorElement* editor = lane->editor;
	if (editor == nullptr)
		return;
	const PPoint p = points.window;
	const PPoint local((float)points.x, (float)points.y);
	const bool phraseMode = editor->GetEditMode() == kPEModeSongPhrases;
	// What the press will hit, seen before the lane's own press changes the selection.
	PlacedPhrase* hit = nullptr;
	bool emptyDoubleClick = false;
	bool magnetMenu = false;
	{
		UIHierarchyLocker hierarchy(Window());
		SongRead look;
		// A missing window is accepted, but a window that cannot be locked is not; the three
		// results then keep their defaults.
		if ((hierarchy.IsLocked() || Window() == nullptr) && look.IsLocked() && phraseMode) {
			const bool found = editor->FindHitAt(p, &hit);
			// With Shift or Control held, a double click on empty space does not insert a phrase.
			emptyDoubleClick = press.IsDoubleClick() && !found
				&& !press.Holds(UIModifier::kShift | UIModifier::kControl);
			// The test of found must come first, as hit is set only by a successful search.
			magnetMenu = found && press.IsSecondary() && editor->MagnetButtonRect(hit).Contains(p);
		}
	}
	// Clears what an earlier press left behind, so the results read after MouseDown belong to this
	// one.
	editor->ClearLaneResults();
	editor->MouseDown(UIMouseEvent(p, press.buttons, press.clicks, press.modifiers));
	// The lane edits the song under the song lock and leaves the player to its host, which
	// publishes under the lock as an edit's end does.
	{
		SongRead read;
		TellSongPlayer(read.Song());
	}
	// Must be read before the second ClearLaneResults, which wipes it.
	const bool resize = editor->LaneResizeRequested();
	if (editor->LanePressHandled())
		Invalidate(false);
	editor->ClearLaneResults();
	// In the other edit modes the editor has done the whole work by now.
	if (!phraseMode)
		return;

	if (emptyDoubleClick) {
		Context* inspector = SongViewHost()->InspectorContext(kInspectPhrase);
		if (inspector == nullptr)
			return;
		PMessage insert(kInsertBrowserPhrase);
		// The snap is relative to the lane's start, which is added afterwards, as in
		// MasterTrackPress.
		const int32 tick =
			SnapTickNearest(PixelsToTicks(points.x - fHeaderWidth - kLaneIndent), _SongSnap())
			+ lane->startTick;
		insert.AddInt32("insert_pos", tick);
		insert.AddInt32("insert_note", editor->YToNote(p.y, true));
		// A lane showing several tracks cannot name one for the insertion, so it passes null.
		insert.AddPointer("insert_track",
			editor->CountTracks() <= 1 ? editor->TrackAt(0) : nullptr);
		(void)inspector->PostMessage(&insert, false);
		return;
	}
	if (press.IsSecondary()) {
		// A press on the magnet button was meant for the editor, so the inspector stays closed.
		if (!magnetMenu)
			OpenPhraseInspector(lane, local);
		return;
	}
	if (!press.IsPrimary())
		return;
	if (resize) {
		ResizePhrases(lane, local);
		return;
	}
	if (press.clicks > 1) {
		// The phrase is searched again instead of using hit, because the editor's own press came
		// in between.
		PlacementEditorOpen open(Window());
		PlacedPhrase* placement = nullptr;
		StructureUnit* unit = nullptr;
		if (open.Song() != nullptr && editor->FindHitAt(p, &placement)) {
			Track* track = static_cast<Track*>(placement->GetTrack());
			// Percussion tracks and placements outside any section are not opened.
			if (track != nullptr && track->Kind() != kTrackKindPercussion
				&& open.UnitAt(placement->GetPosition(), &unit))
				SongViewHost()->EditPhrase(placement, lane->track != nullptr ? lane->track : track,
					unit);
		}
		return;
	}
	HoldToDragPhrases(lane, local);
}

// #pragma mark - Moves

void SongView::MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage)
{
	if (transit == UITransit::kEntered || transit == UITransit::kExited) {
		if (dragMessage == nullptr)
			(void)SetCursorShape(UI_CURSOR_ARROW);
		return;
	}
	if (transit != UITransit::kInside)
		return;
	const PRect frame = Frame();
	const PressPoints points = _PressPoints(point);
	const bool header = point.x < frame.left + (float)fHeaderWidth;
	SongViewLane* lane = _LaneForPress(points, header);
	int32 cursor = UI_CURSOR_ARROW;
	bool setCursor = true;
	LaneCell* hovered = nullptr;
	if (header) {
		const bool resizable = lane != nullptr
			&& (lane->kind == kLaneGroupTrack || lane->kind == kLaneEnvelope
				|| lane->kind == kLaneController
				|| (lane->kind == kLaneTrack && lane->track != nullptr
					&& lane->track->Kind() != kTrackKindPercussion));
		// The last 4 pixels of a header resize the lane's height.
		if (resizable && points.y > lane->y + lane->height - 4 && points.x >= 0)
			cursor = UI_CURSOR_SIZE_NS;
	} else if (lane == nullptr) {
		cursor = UI_CURSOR_ARROW;
	} else if (IsEditorLane(lane)) {
		if (lane->editor != nullptr) {
			lane->editor->MouseMoved(point, UITransit::kInside, dragMessage);
			// The lane's editor chooses its own cursor. The code still runs on to the end, where a
			// chord name highlighted before loses its highlight.
			setCursor = false;
		}
	} else if (lane->kind == kLaneTimeline) {
		const int32 end = lane->x + lane->width;
		if (points.x >= end - kSongEndZone && points.x <= end + kSongEndZone) {
			if (dragMessage == nullptr)
				(void)SetCursorShape(UI_CURSOR_SIZE_WE);
			return;
		}
	} else if (lane->kind == kLaneMasterTrack) {
		for (int32 i = 0; i < lane->cellCount; i++) {
			LaneCell* cell = &lane->cells[i];
			const float x = (float)points.x;
			// The name lights up only over its text and inside its cell, using the widths stored
			// by _DrawCellName.
			if ((float)cell->x + cell->nameX < x && points.x < cell->x + cell->width
				&& x < (float)cell->x + cell->nameX + cell->nameWidth + cell->suffixWidth)
				hovered = cell;
			// This also holds for cells far to the left of the pointer; the comparison with the
			// next cell's x sorts those out. For a cell at 100 that is 80 wide, followed by one at
			// 180, x from 176 to 179 passes both.
			if (points.x >= cell->x + cell->width - kCellEdgeZone) {
				// The last cell has no successor, so leaving here also keeps the index i + 1
				// inside the table.
				if (i == lane->cellCount - 1)
					return;
				if (points.x < lane->cells[i + 1].x) {
					cursor = UI_CURSOR_SIZE_WE;
					break;
				}
			}
			// The first cell is left out, because no section lies before it.
			if (points.x >= cell->x && points.x < cell->x + kCellEdgeZone && i > 0) {
				cursor = UI_CURSOR_SIZE_WE;
				break;
			}
		}
		if (cursor == UI_CURSOR_SIZE_WE) {
			if (dragMessage == nullptr)
				(void)SetCursorShape(cursor);
			return;
		}
	} else if (points.x >= lane->x + lane->width - 4 && points.y >= lane->y + lane->height - 4) {
		cursor = UI_CURSOR_SIZE_ALL;
	}
	if (setCursor && dragMessage == nullptr)
		(void)SetCursorShape(cursor);
	// Repaints just the two cells concerned, and only on a change, so moving within one name costs
	// nothing.
	if (hovered != fHoveredCell) {
		_InvalidateCell(fHoveredCell);
		fHoveredCell = hovered;
		_InvalidateCell(hovered);
	}
}

// Null is allowed and does nothing, which covers moves to and from no cell. The top is not
// scrolled, matching the fixed row.
void SongView::_InvalidateCell(const LaneCell* cell)
{
	if (cell == nullptr)
		return;
	const PRect frame = Frame();
	const float left = frame.left - RoundOffset(ScrollOffset().x) + (float)cell->x;
	const float top = frame.top + (float)cell->y;
	InvalidateRect(PRect(left, top, left + (float)cell->width, top + (float)cell->height),
		UIInvalidate::kDeferred);
}

// #pragma mark - Shared helpers

void SongView::_Publish(const char* event, void* object, bool includeSelf)
{
	// If the target is null or not a Context, the cast gives null and the event is dropped.
	if (Context* target = dynamic_cast<Context*>(Target()))
		target->PublishEvent(event, nullptr, object, 0, nullptr, includeSelf);
}

void SongView::_RememberSelectedTrack(int32 trackID)
{
	if (EditorServices* editor = Editor())
		editor->SetSelectedTrackID(trackID);
}

// May return null, under the same condition as in _Publish.
Context* SongView::_EditorContext() const
{
	return dynamic_cast<Context*>(Target());
}

Context* SongView::_RootContext() const
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->RootContext() : nullptr;
}

void SongView::_PublishOnRoot(const char* event, void* object, bool includeSelf)
{
	if (Context* root = _RootContext())
		root->PublishEvent(event, nullptr, object, 0, nullptr, includeSelf);
}

// Without a context for that inspector the message is silently dropped.
void SongView::_PostToInspector(int32 inspector, PMessage* message)
{
	if (Context* context = SongViewHost()->InspectorContext(inspector))
		(void)context->PostMessage(message, false);
}

// With a window the area is redrawn at once, which the drag loops need to show each step; without
// one the redraw is deferred.
void SongView::_RepaintNow(PRect rect)
{
	if (UIWindow* window = Window())
		window->InvalidateRect(rect, UIInvalidate::kNow, this);
	else
		InvalidateRect(rect, UIInvalidate::kDeferred);
}

void SongView::_RepaintNow()
{
	_RepaintNow(Frame());
}

// The setting is forced into 1 to 4096: a stored 0 gives 1 and 10000 gives 4096, so the snapping
// never gets a zero step. Without an editor it is 64.
int32 SongView::_SongSnap() const
{
	EditorServices* editor = Editor();
	const int32 snap = editor != nullptr ? editor->IntSetting("snap", 64) : 64;
	return std::clamp(snap, 1, kMaxSnap);
}

// Section boundaries move in steps of 256 ticks unless the setting asks for the song's snap.
int32 SongView::_StructureGrid() const
{
	EditorServices* editor = Editor();
	const bool useSnap = editor != nullptr && editor->IntSetting("useappsnap4frag", 0) != 0;
	return useSnap ? _SongSnap() : 256;
}

// Tells a hold from a click. A release seen in the first 49 polls makes it a click; the result of
// the last poll no longer counts. It blocks for the whole hold, so a closing window is checked at
// the end and also gives false.
bool SongView::_HeldLongEnough(MouseTracker* tracker)
{
	PPoint point;
	for (int32 i = 0; i < kHoldPolls; i++) {
		if (!tracker->Poll(&point) && i < kHoldPolls - 1)
			return false;
		tracker->Pause(MouseTracker::kWaitPause);
	}
	return !tracker->WindowClosing();
}
