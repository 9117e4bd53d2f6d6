// Time values: frame-count conversions, packed timecodes and the timecode and duration texts.
#include "PTime.h"

#include <cmath>
#include <cstdio>

namespace {

// Converts between microseconds, frame counts and texts, with FrameRate supplying the frames per
// second for a code. Splitting into hours, minutes and seconds is done in whole integers; only the
// frame or hundredth part goes through floating point, where a small 0.05 is added before cutting,
// so results just under a whole number are not lost. CutToInt64 guards those conversions, and
// FinishText turns snprintf results into the lengths the text methods return.
constexpr int64 kMicrosPerHour = 3600000000LL;
constexpr int64 kMicrosPerMinute = 60000000LL;
constexpr int64 kMicrosPerSecond = 1000000LL;

// The rates and factors are single-precision values used in double-precision arithmetic.
constexpr double kHundredthsFactor = (double)0.0001f;
// As a float this is slightly below one millionth: 500000 microseconds at 30 frames per second
// give about 14.9999999, which only the added 0.05 lifts to frame 15.
constexpr double kFramesFactor = (double)0.000001f;

struct SplitTime {
	int64 hours;
	int64 minutes;
	int64 seconds;
	int64 last;  // frames, or hundredths for code 0
};

// Cuts toward zero; out-of-range values saturate and NaN gives 0, where a bare cast would be
// undefined.
int64 CutToInt64(double value)
{
	if (std::isnan(value))
		return 0;
	// Both bounds lie a little inside the 64-bit range, so whatever reaches the cast fits.
	if (value >= 9.2e18)
		return INT64_MAX;
	if (value <= -9.2e18)
		return INT64_MIN;
	return (int64)value;
}

// Covers the P_TIMECODE_ values. The custom code counts as known whatever its rate, so
// SetFromFrames tests the rate as well.
bool KnownCode(int32 code)
{
	return code >= 0 && code <= 9;
}

// Callers pass values of 0 or more. For example, 3723500000 at code P_TIMECODE_25 gives 1 hour, 2
// minutes, 3 seconds and frame 12 (12.5 plus 0.05, cut).
SplitTime Split(int64 value, int32 code, float rate)
{
	SplitTime split;
	split.hours = value / kMicrosPerHour;
	int64 rest = value % kMicrosPerHour;
	split.minutes = rest / kMicrosPerMinute;
	rest %= kMicrosPerMinute;
	split.seconds = rest / kMicrosPerSecond;
	int64 micros = rest % kMicrosPerSecond;
	if (code == P_TIMECODE_HUNDREDTHS)
		split.last = CutToInt64((double)micros * kHundredthsFactor + 0.05);
	else
		split.last = CutToInt64(
			(double)PTime::FrameRate(code, rate) * (double)micros * kFramesFactor + 0.05);
	return split;
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal integer as the C library's atoi does (leading blanks, a sign, digits),
// kept within 32 bits.
int64 ReadInteger(const char* text)
{
	while (IsBlank(*text))
		text++;
	bool negative = false;
	if (*text == '+' || *text == '-')
		negative = *text++ == '-';
	int64 value = 0;
	while (*text >= '0' && *text <= '9') {
		// Growth stops once the value passes the 32-bit limit, so a long run of digits cannot
		// overflow 64 bits; the clamp below then turns 2147483648 into 2147483647.
		if (value <= INT32_MAX)
			value = value * 10 + (*text - '0');
		text++;
	}
	if (value > INT32_MAX)
		value = negative ? -(int64)INT32_MAX - 1 : INT32_MAX;
	else if (negative)
		value = -value;
	return value;
}

const char* SkipDigits(const char* text)
{
	while (*text >= '0' && *text <= '9')
		text++;
	return text;
}

// snprintf returns the length the full text would have had, so a cut text reports size - 1: 11
// characters into a buffer of 6 give 5. The size must not be 0, which callers check first.
size_t FinishText(int written, size_t size)
{
	if (written < 0)
		return 0;
	return (size_t)written < size ? (size_t)written : size - 1;
}

}  // namespace

PTime::PTime(const char* timecode, float rate) : fValue(0)
{
	SetFromTimecode(timecode, rate);
}

PTime::PTime(int64 frames, int32 code, float rate) : fValue(0)
{
	// The result is dropped; a refused conversion leaves the 0 set by the initializer.
	SetFromFrames(frames, code, rate);
}

float PTime::FrameRate(int32 code, float rate)
{
	switch (code) {
		case P_TIMECODE_HUNDREDTHS:
		case P_TIMECODE_100:
			return 100.0f;
		case P_TIMECODE_CUSTOM:
			return rate;
		case P_TIMECODE_75:
			return 75.0f;
		case P_TIMECODE_30:
			return 30.0f;
		case P_TIMECODE_2997:
		case P_TIMECODE_2997_ALT:
			return 29.97f;
		case P_TIMECODE_25:
			return 25.0f;
		case P_TIMECODE_24:
			return 24.0f;
		case P_TIMECODE_18:
			return 18.0f;
		default:
			return 0.0f;
	}
}

// The character after the seconds selects the format: "00:01:02.50" gives 62500000 and ignores the
// rate, while "00:00:10:12" at 24 gives 10500000. The value is stored even when the result is
// false, so "5" leaves five hours.
bool PTime::SetFromTimecode(const char* text, float rate)
{
	// fields[0..3]: hours, minutes, seconds, last field. The text is read number by number;
	// a text that ends early leaves the missing numbers at 0 instead of reading past its end.
	int64 fields[4] = {0, 0, 0, 0};
	bool complete = false;
	bool hundredths = false;
	const char* position = text;
	if (position != nullptr) {
		int32 n = 0;
		for (; n < 3; n++) {
			fields[n] = ReadInteger(position);
			position = SkipDigits(position);
			if (*position == '\0')
				break;
			if (n == 2)
				hundredths = *position == '.';
			position++;
		}
		if (n == 3) {
			fields[3] = ReadInteger(position);
			complete = true;
		}
	}

	// Unsigned arithmetic makes huge fields wrap around, where signed overflow would be undefined.
	uint64 seconds = (uint64)fields[0] * 3600 + (uint64)fields[1] * 60 + (uint64)fields[2];
	uint64 value = seconds * (uint64)kMicrosPerSecond;
	if (hundredths) {
		value += (uint64)fields[3] * 10000;
	} else if (rate > 0.0f) {
		value += (uint64)CutToInt64((double)fields[3] * 1000000.0 / (double)rate);
	} else if (fields[3] != 0) {
		// Frames cannot be converted without a positive rate; hours, minutes and seconds are still
		// stored.
		complete = false;
	}
	fValue = (int64)value;
	return complete;
}

bool PTime::SetFromFrames(int64 count, int32 code, float rate)
{
	float framesPerSecond = FrameRate(code, rate);
	// Written as a negated comparison so that a NaN custom rate is refused too.
	if (!KnownCode(code) || !(framesPerSecond > 0.0f))
		return false;
	fValue = CutToInt64((double)count * 1000000.0 / (double)framesPerSecond + 0.05);
	return true;
}

uint32 PTime::PackedTimecode(int32 code, float rate) const
{
	if (fValue < 0 || !KnownCode(code))
		return 0;
	SplitTime split = Split(fValue, code, rate);
	// Clamped because larger hours would lose their high bits in the shift: 300 hours pack as 255.
	// The masks below keep the other fields out of their neighbours' bytes.
	uint32 hours = split.hours > 255 ? 255 : (uint32)split.hours;
	return (hours << 24) | (((uint32)split.minutes & 0xFF) << 16)
		| (((uint32)split.seconds & 0xFF) << 8) | ((uint32)split.last & 0xFF);
}

size_t PTime::ToTimecodeText(char* buffer, size_t size, int32 code, float rate) const
{
	if (buffer == nullptr || size == 0)
		return 0;
	int written;
	// A negative value is replaced by 0 just for the split; the dashes are printed instead of its
	// fields.
	SplitTime split = Split(fValue < 0 ? 0 : fValue, code, rate);
	if (fValue < 0 || split.hours > 99 || !KnownCode(code)) {
		written = snprintf(buffer, size, "%s",
			code == P_TIMECODE_HUNDREDTHS ? "--:--:--.--" : "--:--:--:--");
	} else {
		written = snprintf(buffer, size,
			code == P_TIMECODE_HUNDREDTHS ? "%02lld:%02lld:%02lld.%02lld"
										  : "%02lld:%02lld:%02lld:%02lld",
			(long long)split.hours, (long long)split.minutes, (long long)split.seconds,
			(long long)split.last);
	}
	return FinishText(written, size);
}

size_t PTime::ToDurationText(char* buffer, size_t size) const
{
	if (buffer == nullptr || size == 0)
		return 0;
	if (fValue < 0)
		return FinishText(snprintf(buffer, size, "--:--:--"), size);

	long long hours = fValue / kMicrosPerHour;
	long long minutes = (fValue % kMicrosPerHour) / kMicrosPerMinute;
	long long seconds = (fValue % kMicrosPerMinute) / kMicrosPerSecond;
	// Zero takes the singular, as in "0 sec".
	auto plural = [](long long n) { return n >= 2 ? "s" : ""; };
	int written;
	// Leading zero units are left out but inner ones stay, and fractions of a second are cut:
	// 59999999 gives "59 secs".
	if (hours > 0) {
		written = snprintf(buffer, size, "%lld hour%s %lld min%s %lld sec%s", hours, plural(hours),
			minutes, plural(minutes), seconds, plural(seconds));
	} else if (minutes > 0) {
		written = snprintf(buffer, size, "%lld min%s %lld sec%s", minutes, plural(minutes), seconds,
			plural(seconds));
	} else {
		written = snprintf(buffer, size, "%lld sec%s", seconds, plural(seconds));
	}
	return FinishText(written, size);
}

int64 PTime::ToFrames(int32 code, float rate) const
{
	if (!KnownCode(code))
		return 0;
	// The 0.05 lets frame counts survive the trip through whole microseconds: frame 1 at 30 is
	// stored as 33333, which comes back as 0.99999 and would otherwise be cut to 0.
	return CutToInt64((double)fValue * (double)FrameRate(code, rate) / 1000000.0 + 0.05);
}

int64 PTime::ToFramesRounded(int32 code, float rate) const
{
	if (!KnownCode(code))
		return 0;
	// Rounds halves up for positive values: 50000 at 30 frames per second is 1.5, giving 2 here
	// but 1 from ToFrames.
	return CutToInt64((double)fValue * (double)FrameRate(code, rate) / 1000000.0 + 0.5);
}
