// Tests of the chunk stream: framing, alignment, field encodings and bounded reading.
#include "music/ChunkStream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

uint32 Word(const uint8* at)
{
	return (uint32)at[0] | ((uint32)at[1] << 8) | ((uint32)at[2] << 16) | ((uint32)at[3] << 24);
}

}  // namespace

TEST(ChunkStreamTest, OpenedChunkIsClosedWithItsSize)
{
	ChunkStream stream;
	stream.BeginChunk("trak", nullptr, 0);
	stream.WriteInt32(2);
	stream.EndChunk(0);
	ASSERT_EQ(stream.Position(), 12);
	const uint8* bytes = stream.Buffer();
	EXPECT_EQ(Word(bytes), 12u);
	EXPECT_EQ(memcmp(bytes + 4, "trak", 4), 0);
	EXPECT_EQ(Word(bytes + 8), 2u);
}

TEST(ChunkStreamTest, AlignmentAndPadding)
{
	ChunkStream stream;
	stream.WriteString("ab");
	EXPECT_EQ(stream.Position(), 3);
	stream.BeginChunk("pdef", "xyz", 3);
	// The header starts at 4; the chunk counts 8 + 3 and the padding after it is nobody's.
	EXPECT_EQ(stream.Position(), 4 + 11);
	EXPECT_EQ(Word(stream.Buffer() + 4), 11u);
	EXPECT_EQ(stream.Buffer()[3], 0);

	// A chunk begun at an unaligned position is found at the next boundary.
	int32 start = stream.Position();
	stream.BeginChunk("phrs", nullptr, 0);
	stream.WriteString("q");
	stream.EndChunk(start);
	EXPECT_EQ(Word(stream.Buffer() + 16), 12u);
	EXPECT_EQ(stream.Position(), 28);
	EXPECT_EQ(stream.Position() % 4, 0);
}

TEST(ChunkStreamTest, EndChunkWithoutStartOnlyAligns)
{
	ChunkStream stream;
	stream.BeginChunk("abcd", nullptr, 0);
	stream.WriteString("x");
	std::vector<uint8> before(stream.Buffer(), stream.Buffer() + stream.Position());
	stream.EndChunk(-1);
	EXPECT_EQ(stream.Position(), 12);
	EXPECT_EQ(std::vector<uint8>(stream.Buffer(), stream.Buffer() + before.size()), before);
	EXPECT_EQ(Word(stream.Buffer()), 8u);
}

TEST(ChunkStreamTest, EndChunkRoundsItsStartUp)
{
	ChunkStream stream;
	stream.WriteInt32(1);
	stream.WriteInt32(2);
	stream.BeginChunk("abcd", nullptr, 0);
	stream.WriteInt32(3);
	stream.EndChunk(5);
	EXPECT_EQ(Word(stream.Buffer() + 8), 12u);
}

TEST(ChunkStreamTest, NestedTreeRoundTrip)
{
	ChunkStream part;
	part.BeginChunk("mctr", nullptr, 0);
	part.WriteInt32(7);
	part.EndChunk(0);

	ChunkStream stream;
	int32 start = stream.Position();
	stream.BeginChunk("comp", nullptr, 0);
	stream.WriteInt32(1);
	stream.WriteFloat(-2.5f);
	stream.WriteString("Song");
	stream.AppendChunk("trak", part);
	stream.BeginChunk("unkn", "skip", 4);
	stream.EndChunk(start);
	int32 total = stream.Position();

	ChunkStream reader(stream.Buffer(), total);
	EXPECT_TRUE(reader.IsExternal());
	char tag[4];
	int32 size = 0;
	ASSERT_NE(reader.OpenChunk(tag, &size), nullptr);
	EXPECT_TRUE(ChunkStream::SameTag(tag, "comp"));
	EXPECT_EQ(size, total - 8);
	EXPECT_EQ(reader.ReadInt32(), 1);
	float value = 0.0f;
	reader.ReadFloat(&value);
	EXPECT_FLOAT_EQ(value, -2.5f);
	char name[16];
	reader.ReadString(name);
	EXPECT_STREQ(name, "Song");

	// The nested part: peek, open, read, close.
	ASSERT_NE(reader.PeekChunk(tag, &size), nullptr);
	EXPECT_TRUE(ChunkStream::SameTag(tag, "trak"));
	EXPECT_EQ(size, part.Position());
	ASSERT_NE(reader.OpenChunk(tag, &size), nullptr);
	ASSERT_NE(reader.OpenChunk(tag, &size), nullptr);
	EXPECT_TRUE(ChunkStream::SameTag(tag, "mctr"));
	EXPECT_EQ(reader.ReadInt32(), 7);
	reader.EndChunk(-1);

	// An unknown chunk is passed over whole.
	const uint8* payload = reader.ReadChunk(tag, &size);
	ASSERT_NE(payload, nullptr);
	EXPECT_TRUE(ChunkStream::SameTag(tag, "unkn"));
	EXPECT_EQ(memcmp(payload, "skip", 4), 0);
	reader.EndChunk(-1);
	EXPECT_TRUE(reader.IsAtEnd());
	EXPECT_EQ(reader.OpenChunk(tag, &size), nullptr);
}

TEST(ChunkStreamTest, PeekTwiceAndEmptyChunks)
{
	ChunkStream stream;
	stream.BeginChunk("empt", nullptr, 0);
	stream.BeginChunk("next", "abcd", 4);
	ChunkStream reader(stream.Buffer(), stream.Position());
	char tag[4];
	char again[4];
	int32 size = -1;
	int32 sizeAgain = -1;
	const uint8* first = reader.PeekChunk(tag, &size);
	EXPECT_EQ(reader.PeekChunk(again, &sizeAgain), first);
	EXPECT_EQ(memcmp(tag, again, 4), 0);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(sizeAgain, 0);
	ASSERT_NE(reader.ReadChunk(tag, &size), nullptr);
	EXPECT_EQ(reader.Position(), 8);
	ASSERT_NE(reader.OpenChunk(tag, &size), nullptr);
	EXPECT_TRUE(ChunkStream::SameTag(tag, "next"));
	EXPECT_EQ(size, 4);
}

TEST(ChunkStreamTest, ReadsPastTheEnd)
{
	uint8 data[6] = {5, 0, 0, 0, 'a', 0};
	ChunkStream reader(data, sizeof(data));
	EXPECT_EQ(reader.ReadInt32(), 5);
	// Two bytes are left: an integer does not fit.
	EXPECT_EQ(reader.ReadInt32(), 0);
	EXPECT_EQ(reader.Position(), 4);
	int32 value = 9;
	reader.ReadInt32To(&value);
	EXPECT_EQ(value, 0);
	float number = 1.0f;
	reader.ReadFloat(&number);
	EXPECT_EQ(number, 0.0f);
	char block[4];
	EXPECT_EQ(reader.Read(block, 4), -1);
	char text[8];
	reader.ReadString(text);
	EXPECT_STREQ(text, "a");
	EXPECT_TRUE(reader.IsAtEnd());
	EXPECT_EQ(reader.ReadInt32(), 0);
	EXPECT_EQ(reader.ReadInt32(), 0);
	strcpy(text, "zz");
	reader.ReadString(text);
	EXPECT_STREQ(text, "");
	EXPECT_EQ(reader.Position(), 6);
}

TEST(ChunkStreamTest, LongStringsAreCutButPassedWhole)
{
	ChunkStream stream;
	std::string forty(40, 's');
	stream.WriteString(forty.c_str());
	stream.WriteInt32(77);
	ChunkStream reader(stream.Buffer(), stream.Position());
	char out[32];
	reader.ReadString(out);
	EXPECT_EQ(std::string(out), std::string(31, 's'));
	EXPECT_EQ(reader.Position(), 41);
	EXPECT_EQ(reader.ReadInt32(), 77);

	// A string without NUL ends at the data's end.
	const char raw[3] = {'a', 'b', 'c'};
	ChunkStream unterminated(raw, 3);
	unterminated.ReadString(out);
	EXPECT_STREQ(out, "abc");
	EXPECT_TRUE(unterminated.IsAtEnd());
}

TEST(ChunkStreamTest, DamagedHeadersNeverReadOutside)
{
	char tag[4];
	int32 size = 0;
	// A size below 8.
	uint8 small[8] = {4, 0, 0, 0, 'a', 'b', 'c', 'd'};
	ChunkStream tooSmall(small, sizeof(small));
	EXPECT_EQ(tooSmall.OpenChunk(tag, &size), nullptr);
	// A size beyond the data is cut to what is there.
	uint8 big[12] = {0xFF, 0xFF, 0, 0, 'a', 'b', 'c', 'd', 1, 2, 3, 4};
	ChunkStream tooBig(big, sizeof(big));
	ASSERT_NE(tooBig.ReadChunk(tag, &size), nullptr);
	EXPECT_EQ(size, 4);
	EXPECT_TRUE(tooBig.IsAtEnd());
	// A header that starts inside the data but does not fit.
	uint8 partial[6] = {12, 0, 0, 0, 'a', 'b'};
	ChunkStream cut(partial, sizeof(partial));
	EXPECT_EQ(cut.PeekChunk(tag, &size), nullptr);
	ChunkStream none(nullptr, 0);
	EXPECT_EQ(none.OpenChunk(tag, &size), nullptr);
	EXPECT_EQ(none.ReadInt32(), 0);
}

TEST(ChunkStreamTest, GrowsAndResets)
{
	ChunkStream stream;
	EXPECT_EQ(stream.Buffer(), nullptr);
	for (int32 i = 0; i < 5000; i++)
		stream.WriteInt32(i);
	EXPECT_EQ(stream.Position(), 20000);
	EXPECT_GE(stream.Limit(), 20000);
	ChunkStream reader(stream.Buffer(), stream.Position());
	for (int32 i = 0; i < 5000; i++)
		ASSERT_EQ(reader.ReadInt32(), i);

	stream.Reset();
	EXPECT_EQ(stream.Position(), 0);
	stream.WriteInt32(-1);
	EXPECT_EQ(stream.Position(), 4);
	EXPECT_EQ(Word(stream.Buffer()), 0xFFFFFFFFu);
}

TEST(ChunkStreamTest, AfterAResetOnlyTheBytesStillInTheBufferCanBeAdvancedOver)
{
	ChunkStream stream;
	stream.Reserve(64);
	for (int32 i = 0; i < 8; i++)
		stream.WriteInt32(i);
	// Nothing was left by an earlier write.
	EXPECT_FALSE(stream.AdvanceOverKept(4));
	stream.Reset();
	stream.WriteInt32(-1);
	EXPECT_TRUE(stream.AdvanceOverKept(8));
	EXPECT_EQ(stream.Position(), 12);
	stream.WriteInt32(-3);
	// The earlier write ended at 32: 24 bytes more would reach past it.
	EXPECT_FALSE(stream.AdvanceOverKept(24));
	EXPECT_EQ(stream.Position(), 16);
	EXPECT_FALSE(stream.AdvanceOverKept(-4));
	EXPECT_TRUE(stream.AdvanceOverKept(16));
	ChunkStream reader(stream.Buffer(), stream.Position());
	for (int32 expected : {-1, 1, 2, -3, 4, 5, 6, 7})
		EXPECT_EQ(reader.ReadInt32(), expected);

	// A stream that grew into fresh memory took only what lay before its position; one whose
	// room was touched was cleared after it.
	stream.Reset();
	stream.WriteInt32(0);
	stream.Reserve(stream.Limit() + 1);
	EXPECT_FALSE(stream.AdvanceOverKept(4));
	stream.Reset();
	stream.ReserveResident(stream.Limit());
	EXPECT_FALSE(stream.AdvanceOverKept(4));
	// A reading stream is never advanced so.
	uint8 data[8] = {};
	ChunkStream external(data, sizeof(data));
	EXPECT_FALSE(external.AdvanceOverKept(4));
}

// The room is made resident a slice at a call, over the bytes earlier writes left, which stay
// as they were; a buffer that moved is touched again from its start.
TEST(ChunkStreamTest, TheRoomIsTouchedInSlicesKeepingItsBytes)
{
	ChunkStream stream;
	stream.Reserve(100000);
	// Over several pages.
	constexpr int32 kKept = 20000;
	for (int32 i = 0; i < kKept; i++)
		stream.WriteInt32(i + 1);
	stream.Reset();
	const auto callsUntilTouched = [&](int32 needed, int32 most) {
		int32 calls = 1;
		while (!stream.TouchRoom(needed, most) && calls < 100)
			calls++;
		return calls;
	};
	EXPECT_EQ(4, callsUntilTouched(100000, 30000));
	EXPECT_EQ(1, callsUntilTouched(100000, 30000));
	EXPECT_TRUE(stream.AdvanceOverKept(kKept * 4));
	ChunkStream reader(stream.Buffer(), stream.Position());
	for (int32 i = 0; i < kKept; i++)
		ASSERT_EQ(reader.ReadInt32(), i + 1) << i;
	// More room: the buffer moved, and the new one is touched from its start.
	EXPECT_GE(callsUntilTouched(stream.Limit() + 1, 30000), 4);
	EXPECT_GE(stream.Limit(), 100001);
	// A reading stream has nothing to touch.
	uint8 data[8] = {};
	ChunkStream external(data, sizeof(data));
	EXPECT_TRUE(external.TouchRoom(100000, 10));
}

TEST(ChunkStreamTest, TheRoomForRecordsIsFilledInPlace)
{
	ChunkStream stream;
	stream.WriteInt32(7);
	// More than the first growth gives.
	uint8* room = stream.WriteRoom(5000 * 4);
	ASSERT_NE(room, nullptr);
	EXPECT_EQ(stream.Position(), 4 + 5000 * 4);
	for (int32 i = 0; i < 5000; i++)
		ChunkStream::StoreInt32(room + i * 4, i - 2500);
	stream.WriteFloat(0.5f);
	ChunkStream reader(stream.Buffer(), stream.Position());
	EXPECT_EQ(reader.ReadInt32(), 7);
	for (int32 i = 0; i < 5000; i++)
		ASSERT_EQ(reader.ReadInt32(), i - 2500);
	float last = 0;
	reader.ReadFloat(&last);
	EXPECT_EQ(last, 0.5f);

	// No room past what a stream can hold, none of a reading stream: nothing moves.
	const int32 end = stream.Position();
	EXPECT_EQ(stream.WriteRoom(-4), nullptr);
	EXPECT_EQ(stream.WriteRoom(INT32_MAX - end + 1), nullptr);
	EXPECT_EQ(stream.Position(), end);
	uint8 data[8] = {};
	ChunkStream external(data, sizeof(data));
	EXPECT_EQ(external.WriteRoom(4), nullptr);
	EXPECT_EQ(external.Position(), 0);
}

TEST(ChunkStreamTest, FloatsAreWrittenAsTheirBits)
{
	ChunkStream stream;
	stream.WriteFloat(1.0f);
	EXPECT_EQ(Word(stream.Buffer()), 0x3F800000u);
}

TEST(ChunkStreamTest, SkipMovesAsAReadWithoutCopying)
{
	uint8 data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
	ChunkStream reader(data, sizeof(data));
	EXPECT_EQ(reader.Skip(0), 0);
	EXPECT_EQ(reader.Position(), 0);
	EXPECT_EQ(reader.Skip(4), 0);
	EXPECT_EQ(reader.ReadInt32(), 0x08070605);
	// Three bytes would reach past the end: the position stays.
	EXPECT_EQ(reader.Skip(3), -1);
	EXPECT_EQ(reader.Position(), 8);
	EXPECT_EQ(reader.Skip(2), 0);
	EXPECT_TRUE(reader.IsAtEnd());
	EXPECT_EQ(reader.Skip(1), -1);
}
