// The song editor's commands on notes: the current note's relative form, fields and accent, the
// note mapping of a placement and of the lane's selected notes, the deletion and deselection the
// view carries out on its lane editors, and the group track's transfer of the selection to one
// of its tracks. A note is named by its placement and its index, the lane's tracks by their IDs,
// the transfer's target by the track the view clicked; placement and target are only compared
// until the song is found to hold them.
#pragma once

#include <functional>

#include "framework/PTypes.h"

#include "InspectorModel.h"

class PlacedPhrase;
class Track;

// The note a command changes: its placement (null: none) and its index in the placement's edit
// copy (-1: none).
struct SongNoteRef {
	const PlacedPhrase* placement = nullptr;
	int32 index = -1;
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

// The kinds of ChangeNoteKind.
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

// Window threads, no lock held. What the views do comes in through two kinds of callback:
// - updated (may be empty) runs with no lock held after the song changed and before its version
//   is recorded: the song view's update takes "ViewHier" and the view's lock before the song
//   lock, and what it commits belongs to that version;
// - the lane callbacks run under the command's song lock, as the lane editors' work on the
//   song's notes must.
typedef std::function<void()> NotesUpdated;
// The IDs of the tracks the lane editor shows, in its list order.
typedef std::function<LaneTracks()> NoteLaneTracks;

// The single-note changes; nothing at all when the song holds no such note. Each records "Notes
// changed" after the note's track was committed and regenerated. Fields stored in a byte keep
// only the value's low byte. ChangeNoteKind fills display (may be null) for the toolbar.
void ChangeNoteKind(const SongNoteRef& note, int32 kind, NoteKindDisplay* display,
	const NotesUpdated& updated);
void ChangeNoteIndex(const SongNoteRef& note, int32 index, const NotesUpdated& updated);
void ChangeNoteOctave(const SongNoteRef& note, int32 octave, const NotesUpdated& updated);
void ChangeNoteOffset(const SongNoteRef& note, int32 offset, const NotesUpdated& updated);
// 0 scale steps, 1 semitones, anything else onto the scale.
void ChangeNoteOffsetUnit(const SongNoteRef& note, int32 unit, const NotesUpdated& updated);
// A combination of kEventStrict and kEventFromTop.
void ChangeNoteIndexOptions(const SongNoteRef& note, int32 bits, const NotesUpdated& updated);
// The note's accent; without one, that of every selected note of the lane's tracks (laneTracks
// may be empty: none), "Notes changed" either way. updated runs only when a lane note changed.
void ChangeNoteAccent(const SongNoteRef& note, int32 accent, const NoteLaneTracks& laneTracks,
	const NotesUpdated& updated);
// The note's placement takes the mapping mode; the selected notes of the lane's tracks (empty:
// no lane) are converted against the chord and scale at each note's tick. A selected note
// outside the structure stops it there, without a version.
void ChangeNoteMapping(const SongNoteRef& note, int32 mode, const NoteLaneTracks& laneTracks,
	const NotesUpdated& updated);
// Commits and regenerates the track of the note's placement; updated runs when it is found.
void CommitNoteTrack(const SongNoteRef& note, const NotesUpdated& updated);

// The lane editors' selected notes removed by removeSelected under the song lock, then "Notes
// deleted" (also when none was selected).
void DeleteLaneNotes(const std::function<void()>& removeSelected, const NotesUpdated& updated);
// The lane editors' notes deselected by deselect under the song lock; no version. What deselect
// returned (whether a note was selected); false when the song could not be edited.
bool DeselectLaneNotes(const std::function<bool()>& deselect);

// With the group track's overwrite mode on, the selected phrases (phrases true: those marked)
// or notes of the group track's members go to the target track, compared only until the song is
// found to hold it. Refused, with nothing changed, when a track's lock cannot be taken (locks
// null: the tracks' own). transferred runs with no lock held before the placements the transfer
// emptied are deleted: the view lets go of them there. False when nothing was transferred.
bool TransferGroupSelection(const Track* target, bool phrases, TransferLocks* locks,
	const NotesUpdated& transferred);
