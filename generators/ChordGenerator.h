// "Chord Generator": turns every rhythm position of a generator phrase into a block chord of
// chord-relative notes, optionally voiced with an added bass and octave shifts. Also the entry
// list of distinct rhythm positions that the note generators build from rhythm events. The
// define function is declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;
class Phrase;
struct RhythmSlot;

// Parameters of the generator.
enum {
	kChordGeneratorExtension = 0,
	kChordGeneratorNoteLengths = 1,
};

// Apply function: target is one PlacedPhrase; tags and values are a generator context or null.
int32 ApplyChordGenerator(Modificator* self, void* target, const uint32* tags,
	const uint32* values);

// Fills entries with one slot per distinct rhythm position of the phrase's events in list order:
// an event opens an entry when its start differs from the event before it. An entry takes over
// the start and rhythm level of the event that opened it, and its length when keepLengths is
// set. entries must hold the phrase's event count plus kRhythmSlotSpare zeroed slots. Returns
// the number of entries.
int32 BuildNoteEntries(const Phrase* phrase, RhythmSlot* entries, bool keepLengths);
