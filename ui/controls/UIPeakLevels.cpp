// The four levels of a stereo peak meter: raised by the meter feed, decayed by elapsed time.
#include "UIPeakLevels.h"

#include <cmath>

namespace {

// Holds a level and a hold mark for two channels behind one lock. SetLevels lifts them, and
// TakeForDrawing hands out a copy and then lets the stored values fall by the time since the last
// drawing. The free functions turn such a value into decibels and then into a number of segments.
void Raise(float* value, float to)
{
	if (to > *value)
		*value = to;
}

int32 Segments(float level, int32 cells)
{
	// A decibel takes 0.0333 off the scale, so it ends about 30 dB down. Level 0.1 is 20 dB down:
	// 30 cells give 30 * 0.334 = 10.02, so 10 segments.
	const double n = (double)cells * (1.0 - LevelToAttenuation(level) * 0.0333);
	if (n <= 1.0)
		return 1;
	if (n >= (double)cells)
		return cells;
	return (int32)n;
}

// A level that lights no segment on a meter of any width.
bool BelowScale(float level)
{
	return 1.0 - LevelToAttenuation(level) * 0.0333 <= 0.0;
}

bool AtRest(const UIPeakLevels::Snapshot& values)
{
	return BelowScale(values.leftLevel) && BelowScale(values.leftHold)
		&& BelowScale(values.rightLevel) && BelowScale(values.rightHold);
}

}  // namespace

void UIPeakLevels::SetLevels(float left, float right)
{
	std::lock_guard<std::mutex> lock(fLock);
	// A NaN compares false and so raises nothing.
	Raise(&fValues.leftLevel, left);
	Raise(&fValues.leftHold, left);
	Raise(&fValues.rightLevel, right);
	Raise(&fValues.rightHold, right);
	fShownAtRest = fShownAtRest && AtRest(fValues);
}

UIPeakLevels::Snapshot UIPeakLevels::TakeForDrawing(int64 now)
{
	std::lock_guard<std::mutex> lock(fLock);
	// Copied before the decay, so a peak raised since the last drawing is shown at its full
	// height.
	const Snapshot shown = fValues;
	const int64 elapsed = fLastDrawing < 0 ? kReferencePeriod : now - fLastDrawing;
	fLastDrawing = now;
	_Decay(elapsed);
	fShownAtRest = AtRest(shown);
	return shown;
}

bool UIPeakLevels::ShownAtRest() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fShownAtRest;
}

UIPeakLevels::Snapshot UIPeakLevels::Current() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fValues;
}

void UIPeakLevels::Decay(int64 elapsed)
{
	std::lock_guard<std::mutex> lock(fLock);
	_Decay(elapsed);
}

void UIPeakLevels::_Decay(int64 elapsed)
{
	// A negative time would give a factor above 1 and raise the values.
	if (elapsed <= 0)
		return;
	if (elapsed > kLongestPause)
		elapsed = kLongestPause;
	// 100 ms are two periods: levels fall to 0.36, holds to 0.81.
	const float periods = (float)elapsed / (float)kReferencePeriod;
	const float level = elapsed == kReferencePeriod ? kLevelFall : std::pow(kLevelFall, periods);
	const float hold = elapsed == kReferencePeriod ? kHoldFall : std::pow(kHoldFall, periods);
	fValues.leftLevel *= level;
	fValues.rightLevel *= level;
	fValues.leftHold *= hold;
	fValues.rightHold *= hold;
}

float LevelToAttenuation(float level)
{
	// Written negated so that NaN lands here too.
	if (!(level >= 0.0001f))
		return 1000.0f;
	return 20.0f * std::log10(1.0f / level);
}

int32 LitSegments(float level, int32 cells)
{
	if (cells < 1)
		return 0;
	return Segments(level, cells);
}

int32 HoldSegment(float hold, int32 cells)
{
	if (cells < 1)
		return 0;
	const int32 h = Segments(hold, cells);
	// A full hold on 20 cells gives 20, capped to 19.
	return h >= cells ? cells - 1 : h;
}
