// Lookups for the commands. A view hands a command an ID, or a pointer the command may compare
// but not follow; these turn it back into the live object, or into null when the song no longer
// has it. Also the current selection and the phrase a command would place. The changes
// themselves happen inside a SongEdit (SongEdit.h).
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

// Every lookup below expects the caller to hold the song lock.

// By ID; null when no track has it (and for any negative ID).
Track* FindTrack(Composition* composition, int32 trackID);
// -1 for a placement that sits on no track.
int32 TrackIDOf(const PlacedPhrase* placement);
// The owner of the placement, checked against the song's own track list; null if stale.
Track* LiveTrackOf(Composition* composition, const PlacedPhrase* placement);
bool IsLivePlacement(Composition* composition, const PlacedPhrase* placement);
// True while the unit still hangs in the song's structure tree.
bool IsLiveUnit(Composition* composition, const StructureUnit* unit);
// Matches a remembered unit address and its GetPath text against the live tree: both must
// agree, else null. The address is never dereferenced before the match.
constexpr size_t kUnitPathSize = 256;
StructureUnit* FindUnitAtPath(Composition* composition, const void* unit, const char* path);

// Gathers every marked placement, track by track and left to right within a track, skipping
// the copies the song generates for repeats.
void CollectSelectedPlacements(Composition* composition, std::vector<PlacedPhrase*>* out);
// As above, limited to one lane's tracks; ghosts count, repeat copies do not.
void CollectLaneSelection(Composition* composition, const std::vector<int32>& laneTracks,
	std::vector<PlacedPhrase*>* out);
// Marks or unmarks all placements on a lane's tracks, or on just onlyTrackID when that is not
// negative and the lane contains it. Reports whether anything flipped.
bool MarkLanePlacements(Composition* composition, const std::vector<int32>& laneTracks,
	int32 onlyTrackID, bool selected);
// The topmost track armed for recording, or null.
Track* FirstArmedTrack(Composition* composition);

// What an insert or fill puts down: the browser's current phrase if there is one, otherwise a
// fallback from the phrase database (a chord phrase, or failing that its first record);
// nothing at all for a database without records. The database keeps ownership.
const Phrase* ChooseBrowserPhrase();
// Just the browser's current phrase, without the fallback; used to label the menu entries.
const Phrase* SelectedBrowserPhraseOnly();

// The tick resolution of one beat.
constexpr int32 kInspectorBeat = 256;
// Upper bound used for ranges that cover the entire song.
constexpr int32 kWholeSongEnd = 0x7FFFFF;

// Cuts the sound of every track's instrument immediately; the song lock must be held.
void SilenceTracks(Composition* composition);
void SilenceTrack(Track* track);

// IDs of the tracks a song view lane draws; the phrase inspector keeps this for the lane that
// opened it.
typedef std::vector<int32> LaneTracks;
