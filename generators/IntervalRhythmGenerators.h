// The four deterministic rhythm generators: "Triplet Rhythm", "Simple Intervals", "Toggle
// Intervals" and "Polyrhythm". They write rhythm events (starts, lengths, rhythm levels, no
// pitches) into the source phrase of the placement they are applied to. Their define functions
// are declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Apply functions: target is one PlacedPhrase; tags and values are a generator context or null.
int32 ApplyTripletRhythm(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplySimpleIntervals(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
int32 ApplyToggleIntervals(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
int32 ApplyPolyrhythm(Modificator* self, void* target, const uint32* tags, const uint32* values);
