// The note groups' controls carried out on the song: the toolbar's current note and lane editor
// handed to the note operations, and the toolbar shown again after a change of kind.
#pragma once

#include "ModeToolbar.h"

class SongEditorContext;

// Installed by the song editor context for its lifetime; window threads.
class SongNoteOperations : public NoteOperations {
public:
	explicit SongNoteOperations(SongEditorContext* context) : fContext(context) {}

	void SetNoteMapping(SongView* view, int32 mode) override;
	void SetNoteKind(SongView* view, int32 kind) override;
	void SetNoteIndex(SongView* view, int32 index) override;
	void SetNoteOctave(SongView* view, int32 octave) override;
	void SetNoteOffset(SongView* view, int32 offset) override;
	void SetNoteOffsetUnit(SongView* view, int32 unit) override;
	void SetNoteIndexOptions(SongView* view, int32 bits) override;
	void SetNoteAccent(SongView* view, int32 accent) override;

private:
	struct NoteEditTarget _Target(SongView* view) const;

	SongEditorContext* fContext;
};
