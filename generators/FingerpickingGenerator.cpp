// The fingerpicking generator: bass pattern, string list, string order and their merge.
#include "FingerpickingGenerator.h"

#include <memory>

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"

#include "GeneratorRegistry.h"
#include "ParamDefinition.h"
#include "RhythmEvents.h"
#include "RhythmGeneratorContract.h"

namespace {

const char* const kFingerpickingGeneratorName = "Fingerpicking Generator";

// Negative indexes count down from the chord's top note.
constexpr uint32 kPickedNoteFlags =
	kEventGenerated | kEventFromTop | kEventOffsetSemitones | kEventChordForm;

// Pattern bytes: the basses in the top bits, a 1-based string number in the low six.
constexpr uint8 kFirstBass = 0x80;
constexpr uint8 kSecondBass = 0x40;
constexpr uint8 kStringMask = 0x3F;

constexpr int32 kMaxStrings = 4;
// "Bass+Random" picks among the top five chord notes.
constexpr int32 kRandomStringPool = 5;
constexpr int32 kPatternSpare = 64;
constexpr float kTakenWeight = -1000.0f;
constexpr float kUsedWeight = -1.0f;
constexpr int32 kBassLength = 256;

// The string menu.
enum {
	kStringsTop2 = 0,
	kStringsTop3 = 1,
	kStringsTop4 = 2,
	kStringsBottom3 = 3,
	kStringsBottom4 = 4,
	kStringsBottom5 = 5,
	kStringsRandom2 = 6,
	kStringsRandom3 = 7,
	kStringsRandom4 = 8,
};

// The pinch menu.
enum {
	kPinchNone = 0,
	kPinchOnce = 1,
	kPinchSometimes = 2,
};

// A string is drawn again at most this often when it would repeat the one before, so that a
// draw that keeps hitting it cannot hold up a render; the next string is taken then.
constexpr int32 kMaxStringRedraws = 1000;

// The first envelope point's value of a choice, kept to its menu.
int32 ReadChoice(const Modificator* generator, int32 param)
{
	int32 tick;
	float value;
	if (generator->GetEnvelopePoint(param, 0, &tick, &value) != 0)
		value = 0.0f;
	return (int32)ClampParamValue(generator->ParamDefinition(param), value);
}

// The chord-relative indexes of the plucked strings for the string choice and bass count;
// returns their number.
int32 BuildStringList(int32 strings, int32 basses, int32* list)
{
	// The second bass takes the place of the lowest string.
	int32 fewer = basses == 2 ? 1 : 0;
	int32 count = 0;
	switch (strings) {
		case kStringsTop2:
		case kStringsTop3:
		case kStringsTop4: {
			int32 top = strings - kStringsTop2 + 2 - fewer;
			for (int32 i = top; i >= 1; i--)
				list[count++] = -i;
			break;
		}
		case kStringsBottom3:
		case kStringsBottom4:
		case kStringsBottom5: {
			int32 last = strings - kStringsBottom3 + 2;
			for (int32 i = 1 + fewer; i <= last; i++)
				list[count++] = i;
			break;
		}
		case kStringsRandom2:
		case kStringsRandom3:
		case kStringsRandom4: {
			int32 picks = strings - kStringsRandom2 + 2 - fewer;
			if (picks == 1) {
				list[count++] = -(ScaleIndex(kRandomStringPool, DrawFraction()) + 1);
				break;
			}
			float weights[kRandomStringPool];
			int32 chosen[kRandomStringPool];
			FillRandomWeights(kRandomStringPool, weights, 0.0f, 1.0f);
			PickLargestWeights(kRandomStringPool, weights, picks, chosen);
			for (int32 i = 0; i < picks; i++)
				list[count++] = -(chosen[i] + 1);
			break;
		}
		default:
			break;
	}
	return count;
}

void MarkBass(uint8* pattern, int32 slots, int32 slot, uint8 bass)
{
	if (slot >= 0 && slot < slots)
		pattern[slot] |= bass;
}

// The thumb: first and second basses over the slots.
void PlaceBasses(uint8* pattern, int32 slots, int32 speed, int32 basses, int32 beatsPerBar)
{
	int32 b = beatsPerBar;
	if (speed == kPickingTravis) {
		for (int32 i = 0; i < slots; i++) {
			if (i % 4 == 0)
				pattern[i] |= kFirstBass;
			else if (i % 4 == 2)
				pattern[i] |= kSecondBass;
		}
		return;
	}
	float u = DrawFraction();
	if (speed == kPickingSlow) {
		int32 first = 0;
		int32 every = b;
		if (u >= 0.5f && b == 4) {
			every = b / 2;
			first = u >= 0.8f ? 1 : 0;
		}
		for (int32 i = first; i < slots; i += every)
			MarkBass(pattern, slots, i, kFirstBass);
		return;
	}
	if (basses == 1) {
		int32 first = 0;
		int32 every = 2 * b;
		if (u >= 0.33f && b == 4) {
			every = b;
			first = u >= 0.66f ? 2 : 0;
		}
		for (int32 i = first; i < slots; i += every)
			MarkBass(pattern, slots, i, kFirstBass);
		return;
	}
	int32 first = 0;
	int32 every = 2 * b;
	int32 second = b;
	if (u >= 0.66f && b == 4) {
		every = b;
		second = b / 2;
	} else if (u >= 0.33f && b == 4) {
		first = b / 2;
		second = b;
	}
	for (int32 i = first; i < slots; i += every) {
		MarkBass(pattern, slots, i, kFirstBass);
		MarkBass(pattern, slots, i + second, kSecondBass);
	}
}

// The order in which the fingers pluck: one 1-based string number per plucked note.
void FillStringOrder(uint8* order, int32 slots, int32 strings)
{
	if (strings == 1) {
		for (int32 i = 0; i < slots; i++)
			order[i] = 1;
		return;
	}
	if (strings == 2) {
		int32 first = DrawFraction() >= 0.5f ? 2 : 1;
		for (int32 i = 0; i < slots; i++)
			order[i] = (uint8)(i % 2 == 0 ? first : 3 - first);
		return;
	}
	// Every string once before any repeats.
	float weights[kMaxStrings];
	FillRandomWeights(strings, weights, 0.0f, 1.0f);
	for (int32 i = 0; i < strings; i++) {
		int32 j = IndexOfLargestValue(strings, weights);
		order[i] = (uint8)(j + 1);
		weights[j] = kUsedWeight;
	}
	for (int32 i = strings; i < slots; i++) {
		int32 j = ScaleIndex(strings, DrawFraction());
		for (int32 tries = 0; j + 1 == order[i - 1]; tries++) {
			if (tries == kMaxStringRedraws) {
				j = (j + 1) % strings;
				break;
			}
			j = ScaleIndex(strings, DrawFraction());
		}
		order[i] = (uint8)(j + 1);
	}
}

// Whether a slot holding a bass also gets a string.
bool PinchAllowed(uint8 slot, int32 index, int32 pinch)
{
	if (pinch <= kPinchNone)
		return false;
	if (index > 0 && pinch <= kPinchOnce)
		return false;
	if ((slot & kFirstBass) == 0 && pinch <= kPinchSometimes)
		return false;
	return true;
}

PhraseEvent MakePickedNote(int32 start, int32 length, int32 index)
{
	PhraseEvent event = MakeRhythmEvent(start, length, kPickedNoteFlags, kAccentStrong);
	event.fIndex = (int8)index;
	return event;
}

}  // namespace

void FillRandomWeights(int32 n, float* out, float base, float range)
{
	for (int32 i = 0; i < n; i++)
		out[i] = base + range * DrawFraction();
}

void PickLargestWeights(int32 n, float* weights, int32 k, int32* out)
{
	if (k > n)
		k = n;
	if (k == n) {
		for (int32 j = 0; j < n; j++)
			out[j] = j;
		return;
	}
	for (int32 j = 0; j < k; j++) {
		int32 index = IndexOfLargestValue(n, weights);
		out[j] = index;
		if (index >= 0)
			weights[index] = kTakenWeight;
	}
}

Modificator* DefineFingerpickingGenerator(Phrase* phrase)
{
	Modificator* generator = BeginRhythmGeneratorDefinition(phrase, kFingerpickingGeneratorName,
		ApplyFingerpickingGenerator);
	if (generator == nullptr)
		return nullptr;
	DefineParam(generator,
		{"speed",
			"Speed|Slow (Once Per Beat)|Fast (Twice Per Beat)|Travis Picking (Twice Per Beat)",
			kParamKindMenu, 0.0f, 2.0f, 1.0f, "", kParamConstant, 0x39,
			"Picking happens on every beat (Slow) or twice in a beat (Fast).\n"
			"Travis picking plays a steady bass pattern\nwith the thumb alternating between two "
			"bass notes.\nThis choice changes the 'Strings To Use' setting:\none note besides the "
			"bass becomes the second bass note,\nfor example 'Bass+Top 3' becomes "
			"'Bass1+Bass2+Top 2'."});
	DefineParam(generator,
		{"strings",
			"Strings To Use|Bass+Top 2|Bass+Top 3|Bass+Top 4|Bottom 3|Bottom 4|Bottom 5|"
			"Bass+Random 2|Bass+Random 3|Bass+Random 4",
			kParamKindMenu, 0.0f, 8.0f, 4.0f, "", kParamConstant, 0x39,
			"Specify the number of strings to use."});
	DefineParam(generator,
		{"pinch", "Add Pinch|None|Once|Sometimes|Always", kParamKindMenu, 0.0f, 4.0f, 0.0f, "",
			kParamConstant, 0x39,
			"Adding a pinch means plucking down another note\nat the same time you pluck down the "
			"bass note.\nWhen enabled, another note is allowed to play\nbesides the bass note (once "
			"or twice)."});
	return generator;
}

int32 ApplyFingerpickingGenerator(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	if (self == nullptr || placement == nullptr || self->fCount <= kFingerpickingPinch)
		return 0;
	// Stored values are kept to their menus: a string choice past the last item would leave no
	// strings to pluck, a pinch past "Always" acts as "Always".
	int32 speed = ReadChoice(self, kFingerpickingSpeed);
	int32 strings = ReadChoice(self, kFingerpickingStrings);
	int32 pinch = ReadChoice(self, kFingerpickingPinch);
	int32 beatsPerBar = ContextBeatsPerBar(tags, values);
	int32 length = placement->GetLength();

	int32 beats = length > 0 ? length / kTicksPerBeat : 0;
	int32 slotsPerBeat = speed > kPickingSlow ? 2 : 1;
	int32 slots = beats * slotsPerBeat;
	int32 slotTicks = kTicksPerBeat / slotsPerBeat;
	size_t room = (size_t)beats * 2 + kPatternSpare;
	std::unique_ptr<uint8[]> pattern(new uint8[room]());
	std::unique_ptr<uint8[]> order(new uint8[room]());

	self->SeedRandom(kFingerpickingStrings);
	int32 basses = 1;
	if (speed == kPickingFast)
		basses = DrawFraction() < 0.5f ? 1 : 2;
	else if (speed == kPickingTravis)
		basses = 2;
	int32 list[kMaxStrings];
	int32 stringCount = BuildStringList(strings, basses, list);
	PlaceBasses(pattern.get(), slots, speed, basses, beatsPerBar);
	if (stringCount > 0)
		FillStringOrder(order.get(), slots, stringCount);
	bool repeatFour = DrawFraction() < 0.34f && speed == kPickingFast && beatsPerBar == 4;

	int32 placed = 0;
	for (int32 i = 0; i < slots; i++) {
		uint8 slot = pattern[i];
		if ((slot & (kFirstBass | kSecondBass)) != 0 && !PinchAllowed(slot, i, pinch))
			continue;
		pattern[i] = (uint8)(slot | (order[repeatFour ? placed % 4 : placed] & kStringMask));
		placed++;
	}
	bool swapped = DrawFraction() < 0.34f && basses == 2;

	Phrase* phrase = placement->GetPhrase();
	phrase->MakeEmpty();
	int32 stringLength = speed == kPickingSlow ? kTicksPerBeat : kTicksPerBeat / 2;
	for (int32 i = 0; i < slots; i++) {
		uint8 slot = pattern[i];
		int32 start = i * slotTicks;
		if ((slot & kFirstBass) != 0)
			phrase->AddEvent(MakePickedNote(start, kBassLength, swapped ? 1 : 0));
		else if ((slot & kSecondBass) != 0)
			phrase->AddEvent(MakePickedNote(start, kBassLength, swapped ? 0 : 1));
		int32 string = slot & kStringMask;
		if (string > 0 && string <= stringCount)
			phrase->AddEvent(MakePickedNote(start, stringLength, list[string - 1]));
	}
	return 0;
}
