// "Transpose" and "Limit Note Range": definitions and apply functions.
#include "PitchVariations.h"

#include <cmath>

#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

#include "VariationDefinition.h"
#include "VariationRegistry.h"

namespace {

constexpr int32 kLane = kDefaultLaneHeight;

constexpr int32 kTransposeParam = 0;

// These indexes follow the order of the DefineVariationParam calls in DefineLimitNoteRange;
// reordering one without the other makes the apply function read the wrong parameter.
constexpr int32 kRangeLowParam = 0;
constexpr int32 kRangeHighParam = 1;
constexpr int32 kRangeModeParam = 2;

constexpr int16 kOctave = 12;
constexpr int16 kHighestMidiKey = 127;

// The floor of the parameter's value at the tick, as a whole number.
int32 FlooredParam(const Modificator* self, int32 param, int32 tick)
{
	// Floors before the cast, which alone would round toward zero: -2.5 gives -3, not -2.
	return (int32)std::floor(GetClampedParamValue(self, param, tick));
}

}  // namespace

// Folding moves a key by whole octaves until it passes the nearer limit, then checks the other
// one. For 60 .. 72, key 50 becomes 62 and key 80 becomes 68. For 60 .. 64, key 57 jumps to 69 and
// is dropped. If low is above high no key fits, so each is dropped in either mode.
int16 LimitKeyToRange(int16 key, int16 low, int16 high, int32 mode)
{
	if (key >= low && key <= high)
		return key;
	if (mode == kRangeModeRemove)
		return kUnresolvedKey;
	int32 folded = key;
	if (folded < low) {
		while (folded < low)
			folded += kOctave;
		if (folded > high)
			return kUnresolvedKey;
	} else {
		// Only keys above high get here, as those inside the range have returned already.
		while (folded > high)
			folded -= kOctave;
		if (folded < low)
			return kUnresolvedKey;
	}
	return (int16)folded;
}

Modificator* DefineTranspose(Modificator* modificator)
{
	BeginVariation(modificator, "Transpose", ApplyTranspose);
	DefineVariationParam(modificator,
		{"transpose", "Transpose", kParamKindSlider, -36.0f, 36.0f, 0.0f, "%.0f", 0x1000001, 0x3B,
			"Transposes notes with the specified\nnumber of semitones.", {"-36", "0", "+36"}},
		kLane);
	return modificator;
}

Modificator* DefineLimitNoteRange(Modificator* modificator)
{
	BeginVariation(modificator, "Limit Note Range", ApplyLimitNoteRange);
	// The defaults 0 and 127 leave every MIDI key unchanged until a limit is moved.
	DefineVariationParam(modificator,
		{"rangelow", "Lowest Note", kParamKindSlider, 0.0f, 127.0f, 0.0f, "%s", 0x1000001, 0x1F,
			"Lowest note in the range.", {"C-1", "", "G9"}},
		kLane);
	DefineVariationParam(modificator,
		{"rangehi", "Highest Note", kParamKindSlider, 0.0f, 127.0f, 127.0f, "%s", 0x1000001, 0x1F,
			"Highest note in the range.", {"C-1", "", "G9"}},
		kLane);
	// The items after the first bar count from 0, so their order must match kRangeModeRemove and
	// kRangeModeTranspose.
	DefineVariationParam(modificator,
		{"rangemode", "Out-of-range Notes|Remove|Transpose", kParamKindMenu, 0.0f, 1.0f, 1.0f,
			"%.0f", 0x1000001, 0x1, "Specify what to do with notes out of range."},
		kLane);
	return modificator;
}

int32 ApplyTranspose(Modificator* self, void* target, const uint32*, const uint32*)
{
	if (self == nullptr || target == nullptr)
		return 0;
	bool list = VariationTargetIsList(self);
	// A list has no single position, so its amount is read once at tick 0 and shared by all its
	// placements.
	int32 tick = list ? 0 : static_cast<PlacedPhrase*>(target)->GetPosition();
	int32 amount = (int8)FlooredParam(self, kTransposeParam, tick);
	if (amount == 0) {
		// Without this, an amount kept by an earlier run over a list would still be marked valid.
		self->fFlags &= ~(uint32)kModificatorTransposeValid;
		return 0;
	}
	if (!list) {
		static_cast<PlacedPhrase*>(target)->SetVariationTranspose(amount);
		return 0;
	}
	int32 count = CountVariationTargets(self, target);
	for (int32 k = 0; k < count; k++) {
		PlacedPhrase* placement = VariationTargetAt(self, target, k);
		if (placement == nullptr)
			continue;
		Phrase* phrase = placement->GetRendered();
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			PhraseEvent* event = phrase->GetEvent(i);
			event->fKey = (int16)(event->fKey + amount);
		}
		// The stored limits are not recomputed from the events, so they must move by the same
		// amount as the keys.
		placement->SetKeyRange((int16)(placement->GetLowestKey() + amount),
			(int16)(placement->GetHighestKey() + amount));
	}
	// Set only after the whole list has moved; the single-placement path returns earlier and
	// leaves flag and amount alone.
	self->fFlags |= kModificatorTransposeValid;
	self->fTransposeAmount = amount;
	return 0;
}

int32 ApplyLimitNoteRange(Modificator* self, void* target, const uint32*, const uint32*)
{
	if (self == nullptr || target == nullptr)
		return 0;
	if (!VariationTargetIsList(self))
		return 0;
	int32 mode = GetParamInt(self, kRangeModeParam, 0);
	int32 count = CountVariationTargets(self, target);
	for (int32 k = 0; k < count; k++) {
		PlacedPhrase* placement = VariationTargetAt(self, target, k);
		if (placement == nullptr)
			continue;
		// The limits are read at each placement's own position, so they can differ along the
		// track, while the mode above is read once at tick 0.
		int32 position = placement->GetPosition();
		int16 low = (int16)FlooredParam(self, kRangeLowParam, position);
		int16 high = (int16)FlooredParam(self, kRangeHighParam, position);
		Phrase* phrase = placement->GetRendered();
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			PhraseEvent* event = phrase->GetEvent(i);
			// Keys outside 0 .. 127 are neither folded nor dropped.
			if (event->fKey < 0 || event->fKey > kHighestMidiKey)
				continue;
			event->fKey = LimitKeyToRange(event->fKey, low, high, mode);
		}
	}
	return 0;
}
