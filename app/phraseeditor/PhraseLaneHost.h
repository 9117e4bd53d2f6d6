// What a song lane's piano roll asks of the song view and the song editor around it. The song
// view gives each of its lanes one (PhraseEditorElement::SetLaneHost); the phrase editor window,
// the rhythm editor and the inspectors give none.
#pragma once

#include "framework/PTypes.h"

// The song editor's messages from a lane (PostToSongEditor).
constexpr uint32 kLaneNoteSelected = FourCC('S', 'e', 'l', '!');  // "note_ix", "editor", "phrase"
constexpr uint32 kLaneUpdateLanes = FourCC('U', 'p', 'd', 'a');
constexpr uint32 kLaneUpdateLanesAndTracks = FourCC('U', 'p', 'd', '2');

class PMessage;
class PhraseEditorElement;
class PlacedPhrase;
class Track;

// Called on the thread that delivers the lane's press, with the window's looper lock and the
// song lock held; the lane takes "ViewHier" only inside its own redraws. A lane without a host
// still selects and edits, but posts no message, records no history and tells no other lane.
class PhraseLaneHost {
public:
	virtual ~PhraseLaneHost() = default;

	// The song editor's messages: kLaneNoteSelected, kLaneUpdateLanes (the song view updates its
	// lanes) and kLaneUpdateLanesAndTracks (the same, then "TrackContentsChanged" is published).
	// Delivered at once; the message stays the caller's.
	virtual void PostToSongEditor(const PMessage& message) = 0;
	// Publishes "PhraseSelectionChanged" with the phrase (may be null) and the lane.
	virtual void BroadcastPhraseSelection(PlacedPhrase* phrase, PhraseEditorElement* lane) = 0;
	// Clears the phrase and note selections of every lane but spare (null: every lane) and their
	// focus phrases, and repaints; true when something changed.
	virtual bool DeselectAllNotes(PhraseEditorElement* spare) = 0;
	// The same for the phrases of every track but keep, in every lane.
	virtual bool DeselectAllNotesInLanes(Track* keep) = 0;
	// The next song view update keeps each lane's note range and rebuilds its chord and scale
	// overlays.
	virtual void KeepLaneNoteRanges() = 0;
	// Updates the lanes from the model and lays them out again.
	virtual void UpdateSongView() = 0;
	// Whether the song view is in its note editing mode.
	virtual bool InNoteMode() = 0;
	// The song editor's time displays show the tick (-1: none).
	virtual void UpdateTimeDisplays(int32 tick) = 0;
};

// The history texts of the song lanes' note edits, by kind.
enum : int32 {
	kNoteEditCreated = 0,
	kNoteEditMoved = 1,
	kNoteEditResized = 2,
	kNoteEditDeleted = 3,
	kNoteEditChanged = 4,
	kNoteEditChord = 5,
	kNoteEditLineDrawn = 6,
	kNoteEditLineDrawnToo = 7,
	kNoteEditLineEndpoint = 8,
	kNoteEditFreehandEndpoint = 9,
	kNoteEditMagnet = 10,
	kNoteEditDivided = 11,
	kNoteEditJoined = 12,
};

// "Notes created", "Notes moved", ... ; "Note editing" for any other kind.
const char* NoteEditHistoryText(int32 kind);
