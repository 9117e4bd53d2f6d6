// Expressing a key as a relative note at an offset from another key.
#pragma once

#include "framework/PTypes.h"

// Writes the relative-note fields of target as an offset from fromKey: in semitones from the
// chord root (or the bass) when no intervals are given, else in steps of the scale the intervals
// make above root. False when target is not on that scale (offset 0 then).
bool ScaleStepOffsetBetweenKeys(int16 target, bool bass, int16 fromKey, uint32* flags, int8* index,
	int8* offset, int32 intervalCount, const int16* intervals, int32 root = 0);
