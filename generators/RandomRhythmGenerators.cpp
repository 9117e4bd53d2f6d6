// "Generic Rhythm", "Probabilistic Rhythm" and "Subdivision": definitions and apply functions.
// Between seeding Random and its last draw an apply calls nothing else that draws from it.
#include "RandomRhythmGenerators.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorRegistry.h"
#include "ParamDefinition.h"
#include "RhythmEvents.h"
#include "RhythmGeneratorContract.h"

namespace {

constexpr uint32 kGeneratorStyle = 0x39;
constexpr uint32 kSliderStyle = 0x1;
constexpr uint32 kDensityStyle = 0x3B;
constexpr uint32 kReleaseSeeds = kParamConstant | kParamReleaseSeedsOnChange;

// Generic Rhythm
enum {
	kGenericDensity = 0,
	kGenericHints = 1,
	kGenericStressLevels = 2,
	// Beyond the defined parameters: its seed lives in memory and in copies only.
	kGenericStressSeedSlot = 8,
};

// Grid hints by the "phints" choice.
const uint32 kGenericHintMasks[] = {0, kHintHalfBeats, kHintHalfBeats | kHintQuarterBeats,
	kHintHalfBeats | kHintQuarterBeats | kHintEighthBeats};
constexpr int32 kGenericHintChoices =
	(int32)(sizeof(kGenericHintMasks) / sizeof(kGenericHintMasks[0]));

// Probabilistic Rhythm
enum {
	kProbabilisticInterval = 0,
	kProbabilisticDensity = 1,
	kProbabilisticRandomness = 2,
};

const int32 kProbabilisticIntervals[] = {256, 128, 64};
constexpr int32 kProbabilisticIntervalChoices =
	(int32)(sizeof(kProbabilisticIntervals) / sizeof(kProbabilisticIntervals[0]));
// Even fully "expected" weights keep this share of chance.
constexpr float kLargestRandomness = 0.96f;
constexpr float kFirstSlotWeight = 2.0f;
constexpr float kStrongWeight = 0.6f;
constexpr float kMediumWeight = 0.4f;

// Metric weights per meter (3 and 4 beats) and interval; other meters use a formula.
const float kCycle3Beat[] = {0.8f, 0.5f, 0.4f};
const float kCycle3Half[] = {0.8f, 0.3f, 0.5f, 0.3f, 0.4f, 0.3f};
const float kCycle3Quarter[] = {0.8f, 0.2f, 0.3f, 0.2f, 0.5f, 0.2f, 0.3f, 0.2f, 0.4f, 0.2f, 0.3f,
	0.2f};
const float kCycle4Beat[] = {0.8f, 0.5f, 0.6f, 0.5f};
const float kCycle4Half[] = {0.8f, 0.4f, 0.5f, 0.4f, 0.6f, 0.4f, 0.5f, 0.0f};
const float kCycle4Quarter[] = {0.8f, 0.3f, 0.4f, 0.3f, 0.5f, 0.3f, 0.4f, 0.3f, 0.6f, 0.3f, 0.4f,
	0.3f, 0.5f, 0.3f, 0.0f, 0.0f};

struct WeightCycle {
	const float* fWeights;
	int32 fCount;
};

template <int32 N>
WeightCycle CycleOf(const float (&weights)[N])
{
	return {weights, N};
}

// The cycle of a meter of 3 or 4 beats; a null cycle for other meters.
WeightCycle MetricCycle(int32 beatsPerBar, int32 intervalChoice)
{
	if (beatsPerBar == 3) {
		const WeightCycle cycles[] = {CycleOf(kCycle3Beat), CycleOf(kCycle3Half),
			CycleOf(kCycle3Quarter)};
		return cycles[intervalChoice];
	}
	if (beatsPerBar == 4) {
		const WeightCycle cycles[] = {CycleOf(kCycle4Beat), CycleOf(kCycle4Half),
			CycleOf(kCycle4Quarter)};
		return cycles[intervalChoice];
	}
	return {nullptr, 0};
}

// Other meters: a cycle of beatsPerBar entries, strong first, medium in the middle of an even
// bar, light elsewhere.
float OtherMeterWeight(int32 beatsPerBar, int32 index)
{
	int32 entry = index % beatsPerBar;
	if (entry == 0)
		return 0.8f;
	if (beatsPerBar % 2 == 0 && entry == beatsPerBar / 2)
		return 0.6f;
	return 0.4f;
}

// Subdivision
enum {
	kSubdivisionMode = 0,
	kSubdivisionCount = 1,
};

enum {
	kModeRandomWeighted = 0,
	kModeRandom = 1,
	kModeSuccessive = 2,
	kModeCount = 3,
};

constexpr int32 kMaxIntervals = 127;
// Only intervals of this many ticks or more are split again.
constexpr int32 kSmallestSplit = 64;
constexpr int32 kCursorTries = 6;

// The interval list of a subdivision, in phrase order.
struct IntervalList {
	int32 fLengths[kMaxIntervals];
	int32 fCount;

	bool IsFull() const { return fCount >= kMaxIntervals; }

	void InsertAfter(int32 index, int32 length)
	{
		memmove(&fLengths[index + 2], &fLengths[index + 1],
			sizeof(int32) * (size_t)(fCount - index - 1));
		fLengths[index + 1] = length;
		fCount++;
	}

	// The interval that holds the tick; the last one when none does.
	int32 IndexAtTick(int32 tick) const
	{
		int64 start = 0;
		for (int32 i = 0; i < fCount; i++) {
			if (tick >= start && tick < start + fLengths[i])
				return i;
			start += fLengths[i];
		}
		return fCount - 1;
	}

	// The first interval long enough to split; -1 when none is.
	int32 FirstSplittable() const
	{
		for (int32 i = 0; i < fCount; i++) {
			if (fLengths[i] >= kSmallestSplit)
				return i;
		}
		return -1;
	}

	int32 FirstLongest() const
	{
		int32 best = 0;
		for (int32 i = 1; i < fCount; i++) {
			if (fLengths[i] > fLengths[best])
				best = i;
		}
		return best;
	}
};

// Splits the interval at index in two. An interval of an odd number of whole beats (and at
// least two) is split at a beat chosen by one draw, any other in halves; the parts always add
// up to the interval, so later events keep their places.
void SplitInterval(IntervalList* list, int32 index)
{
	int32 length = list->fLengths[index];
	int32 first;
	if (length >= 512 && (length & 256) != 0) {
		int32 beats = length / 512 + (DrawFraction() >= 0.5f ? 1 : 0);
		first = beats * 256;
	} else
		first = length / 2;
	list->fLengths[index] = first;
	list->InsertAfter(index, length - first);
}

// The interval to split next, or -1 when the passes stop.
int32 NextCursor(const IntervalList& list, int32 mode, int32 cursor, int32 length)
{
	if (mode == kModeSuccessive) {
		int32 next = DrawFraction() > 0.5f ? cursor + 1 : cursor;
		if (list.fLengths[next] >= kSmallestSplit)
			return next;
		next = list.FirstLongest();
		return list.fLengths[next] >= kSmallestSplit ? next : -1;
	}
	for (int32 tries = 0; tries < kCursorTries; tries++) {
		float u = DrawFraction();
		int32 candidate = mode == kModeRandomWeighted ? list.IndexAtTick(ScaleIndex(length, u))
													  : ScaleIndex(list.fCount, u);
		if (list.fLengths[candidate] >= kSmallestSplit)
			return candidate;
	}
	return list.FirstSplittable();
}

// floor((density + 0.02) x units), at least 1.
int32 EventCount(float density, int32 units)
{
	double count = ((double)density + 0.02) * units;
	if (count < 1.0)
		return 1;
	if (count > (double)INT32_MAX / 2)
		return INT32_MAX / 2;
	return (int32)count;
}

}  // namespace

// Generic Rhythm

Modificator* DefineGenericRhythm(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, "Generic Rhythm", ApplyGenericRhythm);
	if (generator == nullptr)
		return nullptr;
	DefineParam(generator,
		{"density", "Density", kParamKindSlider, 0.0f, 4.0f, 1.0f, "%.2f", kParamConstant,
			kDensityStyle, "Specify events per beat.\n200%% means 2 events per one beat.",
			{"0", "200%", "400%"}});
	DefineParam(generator,
		{"phints",
			"Note Placement Hints|Whole Beats Only|Allow 1/2 Beat|Allow 1/2 & 1/4 Beat|"
			"Allow 1/2 & 1/4 & 1/8",
			kParamKindMenu, 0.0f, 3.0f, 1.0f, "", kParamConstant, kGeneratorStyle,
			"Specify the intervals where note events can occur."});
	DefineParam(generator,
		{"stresslevels", "Musical Stress Levels|1 (Strong)|2 (Strong-Weak)|3 (Strong-Medium-Weak)",
			kParamKindMenu, 0.0f, 2.0f, 0.0f, "", kParamConstant, kGeneratorStyle,
			"Specify the number of stress levels to use."});
	return generator;
}

int32 ApplyGenericRhythm(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	PlacedPhrase* placement = RhythmTargetPlacement(self, target);
	if (placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	int32 beatsPerBar = ContextBeatsPerBar(tags, values);
	int32 position = placement->GetPosition();
	int32 beats = length > 0 ? length / 256 : 0;
	float density = GetClampedParamValue(self, kGenericDensity, position);
	int32 hintChoice = GetParamInt(self, kGenericHints, position);
	if (hintChoice < 0 || hintChoice >= kGenericHintChoices)
		hintChoice = 0;
	uint32 hints = kGenericHintMasks[hintChoice] | kHintFirstSlot;
	int32 stressLevels = GetParamInt(self, kGenericStressLevels, position) + 1;
	// No more positions than a phrase holds events: the slots are large.
	int32 count = std::min(EventCount(density, beats), kMaxPhraseEvents);

	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	std::unique_ptr<RhythmSlot[]> slots(
		new (std::nothrow) RhythmSlot[(size_t)count + kRhythmSlotSpare]());
	if (!slots)
		return 0;

	self->SeedRandom(kGenericDensity);
	int32 placed = PlaceRhythmSlots(count, slots.get(), length, hints, beatsPerBar);
	self->SeedRandom(kGenericStressSeedSlot);
	AssignStressLevels(placed, slots.get(), length, stressLevels);

	for (int32 i = 0; i < placed; i++) {
		phrase->AddEvent(MakeRhythmEvent(slots[i].fStart, 0, 0, (int8)slots[i].fLevel));
	}
	SetEventLengthsToNext(phrase, length);
	return 0;
}

// Probabilistic Rhythm

Modificator* DefineProbabilisticRhythm(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, "Probabilistic Rhythm", ApplyProbabilisticRhythm);
	if (generator == nullptr)
		return nullptr;
	DefineParam(generator,
		{"interval", "Interval|One Beat|Half Beat|Quarter Beat", kParamKindMenu, 0.0f, 2.0f, 1.0f,
			"", kParamConstant, kGeneratorStyle, "Interval to place events to."});
	DefineParam(generator,
		{"density", "Density", kParamKindSlider, 0.0f, 1.0f, 0.8f, "%.2f", kParamConstant,
			kSliderStyle,
			"Density is the number of notes per interval.\nThe interval is specified above.",
			{"0", "", "100%"}});
	DefineParam(generator,
		{"randomness", "Randomness", kParamKindSlider, 0.0f, 1.0f, 0.8f, "%.2f", kReleaseSeeds,
			kSliderStyle, "Distribution of notes from random to expected.",
			{"RANDOM", "", "EXPECTED"}});
	return generator;
}

int32 ApplyProbabilisticRhythm(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	PlacedPhrase* placement = RhythmTargetPlacement(self, target);
	if (placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	int32 beatsPerBar = ContextBeatsPerBar(tags, values);
	int32 position = placement->GetPosition();
	int32 intervalChoice = GetParamInt(self, kProbabilisticInterval, position);
	if (intervalChoice < 0 || intervalChoice >= kProbabilisticIntervalChoices)
		intervalChoice = 0;
	int32 interval = kProbabilisticIntervals[intervalChoice];
	float density = GetClampedParamValue(self, kProbabilisticDensity, position);
	float randomness = GetClampedParamValue(self, kProbabilisticRandomness, position);

	int32 slotCount = length > 0 ? length / interval : 0;
	int32 count = EventCount(density, slotCount);

	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	std::unique_ptr<float[]> weights;
	if (slotCount > 0) {
		weights.reset(new (std::nothrow) float[(size_t)slotCount]);
		if (!weights)
			return 0;
	}
	WeightCycle cycle = MetricCycle(beatsPerBar, intervalChoice);
	for (int32 i = 0; i < slotCount; i++) {
		weights[i] = cycle.fWeights != nullptr ? cycle.fWeights[i % cycle.fCount]
											   : OtherMeterWeight(beatsPerBar, i);
	}

	self->SeedRandom(kProbabilisticRandomness);
	float expected = randomness < kLargestRandomness ? randomness : kLargestRandomness;
	for (int32 i = 0; i < slotCount; i++)
		weights[i] = weights[i] * expected + DrawFraction() * (1.0f - expected);
	if (slotCount > 0)
		weights[0] = kFirstSlotWeight;

	// Every pick takes the slot of the largest weight left out (IndexOfLargestValue): the picks
	// are the first count slots of that order; when no slot is left the rhythm is complete.
	// Each pick is an event at a start of its own, so the events, inserted by start, end in
	// slot order.
	std::vector<int32> picks;
	OrderByLargestValue(slotCount, weights.get(), kSlotExcluded, &picks);
	if ((int32)picks.size() > count)
		picks.resize((size_t)count);
	std::sort(picks.begin(), picks.end());
	phrase->ReserveEvents((int32)picks.size());
	for (int32 i : picks) {
		int8 level = weights[i] > kStrongWeight ? kAccentStrong
			: weights[i] > kMediumWeight        ? kAccentMedium
												: kAccentWeak;
		phrase->AddEvent(MakeRhythmEvent(i * interval, 0, 0, level));
	}
	SetEventLengthsToNext(phrase, length);
	return 0;
}

// Subdivision

Modificator* DefineSubdivision(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, "Subdivision", ApplySubdivision);
	if (generator == nullptr)
		return nullptr;
	DefineParam(generator,
		{"mode", "Mode|Random Weighted Subdivision|Random Subdivision|Successive Subdivision",
			kParamKindMenu, 0.0f, 2.0f, 0.0f, "", kParamConstant, kGeneratorStyle,
			"Subdivision mode. 'Successive' means that after\na subdivision, the new subdivision "
			"occurs at the\nleft of right side of the division place.\nWhen the smallest allowed "
			"interval (1/8th beat)\nis achieved, subdivision will continue with the longest "
			"interval.\n'Random' selects a time inverval randomly.\n'Random Weighted' selects a "
			"position randomly\nand uses the interval that belongs to the position."});
	DefineParam(generator,
		{"numsub", "Number of subdivisions", kParamKindSlider, 1.0f, 32.0f, 6.0f, "%.0f",
			kReleaseSeeds, kSliderStyle, "Specify the number of subdivisions.", {"1", "", "32"}});
	return generator;
}

int32 ApplySubdivision(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	PlacedPhrase* placement = RhythmTargetPlacement(self, target);
	if (placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	// Nothing to divide: the phrase stays as it is.
	if (length <= 0)
		return 0;
	int32 position = placement->GetPosition();
	int32 mode = GetParamInt(self, kSubdivisionMode, position);
	int32 passes = GetParamInt(self, kSubdivisionCount, position);
	self->SeedRandom(kSubdivisionCount);

	IntervalList list;
	list.fLengths[0] = length;
	list.fCount = 1;
	int32 cursor = 0;
	if (mode >= 0 && mode < kModeCount) {
		for (int32 pass = 0; pass < passes && !list.IsFull(); pass++) {
			SplitInterval(&list, cursor);
			cursor = NextCursor(list, mode, cursor, length);
			if (cursor < 0)
				break;
		}
	}

	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	int32 start = 0;
	for (int32 i = 0; i < list.fCount; i++) {
		int8 level = start % 256 == 0 ? kAccentStrong : kAccentMedium;
		phrase->AddEvent(MakeRhythmEvent(start, list.fLengths[i], kEventGenerated, level));
		start += list.fLengths[i];
	}
	return 0;
}
