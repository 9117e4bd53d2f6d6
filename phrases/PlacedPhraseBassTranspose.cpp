// Placed phrases: moving a chord's keys by inversion together with its bass, for the chord keys
// of a generator context.
#include "PlacedPhrase.h"

#include <cstdlib>

#include "music/Chord.h"

#include "KeyInversion.h"

// Unlike TransposeByInversion, a key may land on the key it is measured against. When all keys
// are equal there is nothing to measure against: the key then moves by one octave, as a single
// key does in TransposeByInversion, so that every pass makes progress.
void PlacedPhrase::ApplyTransposeWithBass(int32 count, int16* keys, int16* bass) const
{
	int32 amount = ClampTransposeAmount(fTransposeAmount);
	if (amount == 0 || fTransposeMode == kTransposeOff || count < 1 || keys == nullptr)
		return;

	if (amount < 0) {
		int32 target = keys[IndexOfHighestKey(count, keys)] + amount;
		int32 lowest;
		do {
			lowest = keys[IndexOfLowestKey(count, keys)];
			int16& key = keys[IndexOfHighestKey(count, keys)];
			if (key <= lowest)
				key = (int16)(key - 12);
			while (key > lowest)
				key = (int16)(key - 12);
		} while (keys[IndexOfHighestKey(count, keys)] > target);
		if (bass != nullptr && *bass > target) {
			while (*bass > target)
				*bass = (int16)(*bass - 12);
			while (*bass > lowest)
				*bass = (int16)(*bass - 12);
		}
	} else {
		int32 target = keys[IndexOfLowestKey(count, keys)] + amount;
		int32 highest;
		do {
			highest = keys[IndexOfHighestKey(count, keys)];
			int16& key = keys[IndexOfLowestKey(count, keys)];
			if (key >= highest)
				key = (int16)(key + 12);
			while (key < highest)
				key = (int16)(key + 12);
		} while (keys[IndexOfLowestKey(count, keys)] < target);
		if (bass != nullptr && *bass < target) {
			while (*bass < target)
				*bass = (int16)(*bass + 12);
			while (*bass < highest)
				*bass = (int16)(*bass + 12);
		}
	}
	if (fTransposeMode == kTransposePhrase)
		qsort(keys, (size_t)count, sizeof(int16), CompareInt16);
}
