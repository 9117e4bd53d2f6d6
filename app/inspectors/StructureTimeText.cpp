// Beats, measures, clock times and timecodes of structure units.
#include "StructureTimeText.h"

#include <cstdio>

#include "app/songview/Timecode.h"
#include "composition/Composition.h"
#include "phrases/TickGrid.h"

namespace {

// Writes a tick position or length as beats, as measures and beats, or as a time worked out from
// the composition's sample times and passed to Timecode in hundredths of a second.
constexpr int32 kDropFrameRate = 29;

int32 FrameRate(int32 format)
{
	switch (format) {
		case kTimeClock:
			return 100;
		case kTimeSmpte24:
			return 24;
		case kTimeSmpte25:
			return 25;
		case kTimeSmpte2997:
			return kDropFrameRate;
		default:
			return 30;
	}
}

uint64 Hundredths(uint64 samples, int32 sampleRate)
{
	return sampleRate > 0 ? samples * 1000 / (uint64)sampleRate / 10 : 0;
}

}  // namespace

void FormatStructureTime(char* out, size_t size, int32 format, int32 start, int32 length,
	bool duration, const Composition* composition, int32 beatsPerBar, int32 sampleRate)
{
	const int32 ticks = duration ? length : start;
	if (format <= kTimeBeats) {
		// Positions count from 1 and lengths from 0: 512 ticks give "3" as a position and "2" as a
		// length.
		snprintf(out, size, "%.0f", (float)ticks / kTicksPerBeat + (duration ? 0.0f : 1.0f));
		return;
	}
	if (format == kTimeMeasuresBeats) {
		const int32 beats = ticks / kTicksPerBeat;
		const int32 perBar = beatsPerBar > 0 ? beatsPerBar : 4;
		const int32 bar = beats / perBar;
		const int32 beat = beats - perBar * bar;
		snprintf(out, size, "%d.%d", bar + (duration ? 0 : 1), beat + (duration ? 0 : 1));
		return;
	}
	uint64 samples = 0;
	if (composition != nullptr) {
		const uint64 from = (uint64)composition->TickToTime(start);
		// Both ends are converted, because the same number of ticks can last longer or shorter
		// depending on the tempo where it starts.
		samples = duration ? (uint64)composition->TickToTime(start + length) - from : from;
	}
	// A frame rate of 100 gives hundredths of a second.
	(void)Timecode::Format(out, size, (int64)Hundredths(samples, sampleRate), FrameRate(format));
}
