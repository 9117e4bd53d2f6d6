// Snapping ticks (256 per beat) to the editing grid: powers of two and the two triplet grids.
#pragma once

#include "framework/PTypes.h"

// Ticks per beat (quarter note).
constexpr int32 kTicksPerBeat = 256;
// Two-beat triplets: points 0, 170, 340 in every 512 ticks.
constexpr int32 kTripletGridHalfNote = 170;
// One-beat triplets: points 0, 85, 170 in every 256 ticks.
constexpr int32 kTripletGridQuarter = 85;

// The grid is a power of two in ticks or one of the triplet grids above.
int32 SnapTickNearest(int32 tick, int32 grid);
int32 SnapTickDown(int32 tick, int32 grid);
int32 SnapTickUp(int32 tick, int32 grid);
