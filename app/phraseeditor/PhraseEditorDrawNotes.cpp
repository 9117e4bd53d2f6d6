// Drawing notes with the mouse: one note, or six chord notes that take the chord in force, at
// the pressed tick and row, one snap step long and strongly accented, written in the relative
// form that sounds the pressed row; then the pointer sets their length until release.
#include "phrases/TickGrid.h"
#include "ui/core/UICursor.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"

namespace {

constexpr int32 kChordNotes = 6;
constexpr uint32 kChordNoteFlags = kEventChordForm | kEventOffsetSemitones | kEventStrict;
// One beat: the grid drawing turns ticks into beats by shifting them right by 8.
constexpr int32 kNewPhraseLength = 256;

// The start counts from the phrase's own beginning, not the song's. Flags and index are left alone
// here; the chord loops fill them in afterwards.
PhraseEvent DrawnNote(int32 start, int32 length, int32 key)
{
	PhraseEvent event;
	event.fStart = start;
	event.fGridOffset = 0;
	event.fLength = length;
	event.fLevel = 1.0f;
	event.fLevelCode = kAccentStrong;
	event.fKey = (int16)key;
	return event;
}

}  // namespace

// A note of 0 counts as unset, so it gives 60, as do a value above 127 and a missing first track.
int16 PhraseEditorElement::_FirstTrackNote() const
{
	const Track* track = TrackAt(0);
	const int32 note = track != nullptr ? track->GetInstrument()->fNote : 0;
	return (int16)(note > 0 && note <= 127 ? note : 60);
}

// Compares addresses and never reads through the argument, so it can be asked about a phrase that
// has already been removed.
bool PhraseEditorElement::_IsShownPhrase(const PlacedPhrase* placement) const
{
	bool shown = false;
	ForEachShownPhrase(*this,
		[&](PlacedPhrase* candidate, Track*) { shown = shown || candidate == placement; });
	return shown;
}

void PhraseEditorElement::DrawNotes(int32 tick, int16 note, bool singleRow, bool select, bool chord,
	bool resizeAfter, PPoint point)
{
	if (note < 0 || note > 127)
		return;
	// A focus phrase an edit has since removed is none.
	if (fFocusPhrase != nullptr && !_IsShownPhrase(fFocusPhrase))
		fFocusPhrase = nullptr;
	PlacedPhrase* target = fFocusPhrase;
	if (target == nullptr) {
		Track* track = TargetTrack();
		if (track == nullptr)
			return;
		target = new PlacedPhrase;
		target->GetEditCopy()->SetName("New");
		target->GetPhrase()->SetLength(kNewPhraseLength);
		// Snapping down keeps the pressed tick inside the new phrase: with 256-tick beats, a press
		// at 700 places the phrase at 512, and the note then starts at 188 within it.
		const int32 position = SnapTickDown(tick, kTicksPerBeat);
		target->SetPosition(position);
		bool placed;
		{
			PAutoLocker locker(track->Locker());
			placed = track->AddPhrase(target, position) != 0;
		}
		// A phrase the track did not take still belongs to this method, so it is deleted here
		// before fFocusPhrase could point to it.
		if (!placed) {
			delete target;
			return;
		}
		fFocusPhrase = target;
	}
	Track* track = TrackOfPlacement(target);
	const int32 start = tick - target->GetPosition();
	const int32 length = SnapTicks();
	Phrase* copy = target->GetEditCopy();
	int32 first = -1;
	if (chord) {
		// Deselecting comes before the loop, since doing it per note would leave just the last
		// chord note selected.
		if (select)
			(void)DeselectAllNotes();
		for (int32 i = 0; i < kChordNotes; i++) {
			PhraseEvent event = DrawnNote(start, length, note);
			event.fFlags = kChordNoteFlags;
			event.fIndex = (int8)i;
			const int32 index = copy->InsertEvent(event, false);
			first = first < 0 ? index : first;
			if (select)
				SelectNote(target, index);
		}
	} else {
		first = copy->InsertEvent(DrawnNote(start, length, note), false);
		Composition* composition = CompositionOfTrack(track);
		// The unit is looked up by the song tick, not the phrase-relative start. Without a unit,
		// or in a single row, the pressed key is stored as an absolute note.
		StructureUnit* unit = composition != nullptr ? composition->UnitAt(tick, -1) : nullptr;
		if (unit != nullptr && !singleRow) {
			if (!_WriteNoteForKey(target, first, note, false)) {
				// No chord in force there: nothing is drawn (a new phrase stays, empty).
				copy->RemoveEvent(first);
				return;
			}
		} else
			MakeAbsoluteNote(copy->GetEvent(first), note);
		// The selection changes only once the note is kept; the early return above leaves the old
		// one standing.
		if (select) {
			(void)DeselectAllNotes();
			SelectNote(target, first);
		}
	}

	(void)NormalizePhrases();
	if (track != nullptr) {
		{
			// The lock spans the commit alone and is released before the whole track is generated.
			PAutoLocker locker(track->Locker());
			track->CommitPhraseEdits();
		}
		track->GeneratePhrases(0, kTrackRangeEnd);
	}
	if (_PreviewAllowed(kPreviewDrawn)) {
		const int32 count = chord ? kChordNotes : 1;
		for (int32 i = 0; i < count; i++) {
			if (const PhraseEvent* drawn = target->GetEditCopy()->GetEvent(first + i)) {
				// Only the first note asks for a stop; if the later ones did too, they would cut
				// off the chord notes before them.
				_PreviewNoteOf(target, *drawn, 0,
					i > 0 ? kPreviewKeepPlaying : (chord ? kPreviewStopAndReset : kPreviewStop));
			}
		}
	}
	RedrawNow();
	if (!singleRow && resizeAfter)
		(void)DragResizeNotes(point, false);
	// Published after the drag has returned, so the selection goes out with the final lengths.
	PublishNoteSelection();
	(void)UpdateFocusPhrase();
}

// The counterpart of DrawNotes for an editor holding its phrase directly: the tick is used as the
// event start unchanged, no track is involved, and chord and scale come from fChord and fScale.
void PhraseEditorElement::_DrawEditorNotes(PPoint point, bool chord)
{
	(void)SetCursorShape(UI_CURSOR_PENCIL);
	const int32 tick = XToSnappedTick(point.x, SnapTicks(), true);
	const int32 note = YToNote(point.y, true);
	PlacedPhrase* target = PhraseAt(0);
	if (target == nullptr || note < 0 || note > 127) {
		(void)SetCursorShape(UI_CURSOR_ARROW);
		return;
	}
	const int32 length = SnapTicks();
	Phrase* copy = target->GetEditCopy();
	int32 first = -1;
	if (chord) {
		(void)DeselectAllNotes();
		for (int32 i = 0; i < kChordNotes; i++) {
			PhraseEvent event = DrawnNote(tick, length, note);
			// Selected from the moment of insertion, because the preview below finds the new notes
			// by this flag and not by index. That is why older selections are cleared first.
			event.fFlags = kChordNoteFlags | kEventSelected;
			event.fIndex = (int8)i;
			const int32 index = copy->InsertEvent(event, false);
			first = first < 0 ? index : first;
		}
		(void)target->CommitEditedNotes(false);
	} else {
		first = copy->InsertEvent(DrawnNote(tick, length, note), false);
		(void)_WriteNoteForKey(target, first, note, false);
		(void)DeselectAllNotes();
		SelectNote(target, first);
		(void)target->CommitEditedNotes(true);
	}
	// ResolveNotes gets a local Chord, so anything it writes there does not reach fChord.
	Chord resolving(fChord);
	target->ResolveNotes(0, target->GetLength(), &resolving, &fScale, false, true, true);
	if (_PreviewAllowed(kPreviewDrawn)) {
		const int32 count = chord ? kChordNotes : 1;
		for (int32 i = 0; i < count; i++) {
			// The notes may have moved in the refit; they are the selected ones.
			int32 found = -1;
			for (int32 e = 0, seen = 0; e < copy->CountEvents() && found < 0; e++) {
				// The count advances on selected events alone: with events 2, 5 and 6 selected, i
				// = 1 passes over 2 and finds 5.
				if ((copy->Events()[e].fFlags & kEventSelected) != 0 && seen++ == i)
					found = e;
			}
			if (found >= 0) {
				_PreviewNoteOf(target, copy->Events()[found], 0,
					i == 0 ? kPreviewStopAndReset : kPreviewKeepPlaying);
			}
		}
	}
	Invalidate();
	RedrawNow(true);
	(void)DragResizeNotes(point, false);
	(void)SetCursorShape(UI_CURSOR_ARROW);
	// A chord has no single selected note to report, hence -1.
	_SendNoteSelection(target, chord ? -1 : copy->GetSingleSelectedEvent(), false);
	PostNotifyMessage();
}
