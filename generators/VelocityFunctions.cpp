// The velocity functions and the linearity curve.
#include "VelocityFunctions.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.28;
constexpr float kTwoPiSingle = 6.28f;
constexpr float kExponentBase = 0.1f;
constexpr float kExponentScale = 10.0f;

}  // namespace

float VelocityWaveTriangle(float phase)
{
	// Starts at 0 like the sine, peaks at 1 for phase 0.25 and bottoms at -1 for 0.75, so the
	// three pieces join without a jump.
	if (phase < 0.25f)
		return 4.0f * phase;
	if (phase < 0.75f)
		return 1.0f - 4.0f * (phase - 0.25f);
	return -1.0f + 4.0f * (phase - 0.75f);
}

float VelocityWaveSawtooth(float phase)
{
	return 1.0f - 2.0f * phase;
}

float VelocityWaveSquare(float phase)
{
	return phase < 0.5f ? -1.0f : 1.0f;
}

float VelocityWaveRamp(float position)
{
	return -1.0f + 2.0f * position;
}

float VelocityWaveFallingRamp(float position)
{
	return 1.0f - 2.0f * position;
}

float EvaluateVelocityFunction(int32 tick, int32 function, float p1, float p2, float p3, float p4,
	int32 length)
{
	float x = (float)tick / 256.0f;
	float u = p3 + x * p1;
	// Keeps only the fraction of the periods passed: tick 640 with p1 0.5 and p3 0 gives u 1.25
	// and phase 0.25.
	float phase = u - std::floor(u);
	// Doubled because CurveValue halves w, so p4 moves the level by its own amount.
	float offset = 2.0f * p4;
	switch (function) {
		case kVelocitySine:
			return (float)(offset + p2 * std::sin(kTwoPi * p3 + (double)(kTwoPiSingle * x * p1)));
		case kVelocityTriangle:
			return offset + p2 * VelocityWaveTriangle(phase);
		case kVelocitySawtooth:
			return offset + p2 * VelocityWaveSawtooth(phase);
		case kVelocitySquare:
			return offset + p2 * VelocityWaveSquare(phase);
		case kVelocityLinear: {
			// Over no length the ramp stays at its phase instead of dividing by zero.
			float beats = (float)length / 256.0f;
			float along = length > 0 ? x / beats : 0.0f;
			// The position is not wrapped: with p3 0.5 the ramp runs from 0 to 2 before scaling.
			return offset + p2 * VelocityWaveRamp(p3 + along);
		}
		default:
			return 0.0f;
	}
}

float ApplyLinearityCurve(float y, float linearity)
{
	if (linearity == 0.0f)
		return y;
	if (linearity < 0.0f) {
		// The exponent grows from 1 near linearity 0 to 11 at -1; at -0.1 it is 2 and y 0.5
		// becomes 0.25.
		float exponent = kExponentScale * (kExponentBase + std::fabs(linearity));
		if (y >= 0.0f)
			return std::pow(y, exponent);
		return -std::pow(-y, exponent);
	}
	float exponent = kExponentScale * (kExponentBase + linearity);
	// Both branches keep the base of pow non-negative, since a negative base with a fractional
	// exponent gives NaN.
	if (y <= 1.0f)
		return 1.0f - std::pow(1.0f - y, exponent);
	return 1.0f - std::pow(y - 1.0f, exponent);
}
