// The piano roll's mouse input: each press goes to exactly one handler, chosen by the edit mode
// and the button; moves switch the cursor over the handles a press would grab.
#include "app/edits/NoteGestureCommands.h"
#include "app/edits/SongEdit.h"
#include "ui/core/UICursor.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"

void PhraseEditorElement::MouseDown(const UIMouseEvent& event)
{
	if (fEditMode < kPEModeSongPhrases || fEditMode > kPEModeTrackEnvelope)
		return;
	// One edit for the whole press: nothing else edits the song meanwhile, what it holds stays
	// alive, and what it changed is one version at its end.
	NoteGesturePress press;
	const bool right = event.IsSecondary();
	switch (fEditMode) {
		case kPEModeSongPhrases:
			LanePhraseMouseDown(event);
			break;
		case kPEModePhraseEditor:
			if (right)
				EditorNoteMenu(event);
			else
				EditorNoteMouseDown(event);
			break;
		case kPEModeRhythm:
			if (right)
				RhythmRightMouseDown(event);
			else
				RhythmMouseDown(event);
			break;
		case kPEModeSongNotes:
			if (right
				|| (_IsSingleRow() && event.HoldsAny(UIModifier::kControl | UIModifier::kAlt)))
				LaneNoteMenu(event);
			else
				LaneNoteMouseDown(event);
			break;
		default:
			if (_IsSingleRow())
				break;
			if (right)
				EnvelopeMenu(event);
			else
				EnvelopeMouseDown(event);
			break;
	}
}

void PhraseEditorElement::MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage)
{
	if (transit == UITransit::kEntered)
		return;
	if (transit == UITransit::kExited) {
		if (fHoverCursorSet != 0) {
			(void)SetCursorShape(UI_CURSOR_ARROW);
			fHoverCursorSet = 0;
		}
		return;
	}
	// The hover reads the song's placements and notes, which an edit on the looper thread may be
	// changing meanwhile (a drop, while the window thread still delivers the drag's moves).
	if (!LockSongForReading(false))
		return;
	_ShowHoverCursor(point, dragMessage);
	UnlockSongAfterReading();
}

void PhraseEditorElement::_ShowHoverCursor(PPoint point, const PMessage* dragMessage)
{
	switch (fEditMode) {
		case kPEModeSongPhrases:
		case kPEModeRhythm: {
			PlacedPhrase* placement = nullptr;
			const bool onHandle = FindHitAt(point, &placement)
				&& !IsShapedPhrase(placement->GetPhrase())
				&& ResizeHandleRect(placement).Contains(point)
				&& placement->GetLinkedOriginal() == nullptr;
			if (dragMessage == nullptr)
				(void)SetCursorShape(onHandle ? UI_CURSOR_SIZE_WE : UI_CURSOR_ARROW);
			break;
		}
		case kPEModePhraseEditor:
		case kPEModeSongNotes: {
			if (fModalDragActive != 0)
				break;
			bool endZone = false;
			if (FindNoteAt(point, nullptr, nullptr, &endZone) && endZone) {
				(void)SetCursorShape(UI_CURSOR_PENCIL);
				fHoverCursorSet = 1;
			} else if (fHoverCursorSet != 0) {
				(void)SetCursorShape(UI_CURSOR_ARROW);
				fHoverCursorSet = 0;
			}
			break;
		}
		default:
			break;
	}
}
