// Audio phrases: WAV and AIFF files written by the tests (sound and damaged), resampling to the
// output rate, lengths at a tempo, the overview, mixing, the "pdef" round trip and the plain
// fixed-point converters.
#include "phrases/Phrase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/ChunkStream.h"
#include "phrases/AudioSampleConverters.h"
#include "phrases/PhraseServices.h"
#include "tests/framework/TempFolder.h"

namespace {

// Builds small sound files byte by byte, loads them through Phrase and compares frames, samples,
// lengths and status codes. MakeWav and MakeAiff assemble the bytes with the Put helpers, the
// fixture's Write stores them in a temporary folder, and LoadAudio reads them back. The fixture
// installs a global service that reports 48000 Hz, on which the expected frame counts and lengths
// rest, and removes it afterwards. RoundTrip sends a phrase through a chunk, PhraseRenderTest
// mixes from a buffer with known values, and the converter tests work on bare arrays without any
// phrase.
void Put16LE(std::string* out, uint32 value)
{
	out->push_back((char)(value & 0xFF));
	out->push_back((char)((value >> 8) & 0xFF));
}

void Put32LE(std::string* out, uint32 value)
{
	// The low half goes first, so 0x01020304 is stored as 04 03 02 01.
	Put16LE(out, value & 0xFFFF);
	Put16LE(out, value >> 16);
}

void Put16BE(std::string* out, uint32 value)
{
	out->push_back((char)((value >> 8) & 0xFF));
	out->push_back((char)(value & 0xFF));
}

void Put32BE(std::string* out, uint32 value)
{
	// The high half goes first, so 0x01020304 is stored as 01 02 03 04.
	Put16BE(out, value >> 16);
	Put16BE(out, value & 0xFFFF);
}

// The 80-bit extended form of a whole sample rate.
void PutExtendedRate(std::string* out, uint32 rate)
{
	// Zero has no leading bit for the search below to find, so it is written as ten zero bytes.
	if (rate == 0) {
		out->append(10, '\0');
		return;
	}
	int32 top = 31;
	while ((rate & (1u << top)) == 0)
		top--;
	// The format keeps its leading 1 explicitly in bit 63. For 48000 the highest bit is 15, so the
	// value is shifted by 48 and the exponent becomes 16383 + 15 = 16398.
	uint64 mantissa = (uint64)rate << (63 - top);
	Put16BE(out, (uint32)(16383 + top));
	Put32BE(out, (uint32)(mantissa >> 32));
	Put32BE(out, (uint32)mantissa);
}

// The tests fill this by position, as in {1, 2, 48000, 16}, so the order of the fields matters.
// Format code 1 is integer PCM and 3 is floating point.
struct WavShape {
	uint16 formatCode = 1;
	uint16 channels = 1;
	uint32 rate = 48000;
	uint16 bits = 16;
};

// Offsets in the files MakeWav writes.
constexpr size_t kWavFormatSizeOffset = 16;
// The data size follows 12 bytes of RIFF header, 24 of format chunk and the 4 letters of the data
// tag. A change to the layout in MakeWav must be carried over to these offsets.
constexpr size_t kWavDataSizeOffset = 40;
constexpr size_t kWavHeaderSize = 44;

// Samples are written as 16 bits whatever the shape says. Other depths change only the header, and
// the caller has to supply matching data if the file is meant to load.
std::string MakeWav(const WavShape& shape, const std::vector<int16>& samples)
{
	std::string data;
	for (int16 sample : samples)
		Put16LE(&data, (uint16)sample);
	// Bits are rounded up to whole bytes: two channels of 24 bits give 6 bytes per frame.
	uint16 blockAlign = (uint16)(shape.channels * ((shape.bits + 7) / 8));
	std::string file = "RIFF";
	// The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk, 8
	// for the data header, then the data.
	Put32LE(&file, (uint32)(4 + 24 + 8 + data.size()));
	file += "WAVEfmt ";
	Put32LE(&file, 16);
	Put16LE(&file, shape.formatCode);
	Put16LE(&file, shape.channels);
	Put32LE(&file, shape.rate);
	Put32LE(&file, shape.rate * blockAlign);
	Put16LE(&file, blockAlign);
	Put16LE(&file, shape.bits);
	file += "data";
	Put32LE(&file, (uint32)data.size());
	return file + data;
}

void SetWord32LE(std::string* file, size_t offset, uint32 value)
{
	std::string word;
	Put32LE(&word, value);
	// Four bytes are exchanged for four, so everything behind them stays where it was.
	file->replace(offset, 4, word);
}

std::string MakeAiff(uint16 channels, uint32 rate, const std::vector<int16>& samples,
	uint16 bits = 16)
{
	std::string data;
	for (int16 sample : samples)
		Put16BE(&data, (uint16)sample);
	std::string common;
	Put16BE(&common, channels);
	// Frames are counted as if samples had 16 bits, so a caller putting in wider data must correct
	// this field. The check avoids dividing by zero channels.
	Put32BE(&common, channels > 0 ? (uint32)(samples.size() / channels) : 0);
	Put16BE(&common, bits);
	PutExtendedRate(&common, rate);
	std::string file = "FORM";
	Put32BE(&file, (uint32)(4 + 8 + common.size() + 8 + 8 + data.size()));
	file += "AIFFCOMM";
	Put32BE(&file, (uint32)common.size());
	file += common;
	file += "SSND";
	// The sound chunk's size includes the two zero words, offset and block size, that come before
	// the samples.
	Put32BE(&file, (uint32)(8 + data.size()));
	Put32BE(&file, 0);
	Put32BE(&file, 0);
	return file + data;
}

// With the default step, sample i equals i until it wraps at 30000, so values fit 16 bits and a
// short file shows which sample was read.
std::vector<int16> Ramp(int32 count, int32 step = 1)
{
	std::vector<int16> samples((size_t)count);
	for (int32 i = 0; i < count; i++)
		samples[(size_t)i] = (int16)((i * step) % 30000);
	return samples;
}

class FixedRateAudio : public PhraseAudioService {
public:
	explicit FixedRateAudio(int32 rate) : fRate(rate) {}
	int32 OutputSampleRate() override { return fRate; }

private:
	int32 fRate;
};

class PhraseAudioTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		SetPhraseAudioService(&fAudio);
	}

	// The service pointer refers to a member of the fixture, so it must be cleared before the
	// fixture is destroyed.
	void TearDown() override { SetPhraseAudioService(nullptr); }

	// The tests use the same leaf name repeatedly and count on the new content replacing the old.
	std::string Write(const std::string& leaf, const std::string& content)
	{
		fFolder.WriteFile(leaf, content);
		return fFolder / leaf;
	}

	TempFolder fFolder;
	FixedRateAudio fAudio{48000};
};

// A phrase whose fields show whether a failed load touched them.
void MakeMarkedPhrase(Phrase* phrase)
{
	phrase->SetName("keep");
	phrase->SetLength(777);
	phrase->SetFlags(0x100);
}

// The name, length and flags must be the marked ones, and no sample or overview data may be left
// from a load that failed halfway.
void ExpectUntouchedWithoutAudio(const Phrase& phrase)
{
	EXPECT_STREQ(phrase.Name(), "keep");
	EXPECT_EQ(phrase.Length(), 777);
	EXPECT_EQ(phrase.Flags(), 0x100u);
	EXPECT_EQ(phrase.Samples(), nullptr);
	EXPECT_EQ(phrase.Overview(), nullptr);
	EXPECT_EQ(phrase.Frames(), 0);
	EXPECT_EQ(phrase.OverviewCount(), 0);
}

TEST_F(PhraseAudioTest, FileAtTheOutputRateKeepsItsFramesAndScalesSamples)
{
	std::vector<int16> samples = {0, 16384, -32768, 32767, -1, 1};
	std::string path = Write("take.wav", MakeWav({1, 2, 48000, 16}, samples));
	Phrase phrase;
	phrase.SetFlags(0x100 | 0x40);
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	// Loading replaces the flags as a whole: both bits set before are gone and only the audio flag
	// remains.
	EXPECT_EQ(phrase.Flags(), (uint32)kPhraseAudio);
	EXPECT_STREQ(phrase.Name(), "take.wav");
	EXPECT_STREQ(phrase.AudioFileName(), path.c_str());
	EXPECT_EQ(phrase.Channels(), 2);
	ASSERT_EQ(phrase.Frames(), 3);
	for (size_t i = 0; i < samples.size(); i++)
		EXPECT_EQ(phrase.Samples()[i], samples[i] / 32768.0f) << i;
	EXPECT_NE(phrase.Overview(), nullptr);
}

// 24-bit samples, as WAV (little-endian) and AIFF (big-endian) store them: three bytes each.
TEST_F(PhraseAudioTest, TwentyFourBitFilesKeepTheirFullResolution)
{
	const std::vector<int32> samples = {0, 4194304, -8388608, 8388607, -1, 1};
	std::string little;
	std::string big;
	for (int32 sample : samples) {
		// The mask keeps the low 24 bits of the two's complement value, so -1 becomes FFFFFF and
		// -8388608 becomes 800000.
		const uint32 word = (uint32)sample & 0xFFFFFF;
		for (int32 shift : {0, 8, 16})
			little.push_back((char)((word >> shift) & 0xFF));
		for (int32 shift : {16, 8, 0})
			big.push_back((char)((word >> shift) & 0xFF));
	}
	// The 16-bit writers with the data swapped for 24-bit data of the same byte count.
	std::string wav = MakeWav({1, 2, 48000, 24}, std::vector<int16>(9));
	wav.replace(kWavHeaderSize, little.size(), little);
	std::string aiff = MakeAiff(2, 48000, std::vector<int16>(9), 24);
	// The samples are the last thing in the file, so they can be replaced counting back from the
	// end. Nine 16-bit values take the same 18 bytes as six 24-bit ones.
	aiff.replace(aiff.size() - big.size(), big.size(), big);
	// The AIFF writer counts frames of 16 bits: three stereo frames of 24 bits.
	aiff.replace(aiff.find("COMM") + 10, 4, std::string("\0\0\0\3", 4));
	for (const auto& [leaf, content] :
		{std::pair<std::string, std::string>{"wide.wav", wav}, {"wide.aif", aiff}}) {
		SCOPED_TRACE(leaf);
		Phrase phrase;
		ASSERT_EQ(phrase.LoadAudio(Write(leaf, content).c_str(), 120.0f), P_OK);
		ASSERT_EQ(phrase.Frames(), 3);
		for (size_t i = 0; i < samples.size(); i++)
			EXPECT_EQ(phrase.Samples()[i], samples[i] / 8388608.0f) << i;
	}
}

TEST_F(PhraseAudioTest, LengthFollowsTheWholeTempo)
{
	// The length is frames * 256 * tempo / (rate * 60), cut to a whole number, with the tempo's
	// fraction dropped first. 48000 frames at 120 give 512, and one frame less gives 511.
	struct {
		int32 frames;
		float tempo;
		int32 length;
	} cases[] = {
		{48000, 120.0f, 512},
		{47999, 120.0f, 511},
		{48000, 120.9f, 512},
		{48000, 60.0f, 256},
		// No usable tempo: the default one.
		{48000, std::numeric_limits<float>::infinity(), 512},
		{48000, std::numeric_limits<float>::quiet_NaN(), 512},
	};
	std::string path;
	for (const auto& c : cases) {
		path = Write("beats.wav", MakeWav({1, 1, 48000, 16}, Ramp(c.frames)));
		Phrase phrase;
		ASSERT_EQ(phrase.LoadAudio(path.c_str(), c.tempo), P_OK);
		EXPECT_EQ(phrase.Frames(), c.frames);
		EXPECT_EQ(phrase.Length(), c.length) << c.tempo;
	}
}

TEST_F(PhraseAudioTest, MonoAt44100IsResampledTo48000)
{
	// One second of a 441 Hz sine with amplitude 16000, so the expected peak after conversion is
	// about 0.488.
	std::vector<int16> samples(44100);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] =
			(int16)(16000.0 * std::sin(2.0 * std::numbers::pi * 441.0 * (double)i / 44100.0));
	std::string path = Write("sine.wav", MakeWav({1, 1, 44100, 16}, samples));
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	EXPECT_EQ(phrase.Channels(), 1);
	EXPECT_NEAR(phrase.Frames(), 48000, 64);
	EXPECT_NEAR(phrase.Length(), 512, 1);
	float peak = 0.0f;
	// A thousand frames at each end are skipped, where the resampler has no full surroundings to
	// work from.
	for (int32 i = 1000; i < phrase.Frames() - 1000; i++)
		peak = std::max(peak, std::fabs(phrase.Samples()[i]));
	EXPECT_NEAR(peak, 16000.0f / 32768.0f, 0.02f);
	// One overview block per 375 frames at 48 kHz.
	EXPECT_EQ(phrase.OverviewCount(), phrase.Frames() / 375);
}

TEST_F(PhraseAudioTest, StereoChannelsAreResampledApart)
{
	// A steady left and right level survive the conversion on their own sides.
	std::vector<int16> samples;
	for (int32 i = 0; i < 4410; i++) {
		samples.push_back(16384);
		samples.push_back(-8192);
	}
	std::string path = Write("levels.wav", MakeWav({1, 2, 44100, 16}, samples));
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	EXPECT_EQ(phrase.Channels(), 2);
	EXPECT_NEAR(phrase.Frames(), 4800, 64);
	// The middle is far from both ends, where a steady level could be disturbed. Mixed channels
	// would show about 0.125 on both sides instead of 0.5 and -0.25.
	int32 middle = phrase.Frames() / 2;
	EXPECT_NEAR(phrase.Samples()[2 * middle], 0.5f, 0.01f);
	EXPECT_NEAR(phrase.Samples()[2 * middle + 1], -0.25f, 0.01f);
}

TEST_F(PhraseAudioTest, WithoutAnAudioOutputTheDefaultRateIsUsed)
{
	// The chunk writer takes the same default rate, so the stored tempo stays right.
	SetPhraseAudioService(nullptr);
	std::string path = Write("plain.wav", MakeWav({1, 1, 44100, 16}, Ramp(4410)));
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	// 4410 frames at 44100 Hz last a tenth of a second, so 4800 frames show that the default rate
	// is 48000.
	EXPECT_NEAR(phrase.Frames(), 4800, 64);
}

TEST_F(PhraseAudioTest, AiffSamplesAreBigEndianInTheFile)
{
	// The first value reveals swapped bytes, because 0x0102 would then be read as 0x0201, 513
	// instead of 258.
	std::vector<int16> samples = {0x0102, -2, 32767, -32768};
	std::string path = Write("order.aiff", MakeAiff(2, 48000, samples));
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	ASSERT_EQ(phrase.Frames(), 2);
	EXPECT_EQ(phrase.Channels(), 2);
	for (size_t i = 0; i < samples.size(); i++)
		EXPECT_EQ(phrase.Samples()[i], samples[i] / 32768.0f) << i;
}

TEST_F(PhraseAudioTest, TheNameEndingChoosesTheReader)
{
	std::string aiff = MakeAiff(1, 48000, Ramp(16));
	std::string wav = MakeWav({1, 1, 48000, 16}, Ramp(16));
	// The ending is compared without regard to case and needs no dot, so "soundaif" goes to the
	// AIFF reader. Everything else goes to the WAV reader, whatever the content.
	struct {
		const char* leaf;
		bool aiffContent;
		bool loads;
	} cases[] = {
		{"a.AIFF", true, true},
		{"b.aif", true, true},
		{"soundaif", true, true},
		{"c.Aiff", true, true},
		{"d.aifc", true, false},  // read as WAV
		{"e.wav", false, true},
		{"f.aiff", false, false},
	};
	for (const auto& c : cases) {
		std::string path = Write(c.leaf, c.aiffContent ? aiff : wav);
		Phrase phrase;
		// The other reader finds no file of its kind: damaged, as far as it can tell.
		EXPECT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), c.loads ? P_OK : P_DAMAGED) << c.leaf;
	}
}

// A name that matches no case returns the intact file, which loads, so a misspelt name makes the
// calling test fail instead of passing unnoticed.
std::string DamagedWav(const char* which)
{
	std::string sound = MakeWav({1, 2, 48000, 16}, Ramp(64));
	std::string name = which;
	if (name == "empty")
		return "";
	if (name == "garbage")
		return "this is not a sound file at all, only text";
	if (name == "riff header only")
		return sound.substr(0, 12);
	// The first 36 bytes are the RIFF header and the complete format chunk.
	if (name == "no data chunk")
		return sound.substr(0, 36);
	if (name == "empty data chunk") {
		std::string file = sound.substr(0, kWavHeaderSize);
		SetWord32LE(&file, kWavDataSizeOffset, 0);
		return file;
	}
	// A stereo 16-bit frame takes four bytes, so three bytes of data hold none.
	if (name == "less than a frame") {
		std::string file = sound.substr(0, kWavHeaderSize) + "xyz";
		SetWord32LE(&file, kWavDataSizeOffset, 3);
		return file;
	}
	if (name == "format chunk past the end") {
		SetWord32LE(&sound, kWavFormatSizeOffset, 0x10000);
		return sound;
	}
	// The format chunk's content starts at byte 20, so 10 of its 16 bytes remain.
	if (name == "truncated in the format chunk")
		return sound.substr(0, 30);
	if (name == "8-bit")
		return MakeWav({1, 2, 48000, 8}, Ramp(64));
	if (name == "float 16-bit")
		return MakeWav({3, 2, 48000, 16}, Ramp(64));
	if (name == "three channels")
		return MakeWav({1, 3, 48000, 16}, Ramp(96));
	if (name == "no channels")
		return MakeWav({1, 0, 48000, 16}, Ramp(64));
	if (name == "rate 0")
		return MakeWav({1, 2, 0, 16}, Ramp(64));
	if (name == "rate 1")
		return MakeWav({1, 2, 1, 16}, Ramp(64));
	if (name == "aiff 8-bit")
		return MakeAiff(1, 48000, Ramp(32), 8);
	// Without samples the file ends in the sound chunk's size and its two words. The size is set
	// to 4 and the last word cut off, so the chunk is consistent but too small for both words.
	if (name == "aiff sound chunk too short") {
		std::string file = MakeAiff(1, 48000, {});
		file.replace(file.size() - 12, 4, std::string("\0\0\0\4", 4));
		return file.substr(0, file.size() - 4);
	}
	// The common chunk's content starts at byte 20 as well, which leaves 4 of its 18 bytes.
	if (name == "aiff truncated in the common chunk")
		return MakeAiff(1, 48000, Ramp(32)).substr(0, 24);
	return sound;
}

// Each unusable file tells what is wrong with it: damaged, a sample format not read, or a rate
// no conversion reaches.
TEST_F(PhraseAudioTest, UnusableFilesLeaveThePhraseWithoutAudio)
{
	const struct {
		const char* which;
		status_t status;
	} cases[] = {
		{"empty", P_DAMAGED},
		{"garbage", P_DAMAGED},
		{"riff header only", P_DAMAGED},
		{"no data chunk", P_DAMAGED},
		{"empty data chunk", P_DAMAGED},
		{"less than a frame", P_DAMAGED},
		{"format chunk past the end", P_DAMAGED},
		{"truncated in the format chunk", P_DAMAGED},
		{"8-bit", P_BAD_VALUE},
		{"float 16-bit", P_BAD_VALUE},
		{"three channels", P_BAD_VALUE},
		{"no channels", P_BAD_VALUE},
		{"rate 0", P_BAD_VALUE},
		{"rate 1", P_ERROR},
		{"aiff 8-bit", P_BAD_VALUE},
		{"aiff sound chunk too short", P_DAMAGED},
		{"aiff truncated in the common chunk", P_DAMAGED},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.which);
		// The prefix decides the file name's ending and through it the reader, so names of AIFF
		// cases must begin with "aiff".
		bool aiff = strncmp(c.which, "aiff", 4) == 0;
		std::string path = Write(aiff ? "damaged.aif" : "damaged.wav", DamagedWav(c.which));
		Phrase phrase;
		MakeMarkedPhrase(&phrase);
		// This goes through the stored file name and LoadAudioFile, while the paths further down
		// are passed to LoadAudio.
		phrase.SetAudioFileName(path.c_str());
		EXPECT_EQ(phrase.LoadAudioFile(120.0f), c.status);
		ExpectUntouchedWithoutAudio(phrase);
	}

	// The folder's own path exists but is no file, and is reported just like a path where nothing
	// exists.
	for (std::string path : {fFolder / "missing.wav", fFolder.Path()}) {
		Phrase phrase;
		MakeMarkedPhrase(&phrase);
		EXPECT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_NOT_FOUND) << path;
		ExpectUntouchedWithoutAudio(phrase);
	}
}

// Files as sox writes them: 24-bit and 32-bit PCM in the extensible format, float samples of
// 32 and 64 bits. Each imports with the samples sox itself reads from it.
TEST_F(PhraseAudioTest, FilesWrittenBySoxImportAsSoxReadsThem)
{
	if (std::system("command -v sox >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "sox is not installed (tools/install-deps.sh)";
	const struct {
		const char* leaf;
		const char* encoding;
		int32 channels;
	} cases[] = {
		{"extensible24.wav", "-e signed-integer -b 24", 2},
		{"extensible32.wav", "-e signed-integer -b 32", 1},
		{"float32.wav", "-e floating-point -b 32", 2},
		{"float64.wav", "-e floating-point -b 64", 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.leaf);
		const std::string path = fFolder / c.leaf;
		const std::string raw = fFolder / "expected.f32";
		// A quarter of a second at 48000 Hz gives the 12000 frames expected below.
		const std::string make = std::string("sox -q -n -r 48000 -c ") + std::to_string(c.channels)
			+ " " + c.encoding + " '" + path + "' synth 0.25 sine 440 sine 660 vol 0.8";
		ASSERT_EQ(std::system(make.c_str()), 0);
		const std::string read =
			"sox -q '" + path + "' -t raw -e floating-point -b 32 '" + raw + "'";
		ASSERT_EQ(std::system(read.c_str()), 0);
		// The raw file has no header, just 32-bit floats with the channels interleaved, so it can
		// be read value by value and compared index by index.
		std::ifstream file(raw, std::ios::binary);
		std::vector<float> expected;
		float value = 0.0f;
		while (file.read(reinterpret_cast<char*>(&value), sizeof(value)))
			expected.push_back(value);

		Phrase phrase;
		ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
		EXPECT_EQ(phrase.Channels(), c.channels);
		ASSERT_EQ((size_t)phrase.Frames() * c.channels, expected.size());
		EXPECT_EQ(phrase.Frames(), 12000);
		float worst = 0.0f;
		for (size_t i = 0; i < expected.size(); i++)
			worst = std::max(worst, std::fabs(phrase.Samples()[i] - expected[i]));
		EXPECT_LT(worst, 1e-4f);
		// Two silent results would agree as well, so the loudest sample must show that the tone is
		// really there.
		EXPECT_GT(*std::max_element(phrase.Samples(), phrase.Samples() + expected.size()), 0.5f);
	}
}

// An AIFF file cut short (a copy broken off, a download stopped) has lost frames its common
// chunk counts: it is refused as damaged, never imported as a shorter sound.
TEST_F(PhraseAudioTest, TruncatedAiffFromSoxIsDamaged)
{
	if (std::system("command -v sox >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "sox is not installed (tools/install-deps.sh)";
	const std::string whole = fFolder / "whole.aiff";
	const std::string make = "sox -q -n -r 48000 -c 2 -b 16 '" + whole + "' synth 1 sine 440";
	ASSERT_EQ(std::system(make.c_str()), 0);
	std::ifstream file(whole, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(file)),
		std::istreambuf_iterator<char>());
	ASSERT_GT(bytes.size(), 100000u);
	Phrase intact;
	ASSERT_EQ(intact.LoadAudio(whole.c_str(), 120.0f), P_OK);
	EXPECT_EQ(intact.Frames(), 48000);
	// The cuts take away a single byte, half the file, and nearly everything. Losing one byte is
	// already enough for a refusal, in contrast to a WAV file with a short data chunk.
	for (size_t kept : {bytes.size() - 1, bytes.size() / 2, (size_t)4000}) {
		SCOPED_TRACE(kept);
		const std::string path = Write("cut.aiff", bytes.substr(0, kept));
		Phrase phrase;
		MakeMarkedPhrase(&phrase);
		EXPECT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_DAMAGED);
		EXPECT_EQ(phrase.Samples(), nullptr);
		EXPECT_EQ(phrase.Frames(), 0);
	}
}

TEST_F(PhraseAudioTest, ShortDataReadsTheWholeFramesPresent)
{
	// A recording cut off before its header was finished: the data chunk claims more than the
	// file holds, and a trailing byte is no whole frame.
	std::string file = MakeWav({1, 2, 48000, 16}, Ramp(20)) + "z";
	// The header claims 4000 bytes but 41 are present, which makes ten stereo frames of four bytes
	// and one byte left over.
	SetWord32LE(&file, kWavDataSizeOffset, 4000);
	std::string path = Write("cut.wav", file);
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	EXPECT_EQ(phrase.Frames(), 10);
	EXPECT_EQ(phrase.Samples()[19], 19 / 32768.0f);
}

TEST_F(PhraseAudioTest, WithoutAFileNameNothingIsLoaded)
{
	Phrase phrase;
	ASSERT_EQ(phrase.SetAudioBuffer(std::vector<float>(8, 0.5f).data(), 4), P_OK);
	// Loading without a name succeeds and drops the samples held so far, while the phrase keeps
	// the name SetAudioBuffer gave it.
	EXPECT_EQ(phrase.LoadAudio(nullptr, 120.0f), P_OK);
	EXPECT_STREQ(phrase.AudioFileName(), "");
	EXPECT_EQ(phrase.Samples(), nullptr);
	EXPECT_EQ(phrase.Overview(), nullptr);
	EXPECT_STREQ(phrase.Name(), "audio");
}

// Reads back what WriteChunk stored.
void RoundTrip(Phrase* phrase, Phrase* read)
{
	// A failed check in here ends only this helper, and the calling test goes on with whatever was
	// read.
	ChunkStream stream;
	ASSERT_EQ(phrase->WriteChunk(&stream), P_OK);
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(read->ReadChunk(&reader), P_OK);
}

TEST_F(PhraseAudioTest, ChunkRoundTripReloadsTheFileAtItsTempo)
{
	std::string path = Write("loop.wav", MakeWav({1, 2, 48000, 16}, Ramp(2 * 36000)));
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 97.3f), P_OK);
	// The tempo counts as 97, so the length is 310.4 cut to 310.
	EXPECT_EQ(phrase.Length(), 36000 * 256 * 97 / (48000 * 60));
	Phrase read;
	RoundTrip(&phrase, &read);
	EXPECT_EQ(read.Flags(), (uint32)kPhraseAudio);
	EXPECT_STREQ(read.Name(), "loop.wav");
	// The frames come from loading the file again, so it must still be in place when the chunk is
	// read.
	EXPECT_EQ(read.Frames(), 36000);
	EXPECT_EQ(read.Length(), phrase.Length());
	EXPECT_EQ(std::floor(read.AudioTempo()), 97.0f);
}

TEST_F(PhraseAudioTest, AFailedReloadKeepsTheReferenceAndTheTempoInForce)
{
	std::string path = Write("song.wav", MakeWav({1, 1, 48000, 16}, Ramp(48000)));
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	ASSERT_EQ(phrase.Length(), 512);

	Write("song.wav", "damaged since");
	EXPECT_EQ(phrase.LoadAudioFile(90.0f), P_DAMAGED);
	EXPECT_EQ(phrase.Flags(), (uint32)kPhraseAudio);
	EXPECT_STREQ(phrase.Name(), "song.wav");
	// The length still belongs to the load at tempo 120, though the samples are gone. The chunk
	// written below carries the tempo of the failed attempt, 90.
	EXPECT_EQ(phrase.Length(), 512);
	EXPECT_EQ(phrase.Frames(), 0);
	EXPECT_EQ(phrase.Samples(), nullptr);

	Phrase read;
	RoundTrip(&phrase, &read);
	EXPECT_EQ(read.Flags(), (uint32)kPhraseAudio);
	EXPECT_STREQ(read.AudioFileName(), path.c_str());
	EXPECT_EQ(read.AudioTempo(), 90.0f);
}

TEST_F(PhraseAudioTest, AStoredTempoThatIsNoNumberIsWrittenFinite)
{
	ChunkStream stream;
	int32 start = stream.Position();
	// The chunk is put together by hand to get an infinite tempo into it, so the values must
	// follow the order in which ReadChunk takes them. EndChunk needs the position from before
	// BeginChunk.
	stream.BeginChunk("pdef", nullptr, 0);
	stream.WriteInt32(3);
	stream.WriteString("gone.wav");
	stream.WriteString("");
	stream.WriteInt32(512);
	stream.WriteInt32(0);
	stream.WriteFloat(std::numeric_limits<float>::infinity());
	stream.WriteString((fFolder / "gone.wav").c_str());
	stream.EndChunk(start);
	Phrase phrase;
	ChunkStream reader(stream.Buffer(), stream.Position());
	// The file it names does not exist, yet reading the chunk succeeds and keeps the path.
	ASSERT_EQ(phrase.ReadChunk(&reader), P_OK);

	Phrase read;
	RoundTrip(&phrase, &read);
	EXPECT_TRUE(std::isfinite(read.AudioTempo()));
	EXPECT_STREQ(read.AudioFileName(), (fFolder / "gone.wav").c_str());
}

TEST_F(PhraseAudioTest, SetAudioBufferMakesAnAudioPhraseAtTempo120)
{
	std::vector<float> samples(2 * 48000, 0.25f);
	Phrase phrase;
	phrase.SetAudioFileName("kept.wav");
	phrase.SetFlags(0x100);
	ASSERT_EQ(phrase.SetAudioBuffer(samples.data(), 48000), P_OK);
	EXPECT_STREQ(phrase.Name(), "audio");
	EXPECT_STREQ(phrase.AudioFileName(), "kept.wav");
	EXPECT_EQ(phrase.Flags(), (uint32)kPhraseAudio);
	EXPECT_EQ(phrase.Channels(), 2);
	EXPECT_EQ(phrase.Frames(), 48000);
	EXPECT_EQ(phrase.Length(), 512);
	// The phrase holds its own copy, so the caller may release the buffer after the call.
	EXPECT_NE(phrase.Samples(), samples.data());
	EXPECT_EQ(phrase.Samples()[2 * 47999 + 1], 0.25f);
	EXPECT_EQ(phrase.SetAudioBuffer(nullptr, 10), P_ERROR);
}

TEST_F(PhraseAudioTest, OverviewHoldsFirstChannelPeaksPerBlock)
{
	// 1000 frames at 48 kHz: blocks of 375, two whole ones and a partial third.
	std::vector<float> samples(2 * 1000, 0.0f);
	samples[2 * 10] = -0.3f;
	// The NaN lies in the same block as -0.3 and must not displace that block's peak.
	samples[2 * 11] = std::numeric_limits<float>::quiet_NaN();
	samples[2 * 400] = 0.6f;
	samples[2 * 999] = 0.9f;
	samples[2 * 500 + 1] = 1.0f;  // right channel: not looked at
	Phrase phrase;
	ASSERT_EQ(phrase.SetAudioBuffer(samples.data(), 1000), P_OK);
	// The count covers whole blocks only, yet the partial third block, frames 750 to 999, has its
	// peak stored behind them at index 2.
	ASSERT_EQ(phrase.OverviewCount(), 2);
	EXPECT_FLOAT_EQ(phrase.Overview()[0], 0.3f);
	EXPECT_FLOAT_EQ(phrase.Overview()[1], 0.6f);
	EXPECT_FLOAT_EQ(phrase.Overview()[2], 0.9f);
}

class PhraseRenderTest : public PhraseAudioTest {
protected:
	// 300 stereo frames: left i + 1, right -(i + 1).
	void SetUp() override
	{
		PhraseAudioTest::SetUp();
		// Each frame has its own value and each channel its own sign, so a shifted position or
		// swapped sides show up at once. Values far above 1 also show that mixing does not clip.
		std::vector<float> samples;
		for (int32 i = 0; i < 300; i++) {
			samples.push_back((float)(i + 1));
			samples.push_back((float)-(i + 1));
		}
		ASSERT_EQ(fPhrase.SetAudioBuffer(samples.data(), 300), P_OK);
	}

	Phrase fPhrase;
};

TEST_F(PhraseRenderTest, PositionsAreClippedToTheAudio)
{
	std::vector<float> out(2 * 256, 0.0f);
	// The block starts 100 frames before the audio, so its first 100 frames stay as they were and
	// frame 100 gets the first sample pair.
	fPhrase.RenderAudio(-100, out.data(), 256, 1.0f, 1.0f);
	for (int32 i = 0; i < 256; i++) {
		float expected = i < 100 ? 0.0f : (float)(i - 100 + 1);
		EXPECT_EQ(out[2 * i], expected) << i;
		EXPECT_EQ(out[2 * i + 1], -expected) << i;
	}

	std::fill(out.begin(), out.end(), 0.0f);
	// Only 50 frames are left from position 250, so output frame 49 gets the last one, 300, and
	// the rest is not written.
	fPhrase.RenderAudio(250, out.data(), 256, 1.0f, 1.0f);
	EXPECT_EQ(out[0], 251.0f);
	EXPECT_EQ(out[2 * 49], 300.0f);
	EXPECT_EQ(out[2 * 50], 0.0f);

	std::fill(out.begin(), out.end(), 7.0f);
	// Position 300 is just past the end, and a block of 256 frames from -256 ends right before the
	// start. The last position does not fit 32 bits and must not wrap into the audio.
	for (int64 position : {(int64)300, (int64)-256, (int64)-1000, (int64)1 << 40})
		fPhrase.RenderAudio(position, out.data(), 256, 1.0f, 1.0f);
	fPhrase.RenderAudio(0, out.data(), 0, 1.0f, 1.0f);
	for (float value : out)
		ASSERT_EQ(value, 7.0f);
}

TEST_F(PhraseRenderTest, GainsRampOrScaleAndAddToTheBlock)
{
	std::vector<float> out(2 * 4, 1.0f);
	fPhrase.RenderAudio(0, out.data(), 4, 0.0f, 1.0f);
	// The gain rises by a quarter per frame and would reach its end value only at the first frame
	// of the next block, so blocks join without a repeated step.
	const float ramp[] = {0.0f, 0.25f, 0.5f, 0.75f};
	for (int32 i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(out[2 * i], 1.0f + ramp[i] * (float)(i + 1)) << i;
		EXPECT_FLOAT_EQ(out[2 * i + 1], 1.0f - ramp[i] * (float)(i + 1)) << i;
	}

	std::fill(out.begin(), out.end(), 0.0f);
	fPhrase.RenderAudio(0, out.data(), 4, 0.5f, 0.5f);
	// Equal gains scale evenly: the fourth frame is 4 * 0.5 = 2.
	EXPECT_FLOAT_EQ(out[6], 2.0f);
	EXPECT_FLOAT_EQ(out[7], -2.0f);
}

TEST_F(PhraseAudioTest, MonoAudioSoundsOnBothSides)
{
	std::string path = Write("mono.wav", MakeWav({1, 1, 48000, 16}, {8192, -16384}));
	Phrase phrase;
	ASSERT_EQ(phrase.LoadAudio(path.c_str(), 120.0f), P_OK);
	std::vector<float> out(4, 0.0f);
	phrase.RenderAudio(0, out.data(), 2, 1.0f, 1.0f);
	EXPECT_EQ(out, (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f}));
}

TEST(AudioSampleConvertersTest, StepThroughTheSourceInFixedPoint)
{
	const int16 stereo[] = {1, -1, 2, -2, 3, -3, 4, -4};
	float out[32] = {};
	// Twice the rate: every source frame twice; values are not scaled.
	ASSERT_EQ(ConvertStereo16ToFloat(stereo, 4, 22050, out, sizeof(out), 44100), 8);
	EXPECT_EQ(out[0], 1.0f);
	EXPECT_EQ(out[2], 1.0f);
	EXPECT_EQ(out[4], 2.0f);
	EXPECT_EQ(out[15], -4.0f);
	// The capacity in bytes stops the output at whole frames.
	EXPECT_EQ(ConvertStereo16ToFloat(stereo, 4, 22050, out, 20, 44100), 2);
	// Half the rate: every second source frame.
	ASSERT_EQ(ConvertStereo16ToFloat(stereo, 4, 48000, out, sizeof(out), 24000), 2);
	// Output frame 1 comes from source frame 2, whose left value is 3.
	EXPECT_EQ(out[2], 3.0f);

	const int16 mono[] = {5, 6};
	// A mono source still fills stereo frames, with each value written to both sides.
	ASSERT_EQ(ConvertMono16ToFloat(mono, 2, 48000, out, sizeof(out), 48000), 2);
	EXPECT_EQ(out[0], 5.0f);
	EXPECT_EQ(out[1], 5.0f);
	EXPECT_EQ(out[3], 6.0f);

	// A rate of zero, or no destination as in the next call, gives zero frames.
	EXPECT_EQ(ConvertMono16ToFloat(mono, 2, 0, out, sizeof(out), 48000), 0);
	EXPECT_EQ(ResampleStereo16(stereo, 4, 48000, nullptr, 64, 24000), 0);
}

TEST(AudioSampleConvertersTest, ResamplingInPlaceMatchesSeparateBuffers)
{
	const int16 source[] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
	struct {
		int32 sourceRate;
		int32 destinationRate;
	} cases[] = {{22050, 44100}, {44100, 48000}, {48000, 48000}, {48000, 32000}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.destinationRate);
		int16 apart[64] = {};
		int16 inPlace[64] = {};
		memcpy(inPlace, source, sizeof(source));
		int32 count =
			ResampleStereo16(source, 5, c.sourceRate, apart, sizeof(apart), c.destinationRate);
		int32 countInPlace =
			ResampleStereo16(inPlace, 5, c.sourceRate, inPlace, sizeof(inPlace), c.destinationRate);
		ASSERT_GT(countInPlace, 0);
		// Working in place may yield fewer frames than separate buffers do, so only the frames
		// both runs produced are compared.
		ASSERT_LE(countInPlace, count);
		for (int32 i = 0; i < 2 * countInPlace; i++)
			EXPECT_EQ(inPlace[i], apart[i]) << i;
	}
	// In place at twice the rate: 5 x 2 frames, each source frame twice, capped by the room.
	int16 buffer[64] = {};
	memcpy(buffer, source, sizeof(source));
	ASSERT_EQ(ResampleStereo16(buffer, 5, 22050, buffer, sizeof(buffer), 44100), 10);
	// Output frame 1 lies where source frame 1 was. A plain pass from front to back would
	// overwrite that frame before reading it.
	EXPECT_EQ(buffer[2], 1);
	EXPECT_EQ(buffer[18], 5);
	EXPECT_EQ(buffer[19], -5);
	memcpy(buffer, source, sizeof(source));
	// A 16-bit stereo frame takes four bytes, so 26 bytes have room for six frames and the two
	// left over stay unused.
	EXPECT_EQ(ResampleStereo16(buffer, 5, 22050, buffer, 6 * 4 + 2, 44100), 6);
}

}  // namespace
