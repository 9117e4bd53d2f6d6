// The song lanes in the song view's phrase mode: selecting phrases (click, Ctrl, Shift, rubber
// band), the magnet button and menu, drawing line phrases and dragging their end points, and
// adding or removing chord tones. Moving and resizing phrases is the song view's.
#include <algorithm>
#include <cmath>

#include "app/controls/MouseTracking.h"
#include "app/edits/EditorServices.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "generators/GeneratorRegistry.h"
#include "phrases/Modificator.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"
#include "PhraseLaneHost.h"

namespace {

// Routes a press in the song lanes through a fixed order: line end points, then the magnet button
// or body of the phrase under the mouse, then the actions for an empty lane. Selection is kept as
// marks on the placements, and fLaneHost hears of changes through BroadcastPhraseSelection.
// Drawing a line and dragging an end point share one modal loop, which rewrites an envelope point,
// renders the track and normalises the phrase while the button is down. Edits to lines and magnets
// then go to the song editor and are recorded as note edits.
constexpr const char* kMagnetMenu =
	"Deactivate Magnet|Activate Magnet (Minimize Note Distance)|Activate Magnet (Approach Average "
	"Note Height Of Previous Phrase)|Activate (Highest Note Follows Envelope)|Activate (Average "
	"Note Height Follows Envelope)";
// Runs parallel to the items of kMagnetMenu: a chosen index is looked up here, so both must keep
// the same order and count.
constexpr int32 kMagnetModes[] = {0, 1, 2, 0x80, 0x81};
constexpr int32 kMagnetFollowsEnvelope = 0x80;

bool DeselectsOtherPhrases()
{
	EditorServices* editor = Editor();
	return editor != nullptr && editor->IntSetting("deselect_other_phrases", 0) != 0;
}

// The menu item of a magnet mode; -1 for a mode the menu does not have.
int32 MagnetItem(int32 mode)
{
	// The envelope modes follow the three plain ones in the menu: 0x81 gives 1 + 3 = item 4, and
	// 0x82 would give 5, which becomes -1.
	const int32 item = (mode & kMagnetFollowsEnvelope) != 0 ? (mode & 0x7F) + 3 : mode;
	return item >= 0 && item < 5 ? item : -1;
}

void SelectPhrasesInRectOf(PhraseEditorElement* element, float x0, float y0, float x1, float y1)
{
	element->SelectPhrasesInRect(x0, y0, x1, y1);
}

}  // namespace

// End points are tried first because their handles count only inside a phrase's hit area, where
// _PressPhrase would otherwise take the press. With Shift and Ctrl both held no phrase is looked
// up, so chord tones can be reached even where a phrase covers them.
void PhraseEditorElement::LanePhraseMouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const UIMouseButton buttons = event.buttons;
	const uint32 clicks = event.clicks;
	fChordEdited = 0;
	fResizeRequested = 0;
	const bool shiftCtrl = event.Holds(UIModifier::kShift | UIModifier::kControl);
	const UIModifier live = CurrentTrackingInput()->ModifierKeys();

	// The end points of line phrases, whatever the button.
	if (_PressLineEndpoint(point))
		return;
	PlacedPhrase* placement = nullptr;
	if (!shiftCtrl && FindHitAt(point, &placement)) {
		if (MagnetButtonRect(placement).Contains(point))
			_PressMagnet(placement, point, buttons);
		else
			_PressPhrase(placement, point, live);
		return;
	}
	_PressEmptyLane(point, clicks, shiftCtrl, live);
}

// Returns true when the press was on an end point, even if nothing can be dragged, so that the
// caller does not also treat it as a click on the phrase.
bool PhraseEditorElement::_PressLineEndpoint(PPoint point)
{
	PlacedPhrase* placement = nullptr;
	int32 pointIndex = -1;
	if (!FindLineEndpointAt(point, &placement, &pointIndex))
		return false;
	(void)DeselectAllPhrases(nullptr);
	// A linked placement takes the press but is not dragged; the old selection is already gone by
	// then.
	if (placement->GetLinkedOriginal() != nullptr)
		return true;
	(void)SetCursorShape(UI_CURSOR_PENCIL);
	fModalDragActive = 1;
	// FindLineEndpointAt accepts freehand lines too, but a drag is run for straight lines alone.
	// For a freehand line the press just selects the phrase and reports the edit.
	if ((placement->GetPhrase()->Flags() & kPhraseLine) != 0)
		(void)DragLineEndpoint(point, placement, pointIndex);
	fModalDragActive = 0;
	_PostToSongEditor(kLaneUpdateLanes);
	_RecordNoteEdit(kNoteEditLineEndpoint);
	placement->SetMark(1);
	if (fLaneHost != nullptr)
		fLaneHost->BroadcastPhraseSelection(placement, this);
	return true;
}

void PhraseEditorElement::_PressMagnet(PlacedPhrase* placement, PPoint point, UIMouseButton buttons)
{
	Track* track = TrackOfPlacement(placement);
	bool changed = false;
	if (buttons == UIMouseButton::kPrimary) {
		const int32 mode = placement->GetMagnetMode();
		// The primary button steps 0, 1, 0x80 and back to 0. Modes 2 and 0x81 can be chosen from
		// the menu alone, and a click on them switches the magnet off.
		placement->SetMagnet(mode == 0 ? 1 : (mode == 1 ? kMagnetFollowsEnvelope : 0));
		changed = true;
	} else {
		PMenu menu(kMagnetMenu);
		const int32 marked = MagnetItem(placement->GetMagnetMode());
		if (PMenuItem* item = menu.ItemAt(marked))
			item->SetMarked(true);
		UIWindow* window = TargetWindow();
		const PPoint where = window != nullptr ? window->ConvertToScreen(point) : point;
		if (PMenuItem* chosen = menu.Go(where, window)) {
			const int32 index = menu.IndexOf(chosen);
			if (index >= 0 && index < 5) {
				placement->SetMagnet(kMagnetModes[index]);
				changed = true;
			}
		}
	}
	if (changed && fLaneHost != nullptr) {
		if (track != nullptr)
			track->InvalidateAll();
		_PostToSongEditor(
			buttons == UIMouseButton::kPrimary ? kLaneUpdateLanesAndTracks : kLaneUpdateLanes);
		_RecordNoteEdit(kNoteEditMagnet);
	}
}

// Ctrl toggles the phrase, Shift extends from the nearest selected phrase, and a plain click
// replaces the selection. A plain click on a phrase that is already marked leaves the selection
// alone, so a group stays together.
void PhraseEditorElement::_PressPhrase(PlacedPhrase* placement, PPoint point, UIModifier live)
{
	Track* track = TrackOfPlacement(placement);
	if (UIHolds(live, UIModifier::kControl)) {
		ToggleRepeatGroupSelection(placement);
		if (fLaneHost != nullptr && DeselectsOtherPhrases() && CountTracks() == 1)
			(void)fLaneHost->DeselectAllNotesInLanes(track);
	} else if (UIHolds(live, UIModifier::kShift)) {
		PlacedPhrase* anchor = FindNearestSelectedPhrase(placement);
		if (anchor != nullptr) {
			// The order of the two phrases does not matter, and the extra tick puts the end past
			// the later start: phrases at 1024 and 512 give the range 512 to 1025.
			const int32 a = anchor->GetPosition(), b = placement->GetPosition();
			SelectPhrasesInRange(nullptr, std::min(a, b), std::max(a, b) + 1);
		} else {
			ToggleRepeatGroupSelection(placement);
			if (fLaneHost != nullptr && DeselectsOtherPhrases() && CountTracks() == 1)
				(void)fLaneHost->DeselectAllNotesInLanes(track);
		}
	} else if (placement->GetMark() == 0) {
		(void)DeselectAllPhrases(nullptr);
		if (fLaneHost != nullptr && DeselectsOtherPhrases())
			(void)fLaneHost->DeselectAllNotes(nullptr);
		SelectRepeatGroup(placement);
	}
	// The host is told of the first phrase of the repeat chain, not the repeat that was clicked,
	// or of null when a Ctrl click has just unmarked it.
	PlacedPhrase* root = placement;
	while (root->RepeatSource() != nullptr)
		root = root->RepeatSource();
	if (fLaneHost != nullptr)
		fLaneHost->BroadcastPhraseSelection(placement->GetMark() != 0 ? root : nullptr, this);
	if (!IsShapedPhrase(placement->GetPhrase()) && ResizeHandleRect(placement).Contains(point))
		fResizeRequested = 1;
	fPressHandled = 1;
}

void PhraseEditorElement::_PressEmptyLane(PPoint point, uint32 clicks, bool shiftCtrl,
	UIModifier live)
{
	// Empty space, or Shift+Ctrl over anything.
	bool changed = DeselectAllPhrases(nullptr);
	// The call stands left of the || so that it runs even when changed is already true; the rubber
	// band below relies on the same order.
	if (fLaneHost != nullptr && DeselectsOtherPhrases())
		changed = fLaneHost->DeselectAllNotes(nullptr) || changed;
	// A plain double click goes no further than clearing the selection: no broadcast, and
	// fPressHandled is not set here.
	if (clicks == 2 && !shiftCtrl)
		return;
	const bool plainLane = (fOptions & (kPESingleRow | kPEAudioLane)) == 0;
	// Exactly Ctrl, without Shift or Alt, draws a line. In single-row and audio lanes the same
	// press falls through to the rubber band.
	if ((live & (UIModifier::kShift | UIModifier::kControl | UIModifier::kAlt))
			== UIModifier::kControl
		&& plainLane) {
		if (_DrawLinePhrase(point))
			return;
	} else if (shiftCtrl && fShadeChordNotes > 1 && fRowHeight >= 3.0f && plainLane) {
		if (!_PressChordTone(point, clicks, live))
			return;
	} else
		changed = TrackRubberBand(point, SelectPhrasesInRectOf) || changed;

	if (changed && fLaneHost != nullptr)
		fLaneHost->BroadcastPhraseSelection(nullptr, this);
	fPressHandled = 1;
}

// Places a line phrase whose two points coincide, then drags the second one. False means there was
// no target track or the track refused the phrase.
bool PhraseEditorElement::_DrawLinePhrase(PPoint point)
{
	Track* track = TargetTrack();
	if (track == nullptr)
		return false;
	const int32 note = YToNote(point.y, true);
	const int32 tick = XToSnappedTick(point.x, SnapTicks(), false);
	Phrase line;
	RegisterLineGenerator(&line);
	Modificator* generator = line.GetGenerator();
	// Point 1 must exist before it can be dragged, so the envelope is filled up to two points.
	// Both are then set to tick 0 and the pressed note, whatever the generator came with.
	while (generator->Envelope(0).fCount < 2)
		(void)generator->AppendEnvelopePoint(0, 0, (float)note);
	ParamEnvelope* envelope = generator->EditEnvelope(0);
	for (int32 i = 0; i < 2; i++) {
		envelope->fPoints[i].fTick = 0;
		envelope->fPoints[i].fValue = (float)note;
	}
	PlacedPhrase* drawn = new PlacedPhrase(&line);
	drawn->SetMark(1);
	bool placed;
	{
		PAutoLocker locker(track->Locker());
		placed = track->AddPhrase(drawn, tick) != 0;
	}
	if (!placed) {
		// A refused phrase still belongs to this method; once AddPhrase succeeds it must not be
		// deleted here.
		delete drawn;
		return false;
	}
	(void)SetCursorShape(UI_CURSOR_PENCIL);
	fModalDragActive = 1;
	(void)DragLineEndpoint(point, drawn, 1);
	fModalDragActive = 0;
	_PostToSongEditor(kLaneUpdateLanes);
	_RecordNoteEdit(kNoteEditLineDrawn);
	if (fLaneHost != nullptr)
		fLaneHost->BroadcastPhraseSelection(drawn, this);
	return true;
}

// A double click removes the tone under the mouse or adds one where there is none, while a single
// press drags an existing tone. False is returned for a double click on an existing tone, which
// makes _PressEmptyLane stop without a broadcast.
bool PhraseEditorElement::_PressChordTone(PPoint point, uint32 clicks, UIModifier live)
{
	StructureUnit* unit = nullptr;
	Chord* chord = nullptr;
	int32 index = -1, note = -1;
	const bool removeOrAdd =
		clicks == 2 && UIHolds(live, UIModifier::kShift | UIModifier::kControl);
	if (IsChordToneAt(XToSnappedTick(point.x, 1, false), YToNote(point.y, true))) {
		if (_ChordToneAt(point, true, &unit, &chord, &index, &note) && index >= 0) {
			if (removeOrAdd) {
				// The tone goes; the press ends at once.
				if (_RemoveChordTone(chord, index))
					_FinishChordEdit();
				return false;
			}
			// The drag gets a copy of the chord as it was at the press, next to the live chord it
			// edits.
			DragChordTone(Chord(*chord), index, chord, note);
		}
	} else if (removeOrAdd && _ChordToneAt(point, false, &unit, &chord, &index, &note)) {
		_AddChordTone(chord, unit->InheritedScale(), note);
		_FinishChordEdit();
	}
	return true;
}

// Use the outputs on true only: placement is already written when the mouse is over a line phrase
// but on neither handle.
bool PhraseEditorElement::FindLineEndpointAt(PPoint point, PlacedPhrase** placement,
	int32* pointIndex)
{
	PlacedPhrase* hit = nullptr;
	if (!FindHitAt(point, &hit))
		return false;
	const Phrase* source = hit->GetPhrase();
	const Modificator* generator = source->GetGenerator();
	if ((source->Flags() & (kPhraseLine | kPhraseFreehandLine)) == 0 || generator == nullptr)
		return false;
	*placement = hit;
	auto inside = [&](int32 index) {
		const PRect handle = LineHandleRect(hit, index);
		return handle.left <= point.x && point.x < handle.right && handle.top <= point.y
			&& point.y < handle.bottom;
	};
	if (inside(0)) {
		*pointIndex = 0;
		return true;
	}
	// A straight line ends at its last envelope point, while a freehand line keeps the index of
	// its end point in fRangeLow2. An index of 0 is skipped below, as it would be the start point
	// again.
	int32 end = generator->Envelope(0).fCount - 1;
	if ((source->Flags() & kPhraseLine) == 0)
		end = (int32)generator->fParams[0].fRangeLow2;
	if (end > 0 && inside(end)) {
		*pointIndex = end;
		return true;
	}
	return false;
}

bool PhraseEditorElement::DragLineEndpoint(PPoint press, PlacedPhrase* placement, int32 pointIndex)
{
	Phrase* source = placement->GetPhrase();
	Modificator* generator = source->GetGenerator();
	if (generator == nullptr || pointIndex < 0 || pointIndex >= generator->Envelope(0).fCount)
		return false;
	const float startX = press.x;
	float lastX = press.x;
	// Kept as a song tick, because normalising can move the phrase during the drag.
	const int32 pressTick =
		placement->GetPosition() + generator->Envelope(0).fPoints[pointIndex].fTick;
	int32 lastNote = YToNote(press.y, true);
	Track* track = TrackOfPlacement(placement);
	bool moved = false;
	auto render = [&]() {
		source->AddFlags(kPhraseRegenerate);
		if (track != nullptr) {
			track->InvalidateAll();
			track->Render(0, kTrackRangeEnd, track->CurrentEventBuffer(), false);
		}
	};

	MouseTracker tracker(TargetWindow());
	TrackerScope scope(&fTracker, &tracker);
	PPoint point;
	while (tracker.Poll(&point)) {
		const int32 note = YToNote(point.y, false);
		// Moves that yield a negative note, or the same x and note as before, are skipped, so the
		// track is not rendered again for nothing.
		if (note >= 0 && (point.x != lastX || note != lastNote)) {
			lastX = point.x;
			lastNote = note;
			const int32 dt = _TrackedTick(point.x, startX);
			ParamEnvelope* envelope = generator->EditEnvelope(0);
			if (envelope != nullptr && pointIndex < envelope->fCount) {
				// The position is read anew each time. With the phrase at 1024 and its point at 0,
				// a drag of -100 stores -100; normalising moves the phrase to 768 and the point to
				// 156. A drag of -120 then gives 1024 - 768 - 120 = 136, the right place in the
				// moved phrase.
				envelope->fPoints[pointIndex].fTick = pressTick - placement->GetPosition() + dt;
				envelope->fPoints[pointIndex].fValue = (float)note;
			}
			moved = true;
			render();
			// Normalising may shift the points and change the length, so the notes must be
			// generated again from the new values.
			if (NormalizeSourcePhrases())
				render();
			RedrawNow();
		}
		tracker.Pause(MouseTracker::kDragPause);
	}
	return moved;
}
