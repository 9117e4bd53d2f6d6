// Tests of AIFF and AIFC reading and writing: the written layout, big-endian samples exchanged in
// little-endian order, compression types, texts, 80-bit rates and damaged files.
#include "AiffFile.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "FileHelpers.h"
#include "SoundFile.h"

using namespace audiotest;

namespace {

// Makes the smallest plain file the tests build on: 54 bytes of headers, then frames * channels *
// 2 bytes of 16-bit ramp samples. The offsets checked below rest on that layout.
void WriteAiff(const std::string& path, int channels, uint32 rate, int frames)
{
	WriteRampFile(path, kSoundFileTypeAiff, channels, rate, frames);
}

// The ten-byte big-endian form in which a common chunk stores its sample rate. The vector gets its
// full size first, as the converter writes straight into it.
std::vector<uint8_t> Extended(double value)
{
	std::vector<uint8_t> bytes(10);
	DoubleToExtended(value, bytes.data());
	return bytes;
}

// A FORM file with the given form type around the chunks.
std::vector<uint8_t> Form(const char* formType, const std::vector<uint8_t>& chunks)
{
	// The size field counts the four bytes of the form type and the chunks, but not the eight
	// bytes of "FORM" and the size itself; with no chunks it is 4.
	ByteBuilder file(true);
	file.Text("FORM").U32((uint32_t)(4 + chunks.size())).Text(formType).Raw(chunks);
	return file.Bytes();
}

// A common chunk that declares two frames whatever samples follow it. Without a type it has the
// plain 18 bytes (2 + 4 + 2 + 10); with one, the four-letter type and two zero bytes for an empty
// name make 24.
std::vector<uint8_t> Common(uint16_t channels, uint16_t bits, double rate, const char* type)
{
	ByteBuilder chunk(true);
	chunk.Text("COMM")
		.U32(type != nullptr ? 24 : 18)
		.U16(channels)
		.U32(2)
		.U16(bits)
		.Raw(Extended(rate));
	if (type != nullptr)
		chunk.Text(type).U16(0);
	return chunk.Bytes();
}

// A sound chunk whose size includes the two zero fields (offset and block size) before the
// samples. No pad byte is added, so samples must have an even length for a following chunk to be
// found.
std::vector<uint8_t> Sound(const std::vector<uint8_t>& samples)
{
	ByteBuilder chunk(true);
	chunk.Text("SSND").U32((uint32_t)(8 + samples.size())).U32(0).U32(0).Raw(samples);
	return chunk.Bytes();
}

}  // namespace

TEST(AiffFileTest, WritesThePlainLayout)
{
	TempFolder folder;
	std::string path = folder.File("out.aif");
	WriteAiff(path, 2, 44100, 1000);
	std::vector<uint8_t> bytes = ReadBytes(path);
	// 12 bytes of form header, 26 of common chunk, 16 of sound chunk header and 1000 * 2 * 2 bytes
	// of samples. The form's size is 8 less, 4046, and the sound chunk's is 8 + 4000.
	ASSERT_EQ(bytes.size(), 4054u);
	EXPECT_EQ(Tag(bytes, 0), "FORM");
	EXPECT_EQ(Big32(bytes, 4), 4046u);
	EXPECT_EQ(Tag(bytes, 8), "AIFF");
	EXPECT_EQ(Tag(bytes, 12), "COMM");
	EXPECT_EQ(Big32(bytes, 16), 18u);
	EXPECT_EQ(Big16(bytes, 20), 2);
	EXPECT_EQ(Big32(bytes, 22), 1000u);
	EXPECT_EQ(Big16(bytes, 26), 16);
	// 44100 lies between 2^15 and 2^16, so the exponent is 16383 + 15 = 0x400E and the top 16 bits
	// of the mantissa are the number itself, 0xAC44.
	const std::vector<uint8_t> rate = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 38), rate);
	EXPECT_EQ(Tag(bytes, 38), "SSND");
	EXPECT_EQ(Big32(bytes, 42), 4008u);
	EXPECT_EQ(Big32(bytes, 46), 0u);
	EXPECT_EQ(Big32(bytes, 50), 0u);
	std::vector<int16_t> samples = Ramp16(1000, 2);
	// The step is odd, so the samples looked at alternate between the two channels.
	for (int i = 0; i < 2000; i += 397)
		EXPECT_EQ((int16_t)Big16(bytes, 54 + 2 * (size_t)i), samples[(size_t)i]) << i;
	EXPECT_EQ(CountTemporaries(folder.Path()), 0);

	std::string rate48 = folder.File("48.aiff");
	WriteAiff(rate48, 1, 48000, 10);
	bytes = ReadBytes(rate48);
	const std::vector<uint8_t> expected = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 38), expected);
	SoundFile reader(rate48.c_str(), kSoundFileTypeAiff, kSoundFileRead);
	ASSERT_NE(reader.Format(), nullptr);
	EXPECT_EQ(reader.Format()->sampleRate, 48000u);
}

// Writes and reads back several widths and rates. Callers hand over and receive little-endian
// samples while the file holds them big-endian, so an error in one direction shows in the stored
// bytes even if reading would undo it.
TEST(AiffFileTest, RoundTripsSamplesInLittleEndianOrder)
{
	struct Case {
		int channels;
		int bits;
		uint32 rate;
	} cases[] = {
		{1, 16, 44100},
		{2, 16, 44100},
		{1, 16, 48000},
		{2, 16, 48000},
		{1, 8, 8000},
		{2, 24, 96000},
		{1, 32, 44100},
	};
	TempFolder folder;
	for (const Case& c : cases) {
		std::string path = folder.File("round.aiff");
		int sampleBytes = (c.bits + 7) / 8;
		const int frames = 333;
		std::vector<uint8_t> samples((size_t)(frames * c.channels * sampleBytes));
		// The multiplier is odd, so the byte pattern repeats only after 256 bytes, and swapped or
		// shifted bytes do not compare equal by chance.
		for (size_t i = 0; i < samples.size(); i++)
			samples[i] = (uint8_t)(i * 13 + 1);
		{
			SoundFile file(path.c_str(), kSoundFileTypeAiff, kSoundFileCreate);
			ASSERT_EQ(file.SetFormat(MakeFormat(1, c.channels, c.bits, c.rate)), 0);
			// Two writes of unequal length must join without a gap. With 8-bit mono the first ends
			// on an odd byte, where no padding may be put yet.
			ASSERT_EQ(file.WriteFrames(samples.data(), 33), 0);
			ASSERT_EQ(file.WriteFrames(samples.data() + 33 * c.channels * sampleBytes, frames - 33),
				0);
		}
		std::vector<uint8_t> bytes = ReadBytes(path);
		// Each sample is stored with its bytes reversed.
		EXPECT_EQ(bytes[54], samples[(size_t)sampleBytes - 1]) << c.bits;
		EXPECT_EQ(Big32(bytes, 22), (uint32_t)frames);
		EXPECT_EQ(Big32(bytes, 42), 8u + samples.size());
		// An odd sample length gets one pad byte, which the form's size counts but the sound
		// chunk's does not. For 8-bit mono, 333 bytes give a chunk size of 341, a file of 388
		// bytes and a form size of 380.
		EXPECT_EQ(bytes.size(), 54u + samples.size() + (samples.size() & 1));
		EXPECT_EQ(Big32(bytes, 4), bytes.size() - 8);

		SoundFile reader(path.c_str(), kSoundFileTypeAiff, kSoundFileRead);
		ASSERT_EQ(reader.InitCheck(), 0);
		const SoundFormat* format = reader.Format();
		ASSERT_NE(format, nullptr);
		EXPECT_EQ(format->format, 1u);
		EXPECT_EQ(format->channels, c.channels);
		EXPECT_EQ(format->bitsPerSample, c.bits);
		EXPECT_EQ(format->sampleRate, c.rate);
		std::vector<uint8_t> back(samples.size() + 16);
		// Asks for twice the frames there are, while the buffer has just 16 bytes to spare: the
		// reader has to cut the count to what the file holds before it copies.
		int64 count = frames * 2;
		ASSERT_EQ(reader.ReadFrames(back.data(), &count), 0);
		EXPECT_EQ(count, frames);
		EXPECT_EQ(memcmp(back.data(), samples.data(), samples.size()), 0) << c.bits;
	}
}

TEST(AiffFileTest, WritesAifcForOtherPcmCodesAndRefusesCompression)
{
	TempFolder folder;
	std::string path = folder.File("c.aifc");
	{
		SoundFile file(path.c_str(), kSoundFileTypeAiff, kSoundFileCreate);
		// Format code 2 is still PCM but selects the AIFC form; reading the file back gives code
		// 1.
		ASSERT_EQ(file.SetFormat(MakeFormat(2, 2, 16, 44100)), 0);
		int16_t frame[2] = {0x0102, 0x0304};
		ASSERT_EQ(file.WriteFrames(frame, 1), 0);
	}
	std::vector<uint8_t> bytes = ReadBytes(path);
	// 12 bytes of form header, 12 of version chunk, 46 of common chunk, 16 of sound chunk header
	// and one 4-byte frame.
	ASSERT_EQ(bytes.size(), 90u);
	EXPECT_EQ(Tag(bytes, 8), "AIFC");
	EXPECT_EQ(Tag(bytes, 12), "FVER");
	EXPECT_EQ(Big32(bytes, 16), 4u);
	EXPECT_EQ(Big32(bytes, 20), 0xA2805140u);
	EXPECT_EQ(Tag(bytes, 24), "COMM");
	// The plain 18 bytes, the 4-byte type, a length byte of 14, the 14 letters and a zero that
	// makes the counted name even: 38.
	EXPECT_EQ(Big32(bytes, 28), 38u);
	EXPECT_EQ(Tag(bytes, 32 + 18), "NONE");
	EXPECT_EQ(bytes[32 + 22], 14);
	EXPECT_EQ(std::string(bytes.begin() + 55, bytes.begin() + 69), "not compressed");
	EXPECT_EQ(bytes[69], 0);
	EXPECT_EQ(Tag(bytes, 70), "SSND");
	EXPECT_EQ(Big16(bytes, 86), 0x0102);
	{
		// Opened as the AIFF class itself, because the test asks it whether the file is AIFC.
		AiffFile reader(path.c_str(), kSoundFileRead);
		ASSERT_EQ(reader.InitCheck(), 0);
		EXPECT_TRUE(reader.IsAifc());
		ASSERT_NE(reader.Format(), nullptr);
		EXPECT_EQ(reader.Format()->format, 1u);
		int16_t back[2];
		int64 count = 1;
		ASSERT_EQ(reader.ReadFrames(back, &count), 0);
		EXPECT_EQ(back[1], 0x0304);
	}

	// A refused format leaves the object without one, so the write after it fails with -1. The
	// inner block destroys the object first, so the check that no file is left covers its closing
	// too.
	for (uint32 refused : {0u, 3u, 4u, 5u, 6u}) {
		std::string name = folder.File("refused.aif");
		{
			SoundFile file(name.c_str(), kSoundFileTypeAiff, kSoundFileCreate);
			EXPECT_EQ(file.SetFormat(MakeFormat(refused, 1, 16, 8000)), -3) << refused;
			int16_t frame = 1;
			EXPECT_EQ(file.WriteFrames(&frame, 1), -1);
		}
		EXPECT_FALSE(PathExists(name)) << refused;
	}
}

TEST(AiffFileTest, ReadsCompressionTypes)
{
	TempFolder folder;
	std::string path = folder.File("in.aifc");
	const std::vector<uint8_t> samples = {0x12, 0x34, 0x56, 0x78};
	// The first stored sample is 0x12 0x34. Big-endian types hand it back swapped, low byte 0x34
	// first; "sowt" is little-endian already and passes unchanged. Types that cannot be read give
	// -3 but still report a format, with code 0 for those that have none.
	struct Case {
		const char* form;
		const char* type;
		status_t status;
		uint32 format;
		uint8_t firstByte;
	} cases[] = {
		{"AIFF", nullptr, 0, 1, 0x34},
		{"AIFC", "NONE", 0, 1, 0x34},
		{"AIFC", "twos", 0, 1, 0x34},
		{"AIFC", "sowt", 0, 1, 0x12},
		{"AIFC", "fl32", -3, 3, 0},
		{"AIFC", "FL32", -3, 3, 0},
		{"AIFC", "ulaw", -3, 4, 0},
		{"AIFC", "alaw", -3, 5, 0},
		{"AIFC", "ima4", -3, 6, 0},
		{"AIFC", "fl64", -3, 0, 0},
		{"AIFC", "ACE2", -3, 0, 0},
	};
	for (const Case& c : cases) {
		ByteBuilder chunks(true);
		chunks.Raw(Common(2, 16, 22050, c.type)).Raw(Sound(samples));
		WriteBytes(path, Form(c.form, chunks.Bytes()));
		SoundFile reader(path.c_str(), kSoundFileTypeAiff, kSoundFileRead);
		EXPECT_EQ(reader.InitCheck(), c.status) << c.type;
		ASSERT_NE(reader.Format(), nullptr);
		EXPECT_EQ(reader.Format()->format, c.format) << c.type;
		EXPECT_EQ(reader.Format()->sampleRate, 22050u);
		if (c.status == 0) {
			uint8_t back[4];
			// One stereo 16-bit frame is all the four sample bytes hold, though the common chunk
			// declares two.
			int64 count = 1;
			ASSERT_EQ(reader.ReadFrames(back, &count), 0);
			EXPECT_EQ(back[0], c.firstByte) << c.type;
		}
	}
}

TEST(AiffFileTest, TextsUseTheAiffTagsAfterTheSamples)
{
	TempFolder folder;
	std::string path = folder.File("t.aif");
	{
		SoundFile file(path.c_str(), kSoundFileTypeAiff, kSoundFileCreate);
		// Texts are accepted only once the format is set, and a key with no AIFF counterpart is
		// refused even then.
		EXPECT_EQ(file.SetInfo(kSoundInfoName, "early"), -1);
		ASSERT_EQ(file.SetFormat(MakeFormat(1, 1, 16, 44100)), 0);
		EXPECT_EQ(file.SetInfo(FourCC('I', 'T', 'R', 'K'), "7"), -1);
		ASSERT_EQ(file.SetInfo(kSoundInfoName, "Tune"), 0);
		ASSERT_EQ(file.SetInfo(kSoundInfoArtist, "Ann"), 0);
		ASSERT_EQ(file.SetInfo(kSoundInfoCopyright, "2026"), 0);
		ASSERT_EQ(file.SetInfo(kSoundInfoComment, "demo"), 0);
		int16_t samples[2] = {5, 6};
		ASSERT_EQ(file.WriteFrames(samples, 2), 0);
		EXPECT_STREQ(file.GetInfo(kSoundInfoArtist), "Ann");
	}
	std::vector<uint8_t> bytes = ReadBytes(path);
	// The samples end at 58. Each text takes 8 bytes of chunk header plus its letters and a
	// closing zero, rounded up to even: "Tune" needs 6 and "Ann" 4, so the chunks take 14 and 12
	// bytes. The chunk size includes the rounding.
	ASSERT_EQ(bytes.size(), 58u + 14u + 12u + 14u + 14u);
	EXPECT_EQ(Big32(bytes, 4), bytes.size() - 8);
	EXPECT_EQ(Tag(bytes, 58), "NAME");
	EXPECT_EQ(Big32(bytes, 62), 6u);
	EXPECT_EQ(Tag(bytes, 66), "Tune");
	EXPECT_EQ(Tag(bytes, 72), "AUTH");
	EXPECT_EQ(Tag(bytes, 84), "(c) ");
	EXPECT_EQ(Tag(bytes, 98), "ANNO");

	SoundFile reader(path.c_str(), kSoundFileTypeAiff, kSoundFileRead);
	ASSERT_EQ(reader.InitCheck(), 0);
	EXPECT_STREQ(reader.GetInfo(kSoundInfoCopyright), "2026");
	EXPECT_EQ(reader.GetInfo(FourCC('I', 'T', 'R', 'K')), nullptr);
	uint32 key = 0;
	// Texts are numbered in file order, and the key comes back as the chunk's own tag. Past the
	// last one the result is null.
	EXPECT_STREQ(reader.GetInfoAt(0, &key), "Tune");
	EXPECT_EQ(key, FourCC('N', 'A', 'M', 'E'));
	EXPECT_STREQ(reader.GetInfoAt(2, &key), "2026");
	EXPECT_EQ(key, FourCC('(', 'c', ')', ' '));
	EXPECT_STREQ(reader.GetInfoAt(3, &key), "demo");
	EXPECT_EQ(reader.GetInfoAt(4, &key), nullptr);

	// A comment chunk is held but not counted among the texts.
	ByteBuilder chunks(true);
	// The three-letter annotation has a pad byte its size does not count; unless the reader skips
	// it, the sound chunk after it is missed.
	chunks.Raw(Common(1, 16, 8000, nullptr))
		.Text("COMT")
		.U32(2)
		.Text("zz")
		.Text("ANNO")
		.U32(3)
		.Text("abc")
		.Raw({0})
		.Raw(Sound({1, 2}));
	WriteBytes(path, Form("AIFF", chunks.Bytes()));
	SoundFile made(path.c_str(), kSoundFileTypeAiff, kSoundFileRead);
	ASSERT_EQ(made.InitCheck(), 0);
	EXPECT_STREQ(made.GetInfoAt(0, &key), "abc");
	EXPECT_EQ(made.GetInfoAt(1, &key), nullptr);
	int16_t back[2];
	// Two frames are asked for and declared, but the sound chunk holds two bytes, so one frame
	// comes back.
	int64 count = 2;
	ASSERT_EQ(made.ReadFrames(back, &count), 0);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(back[0], 0x0102);
}

TEST(AiffFileTest, ConvertsExtendedNumbers)
{
	// Sign and 15-bit exponent (bias 16383) come first, then a mantissa whose leading 1 is stored.
	// So 0.75, which is 1.5 * 2^-1, has exponent 0x3FFE and mantissa 0xC0 followed by zeros.
	struct Case {
		double value;
		std::vector<uint8_t> bytes;
	} cases[] = {
		{0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
		{1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
		{-2.0, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
		{0.75, {0x3F, 0xFE, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
		{44100.0, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
		{48000.0, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
		{HUGE_VAL, {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Extended(c.value), c.bytes) << c.value;
		EXPECT_EQ(ExtendedToDouble(c.bytes.data()), c.value) << c.value;
	}
	// The 64-bit mantissa and wider exponent hold any finite double exactly, so equality is
	// expected without a tolerance, even for the smallest subnormal, 4.9e-324.
	for (double value : {22050.5, 1.0 / 3.0, 1e-300, 4.9e-324, 1e300, -96000.125}) {
		std::vector<uint8_t> bytes = Extended(value);
		EXPECT_EQ(ExtendedToDouble(bytes.data()), value) << value;
	}
	const uint8_t negativeZero[10] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	double zero = ExtendedToDouble(negativeZero);
	EXPECT_EQ(zero, 0.0);
	// Negative zero compares equal to zero, so its sign needs a check of its own.
	EXPECT_TRUE(std::signbit(zero));
	// An exponent of all ones reads as infinity even with mantissa bits set.
	const uint8_t negativeInfinity[10] = {0xFF, 0xFF, 0x12, 0, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(ExtendedToDouble(negativeInfinity), -HUGE_VAL);
}

TEST(AiffFileTest, DamagedFilesGiveClearStatuses)
{
	TempFolder folder;
	std::string path = folder.File("bad.aif");
	// Nothing has been written at this path yet: a file that cannot be opened gives -1, unlike the
	// -2 for wrong content.
	EXPECT_EQ(SoundFile(path.c_str(), kSoundFileTypeAiff, kSoundFileRead).InitCheck(), -1);

	// A rate that is no frame rate, and a common chunk too short for its fields.
	ByteBuilder oddRate(true);
	oddRate.Text("COMM").U32(18).U16(1).U32(0).U16(16).Raw(Extended(-5.0)).Raw(Sound({1, 2}));
	ByteBuilder shortCommon(true);
	shortCommon.Text("COMM").U32(4).U16(1).U16(0).Raw(Sound({1, 2}));
	// A form without chunks opens with status 0 yet has no format, so callers must check both. A
	// negative rate keeps the format, with its rate read as 0.
	struct Case {
		const char* what;
		std::vector<uint8_t> bytes;
		status_t status;
		bool hasFormat;
	} cases[] = {
		{"empty", {}, -2, false},
		{"wav", ByteBuilder(false).Text("RIFF").U32(4).Text("WAVE").Bytes(), -2, false},
		{"other form", Form("8SVX", {}), -2, false},
		{"no chunks", Form("AIFF", {}), 0, false},
		{"odd rate", Form("AIFF", oddRate.Bytes()), 0, true},
		{"short common", Form("AIFF", shortCommon.Bytes()), -2, false},
	};
	for (const Case& c : cases) {
		WriteBytes(path, c.bytes);
		SoundFile reader(path.c_str(), kSoundFileTypeAiff, kSoundFileRead);
		EXPECT_EQ(reader.InitCheck(), c.status) << c.what;
		EXPECT_EQ(reader.Format() != nullptr, c.hasFormat) << c.what;
		if (reader.Format() != nullptr) {
			EXPECT_EQ(reader.Format()->sampleRate, 0u) << c.what;
		}
		uint8_t back[8];
		int64 count = 1;
		status_t result = reader.ReadFrames(back, &count);
		if (std::string(c.what) != "odd rate") {
			EXPECT_EQ(result, -1) << c.what;
		}
	}

	std::string good = folder.File("good.aif");
	WriteAiff(good, 2, 48000, 40);
	std::vector<uint8_t> whole = ReadBytes(good);
	// Cuts a 214-byte file at every length. Opening may succeed or give -2, but the count must
	// match the whole frames present, whatever the headers declare: 57 bytes hold none, 58 hold
	// one and 213 hold 39.
	for (size_t length = 0; length < whole.size(); length++) {
		WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + (long)length));
		SoundFile reader(path.c_str(), kSoundFileTypeAiff, kSoundFileRead);
		status_t status = reader.InitCheck();
		EXPECT_TRUE(status == 0 || status == -2) << length;
		std::vector<int16_t> back(200);
		int64 count = 100;
		status_t result = reader.ReadFrames(back.data(), &count);
		// The comparison comes before the subtraction, which is unsigned and would wrap for
		// shorter files.
		int64 available = length > 54 ? (int64)(length - 54) / 4 : 0;
		EXPECT_EQ(count, available) << length;
		EXPECT_EQ(result, available > 0 ? 0 : -1) << length;
	}
}

TEST(AiffFileTest, RecognisesAndDescribesFiles)
{
	TempFolder folder;
	std::string path = folder.File("d.aif");
	char text[64];
	// Even on failure the text is filled in, with a different message for a null path and for a
	// file that does not open.
	EXPECT_FALSE(DescribeAiffFile(nullptr, text, sizeof(text)));
	EXPECT_STREQ(text, "AIFF [prg error]");
	EXPECT_FALSE(DescribeAiffFile(path.c_str(), text, sizeof(text)));
	EXPECT_STREQ(text, "AIFF [open error]");
	WriteBytes(path, {});
	EXPECT_FALSE(IsAiffFile(path.c_str()));
	WriteAiff(path, 1, 44100, 3);
	EXPECT_TRUE(IsAiffFile(path.c_str()));
	EXPECT_TRUE(DescribeAiffFile(path.c_str(), text, sizeof(text)));
	EXPECT_STREQ(text, "AIFF mono 16-bit PCM @ 44100 Hz");
	// The form type alone is enough to be recognised; no chunks are needed.
	WriteBytes(path, Form("AIFC", {}));
	EXPECT_TRUE(IsAiffFile(path.c_str()));
}
