// Tests of the Standard MIDI File writer: the exact bytes of a small file, variable-length
// numbers, error reports, the safe save and a round trip through the reader.
#include "composition/MidiFile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"

#include "MidiFileTestSupport.h"

namespace miditest {
namespace {

// Checks the MIDI writer byte by byte. The fixture points the global sink at its own buffer, a
// test sets the global callbacks it needs and calls the writer, and SinkBytes copies the buffer
// out for comparison with literal bytes, while failures arrive as texts in gErrors. Buffer and
// error list both keep growing, so a test that writes several times empties them between its
// cases. The time conversions at the end need neither sink nor fixture.
typedef std::vector<std::string> Texts;

Bytes SinkBytes(const MidiFileBuffer& buffer)
{
	return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

// The return value becomes the delta time of the end-of-track event that mf_write adds: track 0
// returns 1 and its chunk ends 01 FF 2F 00, track 1 returns 0 and ends 00 FF 2F 00.
int32 WriteSmallTrack(int32 track)
{
	if (track == 0) {
		const uint8 name[] = {'H', 'i'};
		EXPECT_EQ(2, MidiWriteMetaEvent(0, 3, name, 2));
		MidiWriteTempo(500000);
		return 1;
	}
	const uint8 note[] = {60, 100};
	const uint8 program[] = {5};
	EXPECT_EQ(2, MidiWriteChannelEvent(0, 0x90, 0, note, 2));
	EXPECT_EQ(1, MidiWriteChannelEvent(96, 0xC0, 9, program, 1));
	return 0;
}

// The track lengths count everything after the length field, the end event included: 6 bytes of
// name, 7 of tempo and 4 of end make 17, then 4 of note, 3 of program and 4 of end make 11. The
// tempo 500000 is 07 A1 20.
const Bytes kSmallFile = {
	'M',
	'T',
	'h',
	'd',
	0,
	0,
	0,
	6,
	0,
	1,
	0,
	2,
	0,
	96,
	'M',
	'T',
	'r',
	'k',
	0,
	0,
	0,
	17,
	0x00,
	0xFF,
	0x03,
	0x02,
	'H',
	'i',
	0x00,
	0xFF,
	0x51,
	0x03,
	0x07,
	0xA1,
	0x20,
	0x01,
	0xFF,
	0x2F,
	0x00,
	'M',
	'T',
	'r',
	'k',
	0,
	0,
	0,
	11,
	0x00,
	0x90,
	0x3C,
	0x64,
	0x60,
	0xC9,
	0x05,
	0x00,
	0xFF,
	0x2F,
	0x00,
};

class MidiWriteTest : public MidiFileTest {
protected:
	void SetUp() override
	{
		MidiFileTest::SetUp();
		// Set after the base fixture's setup, so these two assignments stand whatever that one
		// does.
		gSink = &fBuffer;
		Mf_putc = SinkPutc;
	}

	MidiFileBuffer fBuffer;
};

TEST_F(MidiWriteTest, WritesTheExactBytesOfASmallFile)
{
	Mf_writetrack = WriteSmallTrack;
	// The buffer serves twice: the bytes reach it through Mf_putc, and mf_write seeks in it to
	// fill in each track length once the track is written.
	EXPECT_EQ(2, mf_write(1, 2, 96, &fBuffer));
	EXPECT_EQ(Texts{}, gErrors);
	EXPECT_EQ(kSmallFile, SinkBytes(fBuffer));

	// Saved through a temporary file that is renamed into place.
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	folder.WriteFile("song.mid", "an older file");
	std::string path = folder / "song.mid";
	EXPECT_EQ((int32)kSmallFile.size(), fBuffer.SaveAs(path.c_str()));
	std::string saved = folder.ReadFile("song.mid");
	EXPECT_EQ(kSmallFile, Bytes(saved.begin(), saved.end()));
	int32 entries = 0;
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
		(void)entry;
		entries++;
	}
	// A single entry shows that the new file replaced the old one and that no temporary file
	// stayed behind.
	EXPECT_EQ(1, entries);

	std::string missing = folder / "no-such-folder/song.mid";
	EXPECT_EQ(-1, fBuffer.SaveAs(missing.c_str()));
	EXPECT_FALSE(folder.Exists("no-such-folder"));
}

TEST_F(MidiWriteTest, ReadsBackWhatItWrote)
{
	Mf_writetrack = WriteSmallTrack;
	mf_write(1, 2, 96, &fBuffer);
	ReadBytes(SinkBytes(fBuffer));
	EXPECT_EQ(Texts{}, gErrors);
	// The number after @ is the time in ticks since the track began, so it returns to 0 at the
	// second trackstart.
	EXPECT_EQ((Texts{"header 1 2 96 @0", "trackstart @0", "text 3 [48 69] @0", "tempo 500000 @0",
				  "endoftrack @1", "trackend @1", "trackstart @0", "noteon 0 60 100 @0",
				  "program 9 5 @96", "endoftrack @96", "trackend @96"}),
		gLog);
}

TEST_F(MidiWriteTest, WritesVariableLengthNumbersAndFixedWidthValues)
{
	// Seven bits go in each byte, highest group first, with the top bit set on all but the last.
	// 0x80 is 1 * 128 + 0, so it becomes 81 00; the cases sit on both sides of each change in
	// length.
	const struct {
		uint32 value;
		Bytes bytes;
	} cases[] = {
		{0, {0x00}},
		{0x40, {0x40}},
		{0x7F, {0x7F}},
		{0x80, {0x81, 0x00}},
		{0x2000, {0xC0, 0x00}},
		{0x3FFF, {0xFF, 0x7F}},
		{0x4000, {0x81, 0x80, 0x00}},
		{0x1FFFFF, {0xFF, 0xFF, 0x7F}},
		{0x200000, {0x81, 0x80, 0x80, 0x00}},
		{0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
		// Beyond what a MIDI file holds: the largest number.
		{0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
	};
	for (const auto& c : cases) {
		fBuffer.MakeEmpty();
		MidiWriteVarLen(c.value);
		EXPECT_EQ(c.bytes, SinkBytes(fBuffer)) << std::hex << c.value;
	}

	fBuffer.MakeEmpty();
	MidiWrite32(0x01020304);
	MidiWrite16(0xABCD);
	// Only the low 16 bits are written, so 0x12345 leaves 23 45.
	MidiWrite16(0x12345);
	EXPECT_EQ((Bytes{1, 2, 3, 4, 0xAB, 0xCD, 0x23, 0x45}), SinkBytes(fBuffer));
}

TEST_F(MidiWriteTest, ChannelAboveFifteenIsReportedAndKeepsTheStatusType)
{
	const uint8 data[] = {60, 0};
	// Or-ing 16 into 0x80 unmasked would give 0x90 and turn the note-off into a note-on. The event
	// is still written, on channel 0.
	EXPECT_EQ(2, MidiWriteChannelEvent(0, 0x80, 16, data, 2));
	EXPECT_EQ(Texts{"error: MIDI channel greater than 16"}, gErrors);
	EXPECT_EQ((Bytes{0x00, 0x80, 60, 0}), SinkBytes(fBuffer));
}

TEST_F(MidiWriteTest, ChannelMessagesKeepTheirShape)
{
	// Data bytes with the top bit set, counts that do not fit the message, and types that are
	// no channel message would each shift or corrupt what follows.
	const uint8 loud[] = {200, 0x80};
	const uint8 two[] = {5, 6};
	const uint8 one[] = {64};
	// Data above 0x7F is clamped, not masked: 200 becomes 0x7F, where masking would give 72.
	const struct {
		const char* name;
		int32 type;
		const uint8* data;
		int32 count;
		// The number of data bytes the message type takes, whatever count was passed: a program
		// change drops the second byte, a note fills the absent one with 0, and a rejected type
		// gives 0.
		int32 result;
		// Empty for a rejected type: not even the delta time may go out, or the next event would
		// be read from the wrong byte.
		Bytes bytes;
		Texts errors;
	} cases[] = {
		{"data above 0x7f", 0x90, loud, 2, 2, {0x00, 0x90, 0x7F, 0x7F}, {}},
		{"program with two bytes", 0xC0, two, 2, 1, {0x00, 0xC0, 5},
			{"error: wrong number of MIDI data bytes"}},
		{"note with one byte", 0x90, one, 1, 2, {0x00, 0x90, 64, 0},
			{"error: wrong number of MIDI data bytes"}},
		{"system exclusive type", 0xF0, two, 2, 0, {}, {"error: not a MIDI channel message"}},
		{"data byte as type", 0x05, two, 2, 0, {}, {"error: not a MIDI channel message"}},
	};
	for (const auto& c : cases) {
		fBuffer.MakeEmpty();
		gErrors.clear();
		EXPECT_EQ(c.result, MidiWriteChannelEvent(0, c.type, 0, c.data, c.count)) << c.name;
		EXPECT_EQ(c.bytes, SinkBytes(fBuffer)) << c.name;
		EXPECT_EQ(c.errors, gErrors) << c.name;
	}

	fBuffer.MakeEmpty();
	gErrors.clear();
	const uint8 text[] = {'x'};
	EXPECT_EQ(-1, MidiWriteMetaEvent(0, 0x80, text, 1));
	EXPECT_EQ(Texts{"error: meta event type above 0x7f"}, gErrors);
	EXPECT_EQ(Bytes{}, SinkBytes(fBuffer));
}

TEST_F(MidiWriteTest, TempoIsHeldToWhatThreeBytesHold)
{
	// Three bytes hold at most 0xFFFFFF, or 16777215, so 60000000 is cut to that; zero and
	// negative tempos are raised to 1.
	const struct {
		int32 microseconds;
		Bytes value;
	} cases[] = {
		{500000, {0x07, 0xA1, 0x20}},
		{60000000, {0xFF, 0xFF, 0xFF}},
		{0, {0x00, 0x00, 0x01}},
		{-5, {0x00, 0x00, 0x01}},
	};
	for (const auto& c : cases) {
		fBuffer.MakeEmpty();
		MidiWriteTempo(c.microseconds);
		Bytes expected = {0x00, 0xFF, 0x51, 0x03};
		expected.insert(expected.end(), c.value.begin(), c.value.end());
		EXPECT_EQ(expected, SinkBytes(fBuffer)) << c.microseconds;
	}
}

int32 FailingPutc(uint8 byte)
{
	(void)byte;
	return -1;
}

int32 WriteOneNote(int32 track)
{
	(void)track;
	const uint8 note[] = {60, 100};
	MidiWriteChannelEvent(0, 0x90, 0, note, 2);
	return 0;
}

TEST_F(MidiWriteTest, ReportsEveryFailureAndGoesOn)
{
	// A sink that fails.
	Mf_putc = FailingPutc;
	// The event would take four bytes, yet the failure is reported once.
	EXPECT_EQ(-1, MidiWriteMetaEvent(0, 1, nullptr, 0));
	EXPECT_EQ(Texts{"error writing"}, gErrors);

	// No sink at all.
	gErrors.clear();
	Mf_putc = nullptr;
	// Here each of the two bytes makes its own report.
	MidiWrite16(1);
	EXPECT_EQ((Texts{"Mf_putc undefined", "Mf_putc undefined"}), gErrors);

	// No track callback: the tracks hold only their end.
	gErrors.clear();
	Mf_putc = SinkPutc;
	EXPECT_EQ(1, mf_write(0, 1, 96, &fBuffer));
	EXPECT_EQ(Texts{"mf_write() called without setting Mf_writetrack"}, gErrors);
	Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0,
		0, 4, 0x00, 0xFF, 0x2F, 0x00};
	EXPECT_EQ(expected, SinkBytes(fBuffer));

	// A file that cannot seek: the lengths stay 0, the error is reported once per track.
	gErrors.clear();
	fBuffer.MakeEmpty();
	Mf_writetrack = WriteOneNote;
	// With no file to seek in, the bytes still reach fBuffer through Mf_putc; only filling in the
	// lengths fails.
	EXPECT_EQ(2, mf_write(1, 2, 96, nullptr));
	EXPECT_EQ((Texts{"error seeking during final stage of write",
				  "error seeking during final stage of write"}),
		gErrors);
	EXPECT_EQ(14 + 2 * (8 + 4 + 4), fBuffer.Size());
	// The 14 header bytes and the four of MTrk put the first track's length at offsets 18 to 21,
	// so this is its low byte, which would otherwise be 8.
	EXPECT_EQ(0, fBuffer.Data()[21]);

	gErrors.clear();
	Mf_putc = nullptr;
	mf_write(0, 0, 96, &fBuffer);
	EXPECT_EQ("mf_write() called without setting Mf_putc", gErrors.front());
}

TEST(MidiTimeTest, ConvertsSecondsAndTicks)
{
	EXPECT_EQ(192, MidiSecondsToTicks(1.0, 96, 500000));
	// At 192 ticks a second, 0.0052 s is 0.998 ticks and 0.0026 s is 0.499, so the result is
	// rounded to the nearest tick.
	EXPECT_EQ(1, MidiSecondsToTicks(0.0052, 96, 500000));
	EXPECT_EQ(0, MidiSecondsToTicks(0.0026, 96, 500000));
	EXPECT_DOUBLE_EQ(1.0, MidiTicksToSeconds(192, 96, 500000));
	EXPECT_DOUBLE_EQ(0.25, MidiTicksToSeconds(24, 96, 1000000));
	// A tempo of 0, like the division of 0 below, gives 0 ticks instead of a division by zero.
	EXPECT_EQ(0, MidiSecondsToTicks(1.0, 96, 0));
	// SMPTE division: 25 frames per second, 40 ticks per frame.
	EXPECT_EQ(1000, MidiSecondsToTicks(1.0, 0xE728, 500000));
	// The high byte 0xE7 is -25 as a signed byte and the low byte 0x28 is 40, which makes 1000
	// ticks a second without regard to the tempo.
	EXPECT_DOUBLE_EQ(0.5, MidiTicksToSeconds(500, 0xE728, 500000));
	EXPECT_EQ(0, MidiSecondsToTicks(1.0, 0, 500000));
}

}  // namespace
}  // namespace miditest
