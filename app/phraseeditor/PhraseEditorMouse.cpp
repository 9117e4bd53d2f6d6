// The piano roll's mouse input: each press goes to exactly one handler, chosen by the edit mode
// and the button; moves switch the cursor over the handles a press would grab.
#include "app/controls/SongEdit.h"
#include "ui/core/UICursor.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"

namespace {

constexpr uint32 kRightButton = 2;
constexpr uint32 kCtrl = 2;
constexpr uint32 kAlt = 4;

}  // namespace

void PhraseEditorElement::MouseDown(PPoint point, uint32 buttons, uint32 clicks, uint32 modifiers)
{
	if (fEditMode < kPEModeSongPhrases || fEditMode > kPEModeTrackEnvelope)
		return;
	// One edit for the whole press: nothing else edits the song meanwhile, what it holds stays
	// alive, and what it changed is one version at its end.
	SongEdit edit;
	const bool right = buttons == kRightButton;
	switch (fEditMode) {
		case kPEModeSongPhrases:
			LanePhraseMouseDown(point, buttons, clicks, modifiers);
			break;
		case kPEModePhraseEditor:
			if (right)
				EditorNoteMenu(point, buttons, clicks, modifiers);
			else
				EditorNoteMouseDown(point, buttons, clicks, modifiers);
			break;
		case kPEModeRhythm:
			if (right)
				RhythmRightMouseDown(point, buttons, clicks, modifiers);
			else
				RhythmMouseDown(point, buttons, clicks, modifiers);
			break;
		case kPEModeSongNotes:
			if (right || (_IsSingleRow() && (modifiers & (kCtrl | kAlt)) != 0))
				LaneNoteMenu(point, buttons, clicks, modifiers);
			else
				LaneNoteMouseDown(point, buttons, clicks, modifiers);
			break;
		default:
			if (_IsSingleRow())
				break;
			if (right)
				EnvelopeMenu(point, buttons, clicks, modifiers);
			else
				EnvelopeMouseDown(point, buttons, clicks, modifiers);
			break;
	}
}

void PhraseEditorElement::MouseMoved(PPoint point, uint32 transit, PMessage* dragMessage)
{
	if (transit == UI_TRANSIT_ENTERED)
		return;
	if (transit == UI_TRANSIT_EXITED) {
		if (fHoverCursorSet != 0) {
			(void)SetCursorShape(UI_CURSOR_ARROW);
			fHoverCursorSet = 0;
		}
		return;
	}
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
