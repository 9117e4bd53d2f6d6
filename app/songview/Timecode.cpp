// SMPTE timecode: milliseconds of a timecode and the timecode text of a time.
#include "Timecode.h"

#include <cstdio>

namespace {

constexpr int32 kDropFrameRate = 29;
constexpr int32 kNominalDropRate = 30;
// Frames of ten minutes at 29.97, of one minute with its two dropped numbers, and those two.
constexpr int64 kFramesPerTenMinutes = 17982;
constexpr int64 kFramesPerDroppedMinute = 1798;
constexpr int64 kDroppedPerMinute = 2;
constexpr int64 kDroppedPerTenMinutes = 18;

}  // namespace

namespace Timecode {

int64 ToMilliseconds(int32 hours, int32 minutes, int32 seconds, int32 frames, int32 rate)
{
	if (rate == kDropFrameRate)
		rate = kNominalDropRate;
	if (rate <= 0)
		return 0;
	const int32 wholeSeconds = hours * 3600 + minutes * 60 + seconds;
	return (int64)wholeSeconds * 1000 + (int64)frames * 1000 / rate;
}

char* Format(char* text, size_t size, int64 centiseconds, int32 rate)
{
	if (text == nullptr || size == 0)
		return text;
	const bool dropFrame = rate == kDropFrameRate;
	if (dropFrame)
		rate = kNominalDropRate;
	if (rate <= 0) {
		text[0] = '\0';
		return text;
	}
	int64 frames = (int64)rate * centiseconds / 100;
	if (dropFrame) {
		const int64 inTenMinutes = (int16)((frames - 2) % kFramesPerTenMinutes);
		frames += kDroppedPerTenMinutes * (frames / kFramesPerTenMinutes);
		if (inTenMinutes >= kFramesPerDroppedMinute && inTenMinutes < kFramesPerTenMinutes - 2)
			frames += kDroppedPerMinute * (inTenMinutes / kFramesPerDroppedMinute);
	}
	const int64 seconds = frames / rate;
	snprintf(text, size, "%02d:%02d:%02d:%02d", (int)(seconds / 3600), (int)(seconds % 3600 / 60),
		(int)(seconds % 60), (int)(frames % rate));
	return text;
}

}  // namespace Timecode
