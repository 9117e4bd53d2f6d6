// The rhythm generators that draw on the program's Random: "Generic Rhythm" (events per beat on
// weighted subdivisions of the beat), "Probabilistic Rhythm" (events on an interval grid chosen
// by metric weights blended with chance) and "Subdivision" (an interval split again and again).
// Each seeds Random from one of its parameter slots first, so a stored seed repeats its rhythm.
// The define functions are declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Apply functions: target is one PlacedPhrase; tags and values are a generator context or null.
int32 ApplyGenericRhythm(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyProbabilisticRhythm(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
// Reads no context.
int32 ApplySubdivision(Modificator* self, void* target, const uint32* tags, const uint32* values);
