// Conversions between a driver's channel buffers and the host's float arrays.
#pragma once

#include "framework/PTypes.h"

// n samples of a channel of the given type into floats; unsupported types give zeros.
void AsioInputToFloat(int32 type, const void* source, float* destination, int32 n);
// n floats into a channel of the given type, clamped to [-1, 1] before an integer conversion;
// the unsupported known types get silence, unknown types are left untouched.
void FloatToAsioOutput(int32 type, const float* source, void* destination, int32 n);
