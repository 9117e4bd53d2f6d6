// Tests of time values: timecode parsing, frame conversions, the packed word and the texts.
#include "PTime.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The rate matters only to codes that carry none of their own, so most callers leave it 0.
std::string Timecode(int64 value, int32 code, float rate = 0)
{
	char text[PTime::kTextSize];
	PTime(value).ToTimecodeText(text, code, rate);
	return text;
}

std::string Duration(int64 value)
{
	char text[PTime::kTextSize];
	PTime(value).ToDurationText(text);
	return text;
}

}  // namespace

TEST(PTimeTest, ParsesFramesAndHundredths)
{
	struct Case {
		const char* text;
		float rate;
		int64 expected;
	};
	// 01:02:03 is 3600 + 120 + 3 = 3723 seconds, and 15 frames at 30 per second add 500000
	// microseconds. One frame at rate 3 lasts 333333.3 microseconds and loses its fraction.
	const Case cases[] = {
		{"01:02:03:15", 30, 3723500000LL},
		{"01:02:03.50", 30, 3723500000LL},
		{"10:00:00:00", 25, 36000000000LL},
		{"00:00:01:01", 3, 1333333},
		// Any single character separates; a "." before the last number means hundredths.
		{"1;2;3;4", 25, 3723160000LL},
		// A leading blank is taken for the separator after the hours: 1 h, 1 min, 2 s, 3 frames.
		{" 01:02:03:04", 25, 3662120000LL},
	};
	for (const Case& c : cases) {
		PTime time(0);
		EXPECT_TRUE(time.SetFromTimecode(c.text, c.rate)) << c.text;
		EXPECT_EQ(time.Value(), c.expected) << c.text;
		// The constructor must parse exactly as SetFromTimecode does, though it has no result to
		// report an incomplete text.
		EXPECT_EQ(PTime(c.text, c.rate).Value(), c.expected) << c.text;
	}
}

TEST(PTimeTest, IncompleteTimecodesTakeMissingFieldsAsZero)
{
	PTime time;
	// False does not mean the value is untouched: the fields found are stored, here 3600 + 120 =
	// 3720 seconds. Callers that want to keep the old time must save it first.
	EXPECT_FALSE(time.SetFromTimecode("01:02", 30));
	EXPECT_EQ(time.Value(), 3720000000LL);
	EXPECT_FALSE(time.SetFromTimecode("01:02:03", 30));
	EXPECT_EQ(time.Value(), 3723000000LL);
	EXPECT_FALSE(time.SetFromTimecode("", 30));
	EXPECT_EQ(time.Value(), 0);
	EXPECT_FALSE(time.SetFromTimecode(nullptr, 30));
	EXPECT_FALSE(time.SetFromTimecode("00:00:01:05", 0));  // no rate for the frames
	// The frames are dropped for want of a rate, but the one second before them stays.
	EXPECT_EQ(time.Value(), 1000000);
}

TEST(PTimeTest, FrameConversions)
{
	// Half a second at 25 is 12.5 frames: ToFrames adds 0.05 and cuts 12.55 to 12, while
	// ToFramesRounded goes up to 13.
	EXPECT_EQ(PTime(500000).ToFrames(P_TIMECODE_25, 0), 12);
	EXPECT_EQ(PTime(500000).ToFramesRounded(P_TIMECODE_25, 0), 13);
	EXPECT_EQ(PTime(1000000).ToFrames(P_TIMECODE_2997, 0), 30);  // 29.97 + 0.05
	// 0.99 x 29.97 + 0.05 is about 29.72, still frame 29.
	EXPECT_EQ(PTime(990000).ToFrames(P_TIMECODE_2997, 0), 29);
	EXPECT_EQ(PTime(1000000).ToFrames(P_TIMECODE_CUSTOM, 48.0f), 48);
	// A code that names no rate gives 0 frames.
	EXPECT_EQ(PTime(1000000).ToFrames(12, 0), 0);

	EXPECT_EQ(PTime((int64)25, P_TIMECODE_25, 0).Value(), 1000000);
	EXPECT_EQ(PTime((int64)1, P_TIMECODE_30, 0).Value(), 33333);
	EXPECT_EQ(PTime((int64)30, P_TIMECODE_2997_ALT, 0).Value(),
		PTime((int64)30, P_TIMECODE_2997, 0).Value());
	EXPECT_EQ(PTime((int64)30, P_TIMECODE_2997, 0).Value(),
		(int64)(30 * 1000000.0 / (double)29.97f + 0.05));
	// Unlike SetFromTimecode, a failed SetFromFrames leaves the old value in place.
	PTime unchanged(77);
	EXPECT_FALSE(unchanged.SetFromFrames(10, -1, 0));
	EXPECT_FALSE(unchanged.SetFromFrames(10, P_TIMECODE_CUSTOM, 0));
	EXPECT_EQ(unchanged.Value(), 77);
	EXPECT_EQ(PTime::FrameRate(P_TIMECODE_HUNDREDTHS, 0), 100.0f);
	EXPECT_EQ(PTime::FrameRate(P_TIMECODE_18, 0), 18.0f);
}

TEST(PTimeTest, FrameFieldCanReachTheRate)
{
	// 998,400 us at 30 fps is 29.952 frames; the 0.05 added lifts it to 30.
	EXPECT_EQ(PTime(998400).PackedTimecode(P_TIMECODE_30, 0) & 0xFF, 30u);
	// The step lies between these two times: 0.998334 x 30 + 0.05 is just above 30, and 0.998333 x
	// 30 + 0.05 just below. Readers of the frame field must therefore accept a number equal to the
	// rate.
	EXPECT_EQ(PTime(998334).PackedTimecode(P_TIMECODE_30, 0) & 0xFF, 30u);
	EXPECT_EQ(PTime(998333).PackedTimecode(P_TIMECODE_30, 0) & 0xFF, 29u);
	EXPECT_EQ(Timecode(998400, P_TIMECODE_30), "00:00:00:30");
}

TEST(PTimeTest, PackedTimecode)
{
	PTime time(3723500000LL);  // 1:02:03 and half a second
	// One byte each, from the top: hours, minutes, seconds, frames or hundredths.
	EXPECT_EQ(time.PackedTimecode(P_TIMECODE_30, 0), 0x01020300u | 15u);
	EXPECT_EQ(time.PackedTimecode(P_TIMECODE_HUNDREDTHS, 0), 0x01020300u | 50u);
	// A negative time packs to the same word as time zero, so the word cannot tell them apart.
	EXPECT_EQ(PTime(-1).PackedTimecode(P_TIMECODE_30, 0), 0u);
	EXPECT_EQ(PTime(100 * 3600000000LL).PackedTimecode(P_TIMECODE_25, 0) >> 24, 100u);
	// Hours stop at 255; plain truncation to a byte would turn 300 into 44.
	EXPECT_EQ(PTime(300 * 3600000000LL).PackedTimecode(P_TIMECODE_25, 0) >> 24, 255u);
}

TEST(PTimeTest, TimecodeTexts)
{
	EXPECT_EQ(Timecode(3723500000LL, P_TIMECODE_30), "01:02:03:15");
	EXPECT_EQ(Timecode(3723500000LL, P_TIMECODE_HUNDREDTHS), "01:02:03.50");
	EXPECT_EQ(Timecode(0, P_TIMECODE_24), "00:00:00:00");
	EXPECT_EQ(Timecode(-1, P_TIMECODE_24), "--:--:--:--");
	EXPECT_EQ(Timecode(-1, P_TIMECODE_HUNDREDTHS), "--:--:--.--");
	// The text has two digits for the hours, so dashes begin at 100 hours, although the packed
	// word still holds that number.
	EXPECT_EQ(Timecode(100 * 3600000000LL, P_TIMECODE_25), "--:--:--:--");
	EXPECT_EQ(Timecode(99 * 3600000000LL, P_TIMECODE_25), "99:00:00:00");
	EXPECT_EQ(Timecode(0, 42), "--:--:--:--");

	// A short buffer is cut and terminated.
	char small[6];
	// The result counts the characters without the terminator: 5 and the '\0' fill the 6 bytes.
	EXPECT_EQ(PTime(3723500000LL).ToTimecodeText(small, P_TIMECODE_30, 0), 5u);
	EXPECT_STREQ(small, "01:02");
}

TEST(PTimeTest, DurationTexts)
{
	// Zero minutes are written once there are hours, but left out when there are none, as in "59
	// secs".
	EXPECT_EQ(Duration(3605000000LL), "1 hour 0 min 5 secs");
	EXPECT_EQ(Duration(121000000LL), "2 mins 1 sec");
	EXPECT_EQ(Duration(0), "0 sec");
	// 59.999999 seconds are cut to 59, not rounded up to a minute.
	EXPECT_EQ(Duration(59999999), "59 secs");
	EXPECT_EQ(Duration(7322000000LL), "2 hours 2 mins 2 secs");
	EXPECT_EQ(Duration(-5), "--:--:--");
}

TEST(PTimeTest, ArithmeticAndComparisons)
{
	PTime a(100);
	PTime b(250);
	EXPECT_EQ((a + b).Value(), 350);
	// A difference may be negative; the text functions show such a value as dashes.
	EXPECT_EQ((a - b).Value(), -150);
	EXPECT_TRUE(a < b);
	EXPECT_TRUE(a <= a);
	EXPECT_TRUE(b > a);
	EXPECT_TRUE(b >= b);
	EXPECT_TRUE(a != b);
	EXPECT_TRUE(a == PTime(100));
	// Sums wrap in 64 bits.
	EXPECT_EQ((PTime(INT64_MAX) + PTime(1)).Value(), INT64_MIN);
}
