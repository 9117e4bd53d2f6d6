// Tick snapping: masks for power-of-two grids, fixed thresholds inside the triplet cycles.
#include "TickGrid.h"

namespace {

// Moves ticks from 0 up to a grid point by threshold, downward or upward. Triplet grids have
// uneven gaps, so a tick is first split into a cycle start and a remainder, and comparisons on the
// remainder pick the point. Power-of-two grids need only a mask, done in unsigned arithmetic; a
// grid of 1 or less returns the tick unchanged.
constexpr int32 kHalfNoteCycle = 512;
constexpr int32 kQuarterCycle = 256;

// The remainder of truncating division, so a negative tick has a negative remainder.
void SplitCycle(int32 tick, int32 cycle, int32* base, int32* remainder)
{
	*remainder = tick % cycle;
	*base = tick - *remainder;
}

}  // namespace

int32 SnapTickNearest(int32 tick, int32 grid)
{
	int32 base;
	int32 r;
	if (grid == kTripletGridHalfNote) {
		SplitCycle(tick, kHalfNoteCycle, &base, &r);
		if (r < 85)
			return base;
		if (r < 256)
			return base + 170;
		if (r < 427)
			return base + 340;
		// The next cycle's start is a point too: tick 1000 has base 512 and remainder 488, so it
		// goes to 1024.
		return base + 512;
	}
	if (grid == kTripletGridQuarter) {
		SplitCycle(tick, kQuarterCycle, &base, &r);
		if (r < 42)
			return base;
		if (r < 128)
			return base + 85;
		if (r < 214)
			return base + 170;
		return base + 256;
	}
	if (grid <= 1)
		return tick;
	// Adding half a grid first sends a tie upward: on grid 64, 95 becomes 64 and 96 becomes 128.
	return (int32)(((uint32)tick + (uint32)(grid / 2)) & (uint32)-grid);
}

int32 SnapTickDown(int32 tick, int32 grid)
{
	int32 base;
	int32 r;
	if (grid == kTripletGridHalfNote) {
		SplitCycle(tick, kHalfNoteCycle, &base, &r);
		if (r < 170)
			return base;
		if (r < 340)
			return base + 170;
		return base + 340;
	}
	if (grid == kTripletGridQuarter) {
		SplitCycle(tick, kQuarterCycle, &base, &r);
		if (r < 85)
			return base;
		if (r < 170)
			return base + 85;
		return base + 170;
	}
	if (grid <= 1)
		return tick;
	return (int32)((uint32)tick & (uint32)-grid);
}

int32 SnapTickUp(int32 tick, int32 grid)
{
	int32 base;
	int32 r;
	if (grid == kTripletGridHalfNote) {
		SplitCycle(tick, kHalfNoteCycle, &base, &r);
		if (r == 0)
			return base;
		// The upper bound is inclusive so that a tick already on a point stays there.
		if (r <= 170)
			return base + 170;
		if (r <= 340)
			return base + 340;
		return base + 512;
	}
	if (grid == kTripletGridQuarter) {
		SplitCycle(tick, kQuarterCycle, &base, &r);
		if (r == 0)
			return base;
		if (r <= 85)
			return base + 85;
		if (r <= 170)
			return base + 170;
		return base + 256;
	}
	if (grid <= 1)
		return tick;
	return (int32)(((uint32)tick + (uint32)(grid - 1)) & (uint32)-grid);
}
