// Moving a set of keys by a transposition "by inversion": single keys jump by octaves until the
// set as a whole has moved by the amount, and scale degrees follow by scale steps.
#pragma once

#include "framework/PTypes.h"

class Scale;

// Amounts beyond this many semitones either way are taken as this many.
constexpr int32 kMaxTransposeAmount = 127;

// The amount kept within kMaxTransposeAmount either way.
int32 ClampTransposeAmount(int32 amount);
// The index of the first lowest (highest) of count keys; 0 for an empty set.
int32 IndexOfLowestKey(int32 count, const int16* keys);
int32 IndexOfHighestKey(int32 count, const int16* keys);

// Lowers the highest (or raises the lowest) key by octaves past the other end of the set until
// the set reaches highest + amount (lowest + amount); in the phrase mode the set is then
// sorted. Nothing happens for an amount or mode of 0, an empty set, or with skip.
void TransposeByInversion(int32 mode, int32 amount, int32 count, int16* keys, bool skip);
// Re-voices a key set by the degree each of its keys moves to in the pitch set the keys form.
void ApplyInversionToKeys(int32 mode, int32 amount, int32 count, int16* keys);
// The scale degree that a degree moves to by the transposition.
int32 InversionIndexForKey(int32 index, const Scale* scale, int32 mode, int32 amount);
