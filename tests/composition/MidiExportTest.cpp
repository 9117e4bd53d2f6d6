// The MIDI export: exact bytes of a small exported file, the conversions of tempo, meter, time
// and program, and the safe save.
#include "composition/MidiExport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/EventBuffer.h"
#include "composition/MidiFile.h"
#include "framework/TempFolder.h"
#include "music/Instrument.h"

namespace {

// Exports small compositions through WriteMidiFile into a temporary folder and compares the result
// with byte sequences built by hand. A test fills FakeTrack objects with timed events and passes a
// vector of pointers to them as the cookie; WriteFakeTrack picks one by index and hands its events
// to WriteMidiTrackEvents. The expected bytes are assembled separately, with AppendTrack adding
// tag and length once a track body is complete. Other tests call the conversion helpers directly
// or look only at chosen parts of the written file.
typedef std::vector<uint8> Bytes;

struct FakeTrack {
	const char* name;
	// Counts from 0 and fills the low four bits of the status byte: index 2 turns a note-on into
	// 0x92.
	int32 channelIndex;
	// A value of -1 writes no program change at the start of the track, as the drum track below
	// shows.
	int32 program;
	EventBuffer events;
};

// The index is used unchecked, so the vector behind the cookie must hold at least as many tracks
// as the count given to WriteMidiFile.
int32 WriteFakeTrack(int32 index, void* cookie)
{
	std::vector<FakeTrack*>* tracks = static_cast<std::vector<FakeTrack*>*>(cookie);
	FakeTrack* track = (*tracks)[(size_t)index];
	WriteMidiTrackEvents(track->name, track->channelIndex, track->program, track->events);
	return 0;
}

// Every test writes in a folder of its own, removed with what is in it when the test ends.
class MidiExportTest : public testing::Test {
protected:
	std::string TempPath(const char* leaf) const { return fFolder / leaf; }

	TempFolder fFolder;
};

Bytes ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	// Stream buffer iterators take every byte as it is. Formatted reading would skip whitespace
	// values such as 0x20, which is the last byte of the default tempo.
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendText(Bytes* bytes, const char* text)
{
	for (const char* c = text; *c != '\0'; c++)
		bytes->push_back((uint8)*c);
}

void AppendTrack(Bytes* file, const Bytes& body)
{
	AppendText(file, "MTrk");
	uint32 length = (uint32)body.size();
	// Chunk lengths are stored with the high byte first and count the body alone, not the eight
	// bytes of tag and length.
	file->insert(file->end(),
		{(uint8)(length >> 24), (uint8)(length >> 16), (uint8)(length >> 8), (uint8)length});
	file->insert(file->end(), body.begin(), body.end());
}

}  // namespace

TEST_F(MidiExportTest, WritesConductorAndTrackBytes)
{
	FakeTrack bass{"Bass", 2, 33, {}};
	// The data bytes are passed in reverse of their order in the file: velocity 100, then key 40,
	// is written as 40, 100.
	bass.events.AddAtTick(100, kTrackEventNoteOn, 100, 40);
	bass.events.AddAtTick(256, 0xB0, 64, 7);
	bass.events.AddAtTick(512, kTrackEventNoteOff, 0, 40);
	bass.events.AddAtTick(512, 0xC0, 0, 5);
	FakeTrack drums{"Drums", 9, -1, {}};
	drums.events.AddAtTick(256, kTrackEventNoteOn, 127, 36);
	std::vector<FakeTrack*> tracks = {&bass, &drums};

	std::string path = TempPath("song.mid");
	ASSERT_EQ(P_OK,
		WriteMidiFile(path.c_str(), 0, 2, MidiExportTempo(90.7f), WriteFakeTrack, &tracks, "Song",
			kMidiExportText, MidiExportNumerator(3), 4));

	Bytes expected;
	AppendText(&expected, "MThd");
	// Two tracks are passed but three are counted, because the conductor track with name, meter
	// and tempo comes first. The last two bytes are the 96 ticks of a quarter note.
	expected.insert(expected.end(), {0, 0, 0, 6, 0, 1, 0, 3, 0, 96});

	Bytes conductor = {0x00, 0xFF, 0x03, 4};
	AppendText(&conductor, "Song");
	conductor.insert(conductor.end(), {0x00, 0xFF, 0x02, 31});
	AppendText(&conductor, "Composition created in Melvanta");
	conductor.insert(conductor.end(), {0x00, 0xFF, 0x58, 4, 3, 2, 24, 8});
	// 60,000,000 / 90 = 666,666 = 0x0A2C2A
	conductor.insert(conductor.end(), {0x00, 0xFF, 0x51, 3, 0x0A, 0x2C, 0x2A});
	conductor.insert(conductor.end(), {0x01, 0xFF, 0x2F, 0x00});
	AppendTrack(&expected, conductor);

	Bytes first = {0x00, 0xFF, 0x03, 4};
	AppendText(&first, "Bass");
	first.insert(first.end(), {0x00, 0xC2, 33});
	// Ticks 100, 256, 512 land at 37, 96, 192; the note-off goes before the program change.
	first.insert(first.end(), {37, 0x92, 40, 100});
	// Times in the file are distances between converted positions: 256 becomes 96, and 96 - 37 =
	// 59. Converting the distance of 156 by itself would give 58 and let rounding errors add up.
	first.insert(first.end(), {59, 0xB2, 7, 64});
	first.insert(first.end(), {96, 0x82, 40, 0});
	first.insert(first.end(), {0, 0xC2, 5});
	first.insert(first.end(), {0x00, 0xFF, 0x2F, 0x00});
	AppendTrack(&expected, first);

	Bytes second = {0x00, 0xFF, 0x03, 5};
	AppendText(&second, "Drums");
	second.insert(second.end(), {96, 0x99, 36, 127});
	second.insert(second.end(), {0x00, 0xFF, 0x2F, 0x00});
	AppendTrack(&expected, second);

	EXPECT_EQ(expected, ReadBytes(path));
	// The writer's callback slots are global, so they must be empty again after an export.
	EXPECT_EQ(nullptr, Mf_writetrack);
	EXPECT_EQ(nullptr, Mf_putc);
}

TEST_F(MidiExportTest, TempoOfUnsetRootIs500000Microseconds)
{
	std::vector<FakeTrack*> tracks;
	std::string path = TempPath("empty.mid");
	ASSERT_EQ(P_OK,
		WriteMidiFile(path.c_str(), 1, 0, MidiExportTempo(0.0f), WriteFakeTrack, &tracks, nullptr,
			kMidiExportText, MidiExportNumerator(0), 4));
	Bytes bytes = ReadBytes(path);
	// File header, chunk header, empty name event, text event (4 + 31), time signature, tempo and
	// end of track: 80 bytes.
	ASSERT_EQ(14u + 8u + 4u + 35u + 8u + 7u + 4u, bytes.size());
	// The low byte of the track count: with no tracks passed, the conductor track is still there.
	EXPECT_EQ(1, bytes[11]);
	// Name meta event with no text, then the time signature 4, 2, 24, 8 and 0x07A120.
	const Bytes tail = {0x00, 0xFF, 0x58, 4, 4, 2, 24, 8, 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
		0x01, 0xFF, 0x2F, 0x00};
	EXPECT_EQ(tail, Bytes(bytes.end() - (long)tail.size(), bytes.end()));
	// Offset 22 is the first byte after the file header (14) and the chunk header (8). A null name
	// still yields a name event, of length 0.
	EXPECT_EQ((Bytes{0x00, 0xFF, 0x03, 0x00}), Bytes(bytes.begin() + 22, bytes.begin() + 26));
}

namespace {

// The values of the tempo events of a written file, in file order.
std::vector<uint32> TempoValues(const Bytes& bytes)
{
	std::vector<uint32> values;
	// This searches for the byte pattern and does not parse events, so it suits files where no
	// other data contains FF 51 03. The bound keeps all six bytes of a match inside the vector.
	for (size_t i = 0; i + 6 <= bytes.size(); i++) {
		if (bytes[i] == 0xFF && bytes[i + 1] == 0x51 && bytes[i + 2] == 3) {
			values.push_back(
				(uint32)bytes[i + 3] << 16 | (uint32)bytes[i + 4] << 8 | (uint32)bytes[i + 5]);
		}
	}
	return values;
}

}  // namespace

TEST_F(MidiExportTest, TempoChangesBelowFourBeatsPerMinuteAreHeldToTheSlowestTempo)
{
	// Below 4 beats per minute a beat lasts longer than three bytes of microseconds say: the
	// slowest tempo the file can hold, never what is left of the low bytes.
	const MidiTempoChange changes[] = {{0, 120, 4}, {1024, 4, 4}, {2048, 3, 4}, {3072, 1, 4}};
	std::vector<FakeTrack*> tracks;
	std::string path = TempPath("slow.mid");
	ASSERT_EQ(P_OK,
		WriteMidiFile(path.c_str(), 1, 0, 120, WriteFakeTrack, &tracks, nullptr, kMidiExportText, 4,
			4, changes, 4));
	// 60,000,000 / 4 = 15,000,000 still fits in three bytes, whose limit is 16,777,215; 3 beats
	// per minute would need 20,000,000. The change at tick 0 and the tempo argument of 120
	// together give one event, not two.
	EXPECT_EQ((std::vector<uint32>{500000, 15000000, 0xFFFFFF, 0xFFFFFF}),
		TempoValues(ReadBytes(path)));
}

TEST_F(MidiExportTest, Conversions)
{
	// 256 units become 96 ticks, a factor of 3/8 with the fraction dropped: 100 gives 37.5 and so
	// 37.
	EXPECT_EQ(96, MidiExportTicks(256));
	EXPECT_EQ(37, MidiExportTicks(100));
	EXPECT_EQ(0, MidiExportTicks(0));
	EXPECT_EQ(3145725, MidiExportTicks(0x7FFFF8));

	EXPECT_EQ(90, MidiExportTempo(90.7f));
	EXPECT_EQ(120, MidiExportTempo(0.0f));
	EXPECT_EQ(120, MidiExportTempo(-1.0f));
	// A positive tempo below 1 is raised to 1 instead of being cut to 0, which could not be
	// divided by; zero and negative values count as unset and give 120.
	EXPECT_EQ(1, MidiExportTempo(0.5f));

	EXPECT_EQ(3, MidiExportNumerator(3));
	EXPECT_EQ(4, MidiExportNumerator(0));

	// Pairs of denominator and expected power of two. Values outside 1, 2, 4, 8 and 16 fall back
	// to 2, a quarter note; that includes 32, although it is a power of two.
	const int32 powers[][2] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {3, 2}, {0, 2}, {32, 2}};
	for (const auto& entry : powers)
		EXPECT_EQ(entry[1], MidiDenominatorPower(entry[0])) << entry[0];

	EXPECT_EQ(9, MidiExportChannel(10));
	EXPECT_EQ(0, MidiExportChannel(1));
	// An instrument without a channel goes to the first one rather than to -1, which would spoil
	// the status byte.
	EXPECT_EQ(0, MidiExportChannel(kInstrumentNoChannel));

	Instrument piano;
	piano.fProgram = 5;
	EXPECT_EQ(5, MidiExportProgram(&piano, 0));
	// -1 means that no program change is written. The missing instrument is decided first: it
	// gives program 0 even on the percussion channel.
	EXPECT_EQ(-1, MidiExportProgram(&piano, kMidiPercussionChannel));
	EXPECT_EQ(0, MidiExportProgram(nullptr, kMidiPercussionChannel));
}

TEST_F(MidiExportTest, UnwritablePathFailsAndKeepsExistingFile)
{
	std::vector<FakeTrack*> tracks;
	std::string missing = TempPath("no_such_folder") + "/song.mid";
	EXPECT_EQ(P_ERROR,
		WriteMidiFile(missing.c_str(), 1, 0, 120, WriteFakeTrack, &tracks, "A", kMidiExportText, 4,
			4));
	EXPECT_TRUE(ReadBytes(missing).empty());

	std::string path = TempPath("keep.mid");
	{
		// The inner block closes the stream, so the old content is on disk before the export
		// replaces it.
		std::ofstream out(path, std::ios::binary);
		out << "old";
	}
	ASSERT_EQ(P_OK,
		WriteMidiFile(path.c_str(), 1, 0, 120, WriteFakeTrack, &tracks, "A", kMidiExportText, 4,
			4));
	Bytes written = ReadBytes(path);
	ASSERT_GE(written.size(), 4u);
	EXPECT_EQ('M', written[0]);
	EXPECT_EQ(P_ERROR,
		WriteMidiFile(nullptr, 1, 0, 120, WriteFakeTrack, &tracks, "A", kMidiExportText, 4, 4));
}

TEST_F(MidiExportTest, DataBytesStayBelow128AndOtherKindsAreSkipped)
{
	FakeTrack lead{"Lead", 0, -1, {}};
	lead.events.AddAtTick(0, kTrackEventNoteOn, 0, 60);
	// 200 is held at 127. Masking to seven bits would give 72 instead.
	lead.events.AddAtTick(0, kTrackEventNoteOn, 200, 62);
	lead.events.AddAtTick(256, 0x05, 1, 1);
	lead.events.AddAtTick(256, 0xF0, 1, 1);
	lead.events.AddAtTick(512, 0xB0, 200, 7);
	lead.events.AddAtTick(512, 0xE0, 64, 0x1FF);
	lead.events.AddAtTick(768, kTrackEventNoteOff, 0, 60);
	std::vector<FakeTrack*> tracks = {&lead};
	std::string path = TempPath("clamped.mid");
	ASSERT_EQ(P_OK,
		WriteMidiFile(path.c_str(), 1, 1, 120, WriteFakeTrack, &tracks, "A", kMidiExportText, 4,
			4));

	Bytes body = {0x00, 0xFF, 0x03, 4};
	AppendText(&body, "Lead");
	// Velocity 0 would end the note at once; the skipped kinds at 96 leave no gap behind.
	body.insert(body.end(), {0, 0x90, 60, 1});
	body.insert(body.end(), {0, 0x90, 62, 127});
	// The distance is 192 ticks, counted from the notes at 0, and needs two bytes: 0x81 0x40 is 1
	// * 128 + 64.
	body.insert(body.end(), {0x81, 0x40, 0xB0, 7, 127});
	body.insert(body.end(), {0, 0xE0, 127, 64});
	body.insert(body.end(), {96, 0x80, 60, 0});
	body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
	Bytes track;
	AppendTrack(&track, body);
	Bytes file = ReadBytes(path);
	ASSERT_GE(file.size(), track.size());
	// The only track is the last chunk, so comparing the end of the file leaves the conductor
	// track out.
	EXPECT_EQ(track, Bytes(file.end() - (long)track.size(), file.end()));
}
