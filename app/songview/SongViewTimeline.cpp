// Presses on the timeline row: dragging the play cursor, selecting a range of the song (which
// selects the sections under it and sets the song player's range), dragging the end of the
// song to add or remove beats, the horizontal zoom drag, and the timeline inspector; and the two
// drags of a lane's size: its height and the beat width, and the lane's note rows.
#include "SongView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/controls/EditorCodes.h"
#include "app/controls/MouseTracking.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TimelineCommands.h"
#include "app/edits/TrackHeaderCommands.h"
#include "app/panels/UIInspector.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/TickGrid.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "SongViewLaneOptions.h"
#include "SongViewServices.h"

namespace {

constexpr int32 kBeatTicks = 256;
// Limits of the beat width in pixels, which the zoom drag in DragTrackHeight clamps to.
constexpr int32 kMinBeatWidth = 4;
constexpr int32 kMaxBeatWidth = 1024;

float RoundOffset(float value)
{
	// An exact half goes down, as 0.499 is added instead of 0.5: 2.5 becomes 2 and 2.6 becomes 3.
	return std::floor(value + 0.499f);
}

// Tells the window the play cursor's new tick.
void PostTimelinePosition(UIWindow* window, int32 tick)
{
	if (window == nullptr)
		return;
	PMessage message(kSetPlayStart);
	message.AddInt32("position", tick);
	(void)window->PostMessage(&message);
}

}  // namespace

// The order of the tests decides who gets a press: a press other than the primary one opens the
// inspector, Control or Alt zooms, then come the song's end, the play cursor and last the range. A
// cursor standing within 8 pixels of the end therefore cannot be grabbed there, as the end drag
// takes the press first.
void SongView::TimelinePress(SongViewLane* lane, PPoint local, const UIMouseEvent& press)
{
	const PPoint point = press.position;
	const PRect frame = Frame();
	UIWindow* window = Window();
	if (!press.IsPrimary()) {
		PMessage open(kInspectorOpen);
		open.AddPoint("pos",
			PPoint(point.x, std::max(frame.top + (float)(lane->y + lane->height), frame.top)));
		open.AddPointer("window", window);
		_PostToInspector(kInspectTimeline, &open);
		return;
	}
	const int32 startTick = lane->startTick;
	const int32 lx = (int32)local.x - fHeaderWidth - kLaneIndent;
	// t0 is the snapped tick, held at or after the lane's start; t1 is the tick right under the
	// pointer, neither snapped nor held. The grab tests use t1, so that the grid does not shift
	// what the pointer hits.
	const int32 t0 =
		std::max(SnapTickNearest(PixelsToTicks(lx), _SongSnap()) + startTick, startTick);
	const int32 t1 = startTick + PixelsToTicks(lx);
	// The grab distances are pixels turned into ticks, so that they stay the same on screen at any
	// beat width.
	const int32 px8 = PixelsToTicks(8);
	const int32 px12 = PixelsToTicks(12);
	if (press.HoldsAny(UIModifier::kControl | UIModifier::kAlt)) {
		DragTrackHeight(lane, true, false);
		return;
	}
	const int32 end = startTick + lane->lengthTicks;
	if (end - px8 < t1 && t1 < end + px8) {
		DragTimelineEnd(lane);
		return;
	}
	MouseTracker tracker(window);
	if (-px12 < t1 - TimelinePosition() && t1 - TimelinePosition() < px12)
		_DragTimelineCursor(lane, &tracker, t1);
	else
		_DragTimelineRange(lane, &tracker, point, t0, t1, press.Shift());
}

int32 SongView::_TimelineContentX(PPoint at) const
{
	// From window to content coordinates: with the frame's left at 100 and a scroll of 50.4, a
	// pointer at 300 gives 300 - 100 + 50 = 250.
	return (int32)(at.x - Frame().left + RoundOffset(ScrollOffset().x));
}

void SongView::_DragTimelineCursor(SongViewLane* lane, MouseTracker* tracker, int32 t1)
{
	const int32 startTick = lane->startTick;
	SetTimelinePosition(t1, true, false);
	int32 t = t1;
	PPoint at;
	while (tracker->Poll(&at)) {
		// The cursor follows the pointer without snapping, but stays between the lane's first tick
		// and its end, both included.
		t = std::clamp(startTick
				+ PixelsToTicks(_TimelineContentX(at) - fHeaderWidth - kLaneIndent),
			startTick, startTick + lane->lengthTicks);
		SetTimelinePosition(t, true, false);
		_RepaintNow();
		tracker->Pause(MouseTracker::kWaitPause);
	}
	SetTimelinePosition(t, false, false);
	// The window hears of the new position once, after the release, not at each step of the drag.
	PostTimelinePosition(Window(), t);
}

// One end of the range is the anchor and stays, the other follows the pointer. Each step stores
// the range and selects its sections; the player and the other listeners get the result only from
// _FinishTimelineRange.
void SongView::_DragTimelineRange(SongViewLane* lane, MouseTracker* tracker, PPoint point, int32 t0,
	int32 t1, bool shift)
{
	const PRect frame = Frame();
	const int32 startTick = lane->startTick;
	const int32 px12 = PixelsToTicks(12);
	SongViewServices* host = SongViewHost();
	bool active = false;
	int32 rangeStart = 0, rangeEnd = 0;
	host->GetTimelineRange(&active, &rangeStart, &rangeEnd);
	// Pressed on an end of the range, the other end stays.
	const bool grabStart = -px12 < t1 - rangeStart && t1 - rangeStart < px12;
	// When both ends are within reach, the start wins.
	const bool grabEnd = !grabStart && -px12 < t1 - rangeEnd && t1 - rangeEnd < px12;
	SetTimelinePosition(t0, false, false);
	_RepaintNow();
	PostTimelinePosition(Window(), t0);
	// Shift turns snapping off for both ends: the anchor is then the raw tick, and the grid below
	// is one tick.
	int32 anchor = shift ? t1 : t0;
	if (grabStart)
		anchor = rangeEnd;
	else if (grabEnd)
		anchor = rangeStart;
	const PRect ruler(frame.left + (float)fHeaderWidth, frame.top + (float)lane->y, frame.right,
		frame.top + (float)(lane->y + lane->height));
	_RepaintNow(ruler);
	const PRect rows(ruler.left, ruler.top, ruler.right, ruler.bottom + (float)fRulerHeight);
	bool made = false;
	int32 t = t0;
	PPoint at = point;
	// No real x has this value, so the first pass always handles the press point itself, before
	// the tracker is polled.
	int32 previousX = INT32_MIN;
	const int32 grid = shift ? 1 : _SongSnap();
	bool down = true;
	while (down) {
		const int32 x = _TimelineContentX(at);
		if (x != previousX) {
			previousX = x;
			t = SnapTickNearest(PixelsToTicks(x - fHeaderWidth - kLaneIndent), grid) + startTick;
			// The pointer may cross the anchor, as the lower tick becomes the start: with the
			// anchor at 1024, a pointer at 2048 gives 1024 to 2048 and one at 512 gives 512 to
			// 1024. On the anchor itself the last range is kept, so an empty one is never stored
			// here.
			if (t != anchor) {
				rangeStart = std::min(t, anchor);
				rangeEnd = std::max(t, anchor);
				made = true;
				_SelectTimelineRange(rangeStart, rangeEnd);
			}
			_RepaintNow(rows);
		}
		tracker->Pause(MouseTracker::kWaitPause);
		down = tracker->Poll(&at);
	}
	_FinishTimelineRange(made, t, rangeStart, rangeEnd);
}

void SongView::_SelectTimelineRange(int32 rangeStart, int32 rangeEnd)
{
	SongViewHost()->SetTimelineRange(true, rangeStart, rangeEnd);
	SelectSectionsInRange(rangeStart, rangeEnd, Window());
}

void SongView::_FinishTimelineRange(bool made, int32 t, int32 rangeStart, int32 rangeEnd)
{
	SongViewServices* host = SongViewHost();
	bool active = false;
	if (!made) {
		// A click with no range made places the cursor and takes the range away.
		host->SetTimelineRange(false, rangeStart, rangeEnd);
		SetTimelinePosition(t, false, false);
		_Publish(kFragmentSelectionChanged, nullptr, false);
		PostTimelinePosition(Window(), t);
	} else {
		active = rangeStart < rangeEnd;
		host->SetTimelineRange(active, rangeStart, rangeEnd);
	}
	// Without an active range the player gets 0 and -1, an end before its start, in place of the
	// two ticks.
	if (RTSongRenderer* player = EditorSongPlayer()) {
		if (active)
			player->SetRange(rangeStart, rangeEnd);
		else
			player->SetRange(0, -1);
	}
	_PublishOnRoot(kTimelineRangeChanged, nullptr, false);
	Invalidate(false);
}

// While the button is down only the lane record changes, to show the new length. The song itself
// is edited once, after the release, by the difference from the original length.
void SongView::DragTimelineEnd(SongViewLane* lane)
{
	const int32 grid = _StructureGrid();
	const int32 startTick = lane->startTick;
	const int32 laneX = lane->x;
	MouseTracker tracker(Window());
	PPoint at;
	(void)tracker.Poll(&at);
	(void)SetCursorShape(UI_CURSOR_SIZE_WE);
	const int32 origLength = lane->lengthTicks;
	int32 last =
		SnapTickNearest(startTick + PixelsToTicks(_TimelineContentX(at) - laneX - kLaneIndent),
			grid);
	int32 length = origLength;
	// The index is kept, not the pointer: each step looks the record up again under the hierarchy
	// lock and stops when it is gone.
	int32 laneIndex = (int32)(lane - fLanes.get());
	while (true) {
		tracker.Pause(MouseTracker::kWaitPause);
		if (!tracker.Poll(&at))
			break;
		const int32 offset = PixelsToTicks(_TimelineContentX(at) - laneX - kLaneIndent);
		const int32 raw = startTick + offset;
		if (raw == last)
			continue;
		// The song keeps one beat at least: it never becomes empty or negative.
		length = std::max(SnapTickNearest(offset, kBeatTicks), kBeatTicks);
		{
			// The animation thread may be drawing the lanes meanwhile.
			UIHierarchyLocker locker(Window());
			SongViewLane* timeline = LaneRecordAt(laneIndex);
			if (timeline == nullptr)
				break;
			timeline->lengthTicks = length;
			const int32 shown = std::max(raw - startTick, kBeatTicks);
			// The second remainder keeps the result in 0 to 255 for negative ticks too: -10 gives
			// -10, then 246.
			const int32 inBeat = ((raw % kBeatTicks) + kBeatTicks) % kBeatTicks;
			// The drawn end sticks to the beat when less than 64 ticks from it and follows the
			// pointer otherwise. From start 0, a pointer at 1060 is 36 ticks into its beat and
			// shows 1024; at 1124 it is 100 ticks in and shows 1124, though the length to be
			// applied is still 1024.
			timeline->width =
				(inBeat < 64 || inBeat > 192 ? TicksToPixels(length) : TicksToPixels(shown))
				+ kLaneIndent;
		}
		_RepaintNow();
		last = raw;
	}
	// From start 0, a drag from 4096 to 3072 gives -1024 and cuts the song between 3072 and 4096.
	// With no difference the view is still updated, as the drag may have left the lane's width
	// between two beats.
	const int32 delta = length - origLength;
	const int32 oldEnd = startTick + origLength;
	if (delta < 0)
		_ShortenSong(oldEnd + delta, oldEnd);
	else if (delta > 0)
		_LengthenSong(oldEnd, delta);
	else
		Update();
	(void)RestoreCursor();
}

void SongView::_ShortenSong(int32 newEnd, int32 oldEnd)
{
	ChangeNotice notice(_RootContext(), false);
	{
		// The lanes name what the change deletes: the window draws them no more until they are
		// built again.
		UIHierarchyLocker hierarchy(Window());
		if (ShortenSongTo(newEnd, oldEnd, Window()))
			Rebuild();
	}
}

void SongView::_LengthenSong(int32 oldEnd, int32 delta)
{
	// Declared before the locker, the notice is destroyed after it, when the hierarchy lock has
	// been released.
	ChangeNotice notice(_RootContext(), false);
	UIHierarchyLocker hierarchy(Window());
	if (LengthenSongAtEnd(oldEnd, delta, Window()))
		Rebuild();
}

namespace {

// The height a drag gives a lane, noted for the song to keep; the group track's the view keeps.
void NoteDraggedHeight(const SongViewLane& lane, int32 size, int32* groupHeight,
	std::vector<LaneHeightChange>* changes)
{
	// The lane's kind decides what the change names besides the track: an envelope and its
	// parameter, a controller, or nothing more. Lanes whose height is not stored return before
	// anything is added to the list.
	LaneHeightChange change;
	change.height = size;
	switch (lane.kind) {
		case kLaneTrack:
			// A drum track's lane is as tall as its keys.
			if (lane.track == nullptr || lane.track->Kind() == kTrackKindPercussion)
				return;
			break;
		case kLaneEnvelope:
			if (lane.envelope == nullptr || lane.paramIndex < 0
				|| lane.paramIndex >= kModificatorMaxParams)
				return;
			change.envelope = lane.envelope;
			change.paramIndex = lane.paramIndex;
			break;
		case kLaneController:
			if (lane.controller == nullptr)
				return;
			change.controller = lane.controller;
			break;
		case kLaneGroupTrack:
			// The group track's height is the view's own, not the song's.
			*groupHeight = size;
			return;
		default:
			return;
	}
	// Envelope and controller lanes get here without their track having been tested.
	if (lane.track == nullptr)
		return;
	change.trackID = lane.track->ID();
	changes->push_back(change);
}

}  // namespace

// The installed services are asked first, and the view drags only when they decline. With zoom the
// horizontal movement sets the beat width, with height the vertical one sets the lane's height;
// both can be on at once.
void SongView::DragTrackHeight(SongViewLane* lane, bool zoom, bool height)
{
	if (lane == nullptr || SongViewHost()->DragTrackHeight(this, *lane, zoom, height))
		return;
	MouseTracker tracker(Window());
	PPoint press;
	if (!tracker.Poll(&press))
		return;
	const int32 laneIndex = (int32)(lane - fLanes.get());
	// Each step is worked out from the sizes at the press, not from the step before, so rounding
	// does not add up over the drag.
	const int32 startWidth = fBeatWidth;
	const int32 startHeight = lane->height;
	PPoint at = press;
	PPoint last = press;
	(void)SetCursorShape(height && !zoom ? UI_CURSOR_SIZE_NS : UI_CURSOR_SIZE_ALL);
	while (tracker.Poll(&at)) {
		if (at != last) {
			last = at;
			std::vector<LaneHeightChange> changes;
			{
				// Under the hierarchy lock: the animation thread may be drawing the lanes. The
				// track the lane shows is read under the song lock and named by its ID.
				UIHierarchyLocker locker(Window());
				SongRead read;
				SongViewLane* current = LaneRecordAt(laneIndex);
				if (!read.IsLocked() || current == nullptr)
					break;
				if (zoom) {
					// One pixel is one percent of the starting width: from 40, a move of 50 to the
					// right gives 40 * 150 / 100 = 60. A move of 100 or more to the left gives
					// zero or less, which the clamp raises to the minimum.
					const int32 width = startWidth * (100 + (int32)(at.x - press.x)) / 100;
					fBeatWidth = std::clamp(width, kMinBeatWidth, kMaxBeatWidth);
				}
				// The height is kept at 16 or more before it is bounded: a lane of 40 dragged up
				// by 30 asks for 16, not 10.
				if (height)
					NoteDraggedHeight(*current,
						BoundedLaneHeight(std::max(startHeight + (int32)(at.y - press.y), 16)),
						&fGroupTrackHeight, &changes);
			}
			// Stored after the block above has released the hierarchy lock and the song read. The
			// list is empty when only the beat width or the group track's height changed.
			if (!changes.empty())
				(void)StoreLaneHeights(changes, Window());
			Update();
			_RepaintNow();
		}
		tracker.Pause(MouseTracker::kWaitPause);
	}
	(void)RestoreCursor();
}

void SongView::DragLaneZoom(SongViewLane* lane, PPoint point, int32 button, int32 clicks)
{
	(void)point;
	(void)button;
	if (lane == nullptr || lane->editor == nullptr
		|| SongViewHost()->DragLaneZoom(this, *lane, clicks))
		return;
	PhraseEditorElement* editor = lane->editor;
	// A repeated click starts no drag: it scrolls by the current offset negated, which takes the
	// note rows back to offset zero.
	if (clicks > 1) {
		editor->ScrollPixels(-(float)editor->YOffset());
		editor->UpdateNoteRange();
		Update();
		return;
	}
	MouseTracker tracker(Window());
	PPoint press;
	if (!tracker.Poll(&press))
		return;
	// Read once, so that pressing or releasing Shift during the drag does not switch between
	// zooming and scrolling.
	const bool shift = UIHolds(tracker.ModifierKeys(), UIModifier::kShift);
	float lastY = press.y;
	PPoint at = press;
	(void)SetCursorShape(UI_CURSOR_SIZE_NS);
	while (tracker.Poll(&at)) {
		// Four pixels make one row. The division drops the fraction and lastY moves only with a
		// step, so slow movement adds up: 3 pixels do nothing, and 2 more make one row.
		const int32 rows = (int32)((at.y - lastY) / 4.0f);
		if (rows != 0) {
			lastY = at.y;
			if (shift)
				editor->ZoomSteps(-rows);
			else
				editor->ScrollNotes(rows);
			editor->UpdateNoteRange();
			_RepaintNow();
		}
		tracker.Pause(MouseTracker::kWaitPause);
	}
	(void)RestoreCursor();
}
