// "Expression", "Velocity Generator" and "Audio Gain": definitions and apply functions.
#include "VelocityVariations.h"

#include <algorithm>
#include <cmath>

#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"
#include "phrases/ProgramRandom.h"

#include "VariationDefinition.h"
#include "VariationRegistry.h"
#include "VelocityFunctions.h"

namespace {

constexpr int32 kLane = kDefaultLaneHeight;

// "Expression"
enum {
	// These indices follow the order in which DefineExpression adds its parameters; the two must
	// be changed together.
	kExpressionParam = 0,
	kStrongParam = 1,
	kMediumParam = 2,
	kWeakParam = 3,
	kOffbeatParam = 4,
};

// A level beyond this cannot be meant; the note then plays at full level.
constexpr float kLargestLevel = 20.0f;
// Four beats of 256 ticks.
constexpr int32 kBarTicks = 1024;
constexpr float kPercent = 0.01f;

// "Velocity Generator"
enum {
	// Same order as the DefineVariationParam calls in DefineVelocityGenerator. The last index also
	// serves ApplyVelocityGenerator as its check that the parameters are all there.
	kFunctionParam = 0,
	kDisplayParam = 1,
	kFrequencyParam = 2,
	kAmplitudeParam = 3,
	kPhaseParam = 4,
	kOffsetParam = 5,
	kLinearityParam = 6,
	kRandomnessParam = 7,
};

// The parameters whose change by the user redraws the display curve.
const int32 kCurveParams[] = {kFunctionParam, kFrequencyParam, kAmplitudeParam, kPhaseParam,
	kOffsetParam, kLinearityParam, kRandomnessParam};

// The length over which a track's curve is drawn when its song length is unknown: 16 beats.
constexpr int32 kUnknownSongLength = 4096;
// Display points per beat step.
constexpr float kDisplayStep = 0.125f;
constexpr float kInitialDisplayBeats = 4.0f;
constexpr float kDisplayRangeBeats = 16.0f;

float ClampUnit(float value)
{
	// Written as a negated comparison so that NaN also ends up as 0.
	if (!(value > 0.0f))
		return 0.0f;
	return value > 1.0f ? 1.0f : value;
}

// #pragma mark - Expression

float AccentFactor(const Modificator* self, int8 code, int32 tick)
{
	// The three accent codes take their strength from the matching slider at this tick, while
	// other codes count as a plain velocity: 127 gives 1.0 and 64 about 0.5.
	switch (code) {
		case kAccentStrong:
			return kPercent * GetClampedParamValue(self, kStrongParam, tick);
		case kAccentMedium:
			return kPercent * GetClampedParamValue(self, kMediumParam, tick);
		case kAccentWeak:
			return kPercent * GetClampedParamValue(self, kWeakParam, tick);
		default:
			return (float)code / 127.0f;
	}
}

// Multiplies accent, existing level and expression for each event of the rendered phrase. A medium
// accent of 80 at level 1 under expression 90 ends at 0.8 * 0.9 = 0.72.
void ExpressPlacement(const Modificator* self, PlacedPhrase* placement)
{
	int32 position = placement->GetPosition();
	Phrase* phrase = placement->GetRendered();
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		// Sliders are read at the note's tick on the track, so a value that changes over time is
		// followed note by note.
		int32 time = VariationTrackTick(position, event->fStart);
		float expression = GetClampedParamValue(self, kExpressionParam, time);
		float accent = AccentFactor(self, event->fLevelCode, time);
		// The negated range test catches NaN as well as negative and oversized levels. Levels
		// between 1 and the limit are kept here and cut only at the end.
		if (!(event->fLevel >= 0.0f && event->fLevel <= kLargestLevel))
			event->fLevel = 1.0f;
		float v = accent * event->fLevel;
		float offbeat = kPercent * GetClampedParamValue(self, kOffbeatParam, time);
		if (offbeat > 0.0f) {
			// The beat is judged by the grid position, not the actual start, and must match
			// exactly: only 256 and 768 within the bar, the 2nd and 4th beats, are raised.
			int32 grid = VariationTrackTick(position, event->GridPosition());
			int32 inBar = grid % kBarTicks;
			// With an emphasis of 20, a v of 0.8 becomes 1.0 on those beats and 0.6 elsewhere. The
			// limits are applied before the expression, so an emphasized note cannot exceed the
			// expression level.
			if (inBar == 256 || inBar == 768)
				v = std::min(v + offbeat, 1.0f);
			else
				v = std::max(v - offbeat, 0.0f);
		}
		event->fLevel = ClampUnit(kPercent * expression * v);
	}
}

// #pragma mark - Velocity Generator

struct CurveSettings {
	float fFrequency;
	float fAmplitude;
	float fPhase;
	float fOffset;
	float fLinearity;
	float fRandomness;
};

// The values fill CurveSettings by position, so their order has to match the order of its fields.
CurveSettings ReadCurveSettings(const Modificator* self, int32 tick)
{
	return {GetClampedParamValue(self, kFrequencyParam, tick),
		GetClampedParamValue(self, kAmplitudeParam, tick),
		GetClampedParamValue(self, kPhaseParam, tick),
		GetClampedParamValue(self, kOffsetParam, tick),
		GetClampedParamValue(self, kLinearityParam, tick),
		GetClampedParamValue(self, kRandomnessParam, tick)};
}

// One point of the curve: the function, one draw of noise when there is randomness, the
// linearity, clamped to 0 .. 1.
float CurveValue(int32 tick, int32 function, const CurveSettings& settings, int32 length)
{
	float w = EvaluateVelocityFunction(tick, function, settings.fFrequency, settings.fAmplitude,
		settings.fPhase, settings.fOffset, length);
	if (settings.fRandomness > 0.0f) {
		// The draw lies in [0, 1) and is centred by subtracting half the randomness. At randomness
		// 1, w moves by at most 0.5 and the level before the linearity by at most 0.25. At 0 no
		// random number is consumed.
		uint32 r = Random() & 0x7FFF;
		w = w + settings.fRandomness * ((float)r / 32768.0f) - settings.fRandomness * 0.5f;
	}
	// Maps w from -1 .. 1 to 0 .. 1 before bending, so w 0 gives level 0.5. Larger offsets or
	// noise can leave that range, hence the clamp comes last.
	return ClampUnit(ApplyLinearityCurve(0.5f + 0.5f * w, settings.fLinearity));
}

// The length the curve covers; 0 when a track's length is unknown.
int32 CurveLength(const Modificator* self, void* target)
{
	// The target's real type depends on this test: a single placement, or else a list that must be
	// read through VariationTargetAt.
	if (!VariationTargetIsList(self))
		return static_cast<PlacedPhrase*>(target)->GetEffectiveLength();
	// The first entry stands for the whole list; an empty list or an entry without a track yields
	// 0, which the caller replaces.
	PlacedPhrase* first = VariationTargetAt(self, target, 0);
	if (first == nullptr || first->GetTrack() == nullptr)
		return 0;
	return first->GetTrack()->SongLength();
}

// RedrawCurve clears the flags tested here, so one change by the user leads to one redraw.
bool CurveChangedByUser(const Modificator* self)
{
	for (int32 param : kCurveParams) {
		if ((self->fParams[param].fFlags & kParamChangedByUser) != 0)
			return true;
	}
	return false;
}

// Replaces the points of the display parameter with samples of the same CurveValue that sets the
// note levels, then marks the curve as up to date.
void RedrawCurve(Modificator* self, int32 function, int32 length)
{
	self->fParams[kFunctionParam].fFlags &= ~(uint32)kParamSeedFixed;
	self->SeedRandom(kFunctionParam);
	self->ClearEnvelope(kDisplayParam);
	// A curve longer than an envelope's points can draw at the usual step is drawn coarser.
	float beats = (float)length / 256.0f;
	// Doubling the step stops once the points fit. At 0.125 beats, 16 beats count as 128 + 2 = 130
	// points against the limit.
	float width = kDisplayStep;
	while (beats / width + 2.0f > (float)kMaxEnvelopePoints)
		width *= 2.0f;
	// One extra step makes the last point fall on or just past the end: 4 beats give steps 0 to
	// 32, the last at exactly 4.0.
	float end = beats + width;
	// The beat positions are counted in whole steps, so that they stay exact over any length;
	// their ticks rise strictly, so appending keeps the points in order without a search.
	for (int64 step = 0;; step++) {
		float x = (float)step * width;
		if (!(x < end))
			break;
		int32 tick = TruncateTicks((double)(x * 256.0f));
		// Read anew for each point, so that parameters varying over time shape the drawn curve
		// too.
		CurveSettings settings = ReadCurveSettings(self, tick);
		// A negative result means the point was not added and ends the drawing; the flags below
		// are cleared all the same.
		if (self->AppendEnvelopePoint(kDisplayParam, tick,
				CurveValue(tick, function, settings, length))
			< 0)
			break;
	}
	for (int32 param : kCurveParams)
		self->fParams[param].fFlags &= ~(uint32)kParamChangedByUser;
}

}  // namespace

// #pragma mark - Definitions

Modificator* DefineExpression(Modificator* modificator)
{
	// With the defaults below and notes at level 1, strong, medium and weak accents end at 0.9,
	// 0.72 and 0.54.
	BeginVariation(modificator, "Expression", ApplyExpression);
	DefineVariationParam(modificator,
		{"expression", "Expression", kParamKindSlider, 0.0f, 100.0f, 90.0f, "%.0f", 0x1000001, 0x1F,
			"Note on expression from 0 (silence) to 100.", {"0", "", "100"}},
		kLane);
	DefineVariationParam(modificator,
		{"strong", "Strong Accent", kParamKindSlider, 0.0f, 100.0f, 100.0f, "%.0f", 0x1000001, 0x1F,
			"Expression used for strong accent notes.\nThe rhythm generators create "
			"strong/middle/weak\naccent notes.",
			{"0", "", "100"}},
		kLane);
	DefineVariationParam(modificator,
		{"middle", "Medium Accent", kParamKindSlider, 0.0f, 100.0f, 80.0f, "%.0f", 0x1000001, 0x1F,
			"Expression used for medium accent notes.\nThe rhythm generators create "
			"strong/medium/weak\naccent notes.",
			{"0", "", "100"}},
		kLane);
	DefineVariationParam(modificator,
		{"weak", "Weak Accent", kParamKindSlider, 0.0f, 100.0f, 60.0f, "%.0f", 0x1000001, 0x1F,
			"Expression used for weak accent notes.\nThe rhythm generators create "
			"strong/middle/weak\naccent notes.",
			{"0", "", "100"}},
		kLane);
	// The default 0 makes ExpressPlacement skip the emphasis altogether; the maximum shifts a note
	// by 0.5 before the expression is applied.
	DefineVariationParam(modificator,
		{"offbeat", "Downbeat Emphasis", kParamKindSlider, 0.0f, 50.0f, 0.0f, "%.0f", 0x1000001,
			0x1F, "Emphasis for 2nd and 4th beats when\n4 beats/measure is used ('1','2','3','4')",
			{"MIN", "", "MAX"}},
		kLane);
	return modificator;
}

Modificator* DefineVelocityGenerator(Modificator* modificator)
{
	BeginVariation(modificator, "Velocity Generator", ApplyVelocityGenerator);
	// The five items after the title stand in the order of the kVelocity constants, because the
	// chosen number goes straight to EvaluateVelocityFunction.
	DefineVariationParam(modificator,
		{"function", "Function|Sine|Triangle|Sawtooth|Square|Linear", kParamKindMenu, 0.0f, 4.0f,
			0.0f, "%.0f", 0x19000001, 0x1,
			"Specify function. Not all parameter names are valid for all functions,\ne.g. for "
			"Linear 'Frequency' is ignored."},
		kLane);
	int32 display = DefineVariationParam(modificator,
		{"graf", "Function", kParamKindFunctionDisplay, 0.0f, 1.0f, 0.1f, "%.3f", 0x2, 0x46,
			"Displays current function", {"", "", ""}},
		kLane);
	// A negative index would point outside fParams, so the second range is set only when the
	// parameter was added.
	if (display >= 0) {
		// Only a starting value: ApplyVelocityGenerator overwrites it with the real length in
		// beats.
		modificator->fParams[display].fRangeLow2 = kInitialDisplayBeats;
		modificator->fParams[display].fRangeHigh2 = kDisplayRangeBeats;
	}
	DefineVariationParam(modificator,
		{"p1", "Frequency", kParamKindSlider, 0.0f, 1.0f, 0.1f, "%.3f", 0x9000001, 0x1F,
			"First parameter of function selected above,\ntypically frequency from 0 to 1/beat.",
			{"0.0", "", "1.0"}},
		kLane);
	// A negative amplitude turns the wave upside down, so the falling sawtooth then rises.
	DefineVariationParam(modificator,
		{"p2", "Amplitude", kParamKindSlider, -1.0f, 1.0f, 1.0f, "%.3f", 0x9000001, 0x1F,
			"Second parameter of function selected above,\ntypically amplitude.",
			{"-1.0", "", "1.0"}},
		kLane);
	DefineVariationParam(modificator,
		{"p3", "Phase", kParamKindSlider, 0.0f, 1.0f, 0.0f, "%.3f", 0x9000001, 0x1,
			"Third parameter of function selected above,\ntypically phrase. This cannot be "
			"automated.",
			{"0.0", "", "1.0"}},
		kLane);
	// At full amplitude and no linearity or randomness, offset 1 lifts w to 1 .. 3, which pins the
	// level at 1; offset -1 likewise pins it at 0.
	DefineVariationParam(modificator,
		{"p4", "Offset", kParamKindSlider, -1.0f, 1.0f, 0.0f, "%.3f", 0x9000001, 0x1F,
			"Fourth parameter of function selected above,\ntypically vertical offset.",
			{"-1.0", "", "1.0"}},
		kLane);
	DefineVariationParam(modificator,
		{"linearity", "Linearity", kParamKindSlider, -1.0f, 1.0f, 0.0f, "%.3f", 0x9000001, 0x1F,
			"Set linearity.", {"-1.0", "", "1.0"}},
		kLane);
	DefineVariationParam(modificator,
		{"rnd", "Randomness", kParamKindSlider, 0.0f, 1.0f, 0.0f, "%.3f", 0xD000001, 0x1F,
			"Random value to be added or subtracted.", {"0.0", "", "1.0"}},
		kLane);
	return modificator;
}

Modificator* DefineAudioGain(Modificator* modificator)
{
	BeginVariation(modificator, "Audio Gain", ApplyAudioGain);
	DefineVariationParam(modificator,
		{"gain", "Gain", kParamKindSlider, 0.0f, 4.0f, 1.0f, "%.2f", 0x1, 0x1F,
			"Audio samples will be multiplied with the gain value.", {"0", "2x", "4x"}},
		kLane);
	return modificator;
}

// #pragma mark - Apply functions

int32 ApplyExpression(Modificator* self, void* target, const uint32*, const uint32*)
{
	if (self != nullptr)
		ForEachVariationPlacement(self, target, ExpressPlacement);
	return 0;
}

int32 ApplyVelocityGenerator(Modificator* self, void* target, const uint32*, const uint32*)
{
	// The code below indexes fParams up to the randomness parameter, so a Modificator with fewer
	// parameters is left alone.
	if (self == nullptr || target == nullptr || self->fCount <= kRandomnessParam)
		return 0;
	bool list = VariationTargetIsList(self);
	int32 function = GetParamInt(self, kFunctionParam, 0);
	int32 length = CurveLength(self, target);
	// Only a list gets the substitute length. A placement keeps its own, and the linear function
	// copes with 0.
	if (list && length < 1)
		length = kUnknownSongLength;

	// The length must be settled before this, since it decides how far the curve is drawn.
	if (CurveChangedByUser(self))
		RedrawCurve(self, function, length);
	// Seeded after a possible redraw, because RedrawCurve also takes numbers from Random(); the
	// notes thus begin right after a seeding in either case.
	self->SeedRandom(kFunctionParam);
	// The display range is given in beats: 1024 ticks become 4.0.
	self->fParams[kDisplayParam].fRangeLow2 = (float)length / 256.0f;

	if (list) {
		int32 count = CountVariationTargets(self, target);
		for (int32 k = 0; k < count; k++) {
			PlacedPhrase* placement = VariationTargetAt(self, target, k);
			if (placement == nullptr)
				continue;
			int32 position = placement->GetPosition();
			Phrase* phrase = placement->GetRendered();
			for (int32 i = 0; i < phrase->CountEvents(); i++) {
				PhraseEvent* event = phrase->GetEvent(i);
				// On a track the curve runs over track time, so it continues from one phrase to
				// the next, and the settings are read again for each note.
				int32 time = VariationTrackTick(position, event->fStart);
				CurveSettings settings = ReadCurveSettings(self, time);
				event->fLevel = CurveValue(time, function, settings, length);
			}
		}
		return 0;
	}

	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	// For a single placement the settings are read once, at its position on the track, and hold
	// for all its notes.
	CurveSettings settings = ReadCurveSettings(self, placement->GetPosition());
	Phrase* phrase = placement->GetRendered();
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		// The tick counts from the start of the phrase, so the curve begins anew with the
		// placement wherever it lies.
		float y = CurveValue(event->fStart, function, settings, length);
		event->fLevel = 1.0f;
		// CurveValue stays within 0 .. 1, so the code is 0 .. 127 and fits an int8. The fraction
		// is cut: 0.5 becomes 63.
		event->fLevelCode = (int8)(y * 127.0f);
	}
	return 0;
}

int32 ApplyAudioGain(Modificator*, void*, const uint32*, const uint32*)
{
	return 0;
}
