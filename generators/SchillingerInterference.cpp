// "Schillinger's Interference": definition and apply function.
#include "SchillingerInterference.h"

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorRegistry.h"
#include "ParamDefinition.h"
#include "RhythmEvents.h"
#include "RhythmGeneratorContract.h"

namespace {

// Writes a rhythm from up to three regular pulse trains laid over each other, with an event
// wherever at least one train hits and its stress chosen by how many hit together. The define
// function registers the parameters; the apply function reads them by index at the placement's
// position, empties the phrase, walks the pulses and finally stretches the events to meet. The
// parameter enum and the order of the DefineParam calls therefore have to agree. No random draws
// are made here, so the same parameters and length give the same rhythm.
constexpr uint32 kGeneratorStyle = 0x39;
constexpr uint32 kCountStyle = 0x1;
constexpr int32 kTrainCount = 3;

// Durations and phases alternate, so train i has its duration at 2 * i and its phase at 1 + 2 * i;
// the accents for 1, 2 and 3 hits follow from kParamOnePulse on.
enum {
	kParamDuration1 = 0,
	kParamPhase1 = 1,
	kParamPulseWidth = 6,
	kParamOnePulse = 7,
};

// Ticks per pulse by the "pulsewidth" choice.
const int32 kPulseWidths[] = {256, 128, 64};
constexpr int32 kPulseWidthChoices = (int32)(sizeof(kPulseWidths) / sizeof(kPulseWidths[0]));

struct Train {
	int32 fDuration;
	int32 fPhase;
	bool fOn;

	// fOn is tested first, which keeps a duration of 0 out of the remainder. The phase shifts the
	// pattern rather than delaying it: duration 3 with phase 4 also hits pulse 1, since 1 - 4 = -3
	// divides evenly.
	bool Hits(int64 pulse) const { return fOn && (pulse - fPhase) % fDuration == 0; }
	bool SameAs(const Train& other) const
	{
		return fDuration == other.fDuration && fPhase == other.fPhase;
	}
};

}  // namespace

Modificator* DefineSchillingerInterference(Phrase* phrase)
{
	Modificator* generator = BeginRhythmGeneratorDefinition(phrase, "Schillinger's Interference",
		ApplySchillingerInterference);
	if (generator == nullptr)
		return nullptr;

	const char* const durationKeys[] = {"duration1", "duration2", "duration3"};
	const char* const durationLabels[] = {"Duration1", "Duration2", "Duration3"};
	const char* const durationDescriptions[] = {
		"Duration of first pulse in the\ninterval specified below\n(one, half or quarter beat).",
		"Duration of second pulse in the\ninterval specified below\n(one, half or quarter beat).",
		"Duration of third pulse in the\ninterval specified below\n(one, half or quarter beat).",
	};
	const char* const phaseKeys[] = {"phase1", "phase2", "phase3"};
	const char* const phaseLabels[] = {"Phase1", "Phase2", "Phase3"};
	const char* const phaseDescriptions[] = {
		"Starting phase of first pulse in beats",
		"Starting phase of second pulse in beats",
		"Starting phase of third pulse in beats",
	};
	// The third train may be switched off with a duration of 0.
	const float durationMinimums[] = {1.0f, 1.0f, 0.0f};
	const char* const durationLeftCaptions[] = {"1", "1", "0"};
	const float durationDefaults[] = {3.0f, 2.0f, 0.0f};
	// One pass defines a duration and then its phase, which yields the alternating indexes the
	// apply function reads.
	for (int32 i = 0; i < kTrainCount; i++) {
		// Each duration opens a row of the panel that its phase closes.
		DefineParam(generator,
			{durationKeys[i], durationLabels[i], kParamKindSlider, durationMinimums[i], 16.0f,
				durationDefaults[i], "%.0f", kParamConstant | kParamOpenRow, kCountStyle,
				durationDescriptions[i], {durationLeftCaptions[i], "", "16"}});
		DefineParam(generator,
			{phaseKeys[i], phaseLabels[i], kParamKindSlider, 0.0f, 16.0f, 0.0f, "%.0f",
				kParamConstant | kParamCloseRow, kCountStyle, phaseDescriptions[i],
				{"0", "", "16"}});
	}

	// The label holds the title and then the choices, split by bars. Choices 0 to 2 index
	// kPulseWidths, so a new entry there needs one here and a higher maximum.
	DefineParam(generator,
		{"pulsewidth", "Pulse Width|One Beat|Half Beat|Quarter Beat", kParamKindMenu, 0.0f, 2.0f,
			0.0f, "", kParamConstant, kGeneratorStyle, "Pulse interval"});

	struct Accent {
		const char* fKey;
		const char* fLabel;
		float fDefault;
		const char* fDescription;
	};
	// By default, more coinciding pulses give a stronger accent: 3 is weak, 2 medium and 1 strong.
	const Accent accents[kTrainCount] = {
		{"onep", "1 Pulse|No Event|Strong Accent|Medium Accent|Weak Accent", 3.0f,
			"Specify what happens when there is\n1 pulse occuring at a given time."},
		{"twop", "2 Pulses|No Event|Strong Accent|Medium Accent|Weak Accent", 2.0f,
			"Specify what happens when there are\n2 pulses occuring at a given time."},
		{"threep", "3 Pulses|No Event|Strong Accent|Medium Accent|Weak Accent", 1.0f,
			"Specify what happens when there are\n3 pulses occuring at a given time."},
	};
	for (const Accent& accent : accents) {
		DefineParam(generator,
			{accent.fKey, accent.fLabel, kParamKindMenu, 0.0f, 3.0f, accent.fDefault, "",
				kParamConstant, kGeneratorStyle, accent.fDescription});
	}
	return generator;
}

int32 ApplySchillingerInterference(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	(void)tags;
	(void)values;
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	if (self == nullptr || placement == nullptr)
		return 0;
	int32 length = GeneratorPhraseLength(placement);
	int32 position = placement->GetPosition();

	int32 widthChoice = GetParamInt(self, kParamPulseWidth, position);
	// An out-of-range choice falls back to a full beat instead of reading past the table.
	if (widthChoice < 0 || widthChoice >= kPulseWidthChoices)
		widthChoice = 0;
	int32 width = kPulseWidths[widthChoice];

	// Clamping keeps the durations of trains 1 and 2 at 1 or more.
	Train trains[kTrainCount];
	for (int32 i = 0; i < kTrainCount; i++) {
		trains[i].fDuration = GetParamInt(self, kParamDuration1 + 2 * i, position);
		trains[i].fPhase = GetParamInt(self, kParamPhase1 + 2 * i, position);
	}
	// The accent choices become rhythm levels: 1 strong (-1) .. 3 weak (-3), 0 "No Event" 0.
	int8 levels[kTrainCount];
	for (int32 i = 0; i < kTrainCount; i++)
		levels[i] = (int8)-GetParamInt(self, kParamOnePulse + i, position);

	Phrase* phrase = placement->GetPhrase();
	// Old events go before the duration check, so returning early leaves an empty phrase.
	phrase->MakeEmpty();
	if (trains[0].fDuration < 1 || trains[1].fDuration < 1)
		return 0;
	trains[0].fOn = true;
	// A train with the same duration and phase as an earlier one is switched off; otherwise it
	// would double each hit and raise the accent.
	trains[1].fOn = !trains[1].SameAs(trains[0]);
	trains[2].fOn =
		trains[2].fDuration > 0 && !trains[2].SameAs(trains[0]) && !trains[2].SameAs(trains[1]);

	// With durations 3 and 2, the third train off, phases 0, a width of 256 and a length of 1536,
	// pulses 0, 2, 3 and 4 are hit, starting at 0, 512, 768 and 1024. Pulse 0 has two hits and
	// takes levels[1]; the others take levels[0].
	for (int64 k = 0; k * width < length; k++) {
		int32 hits = 0;
		for (const Train& train : trains) {
			if (train.Hits(k))
				hits++;
		}
		// A "No Event" accent still writes its position, at rhythm level 0. Positions come in
		// start order: each goes after the events there are.
		if (hits > 0)
			phrase->AddEvent(MakeRhythmEvent((int32)(k * width), 0, 0, levels[hits - 1]));
	}
	// Events were added with length 0, and their lengths depend on the next start, so this has to
	// follow the loop. The example above ends with 512, 256, 256 and 512.
	SetEventLengthsToNext(phrase, length);
	return 0;
}
