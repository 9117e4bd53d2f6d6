// The note groups' controls on the song's notes.
#include "SongNoteOperations.h"

#include "SongEditorContext.h"
#include "SongNoteEdits.h"

// Hands each control's value to the matching SongEditor operation, with a target that _Target puts
// together afresh for the call, so no note is remembered here between two controls. A null view
// stands for the context's own song view. Without a toolbar the target keeps its defaults, a null
// placement and index -1, which mean no current note.
NoteEditTarget SongNoteOperations::_Target(SongView* view) const
{
	NoteEditTarget target;
	target.view = view != nullptr ? view : fContext->SongView();
	if (const ModeToolbar* toolbar = fContext->Toolbar()) {
		target.placement = toolbar->CurrentPlacement();
		target.noteIndex = toolbar->CurrentNoteIndex();
		target.lane = toolbar->CurrentLane();
	}
	return target;
}

void SongNoteOperations::SetNoteMapping(SongView* view, int32 mode)
{
	SongEditor::SetNoteMapping(_Target(view), mode);
}

void SongNoteOperations::SetNoteKind(SongView* view, int32 kind)
{
	// The display keeps the impossible list when there was no current note to change.
	NoteKindDisplay display;
	// Marks the display as not filled in. An indexList of 0 or more after the call can then only
	// come from the operation, and that alone makes the toolbar show it.
	display.indexList = -1;
	SongEditor::SetNoteKind(_Target(view), kind, &display);
	if (display.indexList >= 0 && fContext->Toolbar() != nullptr)
		fContext->Toolbar()->ShowNoteKind(display);
}

void SongNoteOperations::SetNoteIndex(SongView* view, int32 index)
{
	SongEditor::SetNoteIndex(_Target(view), index);
}

void SongNoteOperations::SetNoteOctave(SongView* view, int32 octave)
{
	SongEditor::SetNoteOctave(_Target(view), octave);
}

void SongNoteOperations::SetNoteOffset(SongView* view, int32 offset)
{
	SongEditor::SetNoteOffset(_Target(view), offset);
}

void SongNoteOperations::SetNoteOffsetUnit(SongView* view, int32 unit)
{
	SongEditor::SetNoteOffsetUnit(_Target(view), unit);
}

void SongNoteOperations::SetNoteIndexOptions(SongView* view, int32 bits)
{
	SongEditor::SetNoteIndexOptions(_Target(view), bits);
}

void SongNoteOperations::SetNoteAccent(SongView* view, int32 accent)
{
	SongEditor::SetNoteAccent(_Target(view), accent);
}
