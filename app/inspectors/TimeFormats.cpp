// Positions as text in the time display formats, and back.
#include "TimeFormats.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/songview/Timecode.h"
#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"

namespace {

// Converts ticks to text and typed text back to ticks. The beat formats are plain arithmetic on
// 256 ticks per beat and the beats per bar; the clock and SMPTE formats go through milliseconds,
// using the composition's tempo map or a fixed tempo when there is no composition or sample rate.
// FormatTimecodeIn and ParseTimecodeIn do the work on a composition whose lock the caller holds,
// and the two shorter functions open the song around them. Shown measures, beats and 16ths count
// from 1, ticks and clock fields from 0.
constexpr int32 kTicksPerBeat = 256;
constexpr int32 kTicksPer16th = 64;
// Without a composition: 120 beats per minute.
constexpr int64 kDefaultTicksPerMinute = 120 * kTicksPerBeat;

// Indexed directly by TimecodeFormat, so the order must follow the enum.
const char* const kFormatNames[kTimeFormatCount] = {
	"Beats.hundredths",
	"Beats.ticks",
	"Measures.Beats.hundredths",
	"Measures.Beats.ticks",
	"Measures.Beats.16ths.ticks",
	"Minutes:Seconds.hundredths",
	"Minutes:Seconds.thousandths",
	"Hours:Minutes:Seconds.hundredths",
	"Hours:Minutes:Seconds.thousandths",
	"SMPTE 24 fps",
	"SMPTE 25 fps",
	"SMPTE 29.97 fps",
	"SMPTE 30 fps",
};

// A typed field never grows past this, so that no product of fields overflows.
constexpr int64 kFieldLimit = 999999999;

int32 BeatsPerBar(Composition* composition)
{
	if (composition == nullptr || composition->RootUnit() == nullptr)
		return kDefaultUnitBeatsPerBar;
	const int32 beats = composition->RootUnit()->InheritedBeatsPerBar();
	// Never below 1, since FormatTimecodeIn divides by it.
	return beats >= 1 ? beats : 1;
}

int32 FrameRateCode(int32 format)
{
	switch (format) {
		case kTimeSmpte24Fps:
			return 24;
		case kTimeSmpte25Fps:
			return 25;
		case kTimeSmpte2997Fps:
			return 29;
		default:
			return 30;
	}
}

int32 ClampToTick(int64 value)
{
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return (int32)value;
}

int64 Milliseconds(Composition* composition, int32 tick)
{
	const int32 sampleRate = AudioSampleRate();
	int64 ms;
	if (composition != nullptr && sampleRate > 0)
		ms = composition->TickToTime(tick) * 1000 / sampleRate;
	else
		ms = (int64)tick * 60000 / kDefaultTicksPerMinute;
	// Before the song's start the clock stands at its start.
	return ms > 0 ? ms : 0;
}

int32 TickOfMilliseconds(Composition* composition, int64 ms)
{
	const int32 sampleRate = AudioSampleRate();
	if (composition != nullptr && sampleRate > 0)
		return composition->TimeToTick(ms * sampleRate / 1000);
	return ClampToTick(ms * kDefaultTicksPerMinute / 60000);
}

// Up to four runs of digits; every other character only separates them.
void ReadFields(const char* text, int64 fields[4])
{
	for (int32 i = 0; i < 4; i++)
		fields[i] = 0;
	int32 count = 0;
	for (const char* c = text; c != nullptr && *c != '\0' && count < 4;) {
		if (!isdigit((unsigned char)*c)) {
			c++;
			continue;
		}
		int64 value = 0;
		// The loop runs through all digits of the run even once the value is past the limit;
		// otherwise the leftover digits would be read as the next field.
		for (; isdigit((unsigned char)*c); c++) {
			if (value <= kFieldLimit)
				value = value * 10 + (*c - '0');
		}
		fields[count++] = value < kFieldLimit ? value : kFieldLimit;
	}
}

int32 ParseBeats(const char* text)
{
	const float value = text != nullptr ? strtof(text, nullptr) : 0.0f;
	// Beats are shown from 1, so "3.50" is (3.5 - 1) * 256 = 640 ticks.
	const float ticks = (value - 1.0f) * (float)kTicksPerBeat;
	// Nothing outside the tick range reaches the conversion.
	if (std::isnan(ticks))
		return 0;
	// As a float INT32_MAX rounds up to 2^31, which no int32 holds, so the comparison has to
	// include equality.
	if (ticks >= (float)INT32_MAX)
		return INT32_MAX;
	if (ticks <= (float)INT32_MIN)
		return INT32_MIN;
	return (int32)ticks;
}

int64 Smaller(int64 value, int64 limit)
{
	return value < limit ? value : limit;
}

// The editor's open composition for one conversion, its song lock held meanwhile; null without
// an editor or when the lock cannot be had.
struct OpenComposition {
	OpenComposition() : composition(read.Song()) {}

	// Must stay declared before composition, whose initializer calls it: members are initialized
	// in the order of declaration.
	SongRead read;
	Composition* composition;
};

}  // namespace

const char* TimecodeFormatName(int32 format)
{
	if (format < 0 || format >= kTimeFormatCount)
		return nullptr;
	return kFormatNames[format];
}

char* FormatTimecodeIn(Composition* composition, char* text, size_t size, int32 tick, int32 format)
{
	if (text == nullptr || size == 0)
		return text;
	// The shift rounds down and the mask is never negative, so the two agree before the start as
	// well: tick -64 is beat -1 plus 192 ticks, shown as "0.192".
	const int32 beat = tick >> 8;
	const int32 inBeat = tick & 255;
	const int32 perBar = BeatsPerBar(composition);
	const int32 measure = beat / perBar;
	const int32 beatInBar = beat - perBar * measure;
	switch (format) {
		case kTimeBeatsHundredths:
			snprintf(text, size, "%.2f", 1.0 + (double)(float)tick / kTicksPerBeat);
			return text;
		case kTimeBeatsTicks:
			snprintf(text, size, "%d.%03d", beat + 1, inBeat);
			return text;
		case kTimeMeasuresBeatsHundredths:
			// The cast cuts off instead of rounding, so tick 255 of a beat shows 99 and never 100.
			snprintf(text, size, "%d.%d.%02d", measure + 1, beatInBar + 1,
				(int)(100.0 * inBeat / kTicksPerBeat));
			return text;
		case kTimeMeasuresBeatsTicks:
			snprintf(text, size, "%d.%d.%03d", measure + 1, beatInBar + 1, inBeat);
			return text;
		case kTimeMeasuresBeats16thsTicks:
			// In 4/4, tick 1736 is beat 6 plus 200 ticks: measure 2, beat 3, 16th 4 with 8 ticks
			// over, or "0002.03.04.08". ParseTimecodeIn turns that back into 1536 + 3 * 64 + 8 =
			// 1736.
			snprintf(text, size, "%04d.%02d.%02d.%02d", measure + 1, beatInBar + 1,
				(inBeat >> 6) + 1, inBeat & 63);
			return text;
		default:
			break;
	}
	if (format < kTimeMinutesHundredths || format > kTimeSmpte30Fps) {
		snprintf(text, size, "???");
		return text;
	}
	const int64 ms = Milliseconds(composition, tick);
	if (format >= kTimeSmpte24Fps)
		return Timecode::Format(text, size, ms / 10, FrameRateCode(format));
	const bool hours = format == kTimeHoursHundredths || format == kTimeHoursThousandths;
	// Without an hour field the minutes run on past 59: 3723456 ms is "62:03.456" in minutes and
	// "01:02:03.456" in hours.
	const int64 hour = hours ? ms / 3600000 : 0;
	const int64 rest = ms - hour * 3600000;
	const int64 minutes = rest / 60000;
	const int64 seconds = (rest - minutes * 60000) / 1000;
	const int64 part = rest - minutes * 60000 - seconds * 1000;
	switch (format) {
		case kTimeMinutesHundredths:
			snprintf(text, size, "%d:%02d.%02d", (int)minutes, (int)seconds, (int)(part / 10));
			break;
		case kTimeMinutesThousandths:
			snprintf(text, size, "%d:%02d.%03d", (int)minutes, (int)seconds, (int)part);
			break;
		case kTimeHoursHundredths:
			snprintf(text, size, "%02d:%02d:%02d.%02d", (int)hour, (int)minutes, (int)seconds,
				(int)(part / 10));
			break;
		default:
			snprintf(text, size, "%02d:%02d:%02d.%03d", (int)hour, (int)minutes, (int)seconds,
				(int)part);
			break;
	}
	return text;
}

int32 ParseTimecodeIn(Composition* composition, const char* text, int32 format)
{
	if (format < 0 || format >= kTimeFormatCount)
		return 0;
	if (format == kTimeBeatsHundredths)
		return ParseBeats(text);
	int64 f[4];
	ReadFields(text, f);
	const int64 perBar = BeatsPerBar(composition);
	const int64 beatStart = ((f[0] - 1) * perBar + (f[1] - 1)) * kTicksPerBeat;
	switch (format) {
		case kTimeBeatsTicks:
			// The last field is capped so that it cannot spill into the next beat: "2.300" gives
			// 256 + 255 = 511. The measure formats cap their hundredths, 16ths and ticks in the
			// same way.
			return ClampToTick((f[0] - 1) * kTicksPerBeat + Smaller(f[1], 255));
		case kTimeMeasuresBeatsHundredths:
			return ClampToTick(beatStart + Smaller(f[2], 99) * kTicksPerBeat / 100);
		case kTimeMeasuresBeatsTicks:
			return ClampToTick(beatStart + Smaller(f[2], 255));
		case kTimeMeasuresBeats16thsTicks:
			return ClampToTick(
				beatStart + (Smaller(f[2], 4) - 1) * kTicksPer16th + Smaller(f[3], 63));
		default:
			break;
	}
	int64 ms;
	switch (format) {
		case kTimeMinutesHundredths:
			ms = (f[0] * 60 + f[1]) * 1000 + f[2] * 10;
			break;
		case kTimeMinutesThousandths:
			ms = (f[0] * 60 + f[1]) * 1000 + f[2];
			break;
		case kTimeHoursHundredths:
			ms = (f[0] * 3600 + f[1] * 60 + f[2]) * 1000 + f[3] * 10;
			break;
		case kTimeHoursThousandths:
			ms = (f[0] * 3600 + f[1] * 60 + f[2]) * 1000 + f[3];
			break;
		default:
			// The casts lose nothing, as ReadFields caps each field at 999999999.
			ms = Timecode::ToMilliseconds((int32)f[0], (int32)f[1], (int32)f[2], (int32)f[3],
				FrameRateCode(format));
			break;
	}
	return TickOfMilliseconds(composition, ms);
}

char* FormatTimecode(char* text, size_t size, int32 tick, int32 format)
{
	OpenComposition open;
	return FormatTimecodeIn(open.composition, text, size, tick, format);
}

int32 ParseTimecode(const char* text, int32 format)
{
	OpenComposition open;
	return ParseTimecodeIn(open.composition, text, format);
}
