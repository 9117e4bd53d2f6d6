// "Generic Generator": decides for every rhythm position of a generator phrase whether its notes
// repeat an earlier position, how many notes sound, how long they last and which chord or scale
// notes they are. The define function is declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Parameters of the generator.
enum {
	kGenericChordScaleNotes = 0,
	kGenericNoteRepetition = 1,
	kGenericPolyphony = 2,
	kGenericPartialPolyphony = 3,
	kGenericSelectionHints = 4,
	kGenericNoteLengths = 5,
};

// Apply function: target is one PlacedPhrase; tags and values are a generator context or null.
int32 ApplyGenericGenerator(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
