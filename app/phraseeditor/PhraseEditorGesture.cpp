// What the piano roll's gestures share: the immediate redraw, the history of the song lanes'
// note edits, the messages to the song editor, the phrase editor panel's refresh and the note
// previews.
#include "PhraseEditorGesture.h"

#include <vector>

#include "app/controls/MouseTracking.h"
#include "app/edits/EditorServices.h"
#include "app/edits/NoteGestureCommands.h"
#include "framework/PMessage.h"
#include "phrases/NoteResolution.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorShown.h"
#include "PhraseLaneHost.h"

// The texts are string literals, so the caller never frees them. A kind without a case of its own
// gets the general text instead of null.
const char* NoteEditHistoryText(int32 kind)
{
	switch (kind) {
		case kNoteEditCreated:
			return "Notes created";
		case kNoteEditMoved:
			return "Notes moved";
		case kNoteEditResized:
			return "Notes resized";
		case kNoteEditDeleted:
			return "Notes deleted";
		case kNoteEditChanged:
			return "Notes changed";
		case kNoteEditChord:
			return "Chord edited";
		case kNoteEditLineDrawn:
		case kNoteEditLineDrawnToo:
			return "Phrase drawn (line)";
		case kNoteEditLineEndpoint:
			return "Line phrase endpoint moved";
		case kNoteEditFreehandEndpoint:
			return "Freehand phrase endpoint moved";
		case kNoteEditMagnet:
			return "Phrase magnet changed";
		case kNoteEditDivided:
			return "Note divided";
		case kNoteEditJoined:
			return "Notes joined";
		default:
			return "Note editing";
	}
}

Composition* OpenComposition()
{
	return Editor() != nullptr ? Editor()->CurrentComposition() : nullptr;
}

// The cookie is kept as it is and handed back by _RefreshPanel on each call, so whatever it points
// to must stay valid while the callback is set. A null callback turns the refresh off.
void PhraseEditorElement::SetPanelRefresh(PhraseEditorPanelRefresh refresh, void* cookie)
{
	fPanelRefresh = refresh;
	fPanelRefreshCookie = cookie;
}

void PhraseEditorElement::RedrawNow(bool elementItself)
{
	UIWindow* window = TargetWindow();
	// fTracker is set only while a modal loop runs, by its TrackerScope. Once that loop's window
	// is closing, no more redraws are asked for.
	if (window == nullptr || (fTracker != nullptr && fTracker->WindowClosing()))
		return;
	// The host element is named only when there is one and the caller did not ask for this element
	// itself. The rectangle is this element's frame in both cases.
	UIElement* shown = elementItself || fHostElement == nullptr ? this : fHostElement;
	window->InvalidateRect(Frame(), UIInvalidate::kNow, shown);
}

void PhraseEditorElement::RedrawRectsNow(const std::vector<PRect>& rects)
{
	UIWindow* window = TargetWindow();
	if (window == nullptr || (fTracker != nullptr && fTracker->WindowClosing()))
		return;
	const PRect frame = Frame();
	// The list is a member so that its storage is reused from call to call, as a drag can redraw
	// many times. clear() drops the old entries, which would otherwise be drawn again.
	std::vector<PRect>& inside = fRedrawnRects;
	inside.clear();
	for (const PRect& rect : rects) {
		// Rectangles wholly outside the frame are dropped and the others cut to it. If none is
		// left, the window isn't called at all.
		if ((rect & frame).IsValid())
			inside.push_back(rect & frame);
	}
	if (!inside.empty())
		window->InvalidateRects(inside.data(), (int32)inside.size());
}

// Edits are recorded only when the element has a lane host; without one this does nothing.
void PhraseEditorElement::_RecordNoteEdit(int32 kind)
{
	// Within the press's edit, which stores it when the press ends.
	if (fLaneHost != nullptr)
		RecordNoteEdit(NoteEditHistoryText(kind));
}

void PhraseEditorElement::_PostToSongEditor(uint32 what)
{
	if (fLaneHost == nullptr)
		return;
	PMessage message(what);
	fLaneHost->PostToSongEditor(message);
}

void PhraseEditorElement::_RefreshPanel()
{
	if (fPanelRefresh != nullptr && Window() != nullptr)
		fPanelRefresh(this, fPanelRefreshCookie);
}

bool PhraseEditorElement::_PreviewAllowed(int32 bit) const
{
	EditorServices* editor = Editor();
	// Both settings must agree. Their defaults, 1 and 255, let every kind of preview through; a
	// "notepreview" of 5 allows clicked (1) and drawn (4) notes but not banded (2) or dragged (8)
	// ones.
	return editor != nullptr && editor->IntSetting("enablepreview", 1) != 0
		&& (editor->IntSetting("notepreview", 255) & bit) != 0;
}

void PhraseEditorElement::_PreviewNoteOf(PlacedPhrase* placement, const PhraseEvent& note,
	int32 startTicks, int32 stop)
{
	EditorServices* editor = Editor();
	if (editor == nullptr || note.fKey < 0)
		return;
	Track* track = TrackOfPlacement(placement);
	// In phrase editor mode the preview goes to the phrase editor's target even if the placement
	// has a track. In the other modes it goes there only when no track is found.
	const bool onTrack = fEditMode != kPEModePhraseEditor && track != nullptr;
	const int32 target = onTrack ? kPreviewOnTrack : kPreviewPhraseEditor;
	// The phrase editor's instrument is always reset with its stop.
	if (stop != kPreviewKeepPlaying)
		editor->StopNotePreviews(target, stop == kPreviewStopAndReset || !onTrack);
	// A note without a positive length is previewed with length 1.
	editor->PreviewNote(target, onTrack ? track : nullptr, startTicks,
		note.fLength > 0 ? note.fLength : 1, note.fKey, RhythmLevelToVelocity(note.fLevelCode));
}
