// The line generator: key steps along a drawn line, note filtering, snapping and lengths.
#include "LineGenerator.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "framework/PIntegerMath.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"

#include "ApplyContext.h"
#include "GeneratorRegistry.h"
#include "ParamDefinition.h"
#include "RhythmGeneratorContract.h"

namespace {

// Turns a drawn line, stored as the first two envelope points of one parameter, into notes. The
// apply function orders and limits the line's ends, steps through the keys between them, drops
// keys outside the chosen scale or chord, snaps the ticks and writes the notes. Filtering has to
// come before snapping, since it spaces the ticks anew. The line helpers keep no state and fill
// parallel tick and key arrays that the caller owns.
const char* const kLineGeneratorName = "LineGen";

constexpr uint32 kLineNoteFlags = kEventAbsoluteForm | kEventGenerated | kEventOffsetSemitones;
constexpr uint32 kLineScaleStepFlags =
	kEventAbsoluteForm | kEventGenerated | kEventOffsetScaleSteps;

// The default line: an octave up from C3 over two beats.
constexpr float kDefaultLineStartKey = 48.0f;
constexpr float kDefaultLineEndKey = 60.0f;
constexpr int32 kDefaultLineEndTick = 512;

// Line values are kept this far from zero, so that rounding them to keys stays in range.
constexpr float kLineValueLimit = 32768.0f;
// Line ticks are kept within this distance of the phrase start, so that no tick arithmetic
// overflows.
constexpr int32 kLineTickLimit = 1 << 28;
constexpr int32 kFallbackLength = 128;
constexpr int32 kPitchClasses = 12;

// Horizontal snap choices.
enum {
	kSnapBeat = 1,
	kSnapOffBeat = 2,
	kSnapTriplet = 3,
	kSnapHalfBeat = 4,
	kSnapFinest = 8,
	kSnapChoices = 9,
};

// Note usage choices.
enum {
	kUseSemitones = 0,
	kUseScaleNotes = 1,
	kUseChordNotes = 2,
};

// Note length choices.
enum {
	kLengthToNext = 0,
	kLengthStep = 1,
	kLengthGridFirst = 2,
};

constexpr int32 kTransposeByScaleSteps = 1;

// The minimum note lengths of the "Snap To" length choices, from 2 beats down.
const int32 kLengthGrid[] = {512, 256, 128, 64, 32, 16, 8};

const bool kCMajorMask[kPitchClasses] = {true, false, true, false, true, true, false, true, false,
	true, false, true};
const bool kCTriadMask[kPitchClasses] = {true, false, false, false, true, false, false, true, false,
	false, false, false};

// Converting a float to int32 is undefined when it is not a number or out of range, so both cases
// are removed before the callers round.
float LimitLineValue(float value)
{
	if (std::isnan(value))
		return 0.0f;
	if (value > kLineValueLimit)
		return kLineValueLimit;
	if (value < -kLineValueLimit)
		return -kLineValueLimit;
	return value;
}

int32 LimitLineTick(int32 tick)
{
	if (tick > kLineTickLimit)
		return kLineTickLimit;
	if (tick < -kLineTickLimit)
		return -kLineTickLimit;
	return tick;
}

int32 PitchClass(int32 key)
{
	// In C++ the remainder takes the sign of the key; adding 12 brings it back into range, so -1
	// gives 11.
	return ((key % kPitchClasses) + kPitchClasses) % kPitchClasses;
}

// The pitch classes of count context entries base, base + 1, ...; the default mask when the
// context gives no count.
void BuildMask(const uint32* tags, const uint32* values, uint32 countTag, uint32 base, int32 root,
	const bool* fallback, bool* mask)
{
	int32 count = GetContextInt(tags, values, countTag);
	// The default mask is copied as it is, without moving it to the root. Context entries are
	// added to the root: root 2 with interval 11 sets pitch class 1.
	if (count < 1) {
		for (int32 i = 0; i < kPitchClasses; i++)
			mask[i] = fallback[i];
		return;
	}
	for (int32 i = 0; i < kPitchClasses; i++)
		mask[i] = false;
	if (count > kApplyContextCapacity)
		count = kApplyContextCapacity;
	for (int32 i = 0; i < count; i++)
		mask[PitchClass(root + GetContextInt(tags, values, ContextTag(base, i)))] = true;
}

// The value of a parameter's first envelope point, kept within [low, high] and truncated.
int32 ReadFirstPoint(const Modificator* generator, int32 param, float low, float high)
{
	int32 tick;
	float value;
	// NaN has to be caught here, because both range checks below would let it through to the
	// integer conversion.
	if (generator->GetEnvelopePoint(param, 0, &tick, &value) != 0 || std::isnan(value))
		return (int32)low;
	if (value < low)
		value = low;
	if (value > high)
		value = high;
	return (int32)value;
}

int32 ReadChoice(const Modificator* generator, int32 param)
{
	int32 tick;
	float value;
	if (generator->GetEnvelopePoint(param, 0, &tick, &value) != 0)
		value = 0.0f;
	return (int32)ClampParamValue(generator->ParamDefinition(param), value);
}

// A length snapped to the choice's grid, never shorter than the grid.
int32 SnapLength(int32 length, int32 choice)
{
	int32 grid = kLengthGrid[choice - kLengthGridFirst];
	int32 snapped = SnapTickNearest(length, grid);
	return snapped == 0 ? grid : snapped;
}

// Writes k0 at t0 without computing it, then one point per key up to and including k1, or until
// the arrays are full. From 48 at tick 0 to 60 at tick 512, key 49 lands on 42 (42.67 truncated).
// When the end was rounded up, the last tick lies beyond t1: an end of 59.6 puts key 60 at tick
// 529.
int32 StepKeys(int32 t0, float y0, int32 t1, float y1, int32 k0, int32 k1, int32* ticks,
	int32* keys, int32 capacity)
{
	if (k0 == k1 || capacity < 1)
		return 0;
	int32 count = 0;
	ticks[count] = t0;
	keys[count] = k0;
	count++;
	int32 direction = k1 > k0 ? 1 : -1;
	for (int32 k = k0 + direction; count < capacity; k += direction) {
		int32 tick = t0;
		LineTickAtValue((float)k, t0, t1, y0, y1, &tick);
		ticks[count] = tick;
		keys[count] = k;
		count++;
		if (k == k1)
			break;
	}
	return count;
}

PhraseEvent MakeLineNote(int32 start, int32 length, int32 key)
{
	PhraseEvent event = MakeRhythmEvent(start, length, kLineNoteFlags, kAccentStrong);
	event.fIndex = (int8)key;
	return event;
}

}  // namespace

bool LineTickAtValue(float value, int32 t0, int32 t1, float y0, float y1, int32* tick)
{
	if (y0 == y1)
		return false;
	double offset =
		((double)t1 - (double)t0) * ((double)value - (double)y0) / ((double)y1 - (double)y0);
	// The result is not confined to t0 to t1. On a climb from 59.4 to 59.6, key 60 is reached only
	// after three times the span, so a long line can leave the int32 range; the limits below keep
	// the cast defined.
	double result = (double)t0 + offset;
	if (result >= (double)INT32_MAX)
		*tick = INT32_MAX;
	else if (result <= (double)INT32_MIN)
		*tick = INT32_MIN;
	else
		*tick = (int32)result;
	return true;
}

bool LineValueAtTick(int32 tick, int32 t0, int32 t1, float y0, float y1, float* value)
{
	if (tick < t0 || tick > t1)
		return false;
	if (t1 == t0) {
		*value = y0;
		return true;
	}
	*value =
		(float)((double)y0 + ((double)y1 - (double)y0) * (double)(tick - t0) / (double)(t1 - t0));
	return true;
}

int32 LineToKeySteps(int32 t0, float y0, int32 t1, float y1, int32* ticks, int32* keys,
	int32 capacity)
{
	y0 = LimitLineValue(y0);
	y1 = LimitLineValue(y1);
	int32 k0 = (int32)std::floor(y0 + 0.5f);
	int32 k1 = (int32)std::floor(y1 + 0.5f);
	return StepKeys(t0, y0, t1, y1, k0, k1, ticks, keys, capacity);
}

int32 LineToKeyStepsShifted(int32 t0, float y0, int32 t1, float y1, bool shift, int32* ticks,
	int32* keys, int32 capacity)
{
	y0 = LimitLineValue(y0);
	y1 = LimitLineValue(y1);
	int32 k0 = (int32)std::floor(y0);
	int32 k1 = (int32)std::floor(y1);
	int32 count = StepKeys(t0, y0, t1, y1, k0, k1, ticks, keys, capacity);
	// Only the keys move; the ticks remain those where the unshifted keys are reached. Rising from
	// 48.2 to 50.7 gives 48, 49, 50 and, shifted, 49, 50, 51.
	if (shift) {
		for (int32 i = 0; i < count; i++) {
			if (k1 > k0)
				keys[i] += 1;
			else
				keys[i] -= i == 0 ? 1 : 2;
		}
	}
	return count;
}

int32 SnapLineTick(int32 tick, int32 snap)
{
	switch (snap) {
		case kSnapBeat:
			return SnapTickNearest(tick, kTicksPerBeat);
		case kSnapOffBeat: {
			// Onto the half beat beside the beat, on the tick's own side of it.
			int32 half = kTicksPerBeat / 2;
			int32 snapped = SnapTickNearest(tick, half);
			// Odd multiples of a half beat are already off the beat. Tick 300 snaps to 256, an
			// even one, and moves on to 384; tick 200 also snaps to 256 but moves back to 128.
			if (FloorMod(snapped / half, 2) == 1)
				return snapped;
			return snapped > tick ? snapped - half : snapped + half;
		}
		case kSnapTriplet: {
			// The limits lie about halfway between the grid points. Tick 600 has r = 88 and base
			// 512, so it moves to 682.
			int32 r = FloorMod(tick, 2 * kTicksPerBeat);
			int32 base = tick - r;
			if (r < 85)
				return base;
			if (r < 256)
				return base + 170;
			if (r >= 426)
				return base + 512;
			return base + 341;
		}
		default:
			if (snap >= kSnapHalfBeat && snap <= kSnapFinest)
				return SnapTickNearest(tick, kTicksPerBeat >> (snap - kSnapHalfBeat + 1));
			return tick;
	}
}

Modificator* DefineLineGenerator(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, kLineGeneratorName, ApplyLineGenerator);
	if (generator == nullptr)
		return nullptr;
	// The calls must follow the order of the kLineParam values, by which the apply function reads
	// them. The envelope point added below is the line's far end.
	int32 line = DefineParam(generator,
		{"line", "Line", kParamKindSlider, 0.0f, 127.0f, kDefaultLineStartKey, "", kParamHidden, 0,
			""});
	generator->AddEnvelopePoint(line, kDefaultLineEndTick, kDefaultLineEndKey);
	DefineParam(generator,
		{"hsnap",
			"Snap|No Snap|1 Beat|1 Beat Offset By Half Beat|Triplet (2/3 Beat)|Half Beat|"
			"Quarter Beat|1/8 Beat|1/16 Beat|1/32 Beat",
			kParamKindMenu, 0.0f, 9.0f, 0.0f, "", kParamConstant, 0x39,
			"Interval to insert events to."});
	DefineParam(generator,
		{"vsnap", "Note Usage|Semitones|Nearest Scale Note|Nearest Chord Note", kParamKindMenu,
			0.0f, 2.0f, 1.0f, "", kParamConstant, 0x39,
			"Note filtering; use only scale or chord notes\nImportant: if the line crosses more than "
			"one\nchords, the first chord will be used!"});
	DefineParam(generator,
		{"nlen",
			"Note Length|Until Next Note|No Snap|Snap To 2 Beats|Snap To 1 Beat|Snap To Half Beat|"
			"Snap To Quarter Beat|Snap To 1/8 Beat|Snap To 1/16 Beat|Snap To 1/32 Beat",
			kParamKindMenu, 0.0f, 9.0f, 1.0f, "", kParamConstant, 0x39,
			"Note length control. 'Snap' values are the minimum note lengths as well."});
	DefineParam(generator,
		{"xpose", "Transpose Every 2nd Note|By Semitones:|By Scale Notes:", kParamKindMenu, 0.0f,
			1.0f, 1.0f, "", kParamConstant, 0x39,
			"You can transpose every other note by the amount specified."});
	DefineParam(generator,
		{"xamount", "Transpose", kParamKindSlider, -12.0f, 12.0f, 0.0f, "%.0f",
			kParamConstant | kParamNarrowSlider, 0x1, "Amount to transpose every second note.",
			{"-12", "0", "+12"}});
	return generator;
}

int32 ApplyLineGenerator(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	// A generator without all six parameters is rejected before its phrase is touched.
	if (self == nullptr || placement == nullptr || self->fCount <= kLineParamTransposeAmount)
		return 0;
	// "No Snap" is also what the choice one past the last grid means.
	int32 hsnap = ReadFirstPoint(self, kLineParamHorizontalSnap, 0.0f, (float)kSnapChoices);
	int32 vsnap = ReadChoice(self, kLineParamNoteUsage);
	// A stored length choice past the last grid is kept to the menu: the finest grid.
	int32 nlen = ReadChoice(self, kLineParamNoteLength);
	int32 xpose = ReadChoice(self, kLineParamTransposeMode);
	int32 xamount = ReadChoice(self, kLineParamTransposeAmount);

	bool scaleMask[kPitchClasses];
	bool chordMask[kPitchClasses];
	// Scale notes are intervals above the scale's root; chord notes are pitches.
	int32 scaleRoot = GetContextInt(tags, values, FourCC('S', 'c', 'R', 't'));
	BuildMask(tags, values, FourCC('S', 'c', 'l', 'N'), FourCC('S', 'c', '0', '0'), scaleRoot,
		kCMajorMask, scaleMask);
	BuildMask(tags, values, FourCC('C', 'h', 'd', 'N'), FourCC('C', 'h', '0', '0'), 0, kCTriadMask,
		chordMask);

	// The line's ends, earlier first, as keys the phrase can hold.
	const ModificatorParam& lineParam = self->ParamDefinition(kLineParamLine);
	int32 t0 = 0;
	int32 t1 = 0;
	float y0 = 0.0f;
	float y1 = 0.0f;
	if (self->GetEnvelopePoint(kLineParamLine, 0, &t0, &y0) != 0)
		y0 = 0.0f;
	// A line with a single point collapses to zero width and becomes one note further down.
	if (self->GetEnvelopePoint(kLineParamLine, 1, &t1, &y1) != 0) {
		t1 = t0;
		y1 = y0;
	}
	y0 = ClampParamValue(lineParam, y0);
	y1 = ClampParamValue(lineParam, y1);
	t0 = LimitLineTick(t0);
	t1 = LimitLineTick(t1);
	// The spacing below needs a span that is not negative, so ends stored right to left are
	// exchanged, each tick together with its value.
	if (t0 > t1) {
		std::swap(t0, t1);
		std::swap(y0, y1);
	}
	int32 span = t1 - t0;

	int32 ticks[kLineMaxSteps];
	int32 keys[kLineMaxSteps];
	int32 count = LineToKeySteps(t0, y0, t1, y1, ticks, keys, kLineMaxSteps);

	if (vsnap == kUseScaleNotes || vsnap == kUseChordNotes) {
		const bool* mask = vsnap == kUseScaleNotes ? scaleMask : chordMask;
		int32 kept = 0;
		for (int32 i = 0; i < count; i++) {
			if (!mask[PitchClass(keys[i])])
				continue;
			ticks[kept] = ticks[i];
			keys[kept] = keys[i];
			kept++;
		}
		count = kept;
		// The kept keys are spread evenly over the whole line instead of staying where it crossed
		// them. From 48 to 60 over 512 ticks, C major keeps 8 keys, at 0, 73, 146, 219, 292, 365,
		// 438 and 512. The product needs 64 bits, as the span can reach 1 << 29.
		if (count > 1) {
			for (int32 i = 0; i < count; i++)
				ticks[i] = (int32)(t0 + (int64)span * i / (count - 1));
		}
	}
	// One gap between notes, 73 ticks in that example. It is taken before snapping, so the grid
	// does not change it.
	int32 step = count > 1 ? span / (count - 1) : span;

	if (hsnap > 0) {
		int32 position = placement->GetPosition();
		// Snapping works on absolute ticks: with the placement at 100 and a snap of one beat, tick
		// 73 becomes 173, goes to 256 and is stored as 156.
		for (int32 i = 0; i < count; i++)
			ticks[i] = SnapLineTick(ticks[i] + position, hsnap) - position;
	}

	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	if (count >= 2) {
		for (int32 i = 0; i < count; i++) {
			int32 length = step;
			if (nlen == kLengthToNext) {
				// The last note has no successor and repeats the gap before it, which exists
				// because count is at least 2. Snapping can put neighbours on the same tick; such
				// a gap of 0 becomes 128.
				length = i + 1 < count ? ticks[i + 1] - ticks[i] : ticks[i] - ticks[i - 1];
				if (length == 0)
					length = kFallbackLength;
			} else if (nlen >= kLengthGridFirst)
				length = SnapLength(step, nlen);
			PhraseEvent event = MakeLineNote(ticks[i], length, keys[i]);
			// The second, fourth and sixth notes and so on keep their drawn key and carry the
			// transposition as an offset; the flags tell whether it counts semitones or scale
			// steps.
			if (xamount != 0 && i % 2 == 1) {
				event.fOffset = (int8)xamount;
				if (xpose == kTransposeByScaleSteps)
					event.fFlags = kLineScaleStepFlags;
			}
			phrase->InsertEvent(event, false);
		}
	} else {
		// Reached by a flat line, or when the filter left at most one key. A single note then
		// covers the line, starting at t0 with y0 truncated to a key; the filtered and snapped
		// arrays are not used.
		int32 length = span;
		if (nlen >= kLengthGridFirst)
			length = SnapLength(length, nlen);
		else if (length == 0)
			length = kFallbackLength;
		phrase->InsertEvent(MakeLineNote(t0, length, (int32)y0), false);
	}

	int32 first;
	int32 last;
	phrase->FindFirstAndLastEvent(&first, &last);
	// The phrase ends with its last note, not with the drawn line: in the C major example, without
	// snapping, the note at 512 lasts 73 ticks and the length becomes 585.
	int32 end = last >= 0 ? phrase->GetEvent(last)->End() : 0;
	phrase->SetLength(end);
	return end;
}
