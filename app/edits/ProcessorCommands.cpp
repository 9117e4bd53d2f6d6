// The processor lists' commands on a track's lanes and variations and on a placement's.
#include "ProcessorCommands.h"

#include <cstring>
#include <memory>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "generators/VariationCreators.h"
#include "music/Database.h"
#include "music/ModificatorDB.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

#include "InspectorModel.h"

namespace {

// What a list command took out of a track is deleted at the next such command: the views that
// may still hold it until the command's event has them rebuilt are rebuilt by then.
struct RetiredProcessors {
	// At most one of the two is set at a time, since each Retire clears both before it fills its
	// own.
	std::unique_ptr<MIDIController> lane;
	std::unique_ptr<Modificator> variation;
};
RetiredProcessors sRetired;

void Retire(std::unique_ptr<MIDIController> lane)
{
	// Assigning an empty pair deletes whatever the last command retired, whether a lane or a
	// variation, so this store holds a single processor at most.
	sRetired = RetiredProcessors();
	sRetired.lane = std::move(lane);
}

void Retire(std::unique_ptr<Modificator> variation)
{
	// This clears the lane member too: retiring a variation ends the wait of a lane taken out
	// before it.
	sRetired = RetiredProcessors();
	sRetired.variation = std::move(variation);
}

// What the history records for a move up, a move down and a removal.
struct ListTexts {
	const char* movedUp;
	const char* movedDown;
	const char* removed;
};

// The lists the Move and Remove commands work on, each found again in the song of an edit: the
// track whose lock guards the list (null when it is gone), the index of the item a row names (-1
// when the list holds no such item) and the texts the history records. Remove hands back what
// is to be retired, null when the list deletes the item itself.
template <class Element, int32 (Track::*Count)() const, Element* (Track::*At)(int32) const,
	void (Track::*MoveUp)(Element*), void (Track::*MoveDown)(Element*),
	void (Track::*Take)(Element*)>
class TrackList {
public:
	using Item = Element;
	// Lanes and track variations share these texts, so moving a track variation is recorded as a
	// controller move as well.
	static constexpr ListTexts kTexts = {"Controller moved up", "Controller moved down",
		"Controller removed"};
	// What a change of the list tells the views.
	static constexpr const char* kTold = kSongStructureChanged;

	// With a closed edit the track is null and IndexOf answers -1. Move and Remove use fTrack
	// unchecked, so they may be called only with an index that IndexOf has just given.
	TrackList(const SongEdit& edit, int32 trackID) :
		fTrack(edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr)
	{
	}
	// Compares addresses and does not read through item, so a pointer to something the track does
	// not hold is merely not found. Null gives -1 without a step; in a list A, B, C the item C
	// gives 2.
	static int32 IndexIn(const Track* track, const Item* item)
	{
		for (int32 i = 0; item != nullptr && i < (track->*Count)(); i++) {
			if ((track->*At)(i) == item)
				return i;
		}
		return -1;
	}
	Track* GuardingTrack() const { return fTrack; }
	int32 IndexOf(const Item* item) const { return fTrack != nullptr ? IndexIn(fTrack, item) : -1; }
	void Move(int32 index, bool up) const
	{
		// The list's own pointer is fetched by index because the row's pointer is const and the
		// track's move calls want one that is not.
		Item* own = (fTrack->*At)(index);
		(fTrack->*(up ? MoveUp : MoveDown))(own);
		fTrack->Invalidate(0, kWholeSongEnd);
	}
	std::unique_ptr<Item> Remove(int32 index) const
	{
		// The pointer is owned before the track lets go of it. The Take call must therefore detach
		// the item without deleting it, or it would be deleted twice.
		std::unique_ptr<Item> removed((fTrack->*At)(index));
		(fTrack->*Take)(removed.get());
		fTrack->Invalidate(0, kWholeSongEnd);
		return removed;
	}

private:
	Track* fTrack;
};

using TrackLanes = TrackList<MIDIController, &Track::CountControllerLanes, &Track::ControllerLaneAt,
	&Track::MoveControllerLaneUp, &Track::MoveControllerLaneDown, &Track::RemoveControllerLane>;
using TrackVariations = TrackList<Modificator, &Track::CountEnvelopes, &Track::EnvelopeAt,
	&Track::MoveEnvelopeUp, &Track::MoveEnvelopeDown, &Track::RemoveEnvelope>;

// Has the same members as TrackList, so that ChangeList can work on either. Here the owner is a
// placement, its calls take an index instead of an item, and the track serves for the lock and the
// invalidation.
class PhraseVariations {
public:
	using Item = Modificator;
	static constexpr ListTexts kTexts = {"Variation moved up", "Variation moved down",
		"Variation removed"};
	static constexpr const char* kTold = kTrackContentsChanged;

	PhraseVariations(const SongEdit& edit, const PlacedPhrase* placement) :
		fTrack(edit.IsOpen() ? LiveTrackOf(edit.Song(), placement) : nullptr),
		fPlacement(const_cast<PlacedPhrase*>(placement))
	{
	}
	Track* GuardingTrack() const { return fTrack; }
	// The placement is read only after LiveTrackOf has found a track for it, so a placement the
	// song does not hold is not touched. Move and Remove rely on the same order.
	int32 IndexOf(const Item* variation) const
	{
		return fTrack != nullptr ? fPlacement->IndexOfVariation(variation) : -1;
	}
	void Move(int32 index, bool up) const
	{
		if (up)
			fPlacement->MoveVariationUp(index);
		else
			fPlacement->MoveVariationDown(index);
		fTrack->InvalidateAll();
	}
	std::unique_ptr<Item> Remove(int32 index) const
	{
		fPlacement->RemoveVariation(index);
		fTrack->InvalidateAll();
		// ChangeList skips Retire on null, so removing a phrase variation leaves a lane or track
		// variation that was retired earlier where it is.
		return nullptr;
	}

private:
	Track* fTrack;
	PlacedPhrase* fPlacement;
};

enum class ListChange {
	kMoveUp,
	kMoveDown,
	kRemove
};

ListChange MoveChange(bool up)
{
	return up ? ListChange::kMoveUp : ListChange::kMoveDown;
}

// Moves or removes the item of the list an owner (a track's ID, a placement) names, under the
// song lock and its track's lock.
template <class List, class Owner>
bool ChangeList(Owner owner, const typename List::Item* item, ListChange change)
{
	// Declared outside the block so that it outlives the edit. The track lock and then the edit
	// end first, and only afterwards does Retire delete the previously retired item.
	std::unique_ptr<typename List::Item> removed;
	{
		SongEdit edit;
		const List list(edit, owner);
		const int32 index = list.IndexOf(item);
		// One test covers a closed edit, an owner that is gone and an item the list does not hold.
		// Nothing is recorded or told in these cases, and past this line GuardingTrack() is not
		// null.
		if (index < 0)
			return false;
		PAutoLocker trackLock(list.GuardingTrack()->Locker());
		if (change == ListChange::kRemove) {
			removed = list.Remove(index);
			edit.Record(List::kTexts.removed);
		} else {
			const bool up = change == ListChange::kMoveUp;
			list.Move(index, up);
			edit.Record(up ? List::kTexts.movedUp : List::kTexts.movedDown);
		}
		edit.Tell(List::kTold);
	}
	if (removed != nullptr)
		Retire(std::move(removed));
	// True says that the item was found. The move calls return nothing, so asking the first item
	// to move up gives true as well.
	return true;
}

// A copy of the registered variation of that name, null when there is none.
std::unique_ptr<Modificator> CopyRegisteredVariation(const char* name)
{
	// No database, no name, an unknown name and a record without a payload all end in null, which
	// the callers treat as nothing to add.
	if (gModificatorDB == nullptr || name == nullptr)
		return nullptr;
	DBRecord* record = gModificatorDB->FindRecordByName(name);
	if (record == nullptr || record->fPayload == nullptr)
		return nullptr;
	auto copy = std::make_unique<Modificator>();
	// The payload is cast unchecked, which relies on the records of this database carrying a
	// Modificator. The record keeps its own object; the caller owns the copy.
	copy->Assign(*static_cast<const Modificator*>(record->fPayload));
	return copy;
}

}  // namespace

void EnsureFirstTrackVariation(Track* track)
{
	// Tested before the edit is opened, so calling this for a track that has a variation costs no
	// edit.
	if (track->CountEnvelopes() > 0)
		return;
	SongEdit edit(SongEdit::kUnrecorded);
	// An audio track gets a gain, any other kind an expression. The index -1 appends, and the
	// track takes over the new object.
	track->InsertEnvelope(track->Kind() == kTrackKindAudio ? NewAudioGain() : NewExpression(), -1);
}

bool SetTrackControllerSet(int32 trackID, int32 set)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		PAutoLocker trackLock(track->Locker());
		track->SetControllerSet(set);
		// Done under the same track lock as the new set, so whoever takes that lock does not meet
		// the new set with the old overrides.
		track->ResetPhraseOverrides();
		edit.Tell(kTrackPropertiesChanged);
		edit.Record("Controller set changed");
	}
	return true;
}

bool ToggleControllerLane(int32 trackID, const ControllerEntry& entry, const MIDIController** added)
{
	// Cleared before anything can return, so a failure or a removal leaves the caller with null
	// and not with an old pointer.
	if (added != nullptr)
		*added = nullptr;
	if (entry.name == nullptr)
		return false;
	std::unique_ptr<MIDIController> removed;
	bool present = false;
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		// The name decides between adding and removing, and strcmp makes the match exact, case
		// included. The loop stops at the first lane that matches.
		for (int32 i = 0; i < track->CountControllerLanes() && !present; i++)
			present = strcmp(track->ControllerLaneAt(i)->GetName(), entry.name) == 0;
		PAutoLocker trackLock(track->Locker());
		if (present)
			removed.reset(track->RemoveControllerLaneByNumber(entry.number, entry.status));
		else {
			MIDIController* lane = track->AddControllerLane(entry.number, entry.defaultValue,
				entry.name, entry.status, entry.byteCount);
			if (added != nullptr)
				*added = lane;
		}
		track->Invalidate(0, kWholeSongEnd);
		edit.Tell(kSongStructureChanged);
		edit.Record(present ? "MIDI Controller removed" : "MIDI Controller added");
	}
	// Null after an addition, which leaves the item retired earlier in place.
	if (removed != nullptr)
		Retire(std::move(removed));
	return true;
}

bool MoveControllerLane(int32 trackID, const MIDIController* lane, bool up)
{
	return ChangeList<TrackLanes>(trackID, lane, MoveChange(up));
}

bool RemoveControllerLane(int32 trackID, const MIDIController* lane)
{
	return ChangeList<TrackLanes>(trackID, lane, ListChange::kRemove);
}

bool AddTrackVariation(int32 trackID, const char* name, const Modificator* after,
	const Modificator** added)
{
	if (added != nullptr)
		*added = nullptr;
	char shown[64];
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		std::unique_ptr<Modificator> copy = CopyRegisteredVariation(name);
		if (track == nullptr || copy == nullptr)
			return false;
		const int32 index = TrackVariations::IndexIn(track, after);
		// Copied out while the copy is still owned here, for the history text written after the
		// track has taken it.
		StrCopy(shown, copy->GetName(), sizeof(shown));
		PAutoLocker trackLock(track->Locker());
		if (added != nullptr)
			*added = copy.get();
		// An after found at index 1 puts the copy at 2, right behind it, while -1 stays -1 and
		// appends. release() empties the pointer, so added had to be filled before this call.
		track->InsertEnvelope(copy.release(), index >= 0 ? index + 1 : -1);
		track->Invalidate(0, kWholeSongEnd);
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat("Track variation '%s' added", shown);
	}
	return true;
}

bool MoveTrackVariation(int32 trackID, const Modificator* variation, bool up)
{
	return ChangeList<TrackVariations>(trackID, variation, MoveChange(up));
}

bool RemoveTrackVariation(int32 trackID, const Modificator* variation)
{
	return ChangeList<TrackVariations>(trackID, variation, ListChange::kRemove);
}

bool AddPhraseVariation(const PlacedPhrase* placement, const char* name, const Modificator* after)
{
	char shown[64];
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? LiveTrackOf(edit.Song(), placement) : nullptr;
		// Stays owned by this block: AddVariation gets it by reference, where InsertEnvelope takes
		// the pointer over, and it is deleted when the block ends.
		std::unique_ptr<Modificator> copy = CopyRegisteredVariation(name);
		if (track == nullptr || copy == nullptr)
			return false;
		PlacedPhrase* own = const_cast<PlacedPhrase*>(placement);
		const int32 index = after != nullptr ? own->IndexOfVariation(after) : -1;
		StrCopy(shown, copy->GetName(), sizeof(shown));
		PAutoLocker trackLock(track->Locker());
		(void)own->AddVariation(*copy, index >= 0 ? index + 1 : -1);
		track->Invalidate(0, kWholeSongEnd);
		edit.Tell(kTrackContentsChanged);
		edit.RecordFormat("Phrase variation '%s' added", shown);
	}
	return true;
}

bool MovePhraseVariation(const PlacedPhrase* placement, const Modificator* variation, bool up)
{
	return ChangeList<PhraseVariations>(placement, variation, MoveChange(up));
}

bool RemovePhraseVariation(const PlacedPhrase* placement, const Modificator* variation)
{
	return ChangeList<PhraseVariations>(placement, variation, ListChange::kRemove);
}

int32 AttachVariationToSelection(const Modificator* variation, bool attach)
{
	EditorServices* editor = Editor();
	SongEdit edit;
	if (variation == nullptr || !edit.IsOpen())
		return 0;
	const int32 count = editor->CountSelectedPlacements();
	for (int32 i = 0; i < count; i++) {
		PlacedPhrase* placement = editor->SelectedPlacementAt(i);
		if (placement == nullptr)
			continue;
		if (attach)
			(void)placement->AddVariation(*variation, -1);
		else {
			// v advances only when nothing was removed, because the following variation moves into
			// the freed index. Taking A off a list A, A, B removes at 0 twice; then B stands at 0,
			// v becomes 1 and the loop ends with a count of 1.
			for (int32 v = 0; v < placement->CountVariations();) {
				const Modificator* attached = placement->GetVariation(v);
				// Matched by name, since what a placement holds is its own copy and has another
				// address than the browser's variation.
				if (attached != nullptr && strcmp(attached->GetName(), variation->GetName()) == 0)
					placement->RemoveVariation(v);
				else
					v++;
			}
		}
		if (PlacementTrack* track = placement->GetTrack())
			track->InvalidateAll();
	}
	if (count > 0) {
		// Takes the place of Record: the song counts as changed, but the history gets no entry.
		edit.MarkChanged();
		edit.Tell(kTrackContentsChanged);
	}
	return count;
}

void ClearVariationsOfSelection()
{
	EditorServices* editor = Editor();
	SongEdit edit;
	// IsOpen comes first in the condition, so with a closed edit the editor is not asked for its
	// selection.
	for (int32 i = 0; edit.IsOpen() && i < editor->CountSelectedPlacements(); i++) {
		PlacedPhrase* placement = editor->SelectedPlacementAt(i);
		if (placement == nullptr)
			continue;
		placement->ClearVariations();
		if (PlacementTrack* track = placement->GetTrack())
			track->InvalidateAll();
	}
	edit.Tell(kTrackContentsChanged);
	edit.Record("Variations removed from selected phrases");
}
