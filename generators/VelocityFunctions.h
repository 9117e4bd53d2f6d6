// The periodic and linear functions of time from which "Velocity Generator" computes note
// levels, and its linearity curve.
#pragma once

#include "framework/PTypes.h"

// Items of the "function" choice.
enum {
	kVelocitySine = 0,
	kVelocityTriangle = 1,
	kVelocitySawtooth = 2,
	kVelocitySquare = 3,
	kVelocityLinear = 4,
};

// One period of each wave over a phase in [0, 1), from -1 to 1.
float VelocityWaveTriangle(float phase);
float VelocityWaveSawtooth(float phase);
float VelocityWaveSquare(float phase);
// -1 at 0 rising to 1 at 1, and its mirror image.
float VelocityWaveRamp(float position);
float VelocityWaveFallingRamp(float position);

// The function value w at a tick (256 per beat) for the function item, frequency p1 (per
// beat), amplitude p2, phase p3 and offset p4 over a length in ticks; 0 for an unknown item.
float EvaluateVelocityFunction(int32 tick, int32 function, float p1, float p2, float p3, float p4,
	int32 length);
// Bends y by the linearity: 0 leaves it, negative keeps low values low longer, positive raises
// them.
float ApplyLinearityCurve(float y, float linearity);
