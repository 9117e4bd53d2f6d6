// The piano roll's press edit and the version text of its note edits.
#include "NoteGestureCommands.h"

void RecordNoteEdit(const char* text)
{
	// An edit of its own rather than SongEdit::RecordInCurrent: that one does nothing without an
	// open edit, and would let a later text of the press replace the first.
	SongEdit edit;
	edit.Record(text);
}
