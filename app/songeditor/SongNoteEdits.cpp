// The note operations of the song editor's note groups and the transfers of the group track.
#include "SongNoteEdits.h"

#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/Track.h"

namespace {

Composition* CompositionOf(SongView* view)
{
	return view != nullptr ? view->GetComposition() : nullptr;
}

SongNoteRef NoteOf(const NoteEditTarget& target)
{
	SongNoteRef note;
	note.placement = target.placement;
	note.index = target.noteIndex;
	return note;
}

// The view's update after the notes changed, before their version.
NotesUpdated UpdateOf(SongView* view)
{
	return [view] {
		if (view != nullptr)
			view->Update();
	};
}

// The tracks of the lane editor in its list order, read under the command's song lock; empty
// without a lane editor.
NoteLaneTracks LaneTracksOf(PhraseEditorElement* lane)
{
	if (lane == nullptr)
		return nullptr;
	return [lane] {
		LaneTracks tracks;
		for (int32 i = 0; i < lane->CountTracks(); i++) {
			if (lane->TrackAt(i) != nullptr)
				tracks.push_back(lane->TrackAt(i)->ID());
		}
		return tracks;
	};
}

// Each lane editor of the view in list order, under the command's song lock; whether any had
// something selected. The view is invalidated for a later repaint.
template <typename Deselect>
bool DeselectInLanes(SongView* view, Deselect deselect)
{
	if (view == nullptr)
		return false;
	const bool selected = DeselectLaneNotes([view, &deselect] {
		bool any = false;
		for (int32 i = 0; i < view->CountLaneEditors(); i++) {
			PhraseEditorElement* lane = view->LaneEditorAt(i);
			if (lane == nullptr)
				continue;
			const int32 result = deselect(lane);
			if (result < 0)
				continue;
			any = result > 0 || any;
			lane->SetFocusPhrase(nullptr);
		}
		return any;
	});
	view->Invalidate();
	return selected;
}

}  // namespace

namespace SongEditor {

void SetNoteKind(const NoteEditTarget& target, int32 kind, NoteKindDisplay* display)
{
	ChangeNoteKind(NoteOf(target), kind, display, UpdateOf(target.view));
}

void SetNoteIndex(const NoteEditTarget& target, int32 index)
{
	ChangeNoteIndex(NoteOf(target), index, UpdateOf(target.view));
}

void SetNoteOctave(const NoteEditTarget& target, int32 octave)
{
	ChangeNoteOctave(NoteOf(target), octave, UpdateOf(target.view));
}

void SetNoteOffset(const NoteEditTarget& target, int32 offset)
{
	ChangeNoteOffset(NoteOf(target), offset, UpdateOf(target.view));
}

void SetNoteOffsetUnit(const NoteEditTarget& target, int32 unit)
{
	ChangeNoteOffsetUnit(NoteOf(target), unit, UpdateOf(target.view));
}

void SetNoteIndexOptions(const NoteEditTarget& target, int32 bits)
{
	ChangeNoteIndexOptions(NoteOf(target), bits, UpdateOf(target.view));
}

void SetNoteAccent(const NoteEditTarget& target, int32 accent)
{
	ChangeNoteAccent(NoteOf(target), accent, LaneTracksOf(target.lane), UpdateOf(target.view));
}

void SetNoteMapping(const NoteEditTarget& target, int32 mode)
{
	// The current placement takes the mode; the selected notes of the lane editor's tracks
	// are converted as well, when the view shows a song.
	const NoteLaneTracks lane =
		CompositionOf(target.view) != nullptr ? LaneTracksOf(target.lane) : nullptr;
	ChangeNoteMapping(NoteOf(target), mode, lane, UpdateOf(target.view));
}

void CommitCurrentNoteEdit(const NoteEditTarget& target)
{
	CommitNoteTrack(NoteOf(target), UpdateOf(target.view));
}

void DeleteSelectedNotes(SongView* view)
{
	if (view == nullptr)
		return;
	DeleteLaneNotes(
		[view] {
			for (int32 i = 0; i < view->CountLaneEditors(); i++) {
				if (view->LaneEditorAt(i) != nullptr)
					view->LaneEditorAt(i)->RemoveSelectedNotes();
			}
			view->InvalidateAllTracks();
		},
		[view] { view->Invalidate(); });
}

bool DeselectAllNotes(SongView* view)
{
	return DeselectInLanes(view,
		[](PhraseEditorElement* lane) { return lane->DeselectAllNotes() ? 1 : 0; });
}

bool DeselectAllNotesExcept(SongView* view, PhraseEditorElement* kept)
{
	return DeselectInLanes(view, [kept](PhraseEditorElement* lane) {
		if (lane == kept)
			return -1;
		return lane->DeselectAllNotes() ? 1 : 0;
	});
}

bool DeselectNotesExceptTrack(SongView* view, Track* track)
{
	return DeselectInLanes(view,
		[track](PhraseEditorElement* lane) { return lane->DeselectNotesExcept(track) ? 1 : 0; });
}

bool MoveSelectionToTrack(SongView* view, Track* target, TransferLocks* locks)
{
	if (CompositionOf(view) == nullptr)
		return false;
	return TransferGroupSelection(target, view->EditMode() == kSongModePhrases, locks,
		[view] { view->Rebuild(); });
}

}  // namespace SongEditor
