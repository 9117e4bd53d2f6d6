// The note operations of the song editor: the properties of the current note (its relative
// form, accent and note mapping), deleting and deselecting the notes of every lane editor, and
// the group track's transfer of the selection to a clicked track.
#pragma once

#include "framework/PTypes.h"

class Composition;
class PhraseEditorElement;
class PlacedPhrase;
class SongView;
class Track;

// What a note operation works on: the song view's composition, the current note of the mode
// toolbar (placement null or index -1: none) and the toolbar's current lane editor.
struct NoteEditTarget {
	SongView* view = nullptr;
	PlacedPhrase* placement = nullptr;
	int32 noteIndex = -1;
	PhraseEditorElement* lane = nullptr;
};

// What the note-index selector lists after a kind change.
enum NoteIndexList : int32 {
	kNoteIndexRange = 0,      // the integers -32 to 32
	kNoteIndexNumerals = 1,   // "I" to "XII", values 0 to 11
	kNoteIndexMidiNotes = 2,  // the MIDI notes 0 to 127
};

// How the toolbar shows the note after a kind change: whether the index, offset, offset unit
// and index options are enabled (the octave always is), the index list and its value.
struct NoteKindDisplay {
	bool detailsEnabled = true;
	int32 indexList = kNoteIndexRange;
	int32 indexValue = 0;
};

// The kinds of SetNoteKind.
enum : int32 {
	kNoteKindChord = 0,
	kNoteKindScale = 1,
	kNoteKindBass = 2,
	kNoteKindAbsolute = 3,
};

// Takes the track locks of a transfer; tests put in locks that fail.
class TransferLocks {
public:
	virtual ~TransferLocks() = default;
	virtual bool Lock(Track* track);
	virtual void Unlock(Track* track);
};

// All on the window's threads with no lock held: each takes the song lock for its change,
// updates the song view and records one history step ("Notes changed", "Notes deleted").
namespace SongEditor {

// The single-note operations; nothing without a current note. The 8-bit fields take the low
// 8 bits of the value. SetNoteKind fills display (may be null) for the toolbar.
void SetNoteKind(const NoteEditTarget& target, int32 kind, NoteKindDisplay* display);
void SetNoteIndex(const NoteEditTarget& target, int32 index);
void SetNoteOctave(const NoteEditTarget& target, int32 octave);
void SetNoteOffset(const NoteEditTarget& target, int32 offset);
// 0 scale steps, 1 semitones, anything else onto the scale.
void SetNoteOffsetUnit(const NoteEditTarget& target, int32 unit);
// A combination of kEventStrict and kEventFromTop.
void SetNoteIndexOptions(const NoteEditTarget& target, int32 bits);
// The current note, or every selected note of the lane editor's tracks.
void SetNoteAccent(const NoteEditTarget& target, int32 accent);
// The current placement's mapping mode, and the selected notes of the lane editor's tracks
// converted against the chord and scale at each note's tick; a selected note outside the
// structure stops it there, without a history step.
void SetNoteMapping(const NoteEditTarget& target, int32 mode);
// Commits and regenerates the current placement's track and updates the view.
void CommitCurrentNoteEdit(const NoteEditTarget& target);

// The selected notes of every lane editor; the caller clears the mode toolbar.
void DeleteSelectedNotes(SongView* view);
bool DeselectAllNotes(SongView* view);
bool DeselectAllNotesExcept(SongView* view, PhraseEditorElement* lane);
bool DeselectNotesExceptTrack(SongView* view, Track* track);

// With the group track's overwrite mode on, the selected phrases (phrase editing) or notes
// (the other modes) of the group track's members go to the target track. Refused, with
// nothing changed, when a track's lock cannot be taken. True after it rebuilt the view.
bool MoveSelectionToTrack(SongView* view, Track* target, TransferLocks* locks = nullptr);

}  // namespace SongEditor
