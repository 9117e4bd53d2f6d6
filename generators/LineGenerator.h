// The line generator ("LineGen"): turns a straight pitch line drawn on the piano roll into one
// absolute note for every key the line passes, at the tick where the line reaches it, optionally
// kept to the scale or chord, snapped to a grid and with every second note transposed. The
// define function is declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Parameters of the generator.
enum {
	kLineParamLine = 0,
	kLineParamHorizontalSnap = 1,
	kLineParamNoteUsage = 2,
	kLineParamNoteLength = 3,
	kLineParamTransposeMode = 4,
	kLineParamTransposeAmount = 5,
};

// A line over the keys 0 .. 127 passes at most this many keys.
constexpr int32 kLineMaxSteps = 129;

// Apply function: target is one PlacedPhrase; tags and values are a generator context or null.
// Replaces the source phrase's events and sets its length, which it returns.
int32 ApplyLineGenerator(Modificator* self, void* target, const uint32* tags, const uint32* values);

// The points (tick, key) where the line from (t0, y0) to (t1, y1), t0 <= t1, reaches each key
// between its rounded ends: the first point is (t0, rounded y0); none when both ends round to the
// same key. Writes at most capacity points (|k1 - k0| + 1 are needed); returns the number
// written.
int32 LineToKeySteps(int32 t0, float y0, int32 t1, float y1, int32* ticks, int32* keys,
	int32 capacity);
// The same with the values rounded down, and, when shift is set, the keys moved by +1 on a rising
// line and by -1 (first key) or -2 (further keys) on a falling one.
int32 LineToKeyStepsShifted(int32 t0, float y0, int32 t1, float y1, bool shift, int32* ticks,
	int32* keys, int32 capacity);
// The tick where the line reaches the value, truncated; false for a flat line.
bool LineTickAtValue(float value, int32 t0, int32 t1, float y0, float y1, int32* tick);
// An absolute tick moved by a horizontal snap choice: 1 the beat, 2 the half beat beside the
// beat on the tick's own side, 3 the two-beat triplet grid (0, 170, 341, 512), 4 to 8 the grids
// of 128 down to 8 ticks; any other choice leaves the tick alone.
int32 SnapLineTick(int32 tick, int32 snap);
// The line's value at a tick inside [t0, t1]; false outside.
bool LineValueAtTick(int32 tick, int32 t0, int32 t1, float y0, float y1, float* value);
