// What every rhythm generator reads before it writes its events: the length of the phrase it
// fills, the meter of the context, the tick its parameters are read at, and the plain rhythm
// event it starts each position from.
#pragma once

#include "framework/PTypes.h"
#include "phrases/PhraseEvent.h"

// The phrase length and the meter come from GeneratorPhraseLength and ContextBeatsPerBar.
#include "GeneratorSupport.h"

class Modificator;
class Phrase;
class PlacedPhrase;

// Starts the definition of the generator Modificator that the phrase under construction owns
// (giving it one when it has none): name, parameter count 0, apply function. Null without a
// phrase.
Modificator* BeginRhythmGeneratorDefinition(Phrase* phrase, const char* name,
	int32 (*apply)(Modificator*, void*, const uint32*, const uint32*));

// The placement an apply function fills: the target, or null when there is no generator.
PlacedPhrase* RhythmTargetPlacement(Modificator* self, void* target);
// A default event (level 1.0) at start with the length, flags and rhythm level.
PhraseEvent MakeRhythmEvent(int32 start, int32 length, uint32 flags, int8 rhythmLevel);
