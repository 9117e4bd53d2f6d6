// The variations that rearrange a whole placed phrase in time within its own length: "Double
// Phrase", "Triple Phrase" and "Mirror Horizontally". Their define functions are declared with
// the variation registry.
#pragma once

#include "framework/PTypes.h"

class Modificator;
class Phrase;

// The transforms on a phrase's events; the phrase length stays.
void DoublePhraseEvents(Phrase* phrase);
void TriplePhraseEvents(Phrase* phrase);
void MirrorPhraseEvents(Phrase* phrase);

// A placement (a list is taken placement by placement); the context is not used.
int32 ApplyDoublePhrase(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyTriplePhrase(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyMirrorHorizontally(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
