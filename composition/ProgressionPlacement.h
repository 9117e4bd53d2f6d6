// Laying a chord progression over the song structure: one fragment per chord below a unit, with
// lengths that follow the meter and the chords' consonance, or the progression spread over the
// sections below a verse; and the weight picks the layout is decided with.
#pragma once

#include "framework/PTypes.h"

class ChordProgression;
class StructureUnit;

// The working tables hold this many chords and sections; longer progressions are cut.
constexpr int32 kMaxPlacedChords = 128;

// Replaces the unit's children by one fragment "M<index>" per chord over beats beats (0: the
// unit's own length); a negative beats gives the chords to the existing children instead. The
// two further integers are kept for the callers and not used. Nothing happens for an empty
// progression or a fragment (its children could not be stored).
void PlaceProgressionOnStructure(const ChordProgression* progression, StructureUnit* unit,
	int32 beats, int32 unused1 = 1, int32 unused2 = 16);
// With wholePerSection, the whole progression on every real child; otherwise the progression
// divided among them. Nothing for a unit without children.
void PlaceProgressionOnSections(const ChordProgression* progression, StructureUnit* unit,
	int32 beats, bool wholePerSection);
// The chords to the existing children, without creating units.
void AssignProgressionToChildren(const ChordProgression* progression, StructureUnit* unit);

// Picks over n weights; each marks the weight it picked so that it is picked once.
// The first largest weight above -100.0, set to -1000.0; -1 when none.
int32 PickHighestWeight(float* weights, int32 n);
// The first smallest weight below 100.0, set to 1000.0; -1 when none.
int32 PickLowestWeight(float* weights, int32 n);
// One of the largest weights above -100.0 at random, set to -1000.0; 0 when none.
int32 PickRandomHighestWeight(float* weights, int32 n);
// One of the smallest weights below 100.0 at random, set to 1000.0; -1 when none.
int32 PickRandomLowestWeight(float* weights, int32 n);
// Scores n slots as weights[i % m] plus a random share of spreads[i % m] (slot 0 scores 1000.0
// with firstForced) and writes the k best slots to out (-1 once none is left), ascending with
// sort.
void ChooseByNoisyWeight(int32* out, int32 k, int32 n, int32 m, const float* weights,
	const float* spreads, bool firstForced, bool sort);
