// The shift-and-XOR generator over one process-wide 32-bit state.
#include "ProgramRandom.h"

namespace {

constexpr uint32 kFeedback = 0x1789FEB3;
constexpr uint32 kTopBit = 0x80000000;

uint32 sRandomState = kInitialRandomState;

}  // namespace

uint32 Random()
{
	sRandomState <<= 1;
	if ((sRandomState & kTopBit) != 0)
		sRandomState ^= kFeedback;
	return sRandomState;
}

uint32 GetRandomSeed()
{
	return sRandomState;
}

void SetRandomSeed(uint32 value)
{
	sRandomState = value;
}
