// The time display formats: every format's text of a position and the position of a typed text,
// the measures at the root's meter and the clock formats through the tempo map.
#include "app/inspectors/TimeFormats.h"

#include <string>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"

namespace {

constexpr int32 kMinute = 30720;  // ticks at 120 beats per minute

// A song of one bar at 120 beats per minute, its meter given, its tempo map built at the rate.
std::unique_ptr<Composition> Song(int32 beatsPerBar, int32 sampleRate = 44100)
{
	SetAudioSampleRate(sampleRate);
	auto composition = std::make_unique<Composition>();
	PAutoLocker structure(composition->RenderLocker());
	StructureUnit* root = composition->RootUnit();
	root->fBeatsPerBar = beatsPerBar;
	root->fTempo = 120.0f;
	StructureUnit* fragment = new StructureUnit;
	fragment->SetName("A");
	fragment->fLength = beatsPerBar * 256;
	root->AppendChild(fragment);
	composition->InvalidateStructure();
	composition->UpdateStructure();
	return composition;
}

std::string Text(Composition* composition, int32 tick, int32 format)
{
	char text[kTimecodeTextSize];
	return FormatTimecodeIn(composition, text, sizeof(text), tick, format);
}

struct Case {
	int32 beatsPerBar;
	int32 format;
	int32 tick;
	const char* text;
	// Whether the text parses back to the tick.
	bool roundTrip;
};

TEST(TimeFormatsTest, EveryFormatWritesAndReadsItsEdgeCases)
{
	const Case cases[] = {
		{4, kTimeBeatsHundredths, 0, "1.00", true},
		{4, kTimeBeatsTicks, 0, "1.000", true},
		{4, kTimeMeasuresBeatsHundredths, 0, "1.1.00", true},
		{4, kTimeMeasuresBeatsTicks, 0, "1.1.000", true},
		{4, kTimeMeasuresBeats16thsTicks, 0, "0001.01.01.00", true},
		{4, kTimeBeatsHundredths, 384, "2.50", true},
		{4, kTimeMeasuresBeats16thsTicks, 64, "0001.01.02.00", true},
		{4, kTimeMeasuresBeats16thsTicks, 100, "0001.01.02.36", true},
		{3, kTimeMeasuresBeatsTicks, 768, "2.1.000", true},
		{3, kTimeMeasuresBeatsTicks, 1024, "2.2.000", true},
		// The beat index rounds down, the measure division truncates.
		{4, kTimeBeatsTicks, -1, "0.255", false},
		{4, kTimeMeasuresBeatsTicks, -1, "1.0.255", false},
		{4, kTimeMeasuresBeatsHundredths, 128, "1.1.50", true},
		{4, kTimeMinutesHundredths, kMinute, "1:00.00", true},
		{4, kTimeMinutesThousandths, kMinute + 128, "1:00.250", true},
		{4, kTimeHoursHundredths, kMinute, "00:01:00.00", true},
		{4, kTimeHoursThousandths, kMinute, "00:01:00.000", true},
		// Minutes are not split into hours in formats 5 and 6.
		{4, kTimeMinutesHundredths, 61 * kMinute, "61:00.00", true},
		{4, kTimeSmpte24Fps, kMinute, "00:01:00:00", true},
		{4, kTimeSmpte25Fps, kMinute + 256, "00:01:00:12", false},
		{4, kTimeSmpte2997Fps, kMinute, "00:01:00:02", false},
		{4, kTimeSmpte30Fps, 10 * kMinute, "00:10:00:00", true},
	};
	for (const Case& test : cases) {
		auto song = Song(test.beatsPerBar);
		SCOPED_TRACE(std::string(TimecodeFormatName(test.format)) + " " + test.text);
		EXPECT_EQ(Text(song.get(), test.tick, test.format), test.text);
		if (test.roundTrip) {
			EXPECT_EQ(ParseTimecodeIn(song.get(), test.text, test.format), test.tick);
		}
	}
}

TEST(TimeFormatsTest, TypedTextsAreLimitedAndNeverRefused)
{
	auto song = Song(4);
	struct Typed {
		int32 format;
		const char* text;
		int32 tick;
	};
	const Typed cases[] = {
		{kTimeMeasuresBeatsHundredths, "1.1.01", 2},
		// Ticks beyond the beat are limited.
		{kTimeBeatsTicks, "1.300", 255},
		{kTimeMeasuresBeatsHundredths, "1.1.250", 99 * 256 / 100},
		{kTimeMeasuresBeats16thsTicks, "1.1.9.99", 3 * 64 + 63},
		// Without digits: measure 0, beat 0.
		{kTimeMeasuresBeatsTicks, "bar", -256 * 5},
		// A minus sign only separates.
		{kTimeBeatsTicks, "-3.010", 2 * 256 + 10},
		{kTimeBeatsHundredths, "-1e1", (int32)((-10.0f - 1.0f) * 256.0f)},
		{kTimeBeatsHundredths, "nothing", -256},
		// Numbers far beyond a song stay within the tick range.
		{kTimeBeatsHundredths, "1e30", INT32_MAX},
		{kTimeMeasuresBeatsTicks, "99999999999999999999.1", INT32_MAX},
		{kTimeHoursThousandths, "00:00:02.000", 2 * 512},
		{kTimeSmpte30Fps, "00:00:01:15", 512 + 256},
		{13, "1.1.1", 0},
		{-1, "1.1.1", 0},
	};
	for (const Typed& test : cases) {
		SCOPED_TRACE(std::string(test.text) + " in format " + std::to_string(test.format));
		EXPECT_EQ(ParseTimecodeIn(song.get(), test.text, test.format), test.tick);
	}
}

TEST(TimeFormatsTest, FormatsHaveTheirMenuNames)
{
	EXPECT_STREQ(TimecodeFormatName(0), "Beats.hundredths");
	EXPECT_STREQ(TimecodeFormatName(4), "Measures.Beats.16ths.ticks");
	EXPECT_STREQ(TimecodeFormatName(10), "SMPTE 25 fps");
	EXPECT_STREQ(TimecodeFormatName(12), "SMPTE 30 fps");
	EXPECT_EQ(TimecodeFormatName(13), nullptr);
	EXPECT_EQ(TimecodeFormatName(-1), nullptr);
	auto song = Song(4);
	EXPECT_EQ(Text(song.get(), 0, 13), "???");
}

TEST(TimeFormatsTest, ClockTimesFollowTheTempoMapAtAnySampleRate)
{
	for (int32 rate : {22050, 44100, 48000, 96000}) {
		auto song = Song(4, rate);
		SCOPED_TRACE(rate);
		EXPECT_EQ(Text(song.get(), kMinute, kTimeMinutesHundredths), "1:00.00");
		EXPECT_EQ(Text(song.get(), kMinute, kTimeHoursThousandths), "00:01:00.000");
		EXPECT_EQ(Text(song.get(), kMinute, kTimeSmpte24Fps), "00:01:00:00");
		EXPECT_EQ(ParseTimecodeIn(song.get(), "0:30.00", kTimeMinutesHundredths), kMinute / 2);
	}
	// Before the song's start the clock stands at zero.
	auto song = Song(4);
	EXPECT_EQ(Text(song.get(), -512, kTimeHoursThousandths), "00:00:00.000");
	SetAudioSampleRate(kDefaultAudioSampleRate);
}

TEST(TimeFormatsTest, WithoutACompositionTheMeterIsFourFourAtOneHundredTwenty)
{
	char text[kTimecodeTextSize];
	EXPECT_STREQ(FormatTimecodeIn(nullptr, text, sizeof(text), 1024, kTimeMeasuresBeatsTicks),
		"2.1.000");
	EXPECT_STREQ(FormatTimecodeIn(nullptr, text, sizeof(text), kMinute, kTimeMinutesHundredths),
		"1:00.00");
	EXPECT_EQ(ParseTimecodeIn(nullptr, "1:00.00", kTimeMinutesHundredths), kMinute);
	// A buffer too small for the text still gets a terminated text.
	char small[4];
	EXPECT_STREQ(FormatTimecodeIn(nullptr, small, sizeof(small), 0, kTimeMeasuresBeats16thsTicks),
		"000");
}

}  // namespace
