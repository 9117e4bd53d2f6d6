// What every built-in variation shares: the catalogue of the nineteen (name, description,
// variation flags, colour), the start of a variation's definition, and the small helpers its
// apply function uses to walk its target and to store tick arithmetic.
#pragma once

#include "framework/PTypes.h"

#include "phrases/Modificator.h"

#include "ParamDefinition.h"

class PlacedPhrase;

// The colour of the variations that shape a whole track's sound.
constexpr uint32 kVariationTrackColour = 0xFFCCE4CC;
constexpr uint32 kVariationAudioColour = 0xFFFFFFFF;

// One catalogue entry, in registration order.
struct VariationInfo {
	const char* fName;
	const char* fDescription;
	uint32 fFlags;
	uint32 fColour;
};

int32 CountVariationInfos();
// Null past the end.
const VariationInfo* VariationInfoAt(int32 index);
// The entry of exactly that name, or null.
const VariationInfo* FindVariationInfo(const char* name);

// Starts the definition of a built-in variation on a freshly constructed Modificator: the name,
// and from its catalogue entry the description, flag word and colour; no parameters; the apply
// function. A name outside the catalogue gets an empty description, no flags and the default
// colour.
void BeginVariation(Modificator* modificator, const char* name, ModificatorApplyFunc apply);
// Appends a parameter (see DefineParam) whose envelope lane under the track is laneHeight
// pixels high (0: no lane height set); returns its index, or -1 when the Modificator is full.
int32 DefineVariationParam(Modificator* modificator, const ParamSpec& spec, int32 laneHeight);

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

// A phrase tick moved onto the track, kept within what an int32 holds.
int32 VariationTrackTick(int32 position, int32 tick);
// A tick or length computed in floating point, truncated toward zero and kept within what an
// int32 holds; not-a-number gives 0.
int32 TruncateTicks(double value);
