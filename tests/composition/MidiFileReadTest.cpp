// Tests of the Standard MIDI File reader: every item of a valid file, running status, system
// exclusive merging, and clear errors without reading past the data for damaged files.
#include "composition/MidiFile.h"

#include <gtest/gtest.h>

#include "MidiFileTestSupport.h"

namespace miditest {
namespace {

// Feeds hand-written MIDI bytes to mfread and compares the text log of its callbacks, and the
// errors it reports, with expected lists. The fixture installs the logging callbacks before each
// test, and ReadBytes starts the source anew for each file. The log and error lists are global and
// keep growing, so a test that reads several files clears them in between. Valid files must give
// their items in order with the right times; damaged ones must give exact messages while whatever
// can still be read is reported.
typedef std::vector<std::string> Texts;

TEST_F(MidiFileTest, ReportsEveryItemOfAValidFile)
{
	// The item times come from the delta before each event. The only one here that is not zero is
	// the 0x10 before the 0xF7 event, so that event and the end of the track are at 16.
	Bytes track1 = {
		0x00,
		0xFF,
		0x00,
		0x02,
		0x00,
		0x07,  // sequence number 7
		0x00,
		0xFF,
		0x03,
		0x02,
		'H',
		'i',  // track name
		0x00,
		0xFF,
		0x51,
		0x03,
		0x07,
		0xA1,
		0x20,  // tempo 500000
		0x00,
		0xFF,
		0x54,
		0x05,
		0x01,
		0x02,
		0x03,
		0x04,
		0x05,
		0x00,
		0xFF,
		0x58,
		0x04,
		0x06,
		0x03,
		0x18,
		0x08,  // 6/8
		0x00,
		0xFF,
		0x59,
		0x02,
		0xFE,
		0x01,  // two flats, minor
		0x00,
		0xFF,
		0x7F,
		0x02,
		0x43,
		0x10,
		0x00,
		0xFF,
		0x20,
		0x01,
		0x05,  // another meta type
		0x00,
		0xFF,
		0x51,
		0x02,
		0x07,
		0xA1,  // a tempo too short for its fields
		0x00,
		0xF0,
		0x03,
		0x7E,
		0x09,
		0xF7,  // complete system exclusive
		0x10,
		0xF7,
		0x02,
		0xF3,
		0x01,  // arbitrary bytes
		0x00,
		0xFF,
		0x2F,
		0x00,
	};
	// Time starts again at 0 in this track. The deltas 0x60, 0x05 and 0x81 0x00 (128) add up to
	// 96, 101 and 229.
	Bytes track2 = {
		0x00,
		0x91,
		0x3C,
		0x64,
		0x60,
		0x3C,
		0x00,  // running status; velocity 0 stays a note-on
		0x00,
		0x81,
		0x3E,
		0x40,
		0x00,
		0xA2,
		0x3C,
		0x20,
		0x00,
		0xB3,
		0x07,
		0x64,
		0x00,
		0xC4,
		0x05,
		0x05,
		0x06,  // running program change
		0x00,
		0xD5,
		0x30,
		0x81,
		0x00,
		0xE6,
		0x00,
		0x40,
		0x00,
		0xFF,
		0x2F,
		0x00,
	};
	// A header longer than six bytes, and a chunk of a foreign kind between the tracks.
	Bytes header = Chunk("MThd", {0x00, 0x01, 0x00, 0x02, 0x00, 0x60, 0xAA, 0xBB});
	// Both extras must be passed over by their chunk length. If the two spare header bytes were
	// left unread, the next tag would be looked for in the wrong place.
	ReadBytes(
		Concat({header, Chunk("MTrk", track1), Chunk("XFIH", {1, 2, 3}), Chunk("MTrk", track2)}));

	EXPECT_EQ(Texts{}, gErrors);
	// A tempo event with only two bytes is reported as othermeta 81, its type 0x51, with its raw
	// data. A system exclusive keeps its leading f0 in the log, while an arbitrary message comes
	// without its f7.
	Texts expected = {
		"header 1 2 96 @0",
		"trackstart @0",
		"seqnum 7 @0",
		"text 3 [48 69] @0",
		"tempo 500000 @0",
		"smpte 1 2 3 4 5 @0",
		"timesig 6 3 24 8 @0",
		"keysig -2 1 @0",
		"seqspecific [43 10] @0",
		"othermeta 32 [05] @0",
		"othermeta 81 [07 a1] @0",
		"sysex [f0 7e 09 f7] @0",
		"arbitrary [f3 01] @16",
		"endoftrack @16",
		"trackend @16",
		"trackstart @0",
		"noteon 1 60 100 @0",
		"noteon 1 60 0 @96",
		"noteoff 1 62 64 @96",
		"keypressure 2 60 32 @96",
		"controller 3 7 100 @96",
		"program 4 5 @96",
		"program 4 6 @101",
		"chanpressure 5 48 @101",
		"pitchbend 6 0 64 @229",
		"endoftrack @229",
		"trackend @229",
	};
	EXPECT_EQ(expected, gLog);
}

TEST_F(MidiFileTest, RunningStatusGoesOnAfterMetaAndSystemEvents)
{
	// Other readers accept a channel message after a meta or system-exclusive event under the
	// status before it; dropping it would leave the note sounding.
	Bytes track = {
		0x00,
		0x90,
		0x3C,
		0x64,
		0x00,
		0xFF,
		0x01,
		0x01,
		'x',
		0x10,
		0x3C,
		0x00,
		0x00,
		0xF0,
		0x01,
		0xF7,
		0x10,
		0x3E,
		0x40,
		0x00,
		0xFF,
		0x2F,
		0x00,
	};
	ReadBytes(Concat({Chunk("MThd", {0x00, 0x00, 0x00, 0x01, 0x00, 0x60}), Chunk("MTrk", track)}));
	EXPECT_EQ(Texts{}, gErrors);
	// The pairs 3C 00 and 3E 40 have no status byte of their own and are both read under 0x90, at
	// 16 and 32.
	Texts expected = {
		"header 0 1 96 @0",
		"trackstart @0",
		"noteon 0 60 100 @0",
		"text 1 [78] @0",
		"noteon 0 60 0 @16",
		"sysex [f0 f7] @16",
		"noteon 0 62 64 @32",
		"endoftrack @32",
		"trackend @32",
	};
	EXPECT_EQ(expected, gLog);
}

TEST_F(MidiFileTest, SysexContinuationIsMergedOnlyWithTheMergeFlag)
{
	// The first packet does not end in 0xF7, so the message is unfinished, and the 0xF7 event
	// carries the rest. The track has no end-of-track event: the log has no endoftrack line, but
	// trackend still comes when the chunk is used up.
	Bytes track = {
		0x00,
		0xF0,
		0x03,
		0x01,
		0x02,
		0x03,
		0x00,
		0xF7,
		0x02,
		0x04,
		0xF7,
	};
	Bytes file = Concat({Header(0, 1, 96), Chunk("MTrk", track)});

	ReadBytes(file);
	EXPECT_EQ((Texts{"header 0 1 96 @0", "trackstart @0", "sysex [f0 01 02 03] @0",
				  "arbitrary [04 f7] @0", "trackend @0"}),
		gLog);

	gLog.clear();
	// With merging on, the data of the second packet is joined to the first without its 0xF7
	// status byte, and one message is reported in place of two.
	Mf_merge = true;
	ReadBytes(file);
	EXPECT_EQ((Texts{"header 0 1 96 @0", "trackstart @0", "sysex [f0 01 02 03 04 f7] @0",
				  "trackend @0"}),
		gLog);
	EXPECT_EQ(Texts{}, gErrors);

	// A continuation that does not come.
	gLog.clear();
	// Merging is still on here. The unfinished message is dropped with an error, and the note that
	// follows it is still read.
	ReadBytes(Concat(
		{Header(0, 1, 96), Chunk("MTrk", {0x00, 0xF0, 0x01, 0x01, 0x00, 0x90, 0x3C, 0x64})}));
	EXPECT_EQ(Texts{"didn't find expected continuation of a sysex"}, gErrors);
	EXPECT_EQ((Texts{"header 0 1 96 @0", "trackstart @0", "noteon 0 60 100 @0", "trackend @0"}),
		gLog);
}

TEST_F(MidiFileTest, LongMessagesArriveWhole)
{
	Bytes text(1000);
	for (size_t i = 0; i < text.size(); i++)
		text[i] = (uint8)('a' + i % 26);
	// The length takes two bytes of seven bits each: 0x87 0x68 is 7 * 128 + 104 = 1000.
	Bytes track = {0x00, 0xFF, 0x01, 0x87, 0x68};
	track.insert(track.end(), text.begin(), text.end());
	// The callback slot takes a plain function, so the lambda cannot capture and needs static
	// storage. Clearing it keeps bytes of an earlier run in the same process out of the
	// comparison.
	static Bytes sReceived;
	sReceived.clear();
	Mf_text = [](int32 n, int32 length, const uint8* bytes) {
		(void)n;
		sReceived.assign(bytes, bytes + length);
	};
	ReadBytes(Concat({Header(0, 1, 96), Chunk("MTrk", track)}));
	EXPECT_EQ(Texts{}, gErrors);
	EXPECT_EQ(text, sReceived);
}

// One damaged input with the exact errors and log lines it must produce, both in order. The name
// appears only in the failure message.
struct DamagedCase {
	const char* name;
	Bytes bytes;
	Texts errors;
	Texts log;
};

TEST_F(MidiFileTest, DamagedFilesGiveClearErrors)
{
	const Bytes header = Header(0, 1, 96);
	const std::string head = "header 0 1 96 @0";
	const std::string start = "trackstart @0";
	const std::string end = "trackend @0";
	const std::string note = "noteon 0 60 100 @0";
	const std::string overrun = "event runs past the end of its track chunk";
	// Chunk's third argument states a length that differs from the real body. An event that
	// overruns its chunk ends only that track, and a following MTrk is read even though the header
	// announces one track. Where a chunk is stated as 3 bytes but holds 4, the spare 0x64 shifts
	// the next tag, and the letter k becomes the top byte of a huge length, so skipping that chunk
	// runs out of data.
	const DamagedCase cases[] = {
		{"empty file", {}, {"premature EOF"}, {}},
		{"cut tag", {'M', 'T'}, {"premature EOF"}, {}},
		{"not a MIDI file", Chunk("RIFF", {0, 1, 0, 1, 0, 96}),
			{"expecting MThd", "expecting MThd", "expecting MThd", "expecting MThd"}, {}},
		// Each byte read past the end is reported.
		{"cut header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1},
			{"premature EOF", "premature EOF", "premature EOF", "premature EOF"}, {}},
		{"short header", Chunk("MThd", {0, 0, 0, 1, 0, 96}, 2),
			{"header chunk shorter than 6 bytes"}, {head}},
		{"data byte at the start of a track",
			Concat({header, Chunk("MTrk", {0x00, 0x3C, 0x00, 0x90, 0x3C, 0x64})}),
			{"unexpected running status"}, {head, start, note, end}},
		{"running status after a meta event with no channel message before it",
			Concat({header, Chunk("MTrk", {0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C})}),
			{"unexpected running status"}, {head, start, "text 1 [] @0", end}},
		{"system common byte", Concat({header, Chunk("MTrk", {0x00, 0xF4})}),
			{"unexpected byte: 0xf4"}, {head, start, end}},
		{"track longer than the data",
			Concat({header, Chunk("MTrk", {0x00, 0x90, 0x3C, 0x64}, 100)}), {"premature EOF"},
			{head, start, note, end}},
		{"delta time cut by the end of the data", Concat({header, Chunk("MTrk", {0x81}, 10)}),
			{"premature EOF"}, {head, start, end}},
		{"channel event cut by the end of the data",
			Concat({header, Chunk("MTrk", {0x00, 0x90, 0x3C}, 10)}), {"premature EOF"},
			{head, start, end}},
		{"meta event longer than its track",
			Concat({header, Chunk("MTrk", {0x00, 0xFF, 0x01, 0x0A, 0x41, 0x42}),
				Chunk("MTrk", {0x00, 0x90, 0x3C, 0x64})}),
			{overrun}, {head, start, end, start, note, end}},
		{"delta time past the end of its track",
			Concat({header, Chunk("MTrk", {0x00, 0xFF, 0x01, 0x00, 0x81}),
				Chunk("MTrk", {0x00, 0x90, 0x3C, 0x64})}),
			{overrun}, {head, start, "text 1 [] @0", end, start, note, end}},
		// The track is cut inside the event; what follows is no chunk the reader knows.
		{"channel event longer than its track",
			Concat({header, Chunk("MTrk", {0x00, 0x90, 0x3C, 0x64}, 3),
				Chunk("MTrk", {0x00, 0x80, 0x3C, 0x00})}),
			{overrun, "premature EOF"}, {head, start, end}},
		{"system exclusive far longer than the data",
			Concat({header,
				Chunk("MTrk", {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x02}, 0x7FFFFFFF)}),
			{"premature EOF"}, {head, start, end}},
		{"track length beyond 31 bits",
			Concat({header, Chunk("MTrk", {0x00, 0x90, 0x3C, 0x64}, 0xFFFFFFFF)}),
			{"premature EOF"}, {head, start, note, end}},
		{"chunk tag of binary bytes",
			Concat({header, Chunk("\x01\x02\x03\x04", {0x00, 0x90, 0x3C, 0x64})}),
			{"expecting MTrk", "expecting MTrk", "expecting MTrk", "expecting MTrk"}, {head}},
		{"cut track tag", Concat({header, {'M', 'T', 'r'}}), {"premature EOF"}, {head}},
	};
	for (const DamagedCase& c : cases) {
		// Both lists must be emptied for each case, or the results of the case before would be
		// compared as well.
		gLog.clear();
		gErrors.clear();
		ReadBytes(c.bytes);
		EXPECT_EQ(c.errors, gErrors) << c.name;
		EXPECT_EQ(c.log, gLog) << c.name;
	}
}

TEST_F(MidiFileTest, ReadingWithoutSourceOrErrorCallback)
{
	// SetUp has installed a source, so the slot must be emptied to reach this error.
	Mf_getc = nullptr;
	mfread();
	EXPECT_EQ(Texts{"mfread() called without setting Mf_getc"}, gErrors);
	EXPECT_TRUE(gLog.empty());

	Mf_error = nullptr;
	Mf_getc = SourceGetc;
	// With no error callback the message goes to stderr, so capturing has to begin before the
	// read.
	testing::internal::CaptureStderr();
	ReadBytes({});
	EXPECT_EQ("MIDI read/write error : premature EOF\n", testing::internal::GetCapturedStderr());
}

}  // namespace
}  // namespace miditest
