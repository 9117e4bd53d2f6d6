// The four levels of a stereo peak meter: raised by the meter feed, decayed by elapsed time.
#pragma once

#include <mutex>

#include "framework/PTypes.h"

// The level and hold falls are given per reference period of 50 ms (the meter feed's rate), so
// the meter falls at the same speed however often it is repainted.
class UIPeakLevels {
public:
	static constexpr int64 kReferencePeriod = 50000;
	static constexpr float kLevelFall = 0.6f;
	static constexpr float kHoldFall = 0.9f;
	// A longer pause than this counts as this long (the bars are at rest well before).
	static constexpr int64 kLongestPause = 10000000;

	struct Snapshot {
		float leftLevel = 0;
		float leftHold = 0;
		float rightLevel = 0;
		float rightHold = 0;
	};

	// Raises each value to the new one where it is higher; NaN changes nothing. Any thread.
	void SetLevels(float left, float right);
	// The values to draw; then lets them fall by the time since the previous call (one
	// reference period for the first call). now is in microseconds of a monotonic clock.
	Snapshot TakeForDrawing(int64 now);
	Snapshot Current() const;
	// Lets the values fall as after elapsed microseconds.
	void Decay(int64 elapsed);
	// Whether the values last taken for drawing lie below the scale and none has risen since:
	// the meter shows empty bars and stays so until a level comes.
	bool ShownAtRest() const;

private:
	void _Decay(int64 elapsed);

	mutable std::mutex fLock;
	Snapshot fValues;
	int64 fLastDrawing = -1;
	bool fShownAtRest = true;
};

// Distance below full scale in decibels, positive; 1000 for levels below 0.0001.
float LevelToAttenuation(float level);
// The segments lit by a level on a meter of cells segments (1 .. cells).
int32 LitSegments(float level, int32 cells);
// The segment of the hold mark (1 .. cells - 1).
int32 HoldSegment(float hold, int32 cells);
