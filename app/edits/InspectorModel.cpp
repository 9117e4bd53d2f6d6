// Turning remembered IDs and addresses back into live song objects, plus selection helpers.
#include "InspectorModel.h"

#include <cstring>

#include "app/edits/EditorServices.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "generators/PhraseDB.h"
#include "music/Database.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"

#include "InspectorHost.h"

// Turns the track IDs and pointers that inspectors remember back into objects of the current song,
// and gathers or changes the selection marks on placements. A remembered pointer is first searched
// for in the song and used only if found; LiveTrackOf does this for placements, and most other
// lookups build on the same idea. The functions take no lock themselves, so the caller keeps the
// song from changing while it uses the results. Null compositions are accepted and give null,
// false or an empty list.
Track* FindTrack(Composition* composition, int32 trackID)
{
	if (composition == nullptr || trackID < 0)
		return nullptr;
	return composition->FindTrackByID(trackID);
}

// Reads through the pointer, so the placement must be known to exist; LiveTrackOf is the one for a
// pointer that may be out of date.
int32 TrackIDOf(const PlacedPhrase* placement)
{
	const Track* track =
		placement != nullptr ? static_cast<const Track*>(placement->GetTrack()) : nullptr;
	return track != nullptr ? track->ID() : -1;
}

Track* LiveTrackOf(Composition* composition, const PlacedPhrase* placement)
{
	// Compare only: the pointer is trusted once one of the song's tracks claims it.
	if (composition == nullptr || placement == nullptr)
		return nullptr;
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (track->HasPhrase(placement))
			return track;
	}
	return nullptr;
}

bool IsLivePlacement(Composition* composition, const PlacedPhrase* placement)
{
	return LiveTrackOf(composition, placement) != nullptr;
}

bool IsLiveUnit(Composition* composition, const StructureUnit* unit)
{
	if (composition == nullptr || unit == nullptr || composition->RootUnit() == nullptr)
		return false;
	return composition->RootUnit()->FindDescendant(unit) != nullptr;
}

// The address alone is not enough, because a deleted unit's memory can be reused by a new one. The
// unit found must also still have the remembered path, so one that was moved to another path
// counts as gone.
StructureUnit* FindUnitAtPath(Composition* composition, const void* unit, const char* path)
{
	if (composition == nullptr || unit == nullptr || path == nullptr
		|| composition->RootUnit() == nullptr)
		return nullptr;
	StructureUnit* found =
		composition->RootUnit()->FindDescendant(static_cast<const StructureUnit*>(unit));
	if (found == nullptr)
		return nullptr;
	char now[kUnitPathSize];
	found->GetPath(now, sizeof(now));
	return strcmp(now, path) == 0 ? found : nullptr;
}

namespace {

// Repeats are left out, even when marked, so a command acts on the source placement and not on its
// repetitions as well.
void CollectMarked(Track* track, std::vector<PlacedPhrase*>* out)
{
	for (int32 j = 0; j < track->CountPhrases(); j++) {
		PlacedPhrase* placement = track->PhraseAt(j);
		if (placement->GetMark() != 0 && placement->RepeatSource() == nullptr)
			out->push_back(placement);
	}
}

bool LaneShows(const std::vector<int32>& laneTracks, int32 trackID)
{
	for (int32 id : laneTracks) {
		if (id == trackID)
			return true;
	}
	return false;
}

}  // namespace

// The list is emptied first, so results never add up across calls, and its order is track order,
// then phrase order.
void CollectSelectedPlacements(Composition* composition, std::vector<PlacedPhrase*>* out)
{
	out->clear();
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++)
		CollectMarked(composition->TrackAt(i), out);
}

void CollectLaneSelection(Composition* composition, const std::vector<int32>& laneTracks,
	std::vector<PlacedPhrase*>* out)
{
	out->clear();
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (LaneShows(laneTracks, track->ID()))
			CollectMarked(track, out);
	}
}

// A negative onlyTrackID means every track of the lane; otherwise the track must match it and also
// belong to the lane. Repeats are marked too, unlike in CollectMarked. The result tells whether a
// mark really changed, so setting marks that are already set returns false.
bool MarkLanePlacements(Composition* composition, const std::vector<int32>& laneTracks,
	int32 onlyTrackID, bool selected)
{
	bool changed = false;
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (!LaneShows(laneTracks, track->ID()) || (onlyTrackID >= 0 && track->ID() != onlyTrackID))
			continue;
		for (int32 j = 0; j < track->CountPhrases(); j++) {
			PlacedPhrase* placement = track->PhraseAt(j);
			const uint8 mark = selected ? 1 : 0;
			if (placement->GetMark() != mark) {
				placement->SetMark(mark);
				changed = true;
			}
		}
	}
	return changed;
}

Track* FirstArmedTrack(Composition* composition)
{
	return composition != nullptr ? composition->ArmedTrackAt(0) : nullptr;
}

const Phrase* SelectedBrowserPhraseOnly()
{
	return Inspectors()->SelectedBrowserPhrase();
}

const Phrase* ChooseBrowserPhrase()
{
	if (const Phrase* selected = SelectedBrowserPhraseOnly())
		return selected;
	if (gPhraseDB == nullptr)
		return nullptr;
	// Tried in this order, so the generator wins over the plain chord. The first phrase of the
	// database is the last resort.
	for (const char* name : {"Chord Generator", "Chord"}) {
		if (DBRecord* record = gPhraseDB->FindRecordByName(name))
			return static_cast<const Phrase*>(record->fPayload);
	}
	return gPhraseDB->PhraseAt(0);
}

void SilenceTrack(Track* track)
{
	// There may be no editor or no audio engine yet; silencing then does nothing.
	AudioRenderer* engine = Editor() != nullptr ? Editor()->AudioEngine() : nullptr;
	if (engine != nullptr && track != nullptr)
		engine->StopTrackNotes(track);
}

void SilenceTracks(Composition* composition)
{
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++)
		SilenceTrack(composition->TrackAt(i));
}
