// Tests of the format descriptor conversions, the media-format comparisons and the chunk tree.
#include "SoundFormat.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "FileHelpers.h"
#include "SoundChunks.h"

TEST(SoundFormatTest, WavRecordOfStereo16BitAt44100)
{
	// A frame takes channels times bytes per sample, here 2 * 2 = 4, and the byte rate follows
	// from it as 4 * 44100 = 176400.
	WavFormatRecord record;
	MakeWavFormatRecord(&record, 2, 16, 44100);
	EXPECT_EQ(record.formatCode, kWavFormatPCM);
	EXPECT_EQ(record.blockAlign, 4);
	EXPECT_EQ(record.bytesPerSecond, 176400u);

	uint8 bytes[kWavFormatRecordSize];
	WavRecordToBytes(record, bytes);
	// The fields are stored low byte first: 44100 is 0xAC44 and gives 44 AC 00 00, and 176400 is
	// 0x2B110 and gives 10 B1 02 00.
	const uint8 expected[16] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(bytes[i], expected[i]) << i;
	WavFormatRecord back;
	WavRecordFromBytes(bytes, &back);
	EXPECT_EQ(back.sampleRate, 44100u);
	EXPECT_EQ(back.bitsPerSample, 16);

	// One channel of 24 bits takes 3 bytes. A channel count of zero or less gives a frame size of
	// 0, not a negative one, and WavFileTest relies on this when it writes with zero channels and
	// expects a refusal.
	SoundFormat format;
	format.channels = 1;
	format.bitsPerSample = 24;
	EXPECT_EQ(SoundFrameSize(format), 3);
	format.channels = 0;
	EXPECT_EQ(SoundFrameSize(format), 0);
	format.channels = -1;
	EXPECT_EQ(SoundFrameSize(format), 0);
}

TEST(SoundFormatTest, MapsBetweenSampleFormatsAndWavCodes)
{
	// Codes without a counterpart, here 0xFFFE and 5, read as format 0, which stands for unknown,
	// while the sample rate is still carried over.
	struct Case {
		uint16 wavCode;
		uint32 readAs;
	} reading[] = {{1, 1}, {2, 6}, {3, 3}, {6, 5}, {7, 4}, {0xFFFE, 0}, {5, 0}};
	for (const Case& c : reading) {
		WavFormatRecord record;
		record.formatCode = c.wavCode;
		record.channels = 2;
		record.bitsPerSample = 16;
		record.sampleRate = 48000;
		SoundFormat format;
		WavRecordToDescriptor(record, &format);
		EXPECT_EQ(format.format, c.readAs) << c.wavCode;
		EXPECT_EQ(format.sampleRate, 48000u);
	}

	// Writing is not the inverse of reading: format 2 is written as code 1 and so comes back as
	// format 1. Formats without a code, here 0 and 9, are written as code 0, but the block sizes
	// are still worked out.
	struct WriteCase {
		uint32 format;
		uint16 wavCode;
	} writing[] = {{1, 1}, {2, 1}, {3, 3}, {4, 7}, {5, 6}, {6, 2}, {0, 0}, {9, 0}};
	for (const WriteCase& c : writing) {
		SoundFormat format;
		format.format = c.format;
		format.channels = 1;
		format.bitsPerSample = 8;
		format.sampleRate = 8000;
		WavFormatRecord record;
		DescriptorToWavRecord(format, &record);
		EXPECT_EQ(record.formatCode, c.wavCode) << c.format;
		EXPECT_EQ(record.blockAlign, 1);
		EXPECT_EQ(record.bytesPerSecond, 8000u);
	}

	// Bits are rounded up to whole bytes for one sample before the channels are multiplied in. Two
	// channels of 4 bits therefore give a block of 2 bytes, not 1, and 2 * 22050 = 44100 bytes per
	// second.
	struct EncodingCase {
		uint32 encoding;
		uint16 wavCode;
	} encodings[] = {{4, 7}, {5, 6}, {6, 2}, {7, 2}, {1, 0}, {3, 0}};
	for (const EncodingCase& c : encodings) {
		SoundEncodingFormat format;
		format.channels = 2;
		format.bitsPerSample = 4;
		format.sampleRate = 22050;
		format.encoding = c.encoding;
		WavFormatRecord record;
		EncodingToWavRecord(format, &record);
		EXPECT_EQ(record.formatCode, c.wavCode) << c.encoding;
		EXPECT_EQ(record.blockAlign, 2);
		EXPECT_EQ(record.bytesPerSecond, 44100u);
	}
}

TEST(SoundFormatTest, ComparesMediaFormatsByKind)
{
	MediaFormatRecord a;
	MediaFormatRecord b;
	a.words[0] = b.words[0] = 2;
	a.words[1] = b.words[1] = 0x4001;
	a.words[2] = b.words[2] = 2;
	a.words[3] = b.words[3] = 44100;
	EXPECT_TRUE(MediaFormatsEqual(a, b));
	// With just words[3] changed, the strict comparison and the audio one fail, while
	// MediaFormatsMatch still accepts the pair, so it is the loosest of the three.
	b.words[3] = 48000;
	EXPECT_FALSE(MediaFormatsEqual(a, b));
	EXPECT_TRUE(MediaFormatsMatch(a, b));
	EXPECT_FALSE(AudioFormatsMatch(a, b));
	// The result multiplies words[3] in as well: 44100 times words[2] = 2 times 2 bytes for code
	// 0x4001.
	EXPECT_EQ(AudioFrameSize(a), 44100u * 2u * 2u);

	b = a;
	// Kinds 2 and 4 with otherwise the same words are one audio format to AudioFormatsMatch, but
	// MediaFormatsEqual wants the same kind.
	b.words[0] = 4;
	EXPECT_FALSE(MediaFormatsEqual(a, b));
	EXPECT_TRUE(AudioFormatsMatch(a, b));

	MediaFormatRecord kind3a;
	MediaFormatRecord kind3b;
	kind3a.words[0] = kind3b.words[0] = 3;
	kind3a.words[4] = kind3b.words[4] = 7;
	// This word is set in one record alone and the two still compare equal, so it plays no part
	// for kind 3.
	kind3a.words[1] = 1;
	EXPECT_TRUE(MediaFormatsEqual(kind3a, kind3b));
	EXPECT_EQ(AudioFrameSize(kind3a), 0u);
	// A record of an unknown kind does not even equal itself, so neither comparison can serve as
	// an identity test.
	MediaFormatRecord kind9;
	kind9.words[0] = 9;
	EXPECT_FALSE(MediaFormatsEqual(kind9, kind9));
	EXPECT_FALSE(MediaFormatsMatch(kind9, kind9));

	struct SizeCase {
		uint32 code;
		uint32 bytes;
	} sizes[] = {{3, 3}, {0x4023, 3}, {8, 4}, {0x2008, 4}, {0x4000, 2}, {0x4024, 2}, {1, 4}};
	// One channel and a words[3] of 1 leave the bytes per sample as the whole product.
	for (const SizeCase& c : sizes) {
		MediaFormatRecord format;
		format.words[0] = 4;
		format.words[1] = c.code;
		format.words[2] = 1;
		format.words[3] = 1;
		EXPECT_EQ(AudioFrameSize(format), c.bytes) << c.code;
	}
}

TEST(ChunkTreeTest, NewChunksFollowTheirParentsDescendants)
{
	// The tree is kept as one flat list in depth-first order. The root has index 0 and depth 0, so
	// a text inside the list inside RIFF lies at depth 3.
	ChunkTree tree(false, false);
	SoundChunk* root = tree.AddChunk(kTagFile, kTagFile, 0, nullptr);
	SoundChunk* riff = tree.AddChunk(kTagRiff, PackTag("WAVE"), 0, root);
	SoundChunk* format = tree.AddChunk(PackTag("fmt "), 0, 16, riff);
	SoundChunk* data = tree.AddChunk(PackTag("data"), 0, 0, riff);
	SoundChunk* list = tree.AddChunk(kTagList, kTagInfo, 0, riff);
	SoundChunk* name = tree.AddChunk(PackTag("INAM"), 0, 6, list);
	ASSERT_NE(name, nullptr);
	EXPECT_EQ(tree.IndexOf(format), 2);
	EXPECT_EQ(tree.IndexOf(data), 3);
	EXPECT_EQ(tree.IndexOf(list), 4);
	EXPECT_EQ(tree.IndexOf(name), 5);
	EXPECT_EQ(name->depth, 3);

	// A chunk under the list goes after the list's own children but before a later sibling.
	SoundChunk* tail = tree.AddChunk(PackTag("JUNK"), 0, 2, riff);
	// The list's block ends after INAM at index 5, so the new chunk takes 6 and pushes the tail
	// from 6 to 7. Indexes looked up before an insertion may be stale after it.
	SoundChunk* artist = tree.AddChunk(PackTag("IART"), 0, 4, list);
	EXPECT_EQ(tree.IndexOf(artist), 6);
	EXPECT_EQ(tree.IndexOf(tail), 7);
	// The last argument names the sibling to insert before: the new chunk takes index 5 from INAM.
	SoundChunk* first = tree.AddChunk(PackTag("ICMT"), 0, 2, list, nullptr, 0, name);
	EXPECT_EQ(tree.IndexOf(first), 5);

	EXPECT_EQ(tree.IndexOfTag(PackTag("data")), 3);
	EXPECT_EQ(tree.IndexOfTag(PackTag("none")), -1);

	// Offsets point at the payload, past the 8-byte header. The "fmt " header starts at 12, its
	// payload at 20 and ends at 36; "data" has its payload at 44, and being empty it puts the
	// list's payload at 52.
	EXPECT_EQ(format->offset, 20);
	EXPECT_EQ(data->offset, 44);
	EXPECT_EQ(list->offset, 52);
	// A container's size counts its 4-byte type word and its children with their headers, but not
	// its own header: 4 + 10 + 14 + 12 = 40.
	EXPECT_EQ(list->size, 4u + 10u + 14u + 12u);
	EXPECT_EQ(tail->offset, 52 + list->size + 8);
	EXPECT_EQ(tree.TotalSize(), 8u + riff->size);
	EXPECT_EQ(riff->size, 4u + 24u + 8u + 8u + list->size + 10u);
}

TEST(ChunkTreeTest, LaysOutAContainerOfTwoChunks)
{
	ChunkTree tree(false, false);
	EXPECT_EQ(tree.TotalSize(), 0u);
	SoundChunk* root = tree.AddChunk(kTagFile, kTagFile, 0, nullptr);
	SoundChunk* riff = tree.AddChunk(kTagRiff, PackTag("WAVE"), 0, root);
	SoundChunk* full = tree.AddChunk(PackTag("fmt "), 0, 16, riff);
	SoundChunk* empty = tree.AddChunk(PackTag("data"), 0, 0, riff);
	// The root has no header of its own, so RIFF starts at byte 0. Its size is 4 + 24 + 8 = 36,
	// and the total adds its 8-byte header to make 44.
	EXPECT_EQ(riff->size, 36u);
	EXPECT_EQ(riff->offset, 8);
	EXPECT_EQ(full->offset, 20);
	EXPECT_EQ(empty->offset, 44);
	EXPECT_EQ(root->offset, 0);
	EXPECT_EQ(tree.TotalSize(), 44u);
	EXPECT_TRUE(empty->headerDirty);

	// In the IFF form, FORM is a container too.
	ChunkTree iff(true, true);
	SoundChunk* iffRoot = iff.AddChunk(kTagFile, kTagFile, 0, nullptr);
	SoundChunk* form = iff.AddChunk(kTagForm, PackTag("AIFF"), 0, iffRoot);
	iff.AddChunk(PackTag("COMM"), 0, 18, form);
	SoundChunk* sound = iff.AddChunk(PackTag("SSND"), 0, 8, form);
	// COMM's payload runs from 20 to 38, and the next 8 bytes are the SSND header.
	EXPECT_EQ(sound->offset, 46);
	EXPECT_EQ(form->size, 4u + 26u + 16u);
}

TEST(ChunkTreeTest, WritesDirtyHeadersAndReadsChunksBack)
{
	audiotest::TempFolder folder;
	std::string path = folder.File("tree.bin");
	int32 handle = FileOpen(path.c_str(), kFileCreate);
	ASSERT_GE(handle, 0);
	ChunkTree tree(true, true);
	SoundChunk* root = tree.AddChunk(kTagFile, kTagFile, 0, nullptr);
	SoundChunk* form = tree.AddChunk(kTagForm, PackTag("AIFF"), 0, root);
	const uint8 text[4] = {'a', 'b', 'c', 0};
	SoundChunk* name = tree.AddChunk(PackTag("NAME"), 0, 4, form, text, 4);
	tree.AddChunk(PackTag("SSND"), 0, 2, form);
	// Marking the payload dirty makes WriteHeaders write the text along with the headers; both
	// marks are cleared afterwards.
	name->dataDirty = true;
	EXPECT_EQ(tree.WriteHeaders(handle), 0);
	EXPECT_FALSE(name->headerDirty);
	EXPECT_FALSE(name->dataDirty);

	int32 sound = tree.IndexOfTag(PackTag("SSND"));
	const uint8 samples[2] = {7, 9};
	// SSND was added without data, so its 2 bytes come from the caller's memory here.
	EXPECT_EQ(tree.WriteChunk(handle, sound, samples), 0);
	uint8 back[4] = {};
	EXPECT_EQ(tree.ReadChunkData(handle, tree.IndexOf(name), back), 4);
	EXPECT_STREQ((const char*)back, "abc");
	EXPECT_EQ(tree.ReadChunkData(handle, 99, back), -1);
	EXPECT_EQ(tree.WriteChunk(handle, 0, samples), -1);  // the root is never written
	FileClose(handle);

	std::vector<uint8_t> bytes = audiotest::ReadBytes(path);
	// FORM with its type takes 12 bytes, NAME 8 + 4 and SSND 8 + 2, together 34. The FORM size is
	// 34 - 8 = 26, and this tree stores sizes high byte first.
	ASSERT_EQ(bytes.size(), 34u);
	EXPECT_EQ(audiotest::Tag(bytes, 0), "FORM");
	EXPECT_EQ(audiotest::Big32(bytes, 4), 26u);
	EXPECT_EQ(audiotest::Tag(bytes, 8), "AIFF");
	EXPECT_EQ(audiotest::Tag(bytes, 12), "NAME");
	EXPECT_EQ(audiotest::Big32(bytes, 16), 4u);
	EXPECT_EQ(audiotest::Tag(bytes, 24), "SSND");
	EXPECT_EQ(audiotest::Big32(bytes, 28), 2u);
	EXPECT_EQ(bytes[32], 7);
	EXPECT_EQ(bytes[33], 9);
}
