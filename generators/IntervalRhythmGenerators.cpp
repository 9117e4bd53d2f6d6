// "Triplet Rhythm", "Simple Intervals", "Toggle Intervals" and "Polyrhythm": definitions and
// apply functions.
#include "IntervalRhythmGenerators.h"

#include <memory>
#include <new>

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorRegistry.h"
#include "ParamDefinition.h"
#include "RhythmEvents.h"
#include "RhythmGeneratorContract.h"

namespace {

// Each generator here is a define and apply pair: the define function lists the parameters, and
// the apply function reads them back by index, so the order of the DefineParam calls matters. An
// apply function resolves its target first and changes nothing when there is no placement. It then
// empties the source phrase and refills it with starts, lengths and levels counted in ticks, 256
// to a beat, from the phrase start. No state is kept between calls.
constexpr uint32 kGeneratorStyle = 0x39;
constexpr uint32 kCountStyle = 0x1;

// Triplet Rhythm: three events of 170 ticks per two beats.
constexpr int32 kTripletGroupTicks = 512;
// Three events fill 510 of the group's 512 ticks, so the last two ticks stay silent and the
// rounding does not build up from one group to the next.
constexpr int32 kTripletTicks = 170;

// Simple Intervals: ticks per choice; choice 0 is one bar of the context's meter.
const int32 kSimpleIntervalTicks[] = {0, 768, 512, 256, 128, 64, 32, 16};
constexpr int32 kSimpleIntervalChoices =
	(int32)(sizeof(kSimpleIntervalTicks) / sizeof(kSimpleIntervalTicks[0]));

// Toggle Intervals: a grid of 16-tick cells whose counters the toggles raise; odd counts sound.
constexpr int32 kToggleCellTicks = 16;
constexpr int32 kToggleCount = 8;
constexpr int32 kToggleBeatParam = 3;
// Index i belongs to parameter i of the define function. The widths must stay in descending order,
// because the apply function takes its length cap from the last toggle that is on and relies on
// that being the narrowest.
const int32 kToggleWidths[kToggleCount] = {1024, 768, 512, 256, 128, 64, 32, 16};
constexpr uint32 kToggleEventFlags = kEventGenerated | kEventChordForm | kEventOffsetSemitones;

// Polyrhythm: pulses in the last ticks of the phrase are not written.
constexpr int32 kPolyrhythmTailTicks = 8;
constexpr int32 kPolyrhythmTrains = 3;

enum {
	kParamDivision1 = 0,
	kParamDivision2 = 1,
	kParamDivision3 = 2,
	kParamBeats = 3,
};

const char* const kDivisionDescription =
	"Specify the number of events to put\nin the interval "
	"specified below.\nE.g. dividing 4 beats into 3 and 5 will\nresult in a polyrhythm.";

}  // namespace

// Triplet Rhythm

Modificator* DefineTripletRhythm(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, "Triplet Rhythm", ApplyTripletRhythm);
	if (generator == nullptr)
		return nullptr;
	DefineParam(generator,
		{"shuffle", "Shuffle (Remove Center Note)", kParamKindCheckBox, 0.0f, 1.0f, 0.0f, "",
			kParamConstant, kGeneratorStyle, "Remove the center note from triplet rhythm."});
	return generator;
}

int32 ApplyTripletRhythm(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	PlacedPhrase* placement = RhythmTargetPlacement(self, target);
	if (placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	bool shuffle = GetParamInt(self, 0, placement->GetPosition()) != 0;

	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	// A group that starts inside the phrase is written whole.
	for (int64 t = 0; t < length; t += kTripletGroupTicks) {
		// With a length of 600, groups start at 0 and 512, and the second one runs to tick 1022.
		int32 start = (int32)t;
		phrase->AddEvent(MakeRhythmEvent(start, kTripletTicks, kEventGenerated, kAccentStrong));
		if (!shuffle) {
			phrase->AddEvent(MakeRhythmEvent(start + kTripletTicks, kTripletTicks, kEventGenerated,
				kAccentStrong));
		}
		phrase->AddEvent(MakeRhythmEvent(start + 2 * kTripletTicks, kTripletTicks, kEventGenerated,
			kAccentStrong));
	}
	return 0;
}

// Simple Intervals

Modificator* DefineSimpleIntervals(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, "Simple Intervals", ApplySimpleIntervals);
	if (generator == nullptr)
		return nullptr;
	DefineParam(generator,
		{"interval",
			"Interval|Measure|3 Beats|2 Beats|1 Beat|Half Beat|Quarter Beat|1/8 Beat|1/16 Beat",
			kParamKindMenu, 0.0f, 7.0f, 3.0f, "", kParamConstant, kGeneratorStyle,
			"Interval to insert events to."});
	return generator;
}

int32 ApplySimpleIntervals(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	PlacedPhrase* placement = RhythmTargetPlacement(self, target);
	if (placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	int32 choice = GetParamInt(self, 0, placement->GetPosition());
	// An unusable choice falls back to the bar. Entry 0 of the table is only a placeholder: used
	// as a step, its 0 would keep the loop below from advancing.
	if (choice < 0 || choice >= kSimpleIntervalChoices)
		choice = 0;
	int64 interval =
		choice == 0 ? (int64)ContextBeatsPerBar(tags, values) * 256 : kSimpleIntervalTicks[choice];

	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	for (int64 t = 0; t < length; t += interval) {
		// The last event is cut at the phrase end: with 256-tick steps in a phrase of 600, the
		// events are 256, 256 and 88 ticks long.
		int64 eventLength = t + interval > length ? length - t : interval;
		phrase->AddEvent(
			MakeRhythmEvent((int32)t, (int32)eventLength, kEventGenerated, kAccentStrong));
	}
	return 0;
}

// Toggle Intervals

Modificator* DefineToggleIntervals(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, "Toggle Intervals", ApplyToggleIntervals);
	if (generator == nullptr)
		return nullptr;
	struct Toggle {
		const char* fKey;
		const char* fLabel;
	};
	const Toggle toggles[kToggleCount] = {
		{"toggle4", "Toggle Every 4 Beats"},
		{"toggle3", "Toggle Every 3 Beats"},
		{"toggle2", "Toggle Every 2 Beats"},
		{"toggle1", "Toggle Every Beat (Inverse)"},
		{"toggle1p2", "Toggle 1/2 Beats"},
		{"toggle1p4", "Toggle 1/4 Beats"},
		{"toggle1p8", "Toggle 1/8 Beats"},
		{"toggle1p16", "Toggle 1/16 Beats"},
	};
	for (int32 i = 0; i < kToggleCount; i++) {
		DefineParam(generator,
			{toggles[i].fKey, toggles[i].fLabel, kParamKindCheckBox, 0.0f, 1.0f,
				i == kToggleBeatParam ? 1.0f : 0.0f, "%.0f", kParamConstant, kGeneratorStyle});
	}
	return generator;
}

// Each toggle that is on adds one to the cells it covers, and a cell sounds when its sum is odd,
// so two overlapping toggles silence each other. With the beat and half-beat toggles on, cells 0
// to 7 of a beat count 2 and cells 8 to 15 count 1, which leaves one 128-tick event in the second
// half of each beat.
int32 ApplyToggleIntervals(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	(void)tags;
	(void)values;
	PlacedPhrase* placement = RhythmTargetPlacement(self, target);
	if (placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	int32 position = placement->GetPosition();
	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();

	bool on[kToggleCount];
	bool anyOn = false;
	for (int32 i = 0; i < kToggleCount; i++) {
		on[i] = GetClampedParamValue(self, i, position) != 0.0f;
		anyOn = anyOn || on[i];
	}
	// With all toggles off the phrase would stay empty, so the beat toggle stands in.
	if (!anyOn)
		on[kToggleBeatParam] = true;

	// The cells cover the whole beats of the phrase.
	int32 cellCount = length > 0 ? (length / 256) * (256 / kToggleCellTicks) : 0;
	// A phrase shorter than one beat has no cells and is left empty. A length of 1000 gives 48
	// cells, so ticks 768 to 999 stay silent.
	if (cellCount < 1)
		return 0;
	// The trailing parentheses zero the counters, which the parity test needs. A count cannot
	// exceed the eight toggles, so a byte is enough.
	std::unique_ptr<uint8[]> cells(new (std::nothrow) uint8[(size_t)cellCount]());
	if (!cells)
		return 0;

	int32 cap = 256;
	for (int32 i = 0; i < kToggleCount; i++) {
		if (!on[i])
			continue;
		int32 width = kToggleWidths[i];
		// Sub-beat toggles sound every other width; the others the first beat of each period.
		int32 period = width < 256 ? 2 * width : width;
		int32 span = width < 256 ? width : 256;
		// Overwritten by each narrower toggle, so it ends as the narrowest span; the toggles of a
		// beat or more all give 256.
		cap = span;
		for (int64 s = 0; s < length; s += period) {
			int64 first = s / kToggleCellTicks;
			int64 end = (s + span) / kToggleCellTicks;
			for (int64 c = first; c < end && c < cellCount; c++)
				cells[c]++;
		}
	}

	int32 c = 0;
	while (c < cellCount) {
		if ((cells[c] & 1) == 0) {
			c++;
			continue;
		}
		int32 run = 1;
		while (c + run < cellCount && (cells[c + run] & 1) != 0)
			run++;
		// A run longer than the cap is written as several events. With the 1, 1/2 and 1/4 beat
		// toggles on, cells 12 to 19 form one run of 128 ticks across the beat line; the cap of 64
		// turns it into events at 192 and 256.
		int32 eventLength = run * kToggleCellTicks < cap ? run * kToggleCellTicks : cap;
		phrase->AddEvent(
			MakeRhythmEvent(c * kToggleCellTicks, eventLength, kToggleEventFlags, kAccentStrong));
		c += eventLength / kToggleCellTicks;
	}
	return 0;
}

// Polyrhythm

Modificator* DefinePolyrhythm(Phrase* phrase)
{
	Modificator* generator = BeginRhythmGeneratorDefinition(phrase, "Polyrhythm", ApplyPolyrhythm);
	if (generator == nullptr)
		return nullptr;
	const char* const keys[] = {"div1", "div2", "div3"};
	const char* const labels[] = {"Division1", "Division2", "Division3"};
	// Division 3 starts below its minimum: off.
	const float defaults[] = {2.0f, 3.0f, 0.0f};
	for (int32 i = 0; i < 3; i++) {
		DefineParam(generator,
			{keys[i], labels[i], kParamKindSlider, 1.0f, 16.0f, defaults[i], "%.0f", kParamConstant,
				kCountStyle, kDivisionDescription, {"IGNORE", "", "16"}});
	}
	DefineParam(generator,
		{"beats", "Beats", kParamKindSlider, 1.0f, 16.0f, 4.0f, "%.0f", kParamConstant, kCountStyle,
			"Number of beats to divide.", {"1", "", "16"}});
	return generator;
}

// Merges up to three evenly spaced pulse trains into one line of events. With 4 beats divided by 2
// and 3, the steps are 512 and 341 ticks, and a phrase of 1024 gets pulses at 0, 341, 512 and 682;
// the next, at 1023, falls in the tail and is dropped.
int32 ApplyPolyrhythm(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	PlacedPhrase* placement = RhythmTargetPlacement(self, target);
	if (placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	int32 position = placement->GetPosition();
	// Clamping keeps every division and the beat count at 1 or more.
	int32 divisions[kPolyrhythmTrains] = {
		GetParamInt(self, kParamDivision1, position),
		GetParamInt(self, kParamDivision2, position),
		GetParamInt(self, kParamDivision3, position),
	};
	int32 beats = GetParamInt(self, kParamBeats, position);
	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	if (beats < 1 || divisions[0] < 1)
		return 0;

	int64 span = (int64)beats * 256;
	int64 steps[kPolyrhythmTrains];
	bool on[kPolyrhythmTrains];
	for (int32 i = 0; i < kPolyrhythmTrains; i++) {
		// The first train runs even with a division of 1; for the other two, 1 means off.
		on[i] = i == 0 || divisions[i] > 1;
		steps[i] = on[i] ? span / divisions[i] : 0;
	}
	if (steps[0] < 2)
		return 0;

	static const int8 kTrainLevels[kPolyrhythmTrains] = {kAccentStrong, kAccentMedium, kAccentWeak};
	int64 next[kPolyrhythmTrains] = {0, 0, 0};
	int64 t = 0;
	int32 source = 0;
	// The pulses come in start order: each goes after the events there are.
	while (t < (int64)length - kPolyrhythmTailTicks) {
		phrase->AddEvent(MakeRhythmEvent((int32)t, 0, 0, kTrainLevels[source]));
		for (int32 i = 0; i < kPolyrhythmTrains; i++) {
			if (!on[i])
				continue;
			// Every train that is due moves past t, so pulses that coincide yield a single event.
			// The step must be positive here, or this loop would not end.
			while (next[i] <= t)
				next[i] += steps[i];
		}
		// The earliest pulse; on equal times the lower train wins.
		source = 0;
		for (int32 i = 1; i < kPolyrhythmTrains; i++) {
			if (on[i] && next[i] < next[source])
				source = i;
		}
		t = next[source];
	}
	SetEventLengthsToNext(phrase, length);
	return 0;
}
