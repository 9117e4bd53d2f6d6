// Next-chord suggestions: the chords that usually follow the current chord (and the one or two
// before it), ranked by how often they follow that context in the built-in table of weighted
// four-chord sequences.
#pragma once

#include "framework/PTypes.h"
#include "music/Chord.h"

// One four-chord sequence of the built-in table. Masks are in the form of
// Chord::GetPitchClassMask (bit 11 C, bit 0 B); roots and basses are pitch classes.
struct ChordSequenceRecord {
	uint32 fWeight;
	uint16 fChord[4];
	uint8 fRoot[3];
	uint8 fBass[3];
};

struct ChordSuggestion {
	// The accumulated weight of every sequence that proposed this chord.
	int32 fWeight;
	uint16 fPitchClassSet;
	uint8 fBass;
	uint8 fRoot;
	// The chord database's chord for the set, with the bass applied.
	Chord fChord;
};

// Each writes at most capacity suggestions, highest weight first, and returns their number;
// total and maximum (either may be null) receive the sum of the weights added and the largest
// weight of a suggestion. The two- and three-chord forms return 0 when a context chord has no
// notes.
int32 SuggestChordsFromOneChord(const Chord* current, int32 capacity, ChordSuggestion* out,
	int32* total, int32* maximum);
int32 SuggestChordsFromTwoChords(const Chord* previous, const Chord* current, int32 capacity,
	ChordSuggestion* out, int32* total, int32* maximum);
int32 SuggestChordsFromThreeChords(const Chord* beforePrevious, const Chord* previous,
	const Chord* current, int32 capacity, ChordSuggestion* out, int32* total, int32* maximum);
// The sort order of suggestions: the second's weight minus the first's.
int CompareIntDescending(const void* a, const void* b);

// The built-in table.
const ChordSequenceRecord* ChordSequenceTable(int32* count);
// The scan over any table (the built-in one goes through the functions above): context holds
// contextCount masks (1 to 3), the current chord last.
int32 SuggestChordsFromTable(const ChordSequenceRecord* table, int32 tableCount,
	const uint16* context, int32 contextCount, int32 capacity, ChordSuggestion* out, int32* total,
	int32* maximum);
