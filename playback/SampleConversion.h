// Sample conversions between the engine's floats and the integer formats of the output devices.
#pragma once

#include "framework/PTypes.h"

// Clamped to [-1, 1] (NaN as 0) before every integer conversion, so an overshoot sounds as full
// scale instead of wrapping to the opposite sign.
inline float ClampSample(float value)
{
	if (value > 1.0f)
		return 1.0f;
	if (value < -1.0f)
		return -1.0f;
	if (value != value)
		return 0.0f;
	return value;
}

// value × 32767, truncated toward zero.
inline int16 FloatToInt16(float value)
{
	return (int16)(int32)((double)ClampSample(value) * 32767.0);
}
