// What every generator and variation apply function needs first: the phrase length, the meter
// from the context, the tick at which parameters are read, and the placements of its target.
#pragma once

#include "framework/PTypes.h"

class Modificator;
class PList;
class PlacedPhrase;

// The placement's length in ticks, else its source phrase's.
int32 GeneratorPhraseLength(PlacedPhrase* placement);
// 'Sign' of the context; 4 when it is absent, 0 or there is no context.
int32 ContextBeatsPerBar(const uint32* tags, const uint32* values);
// Appends the placements an apply function works on: the PList itself when the processor's
// target is a list, else the one placement. Null targets append nothing.
void CollectTargetPlacements(const Modificator* self, void* target, PList* out);
