// The value tools of a controller lane: offsetting and scaling values with fade-in and fade-out.
#include "MIDIController.h"

#include "framework/PList.h"

#include "Phrase.h"

namespace {

// Scaling by 0 would lose the values for good. With 0.001 a value of 80 becomes 0.08, and dividing
// by the same factor brings back 80, apart from float rounding.
constexpr float kSmallestFactor = 0.001f;

float EffectiveFactor(float factor)
{
	return factor == 0.0f ? kSmallestFactor : factor;
}

// 1 + (factor - 1) * w, exactly the factor at full effect.
float WeightedFactor(float factor, float w)
{
	// Factor 3 at weight 0.5 gives 2. A weight of -1 gives a meaningless number, so callers must
	// test the weight before they use the result.
	return w >= 1.0f ? factor : 1.0f + (factor - 1.0f) * w;
}

}  // namespace

float MIDIController::_FadeWeight(int32 tick, int32 a, int32 b, int32 c, int32 d)
{
	if (a < 0 && d < 0)
		return 1.0f;
	if (tick < a || tick > d)
		return -1.0f;
	// When a equals b there is no fade-in, and skipping this branch avoids a division by zero; the
	// test of c against d below does the same for the fade-out.
	if (a != b && tick < b)
		return RaisedCosine((float)((double)tick - a) / (float)((double)b - a));
	if (tick <= c || c == d)
		return 1.0f;
	return RaisedCosine((float)((double)d - tick) / (float)((double)d - c));
}

// A linear search, run for the points inside the fade range, so the cost grows with points times
// selected items. A null selection selects nothing.
bool MIDIController::_InSelection(const PList* selection, int32 index)
{
	if (selection == nullptr)
		return false;
	for (int32 i = 0; i < selection->CountItems(); i++) {
		if (IndexItemAt(*selection, i) == index)
			return true;
	}
	return false;
}

// Results are not clamped, so an offset can be taken back: 60 plus 80 stays 140, and an offset of
// -80 returns it to 60.
void MIDIController::OffsetValues(float delta, int32 a, int32 b, int32 c, int32 d)
{
	_WillChange();
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		float w = _FadeWeight(point.fTick, a, b, c, d);
		// Weight 0 passes and changes nothing, while -1 has to be kept out, or the delta would be
		// subtracted from points outside the range.
		if (w >= 0.0f)
			point.fValue += delta * w;
	}
}

void MIDIController::OffsetValues(const PList*, float delta, int32 a, int32 b, int32 c, int32 d)
{
	OffsetValues(delta, a, b, c, d);
}

void MIDIController::ScaleValues(float factor, int32 a, int32 b, int32 c, int32 d)
{
	_WillChange();
	factor = EffectiveFactor(factor);
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		float w = _FadeWeight(point.fTick, a, b, c, d);
		if (w >= 0.0f)
			point.fValue *= WeightedFactor(factor, w);
	}
}

// Weights depend on ticks and not on values, so the same arguments find the same weights again as
// long as no point has moved in between.
void MIDIController::UnscaleValues(float factor, int32 a, int32 b, int32 c, int32 d)
{
	_WillChange();
	factor = EffectiveFactor(factor);
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		float w = _FadeWeight(point.fTick, a, b, c, d);
		// Factor -1 at weight 0.5 gives 1 + (-2) * 0.5 = 0, the case skipped below.
		float m = WeightedFactor(factor, w);
		// A negative factor can weigh to exactly 0 in a fade, which nothing undoes.
		if (w >= 0.0f && m != 0.0f)
			point.fValue /= m;
	}
}

void MIDIController::OffsetSelectedValues(const PList* selection, float delta, int32 a, int32 b,
	int32 c, int32 d)
{
	_WillChange();
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		float w = _FadeWeight(point.fTick, a, b, c, d);
		if (w >= 0.0f && _InSelection(selection, i))
			point.fValue += delta * w;
	}
}

// Around centre 64 with factor 2, a value of 80 moves to 96 at full effect; UnscaleSelectedValues
// halves the distance of 32 and returns to 80.
void MIDIController::ScaleSelectedValues(const PList* selection, float factor, float centre,
	int32 a, int32 b, int32 c, int32 d)
{
	_WillChange();
	factor = EffectiveFactor(factor);
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		float w = _FadeWeight(point.fTick, a, b, c, d);
		if (w >= 0.0f && _InSelection(selection, i))
			point.fValue = centre + (point.fValue - centre) * WeightedFactor(factor, w);
	}
}

void MIDIController::UnscaleSelectedValues(const PList* selection, float factor, float centre,
	int32 a, int32 b, int32 c, int32 d)
{
	_WillChange();
	factor = EffectiveFactor(factor);
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		float w = _FadeWeight(point.fTick, a, b, c, d);
		float m = WeightedFactor(factor, w);
		if (w >= 0.0f && m != 0.0f && _InSelection(selection, i))
			point.fValue = centre + (point.fValue - centre) / m;
	}
}
