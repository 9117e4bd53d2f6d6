// The piano roll's note gestures as edits: the one edit a press holds from the button's press to
// its release, and the version text of a note edit.
#pragma once

#include "app/edits/SongEdit.h"

// Window thread, for the press's length. The edit is open from the press to the release, so that
// no other thread's edit changes the song while the gesture holds its placements and notes, and
// what the press changed is one version, stored when the press ends.
class NoteGesturePress {
public:
	NoteGesturePress() = default;

	NoteGesturePress(const NoteGesturePress&) = delete;
	NoteGesturePress& operator=(const NoteGesturePress&) = delete;

private:
	SongEdit fEdit;
};

// Names what a note edit did with the view's text. Inside a press it goes to the press's edit
// as an inner edit's does (the first text told in the press names its version); with no edit
// open (a command outside a press) it is an edit of its own, which stores its version at once.
void RecordNoteEdit(const char* text);
