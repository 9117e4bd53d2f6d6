// The piano roll's note edits: removing and converting the selected notes, keeping notes inside
// their phrases (normalising) and the phrase editor's phrase length.
#include <algorithm>

#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "phrases/Modificator.h"
#include "phrases/RelativeNoteConversion.h"
#include "phrases/TickGrid.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorPanel.h"
#include "PhraseEditorShown.h"

namespace {

// Edits selected notes in place and keeps notes within the bounds of their phrases. Normalising
// has two forms: phrases on tracks are moved and resized in whole beats so that their notes stay
// at the same song time, while the element's own list either grows or has its notes cut, as
// fAutoExtendPhrase says. Either form can work on the edit copies or on the source phrases.
// Changing the phrase length uses the cutting form with extension switched off for the moment.
constexpr int32 kBeat = 256;

bool IsLineOrFreehand(const Phrase* source)
{
	return (source->Flags() & (kPhraseLine | kPhraseFreehandLine)) != 0
		&& source->GetGenerator() != nullptr;
}

// The points of a line or freehand phrase move with its notes.
void ShiftLinePoints(Phrase* source, int32 delta)
{
	if (!IsLineOrFreehand(source))
		return;
	ParamEnvelope* envelope = source->GetGenerator()->EditEnvelope(0);
	if (envelope == nullptr)
		return;
	for (int32 i = 0; i < envelope->fCount; i++)
		envelope->fPoints[i].fTick += delta;
}

// Lengths are untouched, so the note ends move by the same delta.
void ShiftNotes(Phrase* copy, int32 delta)
{
	for (int32 i = 0; i < copy->CountEvents(); i++)
		copy->Events()[i].fStart += delta;
}

// A note's form bits come from the conversion; its other bits (selection, tie, ...) stay.
void WriteRelativeForm(PhraseEvent* note, uint32 flags, int8 index, int8 offset, int8 octave)
{
	note->fFlags = (note->fFlags & ~kEventFormMask) | (flags & kEventFormMask);
	note->fIndex = index;
	note->fOffset = offset;
	note->fOctave = octave;
}

}  // namespace

void PhraseEditorElement::RemoveSelectedNotes()
{
	const bool ownList = CountTracks() == 0;
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track*) {
		Phrase* copy = placement->GetEditCopy();
		// The index stays put after a removal, because the next note has moved into that slot.
		for (int32 i = 0; i < copy->CountEvents();) {
			if ((copy->Events()[i].fFlags & kEventSelected) != 0)
				copy->RemoveEvent(i);
			else
				i++;
		}
		if (ownList)
			Invalidate();
	});
}

void PhraseEditorElement::ConvertSelectionToRelative()
{
	constexpr uint32 kSelectedAbsolute = kEventSelected | kEventAbsoluteForm;
	for (int32 p = 0; p < CountPhrases(); p++) {
		PlacedPhrase* placement = PhraseAt(p);
		Phrase* copy = placement->GetEditCopy();
		for (int32 i = 0; i < copy->CountEvents(); i++) {
			PhraseEvent& note = copy->Events()[i];
			// Both bits must be set: unselected notes and notes already in relative form are
			// passed over.
			if ((note.fFlags & kSelectedAbsolute) != kSelectedAbsolute)
				continue;
			// The results go to locals first, since the conversion reads fIndex as the key and
			// WriteRelativeForm then overwrites that field.
			uint32 flags = 0;
			int8 index = 0, offset = 0, octave = 0;
			ConvertKeyToRelativeNote(placement->GetRelativeMode(), note.fIndex, &fScale, &fChord,
				&flags, &index, &offset, &octave);
			WriteRelativeForm(&note, flags, index, offset, octave);
			note.fFlags |= kEventSelected;
		}
	}
	Invalidate();
}

bool PhraseEditorElement::NormalizePhrases()
{
	return _NormalizeCopies(false);
}

// Dragging a line end point uses this form, because a line's notes are generated into the source
// phrase and not into the edit copy.
bool PhraseEditorElement::NormalizeSourcePhrases()
{
	return _NormalizeCopies(true);
}

bool PhraseEditorElement::_NormalizeCopies(bool source)
{
	if (CountTracks() == 0)
		return _NormalizeOwnList(source);
	bool changed = false;
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		// The player reads positions and lengths under the track's lock.
		PAutoLocker locker(track->Locker());
		bool moved = false;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			const int32 position = placement->GetPosition();
			if (_NormalizeTrackPhrase(placement, source)) {
				changed = true;
				moved = moved || placement->GetPosition() != position;
				track->InvalidateAll();
			}
		}
		// Sorting waits until the loop is done, as it could reorder the list while it is walked by
		// index. It is needed only when a start position has changed.
		if (moved)
			track->SortPhrases();
	}
	return changed;
}

// With extension on, the loop only gathers how far notes stick out at either end, and the phrase
// is adjusted once afterwards. With extension off, notes are cut or removed on the spot.
bool PhraseEditorElement::_NormalizeOwnList(bool source)
{
	int32 grow = 0, shift = 0;
	bool changed = false;
	const bool extend = fAutoExtendPhrase != 0;
	for (int32 p = 0; p < CountPhrases(); p++) {
		PlacedPhrase* placement = PhraseAt(p);
		Phrase* copy = source ? placement->GetPhrase() : placement->GetEditCopy();
		const int32 length = placement->GetLength();
		for (int32 i = 0; i < copy->CountEvents();) {
			PhraseEvent& note = copy->Events()[i];
			if (note.fStart < 0) {
				changed = true;
				if (extend)
					shift = std::max(shift, -note.fStart);
				else {
					// The part before the phrase is cut off: start -40 and length 100 become 0 and
					// 60. With length 30 the rest would be -10, so the note is removed.
					note.fLength += note.fStart;
					note.fStart = 0;
					if (note.fLength < 1) {
						copy->RemoveEvent(i);
						continue;
					}
				}
			} else if (note.End() > length) {
				changed = true;
				if (extend) {
					// A phrase that grows to its notes never drops one that was moved past its
					// end.
					grow = std::max(grow, note.End() - length);
				} else if (note.fStart < length)
					note.fLength = length - note.fStart;
				else {
					copy->RemoveEvent(i);
					continue;
				}
			}
			i++;
		}
	}
	PlacedPhrase* last = PhraseAt(CountPhrases() - 1);
	if (extend && last != nullptr) {
		if (grow > 0) {
			// Growth is in whole beats and never less than needed: 10 ticks become 265 and snap to
			// 256.
			grow = SnapTickNearest(grow + kBeat - 1, kBeat);
			last->SetLength(last->GetLength() + grow);
			fEndTick += grow;
		}
		if (shift > 0) {
			shift = SnapTickNearest(shift + kBeat - 1, kBeat);
			last->SetLength(last->GetLength() + shift);
			// Notes in every phrase of the list move by the same amount, so they keep their places
			// relative to each other. The added length makes room for the move.
			for (int32 p = 0; p < CountPhrases(); p++) {
				PlacedPhrase* placement = PhraseAt(p);
				ShiftNotes(source ? placement->GetPhrase() : placement->GetEditCopy(), shift);
			}
			ShiftLinePoints(last->GetPhrase(), shift);
			fEndTick += shift;
		}
	}
	if (changed)
		ResetFittedFrame();
	return changed;
}

// Leaves the first content less than a beat after the phrase start and the last less than a beat
// before its end. An empty phrase is left alone. True means that the position or length changed;
// _NormalizeCopies holds the track's lock around the call.
bool PhraseEditorElement::_NormalizeTrackPhrase(PlacedPhrase* placement, bool source)
{
	Phrase* copy = source ? placement->GetPhrase() : placement->GetEditCopy();
	int32 first = -1, last = -1;
	copy->FindFirstAndLastEvent(&first, &last);
	if (first < 0)
		return false;
	int32 lo = copy->Events()[first].fStart;
	int32 hi = copy->Events()[last].End();
	Phrase* phrase = placement->GetPhrase();
	if (IsLineOrFreehand(phrase) && phrase->GetGenerator()->Envelope(0).fCount > 0) {
		const Modificator* generator = phrase->GetGenerator();
		// A line's points can lie outside its notes, and the phrase has to cover both.
		lo = std::min(lo, generator->FirstEnvelopePoint(0, nullptr));
		hi = std::max(hi, generator->LastEnvelopePoint(0, nullptr));
	}
	const int32 oldLength = placement->GetLength();
	// With length 1024, an end at 1100 adds one beat and gives 1280, while an end at 700 leaves
	// 324 spare ticks and takes one beat off, giving 768. Less than a beat of spare room is kept.
	int32 length = oldLength;
	if (hi > length)
		length += SnapTickUp(hi - length, kBeat);
	else if (hi <= length - kBeat)
		length -= SnapTickDown(length - hi, kBeat);
	int32 delta = 0;
	if (lo < 0)
		delta = SnapTickUp(-lo, kBeat);
	else if (lo >= kBeat)
		delta = -SnapTickDown(lo, kBeat);
	// Position and notes move in opposite directions, so nothing changes its song time. A first
	// note at 600 gives delta -512: the phrase starts 512 later, the note moves to 88 and the
	// length shrinks by 512.
	if (delta != 0) {
		length += delta;
		placement->SetPosition(placement->GetPosition() - delta);
		ShiftNotes(copy, delta);
		ShiftLinePoints(phrase, delta);
	}
	if (length != oldLength)
		placement->SetLength(length);
	copy->SetLength(length);
	return delta != 0 || length != oldLength;
}

// Placement, source phrase and edit copy each hold a length, and all three are set before
// normalising, which compares the notes with the placement's.
void PhraseEditorElement::SetPhraseLength(int32 length)
{
	PlacedPhrase* placement = PhraseAt(0);
	if (placement == nullptr)
		return;
	placement->SetLength(length);
	placement->GetPhrase()->SetLength(length);
	placement->GetEditCopy()->SetLength(length);
	const int32 extend = fAutoExtendPhrase;
	// With extension on, notes past a shorter end would make the phrase grow again. Switched off,
	// they are trimmed or removed, and the user's setting is put back right after.
	fAutoExtendPhrase = 0;
	(void)NormalizePhrases();
	fAutoExtendPhrase = extend;
	UpdateNoteRange();
	SetTimeRange(0, length);
	ResetFittedFrame();
	if (UIWindow* window = Window()) {
		PMessage message(kPELengthChangedWhat);
		message.AddPointer("phrase", placement);
		message.AddInt32("length", placement->GetLength());
		(void)window->PostMessage(&message);
	}
	Invalidate();
}
