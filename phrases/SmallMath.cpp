// Integer powers, base-3 digits and minimum positions.
#include "SmallMath.h"

namespace {

// Small integer helpers without shared state; the minimum search takes one pass for the value and
// a second for its positions.
constexpr int32 kMinimumStart = 1000000000;

}  // namespace

int32 IntPower(int32 base, int32 exponent)
{
	if (exponent < 0)
		return 0;
	// Multiplying unsigned makes an overflowing power wrap instead of being undefined.
	uint32 result = 1;
	for (int32 i = 0; i < exponent; i++)
		result *= (uint32)base;
	return (int32)result;
}

void ToBase3Digits(uint32 value, uint8* digits, int32 count)
{
	if (digits == nullptr || count < 1)
		return;
	for (int32 i = 0; i < count - 1; i++) {
		digits[i] = (uint8)(value % 3);
		value /= 3;
	}
	// The last entry takes the whole remaining quotient: 100 in three digits gives 1, 0, 11.
	digits[count - 1] = (uint8)value;
}

int32 FindMinima(const int32* values, int32 n, int32* minimum, int32* indexes, int32* count)
{
	int32 smallest = kMinimumStart;
	for (int32 i = 0; i < n; i++) {
		if (values[i] < smallest)
			smallest = values[i];
	}
	int32 found = 0;
	for (int32 i = 0; i < n; i++) {
		if (values[i] == smallest) {
			if (indexes != nullptr)
				indexes[found] = i;
			found++;
		}
	}
	if (minimum != nullptr)
		*minimum = smallest;
	if (count != nullptr)
		*count = found;
	return found;
}
