// The variations that set loudness: "Expression", "Velocity Generator" and "Audio Gain". Their
// define functions are declared with the registry (VariationRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Turns accent codes and velocities into note levels scaled by the expression; placement by
// placement.
int32 ApplyExpression(Modificator* self, void* target, const uint32* tags, const uint32* values);
// Sets note levels from a function of time; on a placement the result becomes the velocity
// code with level 1.0, on a track's PList the note level itself. Redraws the display curve of
// "graf" when a parameter was changed by the user.
int32 ApplyVelocityGenerator(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
// Does nothing: the audio mix of the track reads the gain itself.
int32 ApplyAudioGain(Modificator* self, void* target, const uint32* tags, const uint32* values);
