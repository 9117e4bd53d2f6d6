// The single-row rhythm editor: every press adds, removes, drags or re-accents one rhythm event,
// hands the rhythm to the rhythm generator, regenerates the phrase and redraws.
#include "app/edits/EditorServices.h"
#include "framework/PMessage.h"
#include "generators/PseudoGenerators.h"
#include "phrases/NoteResolution.h"
#include "phrases/TickGrid.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"

namespace {

constexpr int32 kClickedEventLength = 16;
constexpr int32 kPercussionPreviewKey = 60;

// Builds the event a left click on empty space inserts. It is in chord form and starts at the weak
// accent, from which further clicks raise it.
PhraseEvent ClickedRhythmEvent(int32 start)
{
	PhraseEvent event;
	event.fStart = start;
	event.fGridOffset = 0;
	event.fLength = kClickedEventLength;
	event.fLevel = 1.0f;
	event.fFlags = kEventChordForm;
	event.fLevelCode = kAccentWeak;
	event.fIndex = 0;
	event.fOffset = 0;
	return event;
}

}  // namespace

// Both buttons share one handler, which tells them apart by IsSecondary.
void PhraseEditorElement::RhythmRightMouseDown(const UIMouseEvent& event)
{
	RhythmMouseDown(event);
}

// A right press removes the event it hits, or empties the rhythm when it hits none. A left press
// on an event drags it, or raises its accent if no drag came about; on empty space it adds an
// event. Each completed edit ends in _RhythmEdited, which rebuilds the notes from the rhythm.
void PhraseEditorElement::RhythmMouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	PlacedPhrase* placement = PhraseAt(0);
	if (placement == nullptr)
		return;
	Phrase* source = placement->GetPhrase();
	source->ReduceToRhythm();
	placement->GetRendered()->ReduceToRhythm();
	placement->GetEditCopy()->CopyFrom(*source);

	PlacedPhrase* hit = nullptr;
	int32 index = -1;
	int32 tick = 0;
	const bool right = event.IsSecondary();
	if (FindNoteStartNear(point, &hit, &index, &tick)) {
		if (index < 0 || hit != placement)
			return;
		if (right)
			source->RemoveEvent(index);
		else if (DragRhythmEvent(point, placement, index)) {
			// The dragged event replaces whatever starts where it landed.
			PhraseEvent* dragged = source->GetEvent(index);
			const int32 landed = dragged->fStart;
			// The dragged event is parked at start -1 so that clearing the landing tick spares it.
			// Removal can shift indexes, so it is looked up again by that start before its real
			// one is restored.
			dragged->fStart = -1;
			source->RemoveEventsAt(landed);
			const int32 again = source->IndexOfStart(-1);
			if (again >= 0)
				source->GetEvent(again)->fStart = landed;
		} else
			_RaiseRhythmAccent(placement, index);
	} else if (right)
		source->MakeEmpty();
	else {
		// The snapped start may already hold an event although the press was not near it; that
		// event is then raised instead of doubled.
		const int32 start = SnapTickNearest(tick, SnapTicks());
		const int32 existing = source->IndexOfStart(start);
		if (existing >= 0)
			_RaiseRhythmAccent(placement, existing);
		else {
			const int32 inserted = source->InsertEvent(ClickedRhythmEvent(start), false);
			_SoundRhythmEvent(placement, *source->GetEvent(inserted));
		}
	}
	_RhythmEdited(placement);
}

void PhraseEditorElement::_RaiseRhythmAccent(PlacedPhrase* placement, int32 index)
{
	Phrase* source = placement->GetPhrase();
	PhraseEvent* event = source->GetEvent(index);
	if (event == nullptr)
		return;
	// Accent codes are negative and climb towards 0: -2 becomes -1 and sounds, -1 becomes 0 and
	// the event is removed. Repeated clicks thus step through the accents and end with no event.
	event->fLevelCode = (int8)(event->fLevelCode + 1);
	if (event->fLevelCode >= 0)
		source->RemoveEvent(index);
	else
		_SoundRhythmEvent(placement, *event);
}

void PhraseEditorElement::_SoundRhythmEvent(PlacedPhrase* placement, const PhraseEvent& event)
{
	EditorServices* editor = Editor();
	if (editor == nullptr || !_PreviewAllowed(kPreviewClicked))
		return;
	const int32 velocity = RhythmLevelToVelocity(event.fLevelCode);
	Track* track = TrackOfPlacement(placement);
	if (track != nullptr && track->Kind() == kTrackKindPercussion) {
		// A percussion track previews its instrument's own note; a note of 0 or below falls back
		// to key 60.
		const int32 note = track->GetInstrument()->fNote;
		editor->StopNotePreviews(kPreviewOnTrack, false);
		editor->PreviewNote(kPreviewOnTrack, track, 0, event.fLength,
			note > 0 ? note : kPercussionPreviewKey, velocity);
		return;
	}
	editor->StopNotePreviews(kPreviewRhythm, false);
	editor->PreviewNote(kPreviewRhythm, nullptr, 0, event.fLength, kPercussionPreviewKey, velocity);
}

// Order matters here: the modificator must receive the edited rhythm before Generate runs, or the
// phrase would be made from the previous one.
void PhraseEditorElement::_RhythmEdited(PlacedPhrase* placement)
{
	if (fRhythmModificator != nullptr)
		StoreRhythmInModificator(fRhythmModificator, placement);
	UIWindow* window = TargetWindow();
	if (fRhythmChangedWhat != 0 && window != nullptr) {
		PMessage message(fRhythmChangedWhat);
		if (fRhythmChangedCallback != nullptr)
			message.SetCallback(fRhythmChangedCallback, fRhythmChangedCookie);
		message.SetHandlerObject(Target());
		message.AddPointer("phrase", placement);
		(void)window->PostMessage(&message, 0, 0);
	}
	placement->Generate(nullptr, nullptr);
	// Generated notes go into the edit copy before resolving, and the resolved edit copy then goes
	// back to the rendered phrase.
	placement->CopyRenderedToEdit();
	Chord chord(fChord);
	placement->ResolveNotes(0, placement->GetLength(), &chord, &fScale, false, false, true);
	placement->CopyEditToRendered();
	RedrawNow(true);
}
