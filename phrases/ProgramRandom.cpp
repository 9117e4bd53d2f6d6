// The shift-and-XOR generator over a 32-bit state of each thread's own.
#include "ProgramRandom.h"

namespace {

constexpr uint32 kFeedback = 0x1789FEB3;
constexpr uint32 kTopBit = 0x80000000;

// Each thread starts from the initial state and draws its own sequence, so a seed set on one
// thread reproduces the same phrase there whatever other threads generate meanwhile.
thread_local uint32 sRandomState = kInitialRandomState;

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
