// What the commands find in the open composition: the tracks, placements and units they were
// told of, found again (a view keeps IDs or pointers it only compares, never one it follows
// without this check), the selected placements and the phrase the browser offers. The edits
// themselves run in a SongEdit (SongEdit.h).
#pragma once

#include <cstddef>
#include <vector>

#include "app/edits/SongEdit.h"
#include "framework/PTypes.h"

class Composition;
class Phrase;
class PlacedPhrase;
class StructureUnit;
class Track;

// The song lock is held for all of these.

// The track of that ID in the composition, null for none (also for a negative ID).
Track* FindTrack(Composition* composition, int32 trackID);
// The ID of the placement's track, -1 when it lies on none.
int32 TrackIDOf(const PlacedPhrase* placement);
// The track holding the placement, when that track is one of the composition's and holds it.
Track* LiveTrackOf(Composition* composition, const PlacedPhrase* placement);
bool IsLivePlacement(Composition* composition, const PlacedPhrase* placement);
// Whether the unit is the composition's root or one of its descendants.
bool IsLiveUnit(Composition* composition, const StructureUnit* unit);
// The unit of the composition at the address a view was told of, when its path in the tree
// (StructureUnit::GetPath) is still path; null otherwise. The address is only compared.
constexpr size_t kUnitPathSize = 256;
StructureUnit* FindUnitAtPath(Composition* composition, const void* unit, const char* path);

// The placements the song view shows as selected, in the order of the tracks and, within one,
// of the placements; the repeat copies the song makes by itself are left out.
void CollectSelectedPlacements(Composition* composition, std::vector<PlacedPhrase*>* out);
// The same over the tracks of a lane only (ghost copies included, repeat copies left out).
void CollectLaneSelection(Composition* composition, const std::vector<int32>& laneTracks,
	std::vector<PlacedPhrase*>* out);
// Clears (or sets) the selected mark of every placement of the lane's tracks; with a track ID
// of 0 or more only of that track when the lane shows it. True when a mark changed.
bool MarkLanePlacements(Composition* composition, const std::vector<int32>& laneTracks,
	int32 onlyTrackID, bool selected);
// The first track set to take MIDI input, null for none.
Track* FirstArmedTrack(Composition* composition);

// The phrase a placement command places: the one selected in the phrase browser, else a chord
// phrase of the phrase database (its first record when it has none); null for an empty
// database. Owned by the database.
const Phrase* ChooseBrowserPhrase();
// The browser's selected phrase only (no fallback): the name the insert and fill entries show.
const Phrase* SelectedBrowserPhraseOnly();

// Ticks per beat.
constexpr int32 kInspectorBeat = 256;
// The end of every whole-song range.
constexpr int32 kWholeSongEnd = 0x7FFFFF;

// Silences every track's instrument at once (song lock held).
void SilenceTracks(Composition* composition);
void SilenceTrack(Track* track);

// The tracks a song-view lane shows, by ID: what the phrase inspector knows of the lane it was
// opened from.
typedef std::vector<int32> LaneTracks;
