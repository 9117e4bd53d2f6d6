// The texts of the structure and timeline inspectors' time display formats: a start position or
// a length in ticks written as beats, measures and beats, a clock time or an SMPTE timecode.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Composition;

// Display formats by number; -1 hides an optional value (the length).
enum StructureTimeFormat : int32 {
	kTimeHidden = -1,
	kTimeBeats = 0,
	kTimeMeasuresBeats = 1,
	kTimeClock = 2,
	kTimeSmpte24 = 3,
	kTimeSmpte25 = 4,
	kTimeSmpte2997 = 5,
	kTimeSmpte30 = 6,  // and every format above
};

// A position or a length (duration = true) of the composition in a format. Measures count whole
// beats against beatsPerBar; the clock formats take the sample times of the composition's tempo
// map at sampleRate. Formats below 0 are written as beats.
void FormatStructureTime(char* out, size_t size, int32 format, int32 start, int32 length,
	bool duration, const Composition* composition, int32 beatsPerBar, int32 sampleRate);
