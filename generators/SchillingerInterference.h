// "Schillinger's Interference": a rhythm from the interference of up to three periodic pulse
// trains over a grid of equal pulses; the number of trains that hit a pulse chooses its accent.
// The define function is declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Apply function: target is one PlacedPhrase; the context is not read.
int32 ApplySchillingerInterference(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
