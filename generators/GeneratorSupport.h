// What every generator and variation apply function needs first: the phrase length, the meter
// from the context, the tick at which parameters are read, and the placements of its target.
#pragma once

#include "framework/PTypes.h"

class Modificator;
class PList;
class PlacedPhrase;

// The placement's length in ticks, else its source phrase's.
int32 GeneratorPhraseLength(PlacedPhrase* placement);
// 'Sign' of the context; 4 when it is absent, not positive or there is no context.
int32 ContextBeatsPerBar(const uint32* tags, const uint32* values);

// Whether the apply function received a track's PList of placements rather than one placement.
bool VariationTargetIsList(const Modificator* self);
// The placement at index of the target's placements (one for a single placement); null past
// the end or for a null entry.
PlacedPhrase* VariationTargetAt(const Modificator* self, void* target, int32 index);
int32 CountVariationTargets(const Modificator* self, void* target);
// Calls visit(self, placement) for every non-null placement of the target, in order.
template <typename Visit>
void ForEachVariationPlacement(Modificator* self, void* target, Visit visit)
{
	int32 count = CountVariationTargets(self, target);
	for (int32 k = 0; k < count; k++) {
		PlacedPhrase* placement = VariationTargetAt(self, target, k);
		if (placement != nullptr)
			visit(self, placement);
	}
}

// Appends the non-null placements an apply function works on, in order (see VariationTargetAt).
void CollectTargetPlacements(const Modificator* self, void* target, PList* out);
