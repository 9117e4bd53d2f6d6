// The note operations of the song editor's note groups and the transfers of the group track.
#include "SongNoteEdits.h"

#include <vector>

#include "app/controls/EditorServices.h"
#include "app/controls/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/RelativeNoteConversion.h"
#include "phrases/TickGrid.h"

namespace {

const char* const kNotesChanged = "Notes changed";
const char* const kNotesDeleted = "Notes deleted";
constexpr uint32 kKindBits =
	kEventChordForm | kEventScaleForm | kEventBassForm | kEventAbsoluteForm;
constexpr int32 kNewPhraseMode = kRelativeChordScaleOrSemitones;

Composition* CompositionOf(SongView* view)
{
	return view != nullptr ? view->GetComposition() : nullptr;
}

// The notes change in an edit of their own; the version follows the view's update, which
// takes "ViewHier" and the view's lock before the song lock, in an edit that stores it.
void RecordNoteEdit(const char* text)
{
	SongEdit edit;
	edit.Record(text);
}

// The current note of the target, or null when it has none.
PhraseEvent* CurrentNote(const NoteEditTarget& target)
{
	if (target.placement == nullptr || target.noteIndex < 0)
		return nullptr;
	Phrase* copy = target.placement->GetEditCopy();
	if (target.noteIndex >= copy->CountEvents())
		return nullptr;
	return copy->GetEvent(target.noteIndex);
}

Track* TrackOf(PlacedPhrase* placement)
{
	return placement != nullptr ? dynamic_cast<Track*>(placement->GetTrack()) : nullptr;
}

void CommitAndRegenerate(Track* track)
{
	track->CommitPhraseEdits();
	track->GeneratePhrases(0, kTrackRangeEnd);
}

void CommitCurrentTrack(const NoteEditTarget& target)
{
	Track* track = TrackOf(target.placement);
	if (track == nullptr)
		return;
	{
		SongEdit song;
		CommitAndRegenerate(track);
	}
	if (target.view != nullptr)
		target.view->Update();
}

// One change of the current note: under the song lock, then commit, update and history.
template <typename Change>
void ChangeCurrentNote(const NoteEditTarget& target, Change change)
{
	{
		SongEdit song;
		PhraseEvent* note = CurrentNote(target);
		if (note == nullptr)
			return;
		change(note);
	}
	CommitCurrentTrack(target);
	RecordNoteEdit(kNotesChanged);
}

// The tracks of the lane editor, in its list order.
std::vector<Track*> LaneTracks(PhraseEditorElement* lane)
{
	std::vector<Track*> tracks;
	if (lane == nullptr)
		return tracks;
	for (int32 i = 0; i < lane->CountTracks(); i++) {
		if (lane->TrackAt(i) != nullptr)
			tracks.push_back(lane->TrackAt(i));
	}
	return tracks;
}

// Converts the selected notes of the track's placements; false when a note lies outside the
// song structure (the conversion stops there).
bool MapSelectedNotes(Composition* composition, Track* track, int32 mode)
{
	for (int32 p = 0; p < track->CountPhrases(); p++) {
		PlacedPhrase* placement = track->PhraseAt(p);
		Phrase* copy = placement->GetEditCopy();
		for (int32 i = 0; i < copy->CountEvents(); i++) {
			PhraseEvent* note = copy->GetEvent(i);
			if ((note->fFlags & kEventSelected) == 0)
				continue;
			placement->SetRelativeMode(mode);
			const int64 tick = (int64)note->fStart + placement->GetPosition();
			StructureUnit* unit =
				tick >= 0 && tick <= INT32_MAX ? composition->UnitAt((int32)tick, -1) : nullptr;
			if (unit == nullptr)
				return false;
			Chord* inheritedChord = unit->InheritedChord();
			Scale* inheritedScale = unit->InheritedScale();
			// A unit with neither leaves the note as it is written.
			if (inheritedChord == nullptr && inheritedScale == nullptr)
				continue;
			Chord chord;
			if (inheritedChord != nullptr)
				chord = *inheritedChord;
			Scale scale;
			if (inheritedScale != nullptr)
				scale = *inheritedScale;
			const uint32 kept = note->fFlags & ~(kEventFormMask & ~kEventSelected);
			uint32 form = 0;
			ConvertKeyToRelativeNote(mode, note->fKey, inheritedScale != nullptr ? &scale : nullptr,
				inheritedChord != nullptr ? &chord : nullptr, &form, &note->fIndex, &note->fOffset,
				&note->fOctave);
			note->fFlags = kept | (form & kEventFormMask) | (note->fFlags & kEventSelected);
		}
	}
	return true;
}

// Each lane editor of the view in list order; whether any had something selected. The view
// is invalidated for a later repaint.
template <typename Deselect>
bool DeselectInLanes(SongView* view, Deselect deselect)
{
	if (view == nullptr)
		return false;
	bool selected = false;
	{
		SongEdit song;
		for (int32 i = 0; i < view->CountLaneEditors(); i++) {
			PhraseEditorElement* lane = view->LaneEditorAt(i);
			if (lane == nullptr)
				continue;
			const int32 result = deselect(lane);
			if (result < 0)
				continue;
			selected = result > 0 || selected;
			lane->SetFocusPhrase(nullptr);
		}
	}
	view->Invalidate();
	return selected;
}

// The group track's members other than the target, in track order.
bool CanLockAll(Composition* composition, Track* target, TransferLocks* locks)
{
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (track != target && !track->IsInGroupTrack())
			continue;
		if (!locks->Lock(track))
			return false;
		locks->Unlock(track);
	}
	return true;
}

// Places the placement on the track under its lock; false when the track refused it.
bool PlaceOn(Track* track, PlacedPhrase* placement, int32 tick, TransferLocks* locks)
{
	const bool locked = locks->Lock(track);
	const bool placed = track->AddPhrase(placement, tick) != 0;
	if (locked)
		locks->Unlock(track);
	return placed;
}

bool MovePhrases(Composition* composition, Track* target, TransferLocks* locks)
{
	bool moved = false;
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (track == target || !track->IsInGroupTrack())
			continue;
		for (int32 p = 0; p < track->CountPhrases();) {
			PlacedPhrase* placement = track->PhraseAt(p);
			if (placement->GetMark() == 0) {
				p++;
				continue;
			}
			if (!locks->Lock(track)) {
				p++;
				continue;
			}
			(void)track->RemovePhrase(placement, false, true);
			locks->Unlock(track);
			// A placement the target refuses goes back where it was: no placement is ever
			// lost or owned by two tracks.
			if (PlaceOn(target, placement, placement->GetPosition(), locks))
				moved = true;
			else {
				(void)PlaceOn(track, placement, placement->GetPosition(), locks);
				p++;
			}
		}
	}
	return moved;
}

// Cuts the selected notes of the members out of their phrases into one new placement, null
// when nothing is selected.
// Placements emptied by it are appended to emptied (deleted once the view let go of them).
PlacedPhrase* GatherNotes(Composition* composition, Track* target, TransferLocks* locks,
	std::vector<PlacedPhrase*>* emptied)
{
	PlacedPhrase* gathered = nullptr;
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (track != target && !track->IsInGroupTrack())
			continue;
		for (int32 p = 0; p < track->CountPhrases();) {
			PlacedPhrase* placement = track->PhraseAt(p);
			Phrase* copy = placement->GetEditCopy();
			bool took = false;
			for (int32 n = 0; n < copy->CountEvents();) {
				PhraseEvent note = *copy->GetEvent(n);
				if ((note.fFlags & kEventSelected) == 0) {
					n++;
					continue;
				}
				if (gathered == nullptr) {
					gathered = new PlacedPhrase;
					gathered->SetRelativeMode(kNewPhraseMode);
				}
				note.fStart += placement->GetPosition();
				(void)gathered->GetEditCopy()->InsertEvent(note, false);
				copy->RemoveEvent(n);
				took = true;
			}
			if (took && copy->CountEvents() == 0 && locks->Lock(track)) {
				(void)track->RemovePhrase(placement, false, true);
				locks->Unlock(track);
				emptied->push_back(placement);
				continue;
			}
			if (took)
				placement->FitToEditedNotes(false);
			p++;
		}
	}
	return gathered;
}

// Shifts the new placement's notes to start at 0 and sizes it to whole beats; its start.
int32 FinishGathered(PlacedPhrase* gathered)
{
	Phrase* copy = gathered->GetEditCopy();
	int32 first = -1;
	int32 last = -1;
	copy->FindFirstAndLastEvent(&first, &last);
	const int32 start = copy->GetEvent(first)->fStart;
	const int32 end = copy->GetEvent(last)->End();
	copy->ShiftEventsFrom(0, -start);
	const int32 length = SnapTickUp(end - start, kUnitTicksPerBeat);
	copy->SetLength(length);
	copy->SetName("New");
	(void)gathered->SetLength(length);
	(void)gathered->CommitEditedNotes(false);
	gathered->GetRendered()->CopyFrom(*gathered->GetPhrase());
	return start;
}

}  // namespace

bool TransferLocks::Lock(Track* track)
{
	return track->Lock();
}

void TransferLocks::Unlock(Track* track)
{
	track->Unlock();
}

namespace SongEditor {

void SetNoteKind(const NoteEditTarget& target, int32 kind, NoteKindDisplay* display)
{
	NoteKindDisplay shown;
	ChangeCurrentNote(target, [&](PhraseEvent* note) {
		const bool wasAbsolute = (note->fFlags & kEventAbsoluteForm) != 0;
		shown.detailsEnabled = kind != kNoteKindBass;
		note->fFlags &= ~kKindBits;
		switch (kind) {
			case kNoteKindAbsolute:
				note->fFlags |= kEventAbsoluteForm;
				note->fIndex = (int8)(note->fKey & 0xFF);
				note->fOffset = 0;
				shown.indexList = kNoteIndexMidiNotes;
				shown.indexValue = note->fKey;
				break;
			case kNoteKindChord:
				note->fFlags |= kEventChordForm;
				if (wasAbsolute)
					note->fIndex = 0;
				shown.indexValue = note->fIndex;
				break;
			case kNoteKindScale:
				note->fFlags |= kEventScaleForm;
				if (wasAbsolute)
					note->fIndex = 0;
				if (note->fIndex >= 0 && note->fIndex <= 11)
					shown.indexList = kNoteIndexNumerals;
				shown.indexValue = note->fIndex;
				break;
			default:
				note->fFlags |= kEventBassForm;
				note->fIndex = 0;
				shown.indexValue = 0;
				break;
		}
		if (display != nullptr)
			*display = shown;
	});
}

void SetNoteIndex(const NoteEditTarget& target, int32 index)
{
	ChangeCurrentNote(target, [index](PhraseEvent* note) { note->fIndex = (int8)index; });
}

void SetNoteOctave(const NoteEditTarget& target, int32 octave)
{
	ChangeCurrentNote(target, [octave](PhraseEvent* note) { note->fOctave = (int8)octave; });
}

void SetNoteOffset(const NoteEditTarget& target, int32 offset)
{
	ChangeCurrentNote(target, [offset](PhraseEvent* note) { note->fOffset = (int8)offset; });
}

void SetNoteOffsetUnit(const NoteEditTarget& target, int32 unit)
{
	ChangeCurrentNote(target, [unit](PhraseEvent* note) {
		note->fFlags &= ~kEventOffsetUnitMask;
		note->fFlags |= unit == 0 ? kEventOffsetScaleSteps
			: unit == 1           ? kEventOffsetSemitones
								  : kEventOffsetOntoScale;
	});
}

void SetNoteIndexOptions(const NoteEditTarget& target, int32 bits)
{
	ChangeCurrentNote(target, [bits](PhraseEvent* note) {
		note->fFlags &= ~(uint32)(kEventStrict | kEventFromTop);
		note->fFlags |= (uint32)bits & (kEventStrict | kEventFromTop);
	});
}

void SetNoteAccent(const NoteEditTarget& target, int32 accent)
{
	const int8 level = (int8)accent;
	if (CurrentNote(target) != nullptr) {
		ChangeCurrentNote(target, [level](PhraseEvent* note) { note->fLevelCode = level; });
		return;
	}
	bool changed = false;
	{
		SongEdit song;
		for (Track* track : LaneTracks(target.lane)) {
			bool trackChanged = false;
			for (int32 p = 0; p < track->CountPhrases(); p++) {
				Phrase* copy = track->PhraseAt(p)->GetEditCopy();
				for (int32 i = 0; i < copy->CountEvents(); i++) {
					PhraseEvent* note = copy->GetEvent(i);
					if ((note->fFlags & kEventSelected) != 0 && note->fLevelCode != level) {
						note->fLevelCode = level;
						trackChanged = true;
					}
				}
			}
			if (trackChanged)
				CommitAndRegenerate(track);
			changed = changed || trackChanged;
		}
	}
	if (changed && target.view != nullptr)
		target.view->Update();
	RecordNoteEdit(kNotesChanged);
}

void SetNoteMapping(const NoteEditTarget& target, int32 mode)
{
	// The current placement takes the mode; the selected notes of the lane editor's tracks
	// are converted as well.
	const bool current = target.placement != nullptr && target.noteIndex >= 0;
	if (current) {
		{
			SongEdit song;
			target.placement->SetRelativeMode(mode);
		}
		CommitCurrentTrack(target);
	}
	Composition* composition = CompositionOf(target.view);
	if (target.lane == nullptr || composition == nullptr) {
		if (current)
			RecordNoteEdit(kNotesChanged);
		return;
	}
	{
		SongEdit song;
		for (Track* track : LaneTracks(target.lane)) {
			// A note outside the structure ends the whole operation: what was converted is
			// taken over by the next commit.
			if (!MapSelectedNotes(composition, track, mode))
				return;
			CommitAndRegenerate(track);
		}
	}
	target.view->Update();
	RecordNoteEdit(kNotesChanged);
}

void CommitCurrentNoteEdit(const NoteEditTarget& target)
{
	CommitCurrentTrack(target);
}

void DeleteSelectedNotes(SongView* view)
{
	if (view == nullptr)
		return;
	{
		SongEdit song;
		for (int32 i = 0; i < view->CountLaneEditors(); i++) {
			if (view->LaneEditorAt(i) != nullptr)
				view->LaneEditorAt(i)->RemoveSelectedNotes();
		}
		view->InvalidateAllTracks();
	}
	view->Invalidate();
	RecordNoteEdit(kNotesDeleted);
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
	Composition* composition = CompositionOf(view);
	if (composition == nullptr || target == nullptr || composition->GroupTrackOverwrite() == 0)
		return false;
	TransferLocks ownLocks;
	if (locks == nullptr)
		locks = &ownLocks;
	std::vector<PlacedPhrase*> emptied;
	{
		SongEdit song;
		// Every lock is tried first, so that a transfer is refused before it began rather
		// than left half done.
		if (!CanLockAll(composition, target, locks))
			return false;
		if (view->EditMode() == kSongModePhrases) {
			if (!MovePhrases(composition, target, locks))
				return false;
		} else {
			PlacedPhrase* gathered = GatherNotes(composition, target, locks, &emptied);
			if (gathered == nullptr)
				return false;
			const int32 start = FinishGathered(gathered);
			if (!PlaceOn(target, gathered, start, locks))
				delete gathered;
		}
		PAutoLocker structure(composition->StructureLock());
		composition->InvalidateRange(0, kSongEndTick);
	}
	view->Rebuild();
	for (PlacedPhrase* placement : emptied)
		delete placement;
	return true;
}

}  // namespace SongEditor
