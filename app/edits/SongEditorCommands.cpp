// The song editor's editing modes' commands on the song.
#include "SongEditorCommands.h"

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"

bool SetPhraseEnvelopeModeOfEditingMode(int32 mode)
{
	// Unrecorded, so the edit's end neither stores a version nor marks the song changed, even when
	// the composition counts this as a change; the event told below still reaches the views.
	SongEdit edit(SongEdit::kUnrecorded);
	Composition* composition = edit.Song();
	if (composition == nullptr)
		return false;
	composition->SetPhraseEnvelopeMode(mode == 2 || mode == 3 ? 1 : 0);
	edit.Tell(kSongStructureChanged);
	return true;
}

bool SetGroupTrackOverwriting(bool on)
{
	SongEdit edit(SongEdit::kUnrecorded);
	Composition* composition = edit.Song();
	if (composition == nullptr)
		return false;
	composition->SetGroupTrackMode(on ? 1 : 0);
	edit.Tell(kSongStructureChanged);
	return true;
}

void FinishNoteEditingVersions()
{
	EditorServices* editor = Editor();
	if (editor == nullptr)
		return;
	// Opened before the temporary versions end, so that the song lock spans both steps and the
	// text recorded last is stored as this edit closes.
	SongEdit edit;
	editor->EndTemporaryVersions();
	edit.Record("Note editing finished");
}
