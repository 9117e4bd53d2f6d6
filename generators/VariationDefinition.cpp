// The catalogue of the built-in variations and the helpers their definitions and apply
// functions share.
#include "VariationDefinition.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "phrases/PlacedPhrase.h"

namespace {

// Holds the fixed texts, flags and colours of the variations and applies them when a definition
// starts. BeginVariation looks its name up here by exact text, so a name changed in only one of
// the two places silently loses its description and flags. Parameters are appended after that,
// through DefineVariationParam. The tick helpers at the end serve the apply functions, whose sums
// and floating-point results could otherwise leave the range of an int32.
const VariationInfo kVariationInfos[] = {
	{"Remove Note",
		"Removes note(s) from the phrase. Specify the\nselection criteria and parameter (note "
		"index or time).",
		kModificatorTrackWide, kModificatorDefaultColour},
	{"Double Note",
		"Makes two notes of one. Specify the\nselection kind and parameter (note index or time).",
		kModificatorTrackWide, kModificatorDefaultColour},
	{"Join Notes", "Join notes in the phrase.\nNotes must have the same pitch.",
		kModificatorTrackWide, kModificatorDefaultColour},
	{"Swap Chord Notes",
		"Swaps two chord notes. Specify the\nselection kind. 'First' is the lowest note\nof the "
		"chord, 'Last' is the highest one.",
		0, kModificatorDefaultColour},
	{"Permute Chord Notes",
		"Randomly swaps chord notes.\nOnly chord relative notes are affected,\nscale relative or "
		"absolute notes are untouched.",
		0, kModificatorDefaultColour},
	{"Double Phrase", "Double the phrase keeping the same length.", 0, kModificatorDefaultColour},
	{"Triple Phrase", "Triple the phrase keeping the same length.", 0, kModificatorDefaultColour},
	{"Mirror Horizontally", "The phrase is mirrored horizontally.", 0, kModificatorDefaultColour},
	{"Quantize", "Snaps the notes to the nearest\nwhole/half/quater/etc beat.",
		kModificatorTrackWide, kModificatorDefaultColour},
	{"Humanize",
		"Adds a small random offset to note positions.\nThe offset can be maximum 1/4 of a beat.",
		0, kModificatorDefaultColour},
	{"Strumming", "Simulates guitar strumming by offseting\nnotes that begin at the same time.", 0,
		kModificatorDefaultColour},
	{"Swing",
		"Delays every 2nd and 4th interval specified\nby 'division' with the amount "
		"specified.",
		kModificatorTrackWide, kModificatorDefaultColour},
	{"Staccato-Legato",
		"Make notes shorter (staccato) or longer\n(legato) than the original length.",
		kModificatorTrackWide, kModificatorDefaultColour},
	{"Transpose", "Transposes notes with the specified\nnumber of semitones.",
		kModificatorTrackWide, kVariationTrackColour},
	{"Expression", "Set strong/medium/weak accent note on velocities.", kModificatorNotRemovable,
		kModificatorDefaultColour},
	{"Limit Note Range",
		"You can limit the rendered note range with this variation.\nNotes outside the range can "
		"be ignored, or transposed into the range ",
		kModificatorTrackWide | kModificatorTracksOnly, kVariationTrackColour},
	{"Velocity Generator",
		"Sets note on velocity values based on a function.\nThis is especially useful for "
		"electronic music. When\nadded to a track, parameters are automatable.",
		kModificatorTrackWide, kVariationTrackColour},
	{"MIDI Echo", "Repeat notes delayed", kModificatorTrackWide, kVariationTrackColour},
	{"Audio Gain", "Set audio gain.", kModificatorNotRemovable | kModificatorAudio,
		kVariationAudioColour},
};

constexpr int32 kVariationInfoCount = (int32)(sizeof(kVariationInfos) / sizeof(kVariationInfos[0]));

// The int32 limits as doubles, which hold both exactly; a float would round the upper one to
// 2147483648.
constexpr double kLargestTick = 2147483647.0;
constexpr double kSmallestTick = -2147483648.0;

}  // namespace

int32 CountVariationInfos()
{
	return kVariationInfoCount;
}

const VariationInfo* VariationInfoAt(int32 index)
{
	// The unsigned-looking use as a table index still needs the lower test, since a negative index
	// would read before the table.
	if (index < 0 || index >= kVariationInfoCount)
		return nullptr;
	return &kVariationInfos[index];
}

// Compares case and spacing exactly. The result points into the static table, so it stays valid
// and must not be freed.
const VariationInfo* FindVariationInfo(const char* name)
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < kVariationInfoCount; i++) {
		if (strcmp(kVariationInfos[i].fName, name) == 0)
			return &kVariationInfos[i];
	}
	return nullptr;
}

// Does nothing for a null Modificator. The flag word is assigned, not combined, so a define
// function that wants further flags has to set them after this call.
void BeginVariation(Modificator* modificator, const char* name, ModificatorApplyFunc apply)
{
	if (modificator == nullptr)
		return;
	BeginDefinition(modificator, name, apply);
	const VariationInfo* info = FindVariationInfo(name);
	modificator->SetDescription(info != nullptr ? info->fDescription : "");
	modificator->fFlags = info != nullptr ? info->fFlags : 0;
	modificator->fColour = info != nullptr ? info->fColour : kModificatorDefaultColour;
}

int32 DefineVariationParam(Modificator* modificator, const ParamSetup& setup, int32 laneHeight)
{
	int32 index = DefineParam(modificator, setup);
	// DefineParam gives a negative index when nothing was appended; using it here would write
	// outside the parameter array.
	if (index >= 0)
		modificator->fParams[index].fLaneHeight = laneHeight;
	return index;
}

// Also used to add a delay to a start or a grid offset, not only to move a tick onto the track.
int32 VariationTrackTick(int32 position, int32 tick)
{
	// The sum is formed in 64 bits because signed overflow in an int32 is undefined. 2147483600 +
	// 100 is held at 2147483647 instead of turning negative.
	int64 sum = (int64)position + tick;
	if (sum > INT32_MAX)
		return INT32_MAX;
	if (sum < INT32_MIN)
		return INT32_MIN;
	return (int32)sum;
}

int32 TruncateTicks(double value)
{
	// Tested first because every comparison with not-a-number is false, so the value would pass
	// both range tests and reach the cast.
	if (std::isnan(value))
		return 0;
	// Converting a double outside the int32 range is undefined, so the limits are handled before
	// the cast. Within them 51.2 becomes 51 and -13.5 becomes -13.
	if (value >= kLargestTick)
		return INT32_MAX;
	if (value <= kSmallestTick)
		return INT32_MIN;
	return (int32)value;
}
