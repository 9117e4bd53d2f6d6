// The song editor's commands on notes and the group track's transfers.
#include "SongNoteCommands.h"

#include <vector>

#include "app/edits/SongEdit.h"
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

// The notes change in an edit of their own; the version follows the view's update, which
// takes "ViewHier" and the view's lock before the song lock, in an edit that stores it.
void RecordNoteEdit(const char* text)
{
	SongEdit edit;
	edit.Record(text);
}

void TellUpdated(const NotesUpdated& updated)
{
	if (updated)
		updated();
}

// The note's placement as the song holds it, with its track; null when the song has none.
PlacedPhrase* LivePlacement(Composition* song, const SongNoteRef& note, Track** track)
{
	Track* owner = LiveTrackOf(song, note.placement);
	if (owner == nullptr)
		return nullptr;
	if (track != nullptr)
		*track = owner;
	// Found on a track of the song: the command may change it.
	return const_cast<PlacedPhrase*>(note.placement);
}

// The note itself, null when the song holds no such note.
PhraseEvent* LiveNote(Composition* song, const SongNoteRef& note)
{
	if (note.index < 0)
		return nullptr;
	PlacedPhrase* placement = LivePlacement(song, note, nullptr);
	if (placement == nullptr)
		return nullptr;
	Phrase* copy = placement->GetEditCopy();
	if (note.index >= copy->CountEvents())
		return nullptr;
	return copy->GetEvent(note.index);
}

void CommitAndRegenerate(Track* track)
{
	track->CommitPhraseEdits();
	track->GeneratePhrases(0, kTrackRangeEnd);
}

// The lane's tracks the song still has, in the lane's order.
std::vector<Track*> FindLaneTracks(Composition* song, const NoteLaneTracks& laneTracks)
{
	std::vector<Track*> tracks;
	if (!laneTracks)
		return tracks;
	for (int32 id : laneTracks()) {
		if (Track* track = FindTrack(song, id))
			tracks.push_back(track);
	}
	return tracks;
}

// One change of the note: under the song lock, then commit, update and version. False when the
// song holds no such note.
bool ChangeNote(const SongNoteRef& ref, const NotesUpdated& updated,
	const std::function<void(PhraseEvent*)>& change)
{
	{
		SongEdit edit;
		PhraseEvent* note = edit.IsOpen() ? LiveNote(edit.Song(), ref) : nullptr;
		if (note == nullptr)
			return false;
		change(note);
	}
	CommitNoteTrack(ref, updated);
	RecordNoteEdit(kNotesChanged);
	return true;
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

// Whether each of the group track's members and the target can be locked; each is let go again.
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

// The target among the song's tracks, compared until found; null when the song has it not.
Track* LiveTrack(Composition* song, const Track* target)
{
	for (int32 i = 0; target != nullptr && i < song->CountTracks(); i++) {
		if (song->TrackAt(i) == target)
			return song->TrackAt(i);
	}
	return nullptr;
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

void ChangeNoteKind(const SongNoteRef& ref, int32 kind, NoteKindDisplay* display,
	const NotesUpdated& updated)
{
	NoteKindDisplay shown;
	(void)ChangeNote(ref, updated, [&](PhraseEvent* note) {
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

void ChangeNoteIndex(const SongNoteRef& ref, int32 index, const NotesUpdated& updated)
{
	(void)ChangeNote(ref, updated, [index](PhraseEvent* note) { note->fIndex = (int8)index; });
}

void ChangeNoteOctave(const SongNoteRef& ref, int32 octave, const NotesUpdated& updated)
{
	(void)ChangeNote(ref, updated, [octave](PhraseEvent* note) { note->fOctave = (int8)octave; });
}

void ChangeNoteOffset(const SongNoteRef& ref, int32 offset, const NotesUpdated& updated)
{
	(void)ChangeNote(ref, updated, [offset](PhraseEvent* note) { note->fOffset = (int8)offset; });
}

void ChangeNoteOffsetUnit(const SongNoteRef& ref, int32 unit, const NotesUpdated& updated)
{
	(void)ChangeNote(ref, updated, [unit](PhraseEvent* note) {
		note->fFlags &= ~kEventOffsetUnitMask;
		note->fFlags |= unit == 0 ? kEventOffsetScaleSteps
			: unit == 1           ? kEventOffsetSemitones
								  : kEventOffsetOntoScale;
	});
}

void ChangeNoteIndexOptions(const SongNoteRef& ref, int32 bits, const NotesUpdated& updated)
{
	(void)ChangeNote(ref, updated, [bits](PhraseEvent* note) {
		note->fFlags &= ~(uint32)(kEventStrict | kEventFromTop);
		note->fFlags |= (uint32)bits & (kEventStrict | kEventFromTop);
	});
}

void ChangeNoteAccent(const SongNoteRef& ref, int32 accent, const NoteLaneTracks& laneTracks,
	const NotesUpdated& updated)
{
	const int8 level = (int8)accent;
	if (ChangeNote(ref, updated, [level](PhraseEvent* note) { note->fLevelCode = level; }))
		return;
	bool changed = false;
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return;
		for (Track* track : FindLaneTracks(edit.Song(), laneTracks)) {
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
	if (changed)
		TellUpdated(updated);
	RecordNoteEdit(kNotesChanged);
}

void ChangeNoteMapping(const SongNoteRef& ref, int32 mode, const NoteLaneTracks& laneTracks,
	const NotesUpdated& updated)
{
	bool current = false;
	if (ref.index >= 0) {
		SongEdit edit;
		PlacedPhrase* placement =
			edit.IsOpen() ? LivePlacement(edit.Song(), ref, nullptr) : nullptr;
		if (placement != nullptr) {
			placement->SetRelativeMode(mode);
			current = true;
		}
	}
	if (current)
		CommitNoteTrack(ref, updated);
	if (!laneTracks) {
		if (current)
			RecordNoteEdit(kNotesChanged);
		return;
	}
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return;
		for (Track* track : FindLaneTracks(edit.Song(), laneTracks)) {
			// A note outside the structure ends the whole operation: what was converted is
			// taken over by the next commit.
			if (!MapSelectedNotes(edit.Song(), track, mode))
				return;
			CommitAndRegenerate(track);
		}
	}
	TellUpdated(updated);
	RecordNoteEdit(kNotesChanged);
}

void CommitNoteTrack(const SongNoteRef& ref, const NotesUpdated& updated)
{
	{
		SongEdit edit;
		Track* track = nullptr;
		if (!edit.IsOpen() || LivePlacement(edit.Song(), ref, &track) == nullptr)
			return;
		CommitAndRegenerate(track);
	}
	TellUpdated(updated);
}

void DeleteLaneNotes(const std::function<void()>& removeSelected, const NotesUpdated& updated)
{
	{
		SongEdit edit;
		if (edit.IsOpen() && removeSelected)
			removeSelected();
	}
	TellUpdated(updated);
	RecordNoteEdit(kNotesDeleted);
}

bool DeselectLaneNotes(const std::function<bool()>& deselect)
{
	SongEdit edit;
	return edit.IsOpen() && deselect && deselect();
}

bool TransferGroupSelection(const Track* targetTrack, bool phrases, TransferLocks* locks,
	const NotesUpdated& transferred)
{
	TransferLocks ownLocks;
	if (locks == nullptr)
		locks = &ownLocks;
	std::vector<PlacedPhrase*> emptied;
	{
		SongEdit edit;
		Composition* composition = edit.Song();
		Track* target = composition != nullptr ? LiveTrack(composition, targetTrack) : nullptr;
		if (target == nullptr || composition->GroupTrackOverwrite() == 0)
			return false;
		// Every lock is tried first, so that a transfer is refused before it began rather
		// than left half done.
		if (!CanLockAll(composition, target, locks))
			return false;
		if (phrases) {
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
	TellUpdated(transferred);
	for (PlacedPhrase* placement : emptied)
		delete placement;
	return true;
}
