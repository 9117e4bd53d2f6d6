// The thirteen time display formats in which positions are shown and typed: beats, measures and
// beats, clock times and SMPTE timecodes. Measures count the beats per bar of the root unit; the
// clock formats go through the composition's tempo map at the audio output's sample rate.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Composition;

enum TimecodeFormat : int32 {
	kTimeBeatsHundredths = 0,
	kTimeBeatsTicks = 1,
	kTimeMeasuresBeatsHundredths = 2,
	kTimeMeasuresBeatsTicks = 3,
	kTimeMeasuresBeats16thsTicks = 4,
	kTimeMinutesHundredths = 5,
	kTimeMinutesThousandths = 6,
	kTimeHoursHundredths = 7,
	kTimeHoursThousandths = 8,
	kTimeSmpte24Fps = 9,
	kTimeSmpte25Fps = 10,
	kTimeSmpte2997Fps = 11,
	kTimeSmpte30Fps = 12,
};

constexpr int32 kTimeFormatCount = 13;
// Formats below this one are the primary formats (bars and beats), the others secondary.
constexpr int32 kFirstSecondaryTimeFormat = kTimeMinutesHundredths;
constexpr int32 kDefaultPrimaryTimeFormat = kTimeBeatsHundredths;
constexpr int32 kDefaultSecondaryTimeFormat = kTimeHoursThousandths;
// Room for any text of any format.
constexpr size_t kTimecodeTextSize = 40;

// The format's menu text; null outside 0 to 12.
const char* TimecodeFormatName(int32 format);

// A position as text: "???" for a format outside 0 to 12. With a null composition the meter is
// 4/4 and the tempo 120 beats per minute. The clock formats read the tempo map, built at the
// audio output's rate (AudioSampleRate). Song lock held; returns text.
char* FormatTimecodeIn(Composition* composition, char* text, size_t size, int32 tick, int32 format);
// The position a text names: any text gives one (fields it lacks are 0); 0 for a format outside
// 0 to 12. Song lock held.
int32 ParseTimecodeIn(Composition* composition, const char* text, int32 format);

// The same for the editor's open composition; they take the song lock themselves. Any thread that may take it.
char* FormatTimecode(char* text, size_t size, int32 tick, int32 format);
int32 ParseTimecode(const char* text, int32 format);
