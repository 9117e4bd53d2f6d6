// The program's own seedable 32-bit pseudo-random generator that generators and variations draw
// from, so that a stored seed reproduces a phrase. Not the framework's uniform generator.
#pragma once

#include "framework/PTypes.h"

// The state of every thread at its start.
constexpr uint32 kInitialRandomState = 0x29DEC231;

// Advances the calling thread's state and returns it; callers use its low 15 or 16 bits.
uint32 Random();
uint32 GetRandomSeed();
void SetRandomSeed(uint32 value);
