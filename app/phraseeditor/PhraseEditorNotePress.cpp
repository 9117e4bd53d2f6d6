// A left press in the note modes: selecting or toggling notes, resizing, moving or duplicating
// them, dividing a note or joining it with its neighbour, the chord-tone edit of the song lanes,
// and drawing notes or a rubber band on empty space.
#include "app/controls/MouseTracking.h"
#include "ui/core/UICursor.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"
#include "PhraseLaneHost.h"

namespace {


// What _DivideOrJoin did to the phrase. The song lanes commit and record an edit only for kDivided
// or kJoined, so a double-click that changed nothing leaves no entry behind.
enum DivideResult {
	kNothingDivided,
	kDivided,
	kJoined,
};

bool IsNoteSelected(PlacedPhrase* placement, int32 index)
{
	const PhraseEvent* note = placement->GetEditCopy()->GetEvent(index);
	return note != nullptr && (note->fFlags & kEventSelected) != 0;
}

// A join keeps the later note-off of the two notes and leaves no note without length; a join
// that would not is not made.
bool JoinKeepingEnds(Phrase* copy, int32 index, bool backward)
{
	// JoinEvent changes the phrase in place, so the whole phrase is kept for the way back and the
	// pressed note is copied by value: a pointer to it would not outlast the join.
	Phrase before;
	before.Assign(*copy, false);
	const PhraseEvent pressed = *copy->GetEvent(index);
	const int32 joined = copy->JoinEvent(index, backward);
	if (joined < 0)
		return false;
	const PhraseEvent* result = copy->GetEvent(joined);
	// For a pressed note from 256 to 512, a joined note must start at 256 or before and end at 512
	// or after. One that ends at 400 is undone by restoring the earlier phrase.
	if (result->fLength < 1 || result->End() < pressed.End() || result->fStart > pressed.fStart) {
		copy->Assign(before, false);
		return false;
	}
	return true;
}

}  // namespace

// Flips the selected flag alone and leaves the rest of the selection as it was. The note is
// previewed only when the flip selected it, and the selection is published after the change.
void PhraseEditorElement::_ToggleNote(PlacedPhrase* placement, int32 index)
{
	if (PhraseEvent* note = placement->GetEditCopy()->GetEvent(index)) {
		note->fFlags ^= kEventSelected;
		if ((note->fFlags & kEventSelected) != 0 && _PreviewAllowed(kPreviewClicked))
			_PreviewNoteOf(placement, *note, 0, kPreviewStop);
	}
	PublishNoteSelection();
	(void)UpdateFocusPhrase();
}

// Clears the whole selection before selecting, so exactly this note is left. The index must name
// an event of the edit copy, since the preview dereferences it.
void PhraseEditorElement::_SelectOnly(PlacedPhrase* placement, int32 index)
{
	(void)DeselectAllNotes();
	SelectNote(placement, index);
	if (_PreviewAllowed(kPreviewClicked))
		_PreviewNoteOf(placement, *placement->GetEditCopy()->GetEvent(index), 0, kPreviewStop);
}

// Compares the snapped pointer with the note's ends in song ticks, then goes back to phrase ticks
// for the split. With the phrase at 1024 and a note at 256 of length 256, the ends are 1280 and
// 1536: a pointer at 1408 splits at phrase tick 384, one at 1280 joins backward and one at 1536
// joins forward.
int32 PhraseEditorElement::_DivideOrJoin(PlacedPhrase* placement, int32 index, PPoint point)
{
	Phrase* copy = placement->GetEditCopy();
	const PhraseEvent* note = copy->GetEvent(index);
	if (note == nullptr)
		return kNothingDivided;
	const int64 t = XToSnappedTick(point.x, SnapTicks(), false);
	const int64 s = (int64)placement->GetPosition() + note->fStart;
	const int64 e = s + note->fLength;
	if (s < t && t < e) {
		copy->SplitEvent(index, (int32)(t - placement->GetPosition()));
		return kDivided;
	}
	if (t == s || t == e)
		return JoinKeepingEnds(copy, index, t == s) ? kJoined : kNothingDivided;
	return kNothingDivided;
}

// Tries the chord-tone drag first, then the notes, then empty space. Audio tracks take no note
// press at all.
void PhraseEditorElement::LaneNoteMouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const uint32 clicks = event.clicks;
	const UIModifier live = CurrentTrackingInput()->ModifierKeys();
	const bool singleRow = _IsSingleRow();
	const bool chordGesture =
		UIHolds(live, UIModifier::kShift | UIModifier::kControl) && !singleRow;
	if (TrackAt(0) != nullptr && TrackAt(0)->Kind() == kTrackKindAudio)
		return;

	if (chordGesture && fShadeChordNotes > 1 && fRowHeight >= 3.0f
		&& (fOptions & (kPESingleRow | kPEAudioLane)) == 0) {
		StructureUnit* unit = nullptr;
		Chord* chord = nullptr;
		int32 index = -1, note = -1;
		if (_ChordToneAt(point, true, &unit, &chord, &index, &note) && index >= 0) {
			// The drag gets a copy of the chord as it was at the press, next to the live chord, so
			// the starting state stays available while the live one changes.
			DragChordTone(Chord(*chord), index, chord, note);
			RedrawNow();
			return;
		}
	}

	PlacedPhrase* placement = nullptr;
	int32 index = -1;
	bool endZone = false;
	bool hit = false;
	if (!chordGesture) {
		hit = singleRow ? FindNoteStartNear(point, &placement, &index, nullptr)
						: FindNoteAt(point, &placement, &index, &endZone);
	}
	if (hit) {
		// A hit without a note still ends the press here, so it is not taken for empty space and
		// draws nothing.
		if (index < 0)
			return;
		if (UIHolds(live, UIModifier::kControl))
			_ToggleNote(placement, index);
		else if (!IsNoteSelected(placement, index)) {
			_SelectOnly(placement, index);
			_SendNoteSelection(placement, index, true);
			(void)UpdateFocusPhrase();
		}
		RedrawNow();
		fPressHandled = 1;
		// Stays set while the drags below run. Each way through the block must reach the line that
		// clears it before returning.
		fModalDragActive = 1;
		// Only a single click resizes. A double-click in the end zone goes on to the branch below,
		// where a pointer snapped to the note's end joins it with its neighbour.
		if (endZone && clicks == 1 && !singleRow) {
			(void)SetCursorShape(UI_CURSOR_PENCIL);
			if (DragResizeNotes(point, false))
				_RecordNoteEdit(kNoteEditResized);
		} else if (IsNoteSelected(placement, index)) {
			if (event.IsDoubleClick()) {
				const int32 result = _DivideOrJoin(placement, index, point);
				if (result != kNothingDivided) {
					PList edited;
					edited.AddItem(placement);
					_CommitPhrases(edited, false);
					RedrawNow();
					_RecordNoteEdit(result == kDivided ? kNoteEditDivided : kNoteEditJoined);
				}
			} else {
				if (UIHolds(live, UIModifier::kAlt) && !singleRow)
					placement->GetEditCopy()->DuplicateSelected();
				const bool moved = DragMoveNotes(point, false);
				PublishNoteSelection();
				(void)UpdateFocusPhrase();
				if (moved)
					_RecordNoteEdit(kNoteEditMoved);
			}
		}
		fModalDragActive = 0;
		return;
	}

	// Empty space (also a chord gesture away from a chord tone).
	if (clicks == 1 && !(UIHolds(live, UIModifier::kControl) && singleRow)) {
		// The first press of a double-click saves the focus phrase before the deselection can
		// change it. The second press, or a press with Control, puts it back before drawing.
		fSavedFocusPhrase = fFocusPhrase;
		fArmedTrack = nullptr;
		for (int32 t = 0; t < CountTracks() && fArmedTrack == nullptr; t++) {
			if (TrackAt(t)->IsInputArmedFlag())
				fArmedTrack = TrackAt(t);
		}
		(void)DeselectAllNotes();
		if (!UIHolds(live, UIModifier::kControl))
			_SendNoteSelection(nullptr, -1, true);
		RedrawNow();
	}
	if (event.IsDoubleClick() || UIHolds(live, UIModifier::kControl)) {
		fFocusPhrase = fSavedFocusPhrase;
		int32 tick;
		int16 note;
		if (singleRow) {
			tick = XToSnappedTick(point.x, SnapTicks(), false);
			// A single row has no pitch axis, so the key comes from the track and not from the
			// pointer's height.
			note = _FirstTrackNote();
		} else {
			tick = XToSnappedTick(point.x, SnapTicks(), true);
			note = (int16)YToNote(point.y, true);
			(void)SetCursorShape(UI_CURSOR_PENCIL);
		}
		DrawNotes(tick, note, singleRow, !singleRow || fFocusPhrase == nullptr,
			!singleRow && UIHolds(live, UIModifier::kControl | UIModifier::kAlt), true, point);
		_RecordNoteEdit(kNoteEditCreated);
		return;
	}
	(void)_TrackNoteBand(point);
}

// Follows the same order as the song lanes, but reports changes through the notify message and
// does not commit or record edits.
void PhraseEditorElement::EditorNoteMouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const uint32 clicks = event.clicks;
	const UIModifier live = CurrentTrackingInput()->ModifierKeys();
	PlacedPhrase* placement = nullptr;
	int32 index = -1;
	bool endZone = false;
	if (FindNoteAt(point, &placement, &index, &endZone)) {
		if (index < 0)
			return;
		// The phrase editor toggles with Shift, not Ctrl.
		if (UIHolds(live, UIModifier::kShift))
			_ToggleNote(placement, index);
		else if (!IsNoteSelected(placement, index)) {
			_SelectOnly(placement, index);
			_SendNoteSelection(placement, index, false);
		}
		RedrawNow(true);
		fModalDragActive = 1;
		if (endZone && clicks == 1) {
			(void)SetCursorShape(UI_CURSOR_PENCIL);
			if (DragResizeNotes(point, false))
				PostNotifyMessage();
		} else if (IsNoteSelected(placement, index)) {
			Phrase* copy = placement->GetEditCopy();
			if (event.IsDoubleClick()) {
				(void)_DivideOrJoin(placement, index, point);
				(void)copy->SortEvents();
				// Sorting may change a note's index, so the selected index is read only after
				// SortEvents.
				_SendNoteSelection(placement, copy->GetSingleSelectedEvent(), false);
				PostNotifyMessage();
			} else {
				const bool duplicate = UIHolds(live, UIModifier::kAlt);
				if (duplicate)
					copy->DuplicateSelected();
				const bool moved = DragMoveNotes(point, true);
				// SortEvents stands on the left so that it runs even when notes were duplicated;
				// the other way round, a duplication would skip the sort.
				if (copy->SortEvents() || duplicate)
					_SendNoteSelection(placement, copy->GetSingleSelectedEvent(), false);
				if (moved)
					PostNotifyMessage();
			}
		}
		fModalDragActive = 0;
		return;
	}

	(void)DeselectAllNotes();
	_SendNoteSelection(nullptr, -1, false);
	Invalidate();
	if (event.IsDoubleClick() || UIHoldsAny(live, UIModifier::kControl | UIModifier::kAlt)) {
		_DrawEditorNotes(point, UIHolds(live, UIModifier::kControl | UIModifier::kAlt));
		return;
	}
	(void)_TrackNoteBand(point);
}
