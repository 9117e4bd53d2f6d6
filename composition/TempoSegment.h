// One stretch of a composition's tempo map with a constant tempo and meter.
#pragma once

#include "framework/PTypes.h"

class StructureUnit;

struct TempoSegment {
	// The device sample rate with the playback speed applied; the same in every segment of a map.
	int32 fSamplesPerSecond;
	// Ticks (256 per beat).
	int32 fStartTick;
	int32 fLength;
	// Beats per minute, above 0.
	float fTempo;
	int32 fBeatsPerBar;
	// The unit whose tempo or meter starts the segment (the root for the first one); not owned.
	StructureUnit* fUnit;
	// Samples: the sum of the sample lengths of all earlier segments, and this one's length.
	int64 fStartTime;
	int64 fSampleLength;
};
