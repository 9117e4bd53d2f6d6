// What every built-in variation shares: the catalogue of the nineteen (name, description,
// variation flags, colour), the start of a variation's definition, and the tick arithmetic its
// apply function stores; walking its target is in GeneratorSupport.h.
#pragma once

#include "framework/PTypes.h"
#include "phrases/Modificator.h"

#include "GeneratorSupport.h"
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
int32 DefineVariationParam(Modificator* modificator, const ParamSetup& setup, int32 laneHeight);

// A phrase tick moved onto the track, kept within what an int32 holds.
int32 VariationTrackTick(int32 position, int32 tick);
// A tick or length computed in floating point, truncated toward zero and kept within what an
// int32 holds; not-a-number gives 0.
int32 TruncateTicks(double value);
