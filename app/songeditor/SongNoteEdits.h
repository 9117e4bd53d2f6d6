// The note operations of the song editor: the properties of the current note (its relative
// form, accent and note mapping), deleting and deselecting the notes of every lane editor, and
// the group track's transfer of the selection to a clicked track.
#pragma once

#include "app/edits/SongNoteCommands.h"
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

// All on the window's threads with no lock held: each runs its command of SongNoteCommands.h,
// which takes the song lock for the change and records one history step ("Notes changed",
// "Notes deleted"), and updates the song view between the two. The kinds, the kind's display
// and the transfer's locks are the commands'.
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
