// Integer division and remainder rounded toward negative infinity, for ticks and keys that may
// lie below zero.
#pragma once

#include "PTypes.h"

// The largest q with q x divisor <= value; divisor is positive.
inline int32 FloorDiv(int32 value, int32 divisor)
{
	int32 quotient = value / divisor;
	if (value % divisor != 0 && value < 0)
		quotient--;
	return quotient;
}

// value - FloorDiv(value, divisor) x divisor: always in 0 .. divisor - 1 for a positive divisor.
inline int32 FloorMod(int32 value, int32 divisor)
{
	int32 remainder = value % divisor;
	return remainder < 0 ? remainder + divisor : remainder;
}
