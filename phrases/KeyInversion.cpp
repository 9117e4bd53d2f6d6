// Transposition by inversion over key sets and scale degrees.
#include "KeyInversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/PIntegerMath.h"
#include "music/Chord.h"
#include "music/Scale.h"

namespace {

// The scale notes met walking from one key to another: those in (from, to] upwards, counted
// negative for those in [to, from) downwards.
int32 StepsBetweenKeys(const Scale* scale, int32 from, int32 to)
{
	// At most one of the loops runs. In a scale with 60, 62 and 64, going from 60 to 64 gives 2
	// and back gives -2: the starting key is not counted, the end key is.
	int32 steps = 0;
	for (int32 key = from + 1; key <= to; key++) {
		if (scale->Contains(key))
			steps++;
	}
	for (int32 key = from - 1; key >= to; key--) {
		if (scale->Contains(key))
			steps--;
	}
	return steps;
}

}  // namespace

int32 ClampTransposeAmount(int32 amount)
{
	if (amount > kMaxTransposeAmount)
		return kMaxTransposeAmount;
	if (amount < -kMaxTransposeAmount)
		return -kMaxTransposeAmount;
	return amount;
}

// The strict comparison keeps the first of several equal keys.
int32 IndexOfLowestKey(int32 count, const int16* keys)
{
	int32 at = 0;
	for (int32 i = 1; i < count; i++) {
		if (keys[i] < keys[at])
			at = i;
	}
	return at;
}

int32 IndexOfHighestKey(int32 count, const int16* keys)
{
	int32 at = 0;
	for (int32 i = 1; i < count; i++) {
		if (keys[i] > keys[at])
			at = i;
	}
	return at;
}

// Keys 60, 64, 67 with amount 3 aim for a lowest key of 63: 60 jumps to 72, 64 then meets the
// target, and the result is 72, 64, 67. Mode 2 sorts it to 64, 67, 72.
void TransposeByInversion(int32 mode, int32 amount, int32 count, int16* keys, bool skip)
{
	amount = ClampTransposeAmount(amount);
	if (amount == 0 || mode == 0 || skip || count < 1 || keys == nullptr)
		return;
	// Worked in a width that keys moved by octaves cannot leave, then brought back.
	std::vector<int32> wide(keys, keys + count);
	auto lowestOf = [&wide]() { return std::min_element(wide.begin(), wide.end()); };
	auto highestOf = [&wide]() { return std::max_element(wide.begin(), wide.end()); };
	if (amount < 0) {
		// Fixed before the loop, because the highest key changes with each jump.
		int32 target = *highestOf() + amount;
		for (;;) {
			auto highest = highestOf();
			if (*highest <= target)
				break;
			int32 lowest = *lowestOf();
			// Whole octaves at once: the highest key goes just below the lowest.
			*highest -= 12 * ((*highest - lowest) / 12 + 1);
		}
	} else {
		int32 target = *lowestOf() + amount;
		for (;;) {
			auto lowest = lowestOf();
			if (*lowest >= target)
				break;
			int32 highest = *highestOf();
			*lowest += 12 * ((highest - *lowest) / 12 + 1);
		}
	}
	// Each key returns to its own index, so without the sort below the caller's order of voices is
	// kept.
	for (int32 i = 0; i < count; i++)
		keys[i] = (int16)std::clamp(wide[(size_t)i], (int32)INT16_MIN, (int32)INT16_MAX);
	if (mode == 2)
		qsort(keys, (size_t)count, sizeof(int16), CompareInt16);
}

int32 InversionIndexForKey(int32 index, const Scale* scale, int32 mode, int32 amount)
{
	amount = ClampTransposeAmount(amount);
	if (amount == 0 || mode == 0 || scale == nullptr)
		return index;
	int32 root = scale->GetRoot();
	// Mode 2 counts the steps from the root, so every degree moves by the same number.
	if (mode == 2)
		return index + StepsBetweenKeys(scale, root, root + amount);
	int32 count = scale->CountIntervals();
	if (amount < 1 || count < 1)
		return index;
	// Floor division keeps negative degrees in order: with seven intervals, index -1 is degree 6
	// of octave -1.
	int32 octave = FloorDiv(index, count);
	int32 degree = FloorMod(index, count);
	// The other modes count from the degree's own key. With root 60, intervals 0 2 4 5 7 9 11,
	// index 2 and amount 3, the walk from 64 to 67 meets 65 and 67, giving index 4; mode 2 would
	// give 3.
	int32 key = root + scale->IntervalAt(degree) + 12 * octave;
	return index + StepsBetweenKeys(scale, key, key + amount);
}

// Keys 60, 64, 67 form the set 0, 4, 7. In mode 2 with amount 5 each index moves up by one, giving
// 64, 67, 72; the last wraps round to the first key, an octave higher.
void ApplyInversionToKeys(int32 mode, int32 amount, int32 count, int16* keys)
{
	if (count < 1 || keys == nullptr || count > kChordMaxNotes)
		return;
	// Keys are overwritten one by one while later ones still read the old values, hence the copy.
	int16 original[kChordMaxNotes];
	int16 classes[kScaleMaxIntervals];
	int32 classCount = 0;
	for (int32 i = 0; i < count; i++) {
		original[i] = keys[i];
		// The floor remainder keeps negative keys within 0 to 11.
		int16 pitchClass = (int16)FloorMod(keys[i], 12);
		bool known = false;
		for (int32 j = 0; j < classCount; j++)
			known = known || classes[j] == pitchClass;
		if (!known && classCount < kScaleMaxIntervals)
			classes[classCount++] = pitchClass;
	}
	qsort(classes, (size_t)classCount, sizeof(int16), CompareInt16);
	Scale pitchSet("keys", classCount, classes);
	pitchSet.SetRoot(0);
	for (int32 i = 0; i < count; i++) {
		int32 moved = InversionIndexForKey(i, &pitchSet, mode, amount);
		keys[i] = (int16)(FloorDiv(moved, count) * 12 + original[FloorMod(moved, count)]);
	}
}
