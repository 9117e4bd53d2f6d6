// Time values (signed 64-bit microseconds) with frame counts, packed timecodes and timecode texts.
#pragma once

#include <cstddef>

#include "PTypes.h"

// Frame-rate codes of the timecode conversions; code 1 uses the rate passed with it.
enum {
	P_TIMECODE_HUNDREDTHS = 0,
	P_TIMECODE_CUSTOM = 1,
	P_TIMECODE_100 = 2,
	P_TIMECODE_75 = 3,
	P_TIMECODE_30 = 4,
	P_TIMECODE_2997 = 5,
	P_TIMECODE_2997_ALT = 6,
	P_TIMECODE_25 = 7,
	P_TIMECODE_24 = 8,
	P_TIMECODE_18 = 9,
};

class PTime {
public:
	// Large enough for every timecode and duration text.
	static constexpr size_t kTextSize = 64;

	constexpr PTime() : fValue(0) {}
	constexpr PTime(int64 microseconds) : fValue(microseconds) {}
	PTime(const char* timecode, float rate);
	PTime(int64 frames, int32 code, float rate);

	constexpr int64 Value() const { return fValue; }
	void SetValue(int64 microseconds) { fValue = microseconds; }

	// Reads "hh:mm:ss:ff" (frames at rate) or "hh:mm:ss.hh" (hundredths); any single character
	// separates the numbers. A null text or one with fewer than four numbers gives false and
	// takes the missing numbers as 0.
	bool SetFromTimecode(const char* text, float rate);
	// The count times 1,000,000 divided by the code's rate, plus 0.05, cut toward zero.
	// An unknown code (or a custom rate of 0 or less) leaves the value unchanged and gives false.
	bool SetFromFrames(int64 count, int32 code, float rate);

	// Hours (at most 255), minutes, seconds and frames in 8 bits each; 0 for a negative value
	// or an unknown code.
	uint32 PackedTimecode(int32 code, float rate) const;
	// "hh:mm:ss:ff", or "hh:mm:ss.hh" for code 0; dashes for a negative value, more than 99
	// hours or an unknown code. Returns the text's length.
	size_t ToTimecodeText(char* buffer, size_t size, int32 code, float rate) const;
	// "1 hour 0 min 5 secs", "2 mins 1 sec", "0 sec"; "--:--:--" for a negative value.
	size_t ToDurationText(char* buffer, size_t size) const;
	template <size_t N>
	size_t ToTimecodeText(char (&buffer)[N], int32 code, float rate) const
	{
		return ToTimecodeText(buffer, N, code, rate);
	}
	template <size_t N>
	size_t ToDurationText(char (&buffer)[N]) const
	{
		return ToDurationText(buffer, N);
	}

	// The value times the rate divided by 1,000,000, plus 0.05 (ToFramesRounded: plus 0.5),
	// cut toward zero; 0 for an unknown code.
	int64 ToFrames(int32 code, float rate) const;
	int64 ToFramesRounded(int32 code, float rate) const;

	// The frames per second of a code (rate for code 1); 0 for an unknown code.
	static float FrameRate(int32 code, float rate);

	constexpr bool operator==(const PTime& other) const { return fValue == other.fValue; }
	constexpr bool operator!=(const PTime& other) const { return fValue != other.fValue; }
	constexpr bool operator<(const PTime& other) const { return fValue < other.fValue; }
	constexpr bool operator<=(const PTime& other) const { return fValue <= other.fValue; }
	constexpr bool operator>(const PTime& other) const { return fValue > other.fValue; }
	constexpr bool operator>=(const PTime& other) const { return fValue >= other.fValue; }
	// Wrap around in 64 bits.
	constexpr PTime operator+(const PTime& other) const
	{
		return PTime((int64)((uint64)fValue + (uint64)other.fValue));
	}
	constexpr PTime operator-(const PTime& other) const
	{
		return PTime((int64)((uint64)fValue - (uint64)other.fValue));
	}

private:
	int64 fValue;
};
