// Reharmonising a structure unit: the chords that could replace its chord, given everything that
// sounds in it, and replacing the chord while its notes keep sounding as they do.
#pragma once

#include "framework/PTypes.h"

class Chord;
class ChordDB;
class PlacedPhrase;
struct ChordMatchResult;

// Implemented by the composition layer for one structure unit of a composition: the unit's range
// and chord, and the tracks of its composition with their placements in track order.
class HarmonyUnit {
public:
	virtual ~HarmonyUnit() = default;

	// Ticks.
	virtual int32 UnitStart() const = 0;
	virtual int32 UnitLength() const = 0;
	// Copies the chord's notes into the unit's own chord.
	virtual void SetUnitChord(const Chord& chord) = 0;

	virtual int32 CountTracks() const = 0;
	// One of the track kind hints.
	virtual int32 TrackKind(int32 track) const = 0;
	virtual int32 CountPlacements(int32 track) const = 0;
	virtual PlacedPhrase* PlacementAt(int32 track, int32 index) const = 0;
	// Turns an ordinary placement's notes into relative notes of the mode against the chords
	// and scales under them.
	virtual void ConvertPhraseToRelative(int32 track, int32 relativeMode,
		PlacedPhrase* placement) = 0;
	// Marks the whole song of the track for rendering again.
	virtual void InvalidateTrack(int32 track) = 0;
};

// List-mode candidates (see FindChordCandidates) for the keys that sound in the unit on the
// tracks that are neither audio nor percussion, read from the rendered copies or, with
// useEditCopies, the edit copies. result may be null. Returns the pitch-class count.
int32 DetectChordFromUsedKeys(HarmonyUnit* unit, bool useEditCopies, int16 bassLimit,
	const ChordDB* database, ChordMatchResult* result);

// Freezes the notes of the unit's placements to absolute keys, gives the unit the new chord and
// turns the notes back into relative notes against it. The flag is not used.
void ConvertRangeToAbsolute(HarmonyUnit* unit, int32 flag, const Chord& chord);
