// Small integer helpers: powers, base-3 digits and the positions of a minimum.
#pragma once

#include "framework/PTypes.h"

// 1 for exponent 0, 0 for a negative exponent, else the product wrapped to 32 bits.
int32 IntPower(int32 base, int32 exponent);
// count base-3 digits, units in entry 0; a value of 3^count or more leaves the excess in the
// last digit.
void ToBase3Digits(uint32 value, uint8* digits, int32 count);
// The smallest of n values (starting from 1,000,000,000) and, ascending, the indexes where it
// occurs; minimum and count are written only when given. Returns the count.
int32 FindMinima(const int32* values, int32 n, int32* minimum, int32* indexes, int32* count);
