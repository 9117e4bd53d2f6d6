// The two generators the program creates on demand rather than registers: "Manual Editing", a
// rhythm generator whose rhythm lives in its own envelope, and "Dummy", which makes every
// rhythm event the chord's root.
#pragma once

#include "framework/PTypes.h"

class Modificator;
class PlacedPhrase;

extern const char* const kManualEditingGeneratorName;
extern const char* const kDummyGeneratorName;

// Define onto a constructed Modificator: name, parameters and apply function. The flag word,
// colour and description stay, so that defining onto an existing rhythm generator keeps them.
void DefineManualEditing(Modificator* modificator);
void DefineDummyGenerator(Modificator* modificator);

// Apply functions; the context is not used. The target is one PlacedPhrase.
int32 ApplyManualEditing(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyDummyGenerator(Modificator* self, void* target, const uint32* tags,
	const uint32* values);

// Copies the rhythm of the placement's source (or rendered) phrase into parameter 0's envelope
// of a "Manual Editing" rhythm generator: one point per distinct start, valued by the first
// event's rhythm level there.
void StoreRhythmInModificator(Modificator* modificator, PlacedPhrase* placement);
void StoreRenderedRhythmInModificator(Modificator* modificator, PlacedPhrase* placement);
