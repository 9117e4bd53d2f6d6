// Fixture of the MIDI file tests: a byte source over a test's bytes, a sink into a MidiFileBuffer,
// and callbacks that log every reported item and error as text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/MidiFile.h"
#include "composition/MidiFileBuffer.h"

namespace miditest {

// Connects mfread to bytes in memory and turns each callback into a line of text that tests can
// compare. InstallLoggingCallbacks resets the shared state and fills the global slots; ReadBytes
// then loads the source and runs the reader, which pulls bytes through SourceGetc and reports
// through Log and LogBytes. Chunk, Header and Concat build the input, including chunks with a
// false length. Reading does not clear the logs, so results add up until a test or the next SetUp
// empties them.
typedef std::vector<uint8> Bytes;

inline std::vector<std::string> gLog;
inline std::vector<std::string> gErrors;
inline Bytes gSource;
inline size_t gSourcePosition = 0;
// Not owned. A test must point it at a live buffer before SinkPutc is used.
inline MidiFileBuffer* gSink = nullptr;

// "name a b c @time".
inline void Log(const char* name, std::initializer_list<int32> values = {})
{
	std::string text = name;
	for (int32 value : values)
		text.append(" ").append(std::to_string(value));
	// The time is taken while the callback runs, so it belongs to the item being reported, as in
	// "noteon 1 60 0 @96".
	gLog.push_back(text + " @" + std::to_string(Mf_currenttime));
}

inline std::string HexOf(int32 length, const uint8* bytes)
{
	std::string text;
	for (int32 i = 0; i < length; i++) {
		// Room for a space, two digits and the closing zero.
		char hex[4];
		snprintf(hex, sizeof(hex), i == 0 ? "%02x" : " %02x", bytes[i]);
		text += hex;
	}
	return text;
}

inline void LogBytes(const char* name, int32 type, int32 length, const uint8* bytes)
{
	std::string text = name;
	// A negative type means the item has none and leaves the number out: "sysex [f0 f7] @16"
	// against "text 1 [78] @0".
	if (type >= 0)
		text.append(" ").append(std::to_string(type));
	text += " [" + HexOf(length, bytes) + "]";
	gLog.push_back(text + " @" + std::to_string(Mf_currenttime));
}

inline int32 SourceGetc()
{
	// The end is -1, which no byte can be, since 0xFF arrives as 255. The position stays put
	// there, however often the reader asks again.
	if (gSourcePosition >= gSource.size())
		return -1;
	return gSource[gSourcePosition++];
}

inline int32 SinkPutc(uint8 byte)
{
	return gSink->Put(byte);
}

// Every slot empty, then the logging callbacks installed.
inline void InstallLoggingCallbacks()
{
	gLog.clear();
	gErrors.clear();
	gSource.clear();
	gSourcePosition = 0;
	// Reset here because a test may have switched merging on, and the flag outlives the test.
	Mf_merge = false;
	Mf_getc = SourceGetc;
	Mf_error = [](const char* message) { gErrors.push_back(message); };
	Mf_header = [](int32 f, int32 n, int32 d) { Log("header", {f, n, d}); };
	Mf_trackstart = []() { Log("trackstart"); };
	Mf_trackend = []() { Log("trackend"); };
	Mf_noteoff = [](int32 c, int32 k, int32 v) { Log("noteoff", {c, k, v}); };
	Mf_noteon = [](int32 c, int32 k, int32 v) { Log("noteon", {c, k, v}); };
	Mf_keypressure = [](int32 c, int32 k, int32 p) { Log("keypressure", {c, k, p}); };
	Mf_controller = [](int32 c, int32 n, int32 v) { Log("controller", {c, n, v}); };
	Mf_pitchbend = [](int32 c, int32 a, int32 b) { Log("pitchbend", {c, a, b}); };
	Mf_program = [](int32 c, int32 p) { Log("program", {c, p}); };
	Mf_chanpressure = [](int32 c, int32 p) { Log("chanpressure", {c, p}); };
	Mf_sysex = [](int32 n, const uint8* m) { LogBytes("sysex", -1, n, m); };
	Mf_arbitrary = [](int32 n, const uint8* m) { LogBytes("arbitrary", -1, n, m); };
	Mf_seqnum = [](int32 n) { Log("seqnum", {n}); };
	Mf_text = [](int32 t, int32 n, const uint8* m) { LogBytes("text", t, n, m); };
	Mf_endoftrack = []() { Log("endoftrack"); };
	Mf_tempo = [](int32 t) { Log("tempo", {t}); };
	Mf_smpte = [](int32 h, int32 m, int32 s, int32 f, int32 ff) { Log("smpte", {h, m, s, f, ff}); };
	Mf_timesig = [](int32 n, int32 d, int32 c, int32 b) { Log("timesig", {n, d, c, b}); };
	Mf_keysig = [](int32 s, int32 m) { Log("keysig", {s, m}); };
	Mf_seqspecific = [](int32 n, const uint8* m) { LogBytes("seqspecific", -1, n, m); };
	Mf_othermeta = [](int32 t, int32 n, const uint8* m) { LogBytes("othermeta", t, n, m); };
	Mf_putc = nullptr;
	Mf_writetrack = nullptr;
	Mf_writetempotrack = nullptr;
}

inline void ReadBytes(const Bytes& bytes)
{
	gSource = bytes;
	gSourcePosition = 0;
	mfread();
	// Nothing is ever read beyond the data (the source answers -1 there).
	EXPECT_LE(gSourcePosition, gSource.size());
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes& part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

// The tag must have at least four characters, and exactly four are copied. The length is 64 bits
// wide so that 0xFFFFFFFF can be stated as a false size, while -1 means the real size of the body.
inline Bytes Chunk(const char* tag, const Bytes& body, int64 length = -1)
{
	uint32 size = length >= 0 ? (uint32)length : (uint32)body.size();
	Bytes chunk(tag, tag + 4);
	chunk.push_back((uint8)(size >> 24));
	chunk.push_back((uint8)(size >> 16));
	chunk.push_back((uint8)(size >> 8));
	chunk.push_back((uint8)size);
	chunk.insert(chunk.end(), body.begin(), body.end());
	return chunk;
}

inline Bytes Header(uint16 format, uint16 tracks, uint16 division)
{
	// Each value goes high byte first: Header(0, 1, 96) has the body 00 00 00 01 00 60.
	return Chunk("MThd",
		{(uint8)(format >> 8), (uint8)format, (uint8)(tracks >> 8), (uint8)tracks,
			(uint8)(division >> 8), (uint8)division});
}

class MidiFileTest : public testing::Test {
protected:
	void SetUp() override { InstallLoggingCallbacks(); }
	void TearDown() override
	{
		// The slots are global, so they are emptied to keep later tests from calling into this
		// fixture's source or sink.
		Mf_error = nullptr;
		Mf_getc = nullptr;
		Mf_putc = nullptr;
		gSink = nullptr;
	}
};

}  // namespace miditest
