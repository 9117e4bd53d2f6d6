// Tests of WAV reading and writing through the sound-file facade: the written layout, texts,
// round trips of the common formats, damaged files and the temporary-file rule of new files.
#include "WavFile.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "FileHelpers.h"
#include "SoundFile.h"

using namespace audiotest;

namespace {

// A stereo 16-bit file at 44100 Hz of the given frames.
void WriteStereoFile(const std::string& path, int frames, const char* name = nullptr)
{
	WriteRampFile(path, kSoundFileTypeWav, 2, 44100, frames, name);
}

// RIFF/WAVE around the given chunks (each already with header).
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks)
{
	// The RIFF size counts the "WAVE" word and the chunks but not the 8 bytes of the RIFF header,
	// and callers must have put any pad bytes into the chunks themselves.
	ByteBuilder file(false);
	file.Text("RIFF").U32((uint32_t)(4 + chunks.size())).Text("WAVE").Raw(chunks);
	return file.Bytes();
}

std::vector<uint8_t> FormatChunk(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits)
{
	ByteBuilder chunk(false);
	// Bits are rounded up to whole bytes, so 2 channels of 24 bits give 2 * 3 = 6 bytes for a
	// frame.
	uint16_t align = (uint16_t)(channels * ((bits + 7) / 8));
	chunk.Text("fmt ")
		.U32(16)
		.U16(code)
		.U16(channels)
		.U32(rate)
		.U32(rate * align)
		.U16(align)
		.U16(bits);
	return chunk.Bytes();
}

// The declared size and the number of bytes are separate, so that a test can add a pad byte or
// declare something else than is there. The bytes count up from 1, which lets a reader's position
// be recognised by value.
std::vector<uint8_t> DataChunk(uint32_t declaredSize, size_t bytes)
{
	ByteBuilder chunk(false);
	chunk.Text("data").U32(declaredSize);
	for (size_t i = 0; i < bytes; i++)
		chunk.Raw({(uint8_t)(i + 1)});
	return chunk.Bytes();
}

}  // namespace

TEST(WavFileTest, WritesTheHeaderSizesAndSamples)
{
	TempFolder folder;
	std::string path = folder.File("out.wav");
	// 1000 frames of 4 bytes make 4000 bytes after a 44-byte header. The RIFF size is 8 less than
	// the file's 4044.
	WriteStereoFile(path, 1000);
	std::vector<uint8_t> bytes = ReadBytes(path);
	ASSERT_EQ(bytes.size(), 4044u);
	EXPECT_EQ(Tag(bytes, 0), "RIFF");
	EXPECT_EQ(Little32(bytes, 4), 4036u);
	EXPECT_EQ(Tag(bytes, 8), "WAVE");
	EXPECT_EQ(Tag(bytes, 12), "fmt ");
	EXPECT_EQ(Little32(bytes, 16), 16u);
	EXPECT_EQ(Little16(bytes, 20), 1);
	EXPECT_EQ(Little16(bytes, 22), 2);
	EXPECT_EQ(Little32(bytes, 24), 44100u);
	EXPECT_EQ(Little32(bytes, 28), 176400u);
	EXPECT_EQ(Little16(bytes, 32), 4);
	EXPECT_EQ(Little16(bytes, 34), 16);
	EXPECT_EQ(Tag(bytes, 36), "data");
	EXPECT_EQ(Little32(bytes, 40), 4000u);
	std::vector<int16_t> samples = Ramp16(1000, 2);
	EXPECT_EQ(memcmp(bytes.data() + 44, samples.data(), 4000), 0);
	// A new file is built under a temporary name, and none may remain once it is finished.
	EXPECT_EQ(CountTemporaries(folder.Path()), 0);

	// A file without frames still gets its complete header: 44 bytes, a data size of 0 and a RIFF
	// size of 36.
	std::string empty = folder.File("empty.wav");
	WriteStereoFile(empty, 0);
	bytes = ReadBytes(empty);
	ASSERT_EQ(bytes.size(), 44u);
	EXPECT_EQ(Little32(bytes, 40), 0u);
	EXPECT_EQ(Little32(bytes, 4), 36u);
}

TEST(WavFileTest, TextsFollowTheSamplesInAnInfoList)
{
	TempFolder folder;
	std::string path = folder.File("named.wav");
	// The text adds 26 bytes: 8 for the LIST header, 4 for "INFO", 8 for the INAM header and 6 for
	// the text. Those 6 are four letters, the closing zero and one more zero to make the length
	// even, and the chunk size counts them all.
	WriteStereoFile(path, 1000, "Song");
	std::vector<uint8_t> bytes = ReadBytes(path);
	ASSERT_EQ(bytes.size(), 4044u + 26u);
	EXPECT_EQ(Little32(bytes, 4), 4036u + 26u);
	EXPECT_EQ(Tag(bytes, 4044), "LIST");
	EXPECT_EQ(Little32(bytes, 4048), 18u);
	EXPECT_EQ(Tag(bytes, 4052), "INFO");
	EXPECT_EQ(Tag(bytes, 4056), "INAM");
	EXPECT_EQ(Little32(bytes, 4060), 6u);
	EXPECT_EQ(Tag(bytes, 4064), "Song");
	EXPECT_EQ(bytes[4068], 0);
	EXPECT_EQ(bytes[4069], 0);

	SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
	ASSERT_EQ(reader.InitCheck(), 0);
	EXPECT_STREQ(reader.GetInfo(kSoundInfoName), "Song");
	EXPECT_EQ(reader.GetInfo(kSoundInfoArtist), nullptr);
	uint32 key = 0;
	// GetInfoAt walks the texts by position and hands out the key of the one it found; a position
	// past the last text gives null.
	EXPECT_STREQ(reader.GetInfoAt(0, &key), "Song");
	EXPECT_EQ(key, kSoundInfoName);
	EXPECT_EQ(reader.GetInfoAt(1, &key), nullptr);
	// Texts are added to new files only.
	EXPECT_EQ(reader.SetInfo(kSoundInfoComment, "late"), -1);

	// An odd-length text takes its zero byte only; several texts keep their order.
	std::string two = folder.File("two.wav");
	{
		// The block matters: the destructor finishes the file, so its bytes can be read at the
		// final path after the closing brace.
		SoundFile file(two.c_str(), kSoundFileTypeWav, kSoundFileCreate);
		EXPECT_EQ(file.SetInfo(kSoundInfoName, "early"), -1);  // no format yet
		// The format has to be set before texts or samples are accepted; the SetInfo call before
		// it is refused and leaves no text behind.
		ASSERT_EQ(file.SetFormat(MakeFormat(1, 1, 16, 48000)), 0);
		ASSERT_EQ(file.SetInfo(kSoundInfoArtist, "Bob"), 0);
		ASSERT_EQ(file.SetInfo(kSoundInfoComment, "take 2"), 0);
		EXPECT_EQ(file.SetInfo(kSoundInfoComment, nullptr), -1);
		int16_t samples[3] = {1, 2, 3};
		ASSERT_EQ(file.WriteFrames(samples, 3), 0);
	}
	bytes = ReadBytes(two);
	// Three mono 16-bit frames take 6 bytes, the list head 12. "Bob" with its zero is 4 bytes, 12
	// with the header, and "take 2" with its zero is 7, padded to 8, so 16 with the header. IART
	// thus starts at 44 + 6 + 12 = 62.
	ASSERT_EQ(bytes.size(), 44u + 6u + 12u + 12u + 16u);
	EXPECT_EQ(Tag(bytes, 62), "IART");
	EXPECT_EQ(Little32(bytes, 66), 4u);
	SoundFile again(two.c_str(), kSoundFileTypeWav, kSoundFileRead);
	EXPECT_STREQ(again.GetInfoAt(0, &key), "Bob");
	EXPECT_EQ(key, kSoundInfoArtist);
	EXPECT_STREQ(again.GetInfoAt(1, &key), "take 2");
	EXPECT_EQ(key, kSoundInfoComment);
}

TEST(WavFileTest, RoundTripsCommonFormats)
{
	struct Case {
		uint32 format;
		int channels;
		int bits;
		uint32 rate;
	} cases[] = {
		{1, 1, 16, 44100},
		{1, 2, 16, 44100},
		{1, 1, 16, 48000},
		{1, 2, 16, 48000},
		{1, 1, 8, 22050},
		{1, 2, 24, 96000},
		{3, 2, 32, 48000},
		{2, 2, 16, 44100},
	};
	TempFolder folder;
	for (const Case& c : cases) {
		std::string path = folder.File("round.wav");
		int frameSize = c.channels * ((c.bits + 7) / 8);
		// An odd number of frames makes the 8-bit mono case end on an odd byte: 301 bytes of
		// samples, one pad byte, 346 bytes in the whole file.
		const int frames = 301;
		std::vector<uint8_t> samples((size_t)(frames * frameSize));
		// Because 7 is odd, the pattern runs through all 256 byte values before it repeats, so
		// samples that are shifted or swapped do not compare equal.
		for (size_t i = 0; i < samples.size(); i++)
			samples[i] = (uint8_t)(i * 7 + 3);
		{
			SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileCreate);
			ASSERT_EQ(file.SetFormat(MakeFormat(c.format, c.channels, c.bits, c.rate)), 0);
			// The samples go out in two calls, 100 frames and then 201, so the second must
			// continue exactly where the first stopped.
			ASSERT_EQ(file.WriteFrames(samples.data(), 100), 0);
			ASSERT_EQ(file.WriteFrames(samples.data() + 100 * frameSize, frames - 100), 0);
		}
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		ASSERT_EQ(reader.InitCheck(), 0) << c.bits;
		const SoundFormat* format = reader.Format();
		ASSERT_NE(format, nullptr);
		// Format 2 shares the PCM code 1 in the file, so a reader can report it just as format 1.
		EXPECT_EQ(format->format, c.format == 2 ? 1u : c.format);
		EXPECT_EQ(format->channels, c.channels);
		EXPECT_EQ(format->bitsPerSample, c.bits);
		EXPECT_EQ(format->sampleRate, c.rate);
		std::vector<uint8_t> back(samples.size() + 64);
		// The count is both input and output: 311 frames are asked for and the 301 that exist are
		// reported.
		int64 count = frames + 10;
		ASSERT_EQ(reader.ReadFrames(back.data(), &count), 0);
		EXPECT_EQ(count, frames);
		EXPECT_EQ(memcmp(back.data(), samples.data(), samples.size()), 0) << c.bits;
		// An odd count of sample bytes is followed by a pad byte.
		EXPECT_EQ(ReadBytes(path).size(), 44u + samples.size() + (samples.size() & 1));
	}
}

TEST(WavFileTest, ReadsAreCutAtTheEndOfTheData)
{
	TempFolder folder;
	std::string path = folder.File("cut.wav");
	WriteStereoFile(path, 100);
	SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
	ASSERT_EQ(reader.InitCheck(), 0);
	std::vector<int16_t> expected = Ramp16(100, 2);
	int16_t buffer[20] = {};
	// From frame 96 of 100 only 4 of the 10 wanted frames are left, which is still a success.
	// Frame 96 starts at sample 96 * 2 = 192 of the interleaved data.
	EXPECT_EQ(reader.SetFramePosition(96), 0);
	int64 count = 10;
	EXPECT_EQ(reader.ReadFrames(buffer, &count), 0);
	EXPECT_EQ(count, 4);
	EXPECT_EQ(buffer[0], expected[192]);
	// At the end a read fails with -1 and a count of 0, so a read loop ends on the status.
	count = 10;
	EXPECT_EQ(reader.ReadFrames(buffer, &count), -1);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(reader.SetFramePosition(-1), -1);
	// A position beyond the end is accepted and just the read after it fails, whereas a negative
	// position is refused at once. The value does not fit in 32 bits.
	EXPECT_EQ(reader.SetFramePosition(1000000000000LL), 0);
	count = 1;
	EXPECT_EQ(reader.ReadFrames(buffer, &count), -1);
	EXPECT_EQ(reader.ReadFrames(buffer, nullptr), -1);
	count = -1;
	EXPECT_EQ(reader.ReadFrames(buffer, &count), -1);
	count = 1;
	EXPECT_EQ(reader.ReadFrames(nullptr, &count), -1);
}

TEST(WavFileTest, ReadsHandMadeLayouts)
{
	TempFolder folder;
	std::string path = folder.File("made.wav");

	// Odd sizes are walked rounded up to even, but the pad byte after odd sample data is no
	// sample; a chunk before "fmt " is skipped.
	ByteBuilder chunks(false);
	// "junk" declares 3 bytes and takes 4, and the data chunk declares 5 and takes 6. The INAM
	// text is a single letter whose declared size leaves out the zero after it, so the reader has
	// to end the string itself.
	chunks.Text("junk")
		.U32(3)
		.Raw({9, 9, 9, 0})
		.Raw(FormatChunk(1, 1, 8000, 8))
		.Raw(DataChunk(5, 6))
		.Text("LIST")
		.U32(4 + 8 + 2)
		.Text("INFO")
		.Text("INAM")
		.U32(1)
		.Raw({'x', 0});
	WriteBytes(path, Riff(chunks.Bytes()));
	{
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		ASSERT_EQ(reader.InitCheck(), 0);
		uint8_t back[10] = {};
		// Six bytes follow the data header, but the declared 5 decide how many one-byte frames
		// exist.
		int64 count = 10;
		ASSERT_EQ(reader.ReadFrames(back, &count), 0);
		EXPECT_EQ(count, 5);
		EXPECT_EQ(back[0], 1);
		EXPECT_EQ(back[4], 5);
		EXPECT_STREQ(reader.GetInfo(kSoundInfoName), "x");
	}

	// The extensible format: a longer "fmt " whose sub-format names the samples; PCM and float
	// read as those, any other (here a sub-format of zeros) is not supported.
	const struct {
		uint16_t code;
		uint32_t format;
	} subFormats[] = {{1, kSampleFormatPCM}, {3, kSampleFormatFloat}};
	for (const auto& sub : subFormats) {
		ByteBuilder named(false);
		// The chunk has 40 bytes: the 16 of the plain format, a 2-byte extension length of 22, and
		// those 22 bytes. They hold the valid bits, the channel mask and the sub-format, which
		// starts with the code under test.
		named.Text("fmt ")
			.U32(40)
			.U16(0xFFFE)
			.U16(2)
			.U32(48000)
			.U32(288000)
			.U16(6)
			.U16(24)
			.U16(22)
			.U16(24)
			.U32(3)
			.U16(sub.code)
			.Raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
				0x71})
			.Raw(DataChunk(12, 12));
		WriteBytes(path, Riff(named.Bytes()));
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		EXPECT_EQ(reader.InitCheck(), 0) << sub.code;
		ASSERT_NE(reader.Format(), nullptr);
		EXPECT_EQ(reader.Format()->format, sub.format);
		EXPECT_EQ(reader.Format()->bitsPerSample, 24);
		uint8_t back[12] = {};
		// 12 bytes of data hold 2 frames of 6 bytes, so a request for 4 is cut to 2.
		int64 count = 4;
		ASSERT_EQ(reader.ReadFrames(back, &count), 0);
		EXPECT_EQ(count, 2);
	}
	ByteBuilder extensible(false);
	// The 24 zeros are the extension length and the 22 bytes after it.
	extensible.Text("fmt ")
		.U32(40)
		.U16(0xFFFE)
		.U16(2)
		.U32(44100)
		.U32(176400)
		.U16(4)
		.U16(16)
		.Zeros(24)
		.Raw(DataChunk(4, 4));
	WriteBytes(path, Riff(extensible.Bytes()));
	{
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		// An unsupported coding has its own status, -3, apart from -2 for a file that is no usable
		// WAV. The descriptor is still filled in with format 0, so a non-null Format() does not
		// mean the file can be read.
		EXPECT_EQ(reader.InitCheck(), -3);
		ASSERT_NE(reader.Format(), nullptr);
		EXPECT_EQ(reader.Format()->format, 0u);
		EXPECT_EQ(reader.Format()->channels, 2);
		EXPECT_EQ(reader.Format()->sampleRate, 44100u);
	}

	// No "fmt " at all: the file opens, but has no format and no frames.
	WriteBytes(path, Riff(DataChunk(4, 4)));
	{
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		EXPECT_EQ(reader.InitCheck(), 0);
		// Here it is the other way round: the status is 0 and Format() is null, so a caller has to
		// check both.
		EXPECT_EQ(reader.Format(), nullptr);
		uint8_t back[4];
		int64 count = 1;
		EXPECT_EQ(reader.ReadFrames(back, &count), -1);
	}

	// Texts in a file's info list, one without its closing zero; other lists are skipped.
	ByteBuilder texts(false);
	// The sizes follow the layout: the first list holds 4 + 8 + 4 = 16 bytes, the second 4 + 12 +
	// 10 = 26. "Anna" fills its 4 declared bytes completely, so the end of the string cannot come
	// from the file. The samples come after both lists, and the chunk walk has to get past them.
	texts.Raw(FormatChunk(1, 1, 8000, 8))
		.Text("LIST")
		.U32(4 + 8 + 4)
		.Text("adtl")
		.Text("labl")
		.U32(4)
		.Text("xxxx")
		.Text("LIST")
		.U32(4 + 8 + 4 + 8 + 2)
		.Text("INFO")
		.Text("IART")
		.U32(4)
		.Text("Anna")
		.Text("ICMT")
		.U32(2)
		.Text("ok")
		.Raw(DataChunk(2, 2));
	WriteBytes(path, Riff(texts.Bytes()));
	{
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		ASSERT_EQ(reader.InitCheck(), 0);
		EXPECT_STREQ(reader.GetInfo(kSoundInfoArtist), "Anna");
		EXPECT_STREQ(reader.GetInfo(kSoundInfoComment), "ok");
		EXPECT_EQ(reader.GetInfo(FourCC('l', 'a', 'b', 'l')), nullptr);
		uint8_t back[4] = {};
		int64 count = 4;
		ASSERT_EQ(reader.ReadFrames(back, &count), 0);
		EXPECT_EQ(count, 2);
		EXPECT_EQ(back[1], 2);
	}
}

TEST(WavFileTest, DamagedFilesGiveClearStatuses)
{
	TempFolder folder;
	std::string path = folder.File("bad.wav");
	// A missing file and a folder both give -1. A null path opens nothing and leaves the status at
	// 0.
	EXPECT_EQ(SoundFile(path.c_str(), kSoundFileTypeWav, kSoundFileRead).InitCheck(), -1);
	EXPECT_EQ(SoundFile(nullptr, kSoundFileTypeWav, kSoundFileRead).InitCheck(), 0);
	EXPECT_EQ(SoundFile(folder.Path().c_str(), kSoundFileTypeWav, kSoundFileRead).InitCheck(), -1);

	// Status -2 means the content is not a WAV file or its "fmt " is shorter than 16 bytes. A "fmt
	// " whose size runs past the end of the file is not used, and the file opens without a format.
	// Its size 0xFFFFFFFF is odd, and rounding it up to even in 32 bits would wrap to 0.
	struct Case {
		const char* what;
		std::vector<uint8_t> bytes;
		status_t status;
	} cases[] = {
		{"empty", {}, -2},
		{"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, -2},
		{"other form", ByteBuilder(false).Text("RIFF").U32(4).Text("AVI ").Bytes(), -2},
		{"aiff", ByteBuilder(true).Text("FORM").U32(4).Text("AIFF").Bytes(), -2},
		{"header only", ByteBuilder(false).Text("RIFF").U32(4).Text("WAVE").Bytes(), 0},
		{"huge fmt",
			ByteBuilder(false)
				.Text("RIFF")
				.U32(100)
				.Text("WAVE")
				.Text("fmt ")
				.U32(0xFFFFFFFF)
				.Zeros(16)
				.Bytes(),
			0},
		{"short fmt",
			ByteBuilder(false)
				.Text("RIFF")
				.U32(36)
				.Text("WAVE")
				.Text("fmt ")
				.U32(8)
				.U16(1)
				.U16(2)
				.U32(44100)
				.Text("data")
				.U32(4)
				.Zeros(4)
				.Bytes(),
			-2},
	};
	for (const Case& c : cases) {
		WriteBytes(path, c.bytes);
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		EXPECT_EQ(reader.InitCheck(), c.status) << c.what;
		uint8_t back[16];
		int64 count = 4;
		// Whatever the status, none of these files has a frame to give, and the read has to fail
		// without a format to work from.
		EXPECT_EQ(reader.ReadFrames(back, &count), -1) << c.what;
		EXPECT_EQ(reader.Format(), nullptr) << c.what;
	}

	// Deeply nested lists end at a bounded depth.
	ByteBuilder nested(false);
	const int levels = 5000;
	// A level takes 12 bytes, and its size covers all the levels inside it: 4 + 12 * 4999 = 59992
	// for the outermost and 4 for the innermost. Leaving the deeper ones unread is not an error,
	// so the status stays 0.
	for (int i = 0; i < levels; i++)
		nested.Text("LIST").U32((uint32_t)(4 + 12 * (levels - 1 - i))).Text("adtl");
	WriteBytes(path, Riff(nested.Bytes()));
	EXPECT_EQ(SoundFile(path.c_str(), kSoundFileTypeWav, kSoundFileRead).InitCheck(), 0);

	// Every cut of a good file opens or is refused, and never reads past what is there.
	std::string good = folder.File("good.wav");
	// 50 frames end at byte 244 and the text list brings the file to 270 bytes. In the cut copies
	// the sizes in the header still describe the whole file, so the reader has to limit itself by
	// the real length.
	WriteStereoFile(good, 50, "Name");
	std::vector<uint8_t> whole = ReadBytes(good);
	for (size_t length = 0; length < whole.size(); length++) {
		WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + (long)length));
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		status_t status = reader.InitCheck();
		EXPECT_TRUE(status == 0 || status == -2) << length;
		std::vector<int16_t> back(200);
		int64 count = 100;
		status_t result = reader.ReadFrames(back.data(), &count);
		// Just complete frames count: a cut at 50 leaves 6 bytes of samples and thus 1 frame. Past
		// byte 244 the text list begins, hence the limit of 50.
		int64 available = length > 44 ? (int64)(length - 44) / 4 : 0;
		if (available > 50)
			available = 50;
		if (available > 0 && length > 44) {
			EXPECT_EQ(result, 0) << length;
			EXPECT_EQ(count, available) << length;
		} else {
			EXPECT_EQ(result, -1) << length;
			EXPECT_EQ(count, 0) << length;
		}
	}
}

TEST(WavFileTest, NewFilesReplaceTheOldOneOnlyWhenFinished)
{
	TempFolder folder;
	std::string path = folder.File("take.wav");
	WriteStereoFile(path, 10);
	std::vector<uint8_t> old = ReadBytes(path);
	{
		SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileCreate);
		ASSERT_EQ(file.SetFormat(MakeFormat(1, 2, 16, 44100)), 0);
		std::vector<int16_t> samples = Ramp16(500, 2);
		ASSERT_EQ(file.WriteFrames(samples.data(), 500), 0);
		// While the new file is open, the old one is still there byte for byte; the replacement
		// comes with the destructor.
		EXPECT_EQ(ReadBytes(path), old);
	}
	EXPECT_EQ(ReadBytes(path).size(), 44u + 2000u);

	// A file that never got a format replaces nothing.
	old = ReadBytes(path);
	{
		SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileCreate);
		EXPECT_EQ(file.InitCheck(), 0);
	}
	EXPECT_EQ(ReadBytes(path), old);
	EXPECT_EQ(CountTemporaries(folder.Path()), 0);

	// A file that cannot be created says so and leaves the old one alone.
	{
		// The parent of this path is a file and not a folder, so nothing can be created there, and
		// setting a format afterwards fails too.
		SoundFile file((path + "/inner.wav").c_str(), kSoundFileTypeWav, kSoundFileCreate);
		EXPECT_EQ(file.InitCheck(), -1);
		EXPECT_EQ(file.SetFormat(MakeFormat(1, 2, 16, 44100)), -1);
	}
	EXPECT_EQ(ReadBytes(path), old);
	EXPECT_EQ(SoundFile(folder.File("no/folder.wav").c_str(), kSoundFileTypeWav, kSoundFileCreate)
				  .InitCheck(),
		-1);
}

TEST(WavFileTest, ModesAndTypesAreEnforced)
{
	TempFolder folder;
	std::string path = folder.File("modes.wav");
	WriteStereoFile(path, 20);
	std::vector<uint8_t> original = ReadBytes(path);
	int16_t frame[2] = {1, 2};

	// Type 5 has no implementation behind it. The object can still be used: status calls answer
	// -10, getters answer null, and SetInfo reports 0 although nothing is kept.
	SoundFile unknown(path.c_str(), 5, kSoundFileRead);
	EXPECT_EQ(unknown.InitCheck(), -10);
	EXPECT_EQ(unknown.SetTo(path.c_str(), 5, kSoundFileRead), -10);
	EXPECT_EQ(unknown.SetFormat(MakeFormat(1, 2, 16, 44100)), -10);
	EXPECT_EQ(unknown.Format(), nullptr);
	EXPECT_EQ(unknown.SetInfo(kSoundInfoName, "x"), 0);
	EXPECT_EQ(unknown.GetInfo(kSoundInfoName), nullptr);
	EXPECT_EQ(unknown.GetInfoAt(0, nullptr), nullptr);
	EXPECT_EQ(unknown.SetFramePosition(0), -10);
	int64 count = 1;
	EXPECT_EQ(unknown.ReadFrames(frame, &count), -10);
	EXPECT_EQ(unknown.WriteFrames(frame, 1), -10);
	unknown.Abort();

	{
		SoundFile reader(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
		EXPECT_EQ(reader.WriteFrames(frame, 1), -1);
		EXPECT_EQ(reader.SetFormat(MakeFormat(1, 1, 16, 8000)), -1);
		// A reader made for WAV does not take another type, and this refusal leaves it usable for
		// the next SetTo.
		EXPECT_EQ(reader.SetTo(path.c_str(), kSoundFileTypeAiff, kSoundFileRead), -10);
		EXPECT_EQ(reader.SetTo(path.c_str(), kSoundFileTypeWav, kSoundFileRead), 0);
	}

	// Read and write access reads, and changes nothing of the samples.
	{
		SoundFile both(path.c_str(), kSoundFileTypeWav, kSoundFileReadWrite);
		ASSERT_EQ(both.InitCheck(), 0);
		int16_t back[4];
		count = 2;
		EXPECT_EQ(both.ReadFrames(back, &count), 0);
		EXPECT_EQ(both.WriteFrames(frame, 1), -1);
	}
	EXPECT_EQ(ReadBytes(path), original);

	std::string created = folder.File("created.wav");
	SoundFile file(created.c_str(), kSoundFileTypeWav, kSoundFileCreate);
	EXPECT_EQ(file.WriteFrames(frame, 1), -1);  // no format yet
	// SetFormat accepts zero channels, and it is the write that fails. The format can be given
	// once, so this one cannot be corrected by a second call.
	ASSERT_EQ(file.SetFormat(MakeFormat(1, 0, 16, 44100)), 0);
	EXPECT_EQ(file.WriteFrames(frame, 1), -1);  // zero channels: no frame size
	EXPECT_EQ(file.SetFormat(MakeFormat(1, 2, 16, 44100)), -1);
	count = 1;
	EXPECT_EQ(file.ReadFrames(frame, &count), -1);
	file.Abort();
}

TEST(WavFileTest, RecognisesAndDescribesFiles)
{
	TempFolder folder;
	std::string path = folder.File("d.wav");
	char text[64];
	// The text is filled in on failure too, and it tells a null path from a file that does not
	// open.
	EXPECT_FALSE(DescribeWavFile(nullptr, text, sizeof(text)));
	EXPECT_STREQ(text, "WAV [prg error]");
	EXPECT_FALSE(DescribeWavFile(path.c_str(), text, sizeof(text)));
	EXPECT_STREQ(text, "WAV [open error]");

	WriteBytes(path, {});
	EXPECT_FALSE(IsWavFile(path.c_str()));
	WriteStereoFile(path, 4);
	EXPECT_TRUE(IsWavFile(path.c_str()));
	EXPECT_TRUE(DescribeWavFile(path.c_str(), text, sizeof(text)));
	EXPECT_STREQ(text, "WAV stereo 16-bit PCM @ 44100 Hz");

	{
		// A file with a format but no frames is still finished and can be described. Above 4
		// channels the exact number is dropped from the text.
		SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileCreate);
		ASSERT_EQ(file.SetFormat(MakeFormat(3, 5, 32, 48000)), 0);
	}
	EXPECT_TRUE(DescribeWavFile(path.c_str(), text, sizeof(text)));
	EXPECT_STREQ(text, "WAV >4-channel 32-bit float @ 48000 Hz");
	EXPECT_STREQ(ChannelWord(1), "mono");
	EXPECT_STREQ(ChannelWord(3), "3-channel");
	EXPECT_STREQ(ChannelWord(4), "4-channel");
	EXPECT_STREQ(SampleFormatWord(4), "u-law");
	EXPECT_STREQ(SampleFormatWord(5), "a-law");
	EXPECT_STREQ(SampleFormatWord(6), "ADPCM");
	// Format 2 has no word of its own; a WAV reader does not report it, since the code written for
	// it reads back as 1.
	EXPECT_STREQ(SampleFormatWord(2), "unknown");
}

TEST(WavFileTest, SetToFinishesTheFileBeingWritten)
{
	TempFolder folder;
	std::string first = folder.File("first.wav");
	std::string second = folder.File("second.wav");
	WriteStereoFile(second, 7);
	SoundFile file(first.c_str(), kSoundFileTypeWav, kSoundFileCreate);
	ASSERT_EQ(file.SetFormat(MakeFormat(1, 2, 16, 44100)), 0);
	std::vector<int16_t> samples = Ramp16(25, 2);
	ASSERT_EQ(file.WriteFrames(samples.data(), 25), 0);
	// SetTo first finishes the file being written, as the destructor would, and then opens the
	// other one. That leaves 44 + 25 * 4 = 144 bytes in the first file and turns the same object
	// into a reader.
	ASSERT_EQ(file.SetTo(second.c_str(), kSoundFileTypeWav, kSoundFileRead), 0);
	EXPECT_EQ(ReadBytes(first).size(), 44u + 100u);
	std::vector<int16_t> back(20);
	int64 count = 10;
	ASSERT_EQ(file.ReadFrames(back.data(), &count), 0);
	EXPECT_EQ(count, 7);
}
