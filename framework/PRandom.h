// The process-wide universal random generator (Marsaglia-Zaman) giving uniform floats in [0, 1).
#pragma once

#include "PTypes.h"

// Seeds the generator; ij must lie in 0..31328 and kl in 0..30081, else both take the
// defaults 1802 and 9373. Seed on the main thread before other threads draw.
void RandomSeed(int32 ij, int32 kl);
// RandomSeed(1802, 9373).
void RandomSeedDefault();
// The next value in [0, 1); seeds with the defaults first when never seeded.
float RandomFloat();
// Writes the next count values into array and returns count; 0 (nothing written) for a count
// of 0 or less. Does not seed by itself.
int32 RandomFillArray(float* array, int32 count);
// True once the generator has been seeded (by a call or by the first draw).
bool RandomIsSeeded();
