// The rubber band: its rectangle, the tracking loops that draw it over empty space in the song
// lanes and the phrase editor, and the rules by which it selects notes or phrases.
#include <algorithm>

#include "app/controls/MouseTracking.h"
#include "phrases/NoteResolution.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"

namespace {

constexpr float kBandMinimum = 8;

// The free corner stays at least 8 pixels from the anchor, in the direction of the drag.
float KeepApart(float corner, float anchor)
{
	if (corner >= anchor && corner < anchor + kBandMinimum)
		return anchor + kBandMinimum;
	if (corner < anchor && corner > anchor - kBandMinimum)
		return anchor - kBandMinimum;
	return corner;
}

}  // namespace

void PhraseEditorElement::BeginRubberBand(float x, float y)
{
	SetRubberBand(x, y, x + kBandMinimum, y + kBandMinimum);
	RedrawNow(fEditMode == kPEModePhraseEditor);
}

void PhraseEditorElement::UpdateRubberBand(float x, float y)
{
	fRubberBand[2] = KeepApart(x, fRubberBand[0]);
	fRubberBand[3] = KeepApart(y, fRubberBand[1]);
	RedrawNow(fEditMode == kPEModePhraseEditor);
}

void PhraseEditorElement::EndRubberBand()
{
	fRubberBand[0] = -1.0f;
	fRubberBand[2] = -1.0f;
	RedrawNow(fEditMode == kPEModePhraseEditor);
}

// #pragma mark - Note modes

bool PhraseEditorElement::_DragBand(PPoint press, bool anchorAtPress,
	PhraseBandSelectFunction select)
{
	MouseTracker tracker(TargetWindow());
	TrackerScope scope(&fTracker, &tracker);
	PPoint point;
	// A purely vertical movement does not start a band.
	for (;;) {
		if (!tracker.Poll(&point))
			return false;
		if (point.x != press.x)
			break;
		tracker.Pause(MouseTracker::kWaitPause);
	}
	const PPoint anchor = anchorAtPress ? press : point;
	BeginRubberBand(anchor.x, anchor.y);
	PPoint last = anchor;
	while (tracker.Poll(&point)) {
		if (point.x != last.x || point.y != last.y) {
			UpdateRubberBand(point.x, point.y);
			if (select != nullptr)
				select(this, fRubberBand[0], fRubberBand[1], fRubberBand[2], fRubberBand[3]);
			RedrawNow(fEditMode == kPEModePhraseEditor);
			last = point;
		}
		tracker.Pause(MouseTracker::kDragPause);
	}
	EndRubberBand();
	return true;
}

void PhraseEditorElement::_SelectNotesInBandOf(PhraseEditorElement* element, float, float, float,
	float)
{
	element->_SelectNotesInBand(&element->fBandSounded);
}

bool PhraseEditorElement::_TrackNoteBand(PPoint press)
{
	// In a lane the band starts at the press, in the phrase editor where the pointer moved.
	fBandSounded = false;
	if (!_DragBand(press, fEditMode == kPEModeSongNotes, _SelectNotesInBandOf))
		return false;
	PublishNoteSelection();
	if (fEditMode == kPEModeSongNotes && UpdateFocusPhrase())
		RedrawNow();
	return true;
}

void PhraseEditorElement::_SelectNotesInBand(bool* stopped)
{
	const int32 noteA = YToNote(fRubberBand[1], true);
	const int32 noteB = YToNote(fRubberBand[3], true);
	const int32 lo = std::min(noteA, noteB), hi = std::max(noteA, noteB);
	int32 tickA = XToSnappedTick(fRubberBand[0], 0, false);
	int32 tickB = XToSnappedTick(fRubberBand[2], 0, false);
	if (tickB < tickA)
		std::swap(tickA, tickB);
	const bool sound = _PreviewAllowed(kPreviewBand);

	auto take = [&](PlacedPhrase* placement, PhraseEvent& note, int32 start, int32 key) {
		if (key < 0)
			return;
		const bool inside =
			lo <= key && key <= hi && start + note.fLength >= tickA && start <= tickB;
		const bool was = (note.fFlags & kEventSelected) != 0;
		if (inside)
			note.fFlags |= kEventSelected;
		else
			note.fFlags &= ~(uint32)kEventSelected;
		if (inside && !was && sound) {
			// All sounding notes stop once, before the first note the drag takes.
			PhraseEvent sounded = note;
			sounded.fKey = (int16)key;
			_PreviewNoteOf(placement, sounded, 0,
				*stopped ? kPreviewKeepPlaying : kPreviewStopAndReset);
			*stopped = true;
		}
	};

	if (fEditMode == kPEModeSongNotes) {
		for (int32 t = 0; t < CountTracks(); t++) {
			Track* track = TrackAt(t);
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				PlacedPhrase* placement = track->PhraseAt(i);
				Phrase* copy = placement->GetEditCopy();
				for (int32 e = 0; e < copy->CountEvents(); e++) {
					PhraseEvent& note = copy->Events()[e];
					take(placement, note, note.fStart + placement->GetPosition(), note.fKey);
				}
			}
		}
		return;
	}
	PlacedPhrase* placement = PhraseAt(0);
	if (placement == nullptr)
		return;
	Phrase* copy = placement->GetEditCopy();
	for (int32 e = 0; e < copy->CountEvents(); e++) {
		PhraseEvent& note = copy->Events()[e];
		// The key under the element's chord and scale, worked out on a copy of the note.
		PhraseEvent probe = note;
		Chord chord(fChord);
		const int32 key = ResolveEventKey(&probe, &chord, &fScale, false, true, 0, 0);
		take(placement, note, note.fStart, key);
	}
}

// #pragma mark - Phrase mode

bool PhraseEditorElement::TrackRubberBand(PPoint press, PhraseBandSelectFunction select)
{
	return _DragBand(press, true, select);
}

void PhraseEditorElement::SelectPhrasesInRect(float x0, float y0, float x1, float y1)
{
	const int32 noteA = YToNote(y0, true), noteB = YToNote(y1, true);
	const int32 lo = std::min(noteA, noteB), hi = std::max(noteA, noteB);
	int32 tickA = XToSnappedTick(x0, 0, false), tickB = XToSnappedTick(x1, 0, false);
	if (tickB < tickA)
		std::swap(tickA, tickB);
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		if (track->DisplayOption() != 0)
			continue;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			placement->SetMark(0);
			const int32 position = placement->GetPosition();
			const Phrase* rendered = placement->GetRendered();
			for (int32 e = 0; e < rendered->CountEvents(); e++) {
				const PhraseEvent& note = rendered->Events()[e];
				if (note.fKey < 0)
					continue;
				if (lo <= note.fKey && note.fKey <= hi
					&& position + note.fStart + note.fLength >= tickA
					&& position + note.fStart <= tickB) {
					placement->SetMark(1);
					break;
				}
			}
		}
	}
}
