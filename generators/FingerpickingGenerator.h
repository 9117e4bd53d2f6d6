// "Fingerpicking Generator": guitar fingerpicking patterns over the current chord, bass notes
// played by the thumb on chosen beats and single plucked strings between them in a random order
// that never plucks a string twice in a row. It makes its own rhythm. The define function is
// declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Parameters of the generator.
enum {
	kFingerpickingSpeed = 0,
	kFingerpickingStrings = 1,
	kFingerpickingPinch = 2,
};

// Speeds.
enum {
	kPickingSlow = 0,
	kPickingFast = 1,
	kPickingTravis = 2,
};

// Apply function: target is one PlacedPhrase; tags and values are a generator context or null.
int32 ApplyFingerpickingGenerator(Modificator* self, void* target, const uint32* tags,
	const uint32* values);

// out[i] = base + range x u for i = 0 .. n - 1, one draw each in order.
void FillRandomWeights(int32 n, float* out, float base, float range);
// The indexes of the k largest weights, largest first, each taken weight becoming -1000; k is
// capped at n, and k = n gives 0 .. n - 1 in order, leaving the weights alone.
void PickLargestWeights(int32 n, float* weights, int32 k, int32* out);
