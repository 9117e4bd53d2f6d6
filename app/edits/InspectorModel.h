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

// By ID; null for an unknown ID (and for any negative one).
Track* FindTrack(Composition* composition, int32 trackID);
// -1 when the placement sits on none of the tracks.
int32 TrackIDOf(const PlacedPhrase* placement);
// Which track holds the placement, checked against the song's own track list; null if stale.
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
// Marks or unmarks all placements on a lane's tracks, or only on onlyTrackID's (given as 0 or
// more, and shown by the lane). Reports whether anything flipped.
bool MarkLanePlacements(Composition* composition, const std::vector<int32>& laneTracks,
	int32 onlyTrackID, bool selected);
// The topmost track armed for recording, or null.
Track* FirstArmedTrack(Composition* composition);

// What an insert or fill puts down: the browser's current phrase, else a stand-in taken from
// the phrases' records (a chord phrase, or failing that the first); null when they hold none.
// The records keep ownership.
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

// IDs of the tracks one lane draws; the phrase inspector keeps them for the lane it was opened
// from.
typedef std::vector<int32> LaneTracks;
