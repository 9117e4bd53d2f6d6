// Editing the chord of the song structure from a song lane: dragging one of its tones to another
// row, and adding or removing a tone with a Shift+Ctrl double click.
#include <algorithm>

#include "app/controls/MouseTracking.h"
#include "framework/PLocker.h"
#include "music/ChordDB.h"
#include "ui/core/UICursor.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"
#include "PhraseLaneHost.h"

namespace {

constexpr int32 kMaxChordNotes = kChordMaxNotes;
// Sorts behind the real notes, so that a sort moves a tone marked with it to the end of the list,
// where a smaller count cuts it off.
constexpr int32 kRemovedNote = 1000;

// The chord's note list: absolute pitches for a chord with an octave, else pitch classes above
// the first note (the root, then root + each interval).
int32 NoteList(const Chord& chord, int16* notes)
{
	// The array passed in has to hold kMaxChordNotes values. Without an octave the values are not
	// wrapped at 12: root 9 with the intervals 0, 3 and 7 gives 9, 12 and 16.
	Chord copy(chord);
	if (copy.HasOctave()) {
		const int16* pitches = copy.ComputePitches();
		const int32 count = copy.CountComputedPitches();
		std::copy(pitches, pitches + count, notes);
		return count;
	}
	const int32 root = copy.GetRoot() % 12;
	for (int32 i = 0; i < copy.GetNoteCount(); i++)
		notes[i] = (int16)(root + copy.IntervalAt(i));
	return copy.GetNoteCount();
}

// Drops every note equal to the one before it.
int32 Deduplicate(int16* notes, int32 count)
{
	// Only neighbours are compared, so the notes have to be sorted first.
	return (int32)(std::unique(notes, notes + count) - notes);
}

}  // namespace

Composition* PhraseEditorElement::_OpenComposition() const
{
	if (Composition* open = OpenComposition())
		return open;
	return CountTracks() > 0 ? CompositionOfTrack(TrackAt(0)) : nullptr;
}

// True means that a chord is in force at the point, not that the row is one of its tones; with
// toneOnly off the caller has to check index as well. The note is set even when the result is
// false, and is -1 outside the element.
bool PhraseEditorElement::_ChordToneAt(PPoint point, bool toneOnly, StructureUnit** unit,
	Chord** chord, int32* index, int32* note)
{
	*note = YToNote(point.y, true);
	const int32 tick = XToSnappedTick(point.x, 1, false);
	*index = -1;
	*unit = nullptr;
	*chord = nullptr;
	if (*note < 0 || (toneOnly && !IsChordToneAt(tick, *note)))
		return false;
	Composition* composition = _OpenComposition();
	*unit = composition != nullptr ? composition->UnitAt(tick, -1) : nullptr;
	*chord = *unit != nullptr ? (*unit)->InheritedChord() : nullptr;
	if (*chord == nullptr)
		return false;
	*index = (*chord)->FindPitchIndex(*note);
	return true;
}

void PhraseEditorElement::_ApplyChordNotes(Chord* target, bool octave, int32 count,
	const int16* notes)
{
	uint8 keys[kMaxChordNotes];
	const int32 taken = std::min(count, kMaxChordNotes);
	for (int32 i = 0; i < taken; i++)
		keys[i] = (uint8)std::clamp<int32>(notes[i], 0, 255);
	// The chord is built before the structure lock is taken, which then covers only the assignment
	// and the invalidation.
	Chord result;
	if (gChordDB != nullptr)
		gChordDB->FindOrCreateChordFromNotes(keys, taken, &result, false, octave, octave);
	else {
		int16 values[kMaxChordNotes];
		std::copy(notes, notes + taken, values);
		result.Set("Chord", taken, values, kKeyboardChord, kChordNoBass, true);
		if (!octave)
			result.ClearOctave();
	}
	Composition* composition = _OpenComposition();
	PLocker* structureLock = composition != nullptr ? composition->StructureLock() : nullptr;
	PAutoLocker locker(structureLock);
	*target = result;
	if (composition != nullptr)
		composition->InvalidateRange(0, kTrackRangeEnd);
}

void PhraseEditorElement::_ChordChangedInSong()
{
	if (fLaneHost == nullptr)
		return;
	fLaneHost->KeepLaneNoteRanges();
	if (fLaneHost->InNoteMode()) {
		if (Composition* composition = _OpenComposition()) {
			for (int32 t = 0; t < composition->CountTracks(); t++)
				composition->TrackAt(t)->GeneratePhrases(0, kTrackRangeEnd);
		}
	}
	fLaneHost->UpdateSongView();
}

void PhraseEditorElement::DragChordTone(const Chord& pressChord, int32 toneIndex, Chord* unitChord,
	int32 pressRow)
{
	// Each step starts again from these notes of the press, so steps don't add up, and returning
	// to the press row brings the old chord back.
	int16 pressNotes[kMaxChordNotes];
	const int32 pressCount = NoteList(pressChord, pressNotes);
	if (unitChord == nullptr || toneIndex < 0 || toneIndex >= pressCount)
		return;
	const bool octave = pressChord.HasOctave();
	int32 lastRow = pressRow;
	// The distance dragged is a difference of rows, which only holds while the rows keep their
	// places under the pointer.
	SetFitHeight(false);
	(void)SetCursorShape(UI_CURSOR_SIZE_NS);

	MouseTracker tracker(TargetWindow());
	TrackerScope scope(&fTracker, &tracker);
	PPoint point;
	while (tracker.Poll(&point)) {
		const int32 row = YToNote(point.y, false);
		if (row >= 0 && row != lastRow) {
			int16 notes[kMaxChordNotes];
			std::copy(pressNotes, pressNotes + pressCount, notes);
			int32 count = pressCount;
			notes[toneIndex] = (int16)(notes[toneIndex] + row - pressRow);
			if (!octave) {
				// Pitch classes above the first note again, in order, each once.
				const int32 base = toneIndex == 0 ? 0 : notes[0];
				// A moved root is wrapped into 0 to 11 and the other tones are raised by octaves
				// until none lies below it: 0, 4, 7 with the root dragged up 5 rows gives 5, 16,
				// 7, sorted 5, 7, 16.
				if (toneIndex == 0)
					notes[0] = (int16)((notes[0] + 120) % 12);
				else {
					// For another tone the root stays the lowest: in 9, 13, 16 the second tone
					// dragged down 5 rows is -1 above the root, becomes 11, and the chord ends as
					// 9, 16, 20.
					for (int32 i = 0; i < count; i++)
						notes[i] = (int16)(notes[i] - base);
				}
				const int32 floor = toneIndex == 0 ? notes[0] : 0;
				for (int32 i = 1; i < count; i++) {
					while (notes[i] < floor)
						notes[i] = (int16)(notes[i] + 12);
				}
				std::sort(notes, notes + count);
				for (int32 i = 0; i < count; i++)
					notes[i] = (int16)(notes[i] + base);
				// A tone dragged onto another one merges with it for this step; the next step has
				// both again.
				count = Deduplicate(notes, count);
				if (toneIndex < count) {
					while (notes[toneIndex] < 0)
						notes[toneIndex] = (int16)(notes[toneIndex] + 12);
				}
			}
			_ApplyChordNotes(unitChord, octave, count, notes);
			// Shows the new chord before the song is brought up to date, which in note mode
			// regenerates every track; the second redraw shows the result.
			RedrawNow();
			_ChordChangedInSong();
			RedrawNow();
			lastRow = row;
		}
		tracker.Pause(MouseTracker::kDragPause);
	}
	(void)SetCursorShape(UI_CURSOR_ARROW);
	_RecordNoteEdit(kNoteEditChord);
	SetFitHeight(true);
}

bool PhraseEditorElement::_RemoveChordTone(Chord* chord, int32 index)
{
	int16 notes[kMaxChordNotes];
	int32 count = NoteList(*chord, notes);
	if (index < 0 || index >= count)
		return false;
	// Removing index 1 of 0, 4, 7 sorts to 0, 7, 1000, of which the first two are kept.
	notes[index] = kRemovedNote;
	std::sort(notes, notes + count);
	count--;
	_ApplyChordNotes(chord, chord->HasOctave(), count, notes);
	return true;
}

void PhraseEditorElement::_AddChordTone(Chord* chord, const Scale* scale, int32 note)
{
	int16 notes[kMaxChordNotes];
	int32 count = NoteList(*chord, notes);
	if (count >= kMaxChordNotes)
		return;
	int32 added = note;
	if (!chord->HasOctave()) {
		Chord copy(*chord);
		added = ((note % 12) + 12) % 12;
		// More than an octave above the chord's first pitch, the tone is kept in the second
		// octave: with that pitch at 60, note 74 is added as 14, but note 62 as 2.
		if (note - copy.GetPitch(0, scale) > 12)
			added += 12;
	}
	notes[count++] = (int16)added;
	std::sort(notes, notes + count);
	_ApplyChordNotes(chord, chord->HasOctave(), count, notes);
}

void PhraseEditorElement::_FinishChordEdit()
{
	RedrawNow();
	if (fLaneHost != nullptr) {
		_ChordChangedInSong();
		_RecordNoteEdit(kNoteEditChord);
	}
	fChordEdited = 1;
}
