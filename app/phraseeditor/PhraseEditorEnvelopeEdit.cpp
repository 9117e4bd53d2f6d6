// The phrase envelope modes of the song lanes: picking, dragging, adding and removing points of
// the global phrase envelope (mode 5) or of the lane's track (mode 6), and the menu that returns a
// track to the global envelope.
#include <cmath>

#include "app/controls/MouseTracking.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "phrases/Modificator.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"

namespace {

// The distance is taken in a straight line in element coordinates and must be strictly smaller
// than this: a press 6 across and 8 down from a point is exactly 10 away and misses it.
constexpr float kPickRadius = 10.0f;

}  // namespace

// The first track decides in both modes: without it, or when it is an audio track, there is
// nothing to edit, and the global envelope is reached through that track's composition. Any mode
// other than kPEModeTrackEnvelope resolves to the global envelope, so callers must check for null.
Modificator* PhraseEditorElement::_EditedEnvelope() const
{
	Track* track = TrackAt(0);
	if (track == nullptr || track->Kind() == kTrackKindAudio)
		return nullptr;
	if (fEditMode == kPEModeTrackEnvelope)
		return track->PhraseEnvelope();
	Composition* composition = CompositionOfTrack(track);
	return composition != nullptr ? composition->GlobalPhraseEnvelope() : nullptr;
}

void PhraseEditorElement::_RenderEnvelopeChange()
{
	Track* track = TrackAt(0);
	if (track == nullptr)
		return;
	if (fEditMode == kPEModeTrackEnvelope) {
		// Any edit in this mode makes the envelope the track's own, even if the track followed the
		// global one until now. EnvelopeMenu clears the flag again.
		track->SetHasOwnPhraseEnvelope(true);
		track->Invalidate(0, kTrackRangeEnd);
		track->Render(0, kTrackRangeEnd, track->CurrentEventBuffer(), false);
		return;
	}
	if (Composition* composition = CompositionOfTrack(track)) {
		{
			// The structure lock covers only the invalidation. The inner block ends first, so
			// RenderAll runs after this lock has been released.
			PAutoLocker locker(composition->StructureLock());
			composition->InvalidateRange(0, kTrackRangeEnd);
		}
		(void)composition->RenderAll(0, kTrackRangeEnd, 0, false);
	}
}

// A press on a point drags it, or removes it on a double click. A press elsewhere adds a point
// only when the click count is 2, and the same press then goes on to drag the new point.
void PhraseEditorElement::EnvelopeMouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const uint32 clicks = event.clicks;
	Modificator* envelope = _EditedEnvelope();
	if (envelope == nullptr)
		return;
	const int32 pressTick = XToSnappedTick(point.x, 1, false);
	const float pressValue = YToNoteF(point.y, true);
	int32 picked = -1;
	const ParamEnvelope& points = envelope->Envelope(0);
	// The search stops at the first point within reach, so where two points lie close together the
	// lower index wins, even if the other is nearer.
	for (int32 i = 0; i < points.fCount && picked < 0; i++) {
		const float dx = TickToX(points.fPoints[i].fTick) - point.x;
		const float dy = NoteToY(points.fPoints[i].fValue) - point.y;
		if (std::sqrt(dx * dx + dy * dy) < kPickRadius)
			picked = i;
	}
	if (picked >= 0) {
		if (event.IsDoubleClick()) {
			envelope->RemoveEnvelopePoint(0, picked);
			_RenderEnvelopeChange();
			if (UIWindow* window = TargetWindow())
				window->InvalidateAll();
			return;
		}
		_DragEnvelopePoint(picked, point);
		return;
	}
	// The first press of a double click leaves the envelope as it is.
	if (clicks != 2)
		return;
	const int32 added = envelope->AddEnvelopePoint(0, pressTick, pressValue);
	_RenderEnvelopeChange();
	RedrawNow(true);
	_DragEnvelopePoint(added, point);
}

// Runs a modal loop until Poll returns false. Each movement writes the new position into the
// envelope, then renders and redraws, so the change is heard and seen during the drag and not only
// at its end.
void PhraseEditorElement::_DragEnvelopePoint(int32 index, PPoint press)
{
	Modificator* envelope = _EditedEnvelope();
	MouseTracker tracker(TargetWindow());
	TrackerScope scope(&fTracker, &tracker);
	PPoint point;
	PPoint last = press;
	while (tracker.Poll(&point)) {
		ParamEnvelope* points = envelope->EditEnvelope(0);
		// Since last starts at the press position, holding the button without moving changes and
		// renders nothing. The index is checked on every round because the list may have shrunk in
		// the round before.
		if ((point.x != last.x || point.y != last.y) && points != nullptr && index >= 0
			&& index < points->fCount) {
			points->fPoints[index].fTick = XToSnappedTick(point.x, 1, false);
			points->fPoints[index].fValue = YToNoteF(point.y, false);
			// Removing points can shift the dragged one, so the loop must go on with the returned
			// index or it would move a different point.
			index = envelope->RemovePointsPassedBy(0, index);
			_RenderEnvelopeChange();
			RedrawNow(true);
			last = point;
		}
		tracker.Pause(MouseTracker::kDragPause);
	}
}

void PhraseEditorElement::EnvelopeMenu(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	if (fEditMode != kPEModeTrackEnvelope)
		return;
	PMenu menu;
	menu.AddItem(new PMenuItem("Use Global Phrase Envelope", nullptr));
	UIWindow* window = TargetWindow();
	const PPoint where = window != nullptr ? window->ConvertToScreen(point) : point;
	Track* track = TrackAt(0);
	// The menu has a single item, so any result other than null means that it was chosen.
	if (menu.Go(where, window) == nullptr || track == nullptr)
		return;
	track->CopyGlobalPhraseEnvelope();
	// _RenderEnvelopeChange can't serve here, since it would set this flag to true again. The
	// copy, the flag and the rendering are therefore done one by one.
	track->SetHasOwnPhraseEnvelope(false);
	track->Invalidate(0, kTrackRangeEnd);
	track->Render(0, kTrackRangeEnd, track->CurrentEventBuffer(), false);
	if (window != nullptr)
		window->InvalidateAll();
}
