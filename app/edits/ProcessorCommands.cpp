// The processor lists' commands on a track's lanes and variations and on a placement's.
#include "ProcessorCommands.h"

#include <cstring>
#include <memory>

#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/ModificatorDB.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

#include "InspectorModel.h"

namespace {

int32 LaneIndex(const Track* track, const MIDIController* lane)
{
	for (int32 i = 0; lane != nullptr && i < track->CountControllerLanes(); i++) {
		if (track->ControllerLaneAt(i) == lane)
			return i;
	}
	return -1;
}

int32 VariationIndex(const Track* track, const Modificator* variation)
{
	for (int32 i = 0; variation != nullptr && i < track->CountEnvelopes(); i++) {
		if (track->EnvelopeAt(i) == variation)
			return i;
	}
	return -1;
}

// What a list command took out of a track is deleted at the next such command: the views that
// may still hold it until the command's event has them rebuilt are rebuilt by then.
struct RetiredProcessors {
	std::unique_ptr<MIDIController> lane;
	std::unique_ptr<Modificator> variation;
};
RetiredProcessors sRetired;

void Retire(std::unique_ptr<MIDIController> lane)
{
	sRetired = RetiredProcessors();
	sRetired.lane = std::move(lane);
}

void Retire(std::unique_ptr<Modificator> variation)
{
	sRetired = RetiredProcessors();
	sRetired.variation = std::move(variation);
}

// A copy of the registered variation of that name, null when there is none.
std::unique_ptr<Modificator> CopyRegisteredVariation(const char* name)
{
	if (gModificatorDB == nullptr || name == nullptr)
		return nullptr;
	DBRecord* record = gModificatorDB->FindRecordByName(name);
	if (record == nullptr || record->fPayload == nullptr)
		return nullptr;
	auto copy = std::make_unique<Modificator>();
	copy->Assign(*static_cast<const Modificator*>(record->fPayload));
	return copy;
}

}  // namespace

bool SetTrackControllerSet(int32 trackID, int32 set)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		PAutoLocker trackLock(track->Locker());
		track->SetControllerSet(set);
		track->ResetPhraseOverrides();
		edit.Record("Controller set changed");
	}
	return true;
}

bool ToggleControllerLane(int32 trackID, const ControllerEntry& entry, const MIDIController** added)
{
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
		edit.Record(present ? "MIDI Controller removed" : "MIDI Controller added");
	}
	if (removed != nullptr)
		Retire(std::move(removed));
	return true;
}

bool MoveControllerLane(int32 trackID, const MIDIController* lane, bool up)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		const int32 index = track != nullptr ? LaneIndex(track, lane) : -1;
		if (index < 0)
			return false;
		PAutoLocker trackLock(track->Locker());
		MIDIController* own = track->ControllerLaneAt(index);
		if (up)
			track->MoveControllerLaneUp(own);
		else
			track->MoveControllerLaneDown(own);
		track->Invalidate(0, kWholeSongEnd);
		edit.Record(up ? "Controller moved up" : "Controller moved down");
	}
	return true;
}

bool RemoveControllerLane(int32 trackID, const MIDIController* lane)
{
	std::unique_ptr<MIDIController> removed;
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		const int32 index = track != nullptr ? LaneIndex(track, lane) : -1;
		if (index < 0)
			return false;
		PAutoLocker trackLock(track->Locker());
		removed.reset(track->ControllerLaneAt(index));
		track->RemoveControllerLane(removed.get());
		track->Invalidate(0, kWholeSongEnd);
		edit.Record("Controller removed");
	}
	Retire(std::move(removed));
	return true;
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
		const int32 index = VariationIndex(track, after);
		StrCopy(shown, copy->GetName(), sizeof(shown));
		PAutoLocker trackLock(track->Locker());
		if (added != nullptr)
			*added = copy.get();
		track->InsertEnvelope(copy.release(), index >= 0 ? index + 1 : -1);
		track->Invalidate(0, kWholeSongEnd);
		edit.RecordFormat("Track variation '%s' added", shown);
	}
	return true;
}

bool MoveTrackVariation(int32 trackID, const Modificator* variation, bool up)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		const int32 index = track != nullptr ? VariationIndex(track, variation) : -1;
		if (index < 0)
			return false;
		PAutoLocker trackLock(track->Locker());
		Modificator* own = track->EnvelopeAt(index);
		if (up)
			track->MoveEnvelopeUp(own);
		else
			track->MoveEnvelopeDown(own);
		track->Invalidate(0, kWholeSongEnd);
		edit.Record(up ? "Controller moved up" : "Controller moved down");
	}
	return true;
}

bool RemoveTrackVariation(int32 trackID, const Modificator* variation)
{
	std::unique_ptr<Modificator> removed;
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		const int32 index = track != nullptr ? VariationIndex(track, variation) : -1;
		if (index < 0)
			return false;
		PAutoLocker trackLock(track->Locker());
		removed.reset(track->EnvelopeAt(index));
		track->RemoveEnvelope(removed.get());
		track->Invalidate(0, kWholeSongEnd);
		edit.Record("Controller removed");
	}
	Retire(std::move(removed));
	return true;
}

bool AddPhraseVariation(const PlacedPhrase* placement, const char* name, const Modificator* after)
{
	char shown[64];
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? LiveTrackOf(edit.Song(), placement) : nullptr;
		std::unique_ptr<Modificator> copy = CopyRegisteredVariation(name);
		if (track == nullptr || copy == nullptr)
			return false;
		PlacedPhrase* own = const_cast<PlacedPhrase*>(placement);
		const int32 index = after != nullptr ? own->IndexOfVariation(after) : -1;
		StrCopy(shown, copy->GetName(), sizeof(shown));
		PAutoLocker trackLock(track->Locker());
		(void)own->AddVariation(*copy, index >= 0 ? index + 1 : -1);
		track->Invalidate(0, kWholeSongEnd);
		edit.RecordFormat("Phrase variation '%s' added", shown);
	}
	return true;
}

bool MovePhraseVariation(const PlacedPhrase* placement, const Modificator* variation, bool up)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? LiveTrackOf(edit.Song(), placement) : nullptr;
		PlacedPhrase* own = const_cast<PlacedPhrase*>(placement);
		const int32 index = track != nullptr ? own->IndexOfVariation(variation) : -1;
		if (index < 0)
			return false;
		PAutoLocker trackLock(track->Locker());
		if (up)
			own->MoveVariationUp(index);
		else
			own->MoveVariationDown(index);
		track->InvalidateAll();
		edit.Record(up ? "Variation moved up" : "Variation moved down");
	}
	return true;
}

bool RemovePhraseVariation(const PlacedPhrase* placement, const Modificator* variation)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? LiveTrackOf(edit.Song(), placement) : nullptr;
		PlacedPhrase* own = const_cast<PlacedPhrase*>(placement);
		const int32 index = track != nullptr ? own->IndexOfVariation(variation) : -1;
		if (index < 0)
			return false;
		PAutoLocker trackLock(track->Locker());
		own->RemoveVariation(index);
		track->InvalidateAll();
		edit.Record("Variation removed");
	}
	return true;
}
