// How a note the user put on a row is written: the relative form against the chord and scale in
// force (in a song lane: at its place in the song; in the phrase editor: the element's), checked
// against what the note then sounds, so that the note always sounds the row it was put on.
#include <algorithm>

#include "phrases/KeyInversion.h"
#include "phrases/RelativeNoteConversion.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"

namespace {

constexpr int32 kHighestKey = 127;
constexpr uint32 kAbsoluteNoteFlags = kEventAbsoluteForm | kEventOffsetSemitones;
// What _SoundingKey answers when nothing can resolve the note.
constexpr int32 kCannotTell = -2000;

void WriteForm(PhraseEvent* note, uint32 flags, int8 index, int8 offset, int8 octave)
{
	note->fFlags = (note->fFlags & ~kEventFormMask) | (flags & kEventFormMask);
	note->fIndex = index;
	note->fOffset = offset;
	note->fOctave = octave;
}

int8 ClampOffset(int32 value)
{
	return (int8)std::clamp(value, -128, 127);
}

}  // namespace

void MakeAbsoluteNote(PhraseEvent* note, int32 key)
{
	note->fFlags = (note->fFlags & ~kEventFormMask) | kAbsoluteNoteFlags;
	note->fIndex = (int8)std::clamp(key, 0, kHighestKey);
	note->fOffset = 0;
	note->fOctave = 0;
	note->fKey = (int16)std::clamp(key, 0, kHighestKey);
}

int32 PhraseEditorElement::_SoundingKey(PlacedPhrase* placement, int32 index)
{
	PhraseEvent* note = placement->GetEditCopy()->GetEvent(index);
	if (note == nullptr)
		return kUnresolvedKey;
	Track* track = TrackOfPlacement(placement);
	if (fEditMode == kPEModeSongNotes && track != nullptr) {
		// As the track's render resolves it, transposition included.
		if ((note->fFlags & kEventAbsoluteForm) == 0
			&& !track->ChordAndScaleAt(placement->GetPosition() + note->fStart, nullptr, nullptr)) {
			return kUnresolvedKey;
		}
		PhraseEvent probe = *note;
		return placement->ResolveEventKeyInContext(&probe, true);
	}
	// As the phrase editor resolves its phrase: against the element's chord and scale. Without
	// a chord nothing resolves; an absolute note then sounds its key moved by the phrase's
	// transposition, and a relative one cannot be told.
	Chord chord(fChord);
	if (chord.GetNoteCount() > 0) {
		placement->ResolveEventsAt(&index, 1, &chord, &fScale, false, true, true);
		return note->fKey;
	}
	if ((note->fFlags & kEventAbsoluteForm) == 0)
		return kCannotTell;
	const bool line = (placement->GetPhrase()->Flags() & (kPhraseLine | kPhraseFreehandLine)) != 0;
	return note->fIndex + (line ? 0 : placement->GetTranspose());
}

bool PhraseEditorElement::_WriteNoteForKey(PlacedPhrase* placement, int32 index, int32 key,
	bool move)
{
	PhraseEvent* note = placement->GetEditCopy()->GetEvent(index);
	if (note == nullptr)
		return false;
	key = std::clamp(key, 0, kHighestKey);
	const int32 mode = placement->GetRelativeMode();
	uint32 flags = 0;
	int8 relativeIndex = 0, offset = 0, octave = 0;
	Track* track = TrackOfPlacement(placement);
	const bool lane = fEditMode == kPEModeSongNotes && track != nullptr;
	if ((note->fFlags & kEventAbsoluteForm) != 0) {
		note->fIndex = (int8)key;
	} else if (lane) {
		Composition* composition = CompositionOfTrack(track);
		const int32 tick = placement->GetPosition() + note->fStart;
		StructureUnit* unit = composition != nullptr ? composition->UnitAt(tick, -1) : nullptr;
		if (unit != nullptr) {
			Chord* inherited = unit->InheritedChord();
			Scale* scale = unit->InheritedScale();
			if (inherited == nullptr || (move && scale == nullptr))
				return false;
			Chord chord(*inherited);
			if (track->Kind() == kTrackKindGuitarChords)
				(void)inherited->LookUpGuitarChord(scale, &chord);
			else
				chord.SetDefaultOctave();
			Scale steps;
			const Scale* stepScale = nullptr;
			if (UseScaleForNewNotes() && scale != nullptr) {
				steps = *scale;
				if (move) {
					ApplyInversionToKeys(placement->GetTransposeMode(), placement->GetTranspose(),
						steps.fCount, steps.fIntervals);
				}
				stepScale = &steps;
			}
			if (move) {
				ConvertKeyToRelativeNoteEx(mode, key, scale, stepScale, &chord, &flags,
					&relativeIndex, &offset, &octave);
			} else {
				ConvertKeyToRelativeNote(mode, key, stepScale, &chord, &flags, &relativeIndex,
					&offset, &octave);
			}
		} else {
			Chord chord(fChord);
			ConvertKeyToRelativeNote(mode, key, &fScale, &chord, &flags, &relativeIndex, &offset,
				&octave);
		}
		WriteForm(note, flags, relativeIndex, offset, octave);
	} else {
		Chord chord(fChord);
		const Scale* scale = move || UseScaleForNewNotes() ? &fScale : nullptr;
		ConvertKeyToRelativeNote(mode, key, scale, &chord, &flags, &relativeIndex, &offset,
			&octave);
		WriteForm(note, flags, relativeIndex, offset, octave);
	}

	// The note sounds the row it was put on: a form that resolves elsewhere (a transposed
	// phrase, a voicing the conversion does not know) is mended by its offset, else the note
	// becomes absolute.
	for (int32 attempt = 0; attempt < 4; attempt++) {
		const int32 sounding = _SoundingKey(placement, index);
		note = placement->GetEditCopy()->GetEvent(index);
		if (sounding == key || sounding == kCannotTell)
			break;
		if (sounding == kUnresolvedKey) {
			MakeAbsoluteNote(note, key);
			continue;
		}
		if ((note->fFlags & kEventAbsoluteForm) != 0)
			note->fIndex = (int8)std::clamp((int32)note->fIndex + key - sounding, 0, kHighestKey);
		else if (attempt == 0
			&& (note->fFlags & (kEventOffsetOntoScale | kEventOffsetScaleSteps)) == 0)
			note->fOffset = ClampOffset(note->fOffset + key - sounding);
		else
			MakeAbsoluteNote(note, key);
	}
	note->fKey = (int16)key;
	return true;
}
