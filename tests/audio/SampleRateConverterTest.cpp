// Tests of the sample-rate converter: output length and pitch of converted sines, stereo
// interleaving, and the path an audio phrase takes from a 16-bit file to the output rate.
#include "SampleRateConverter.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "SoundFile.h"

using namespace audiotest;

namespace {

// The phase is computed afresh from the index in double precision, so rounding errors do not add
// up over long signals. The count must not be negative.
std::vector<float> Sine(double frequency, double rate, int64 count, double amplitude = 0.5)
{
	std::vector<float> samples((size_t)count);
	for (int64 i = 0; i < count; i++) {
		double phase = 2.0 * M_PI * frequency * (double)i / rate;
		samples[(size_t)i] = (float)(amplitude * std::sin(phase));
	}
	return samples;
}

// The frequency of a sine from its rising zero crossings, away from both ends; every step-th
// value of the samples from offset on belongs to the signal.
double MeasureFrequency(const float* samples, int64 count, double rate, int step = 1,
	int offset = 0)
{
	int64 frames = count;
	// A tenth of the frames is dropped at each end, so distortion at the edges of a converted
	// signal does not disturb the measurement.
	int64 from = frames / 10;
	int64 to = frames - frames / 10;
	double first = -1.0;
	double last = -1.0;
	int crossings = 0;
	for (int64 i = from; i + 1 < to; i++) {
		float a = samples[i * step + offset];
		float b = samples[(i + 1) * step + offset];
		// Only rising crossings count. Testing below zero first and then zero or above counts a
		// sample of exactly 0 once, not twice.
		if (a < 0.0f && b >= 0.0f) {
			// Places the crossing between two samples by a straight line: a = -0.25 and b = 0.75
			// give i + 0.25. The divisor cannot be zero because a is negative and b is not.
			double at = (double)i + (double)a / (double)(a - b);
			// Positions are never negative, so -1 marks that no crossing has been found yet.
			if (first < 0.0)
				first = at;
			last = at;
			crossings++;
		}
	}
	if (crossings < 2)
		return 0.0;
	// N crossings enclose N - 1 periods, which is why at least two are needed. For 1000 Hz at a
	// rate of 48000, 800 crossings span 799 * 48 = 38352 frames, and 799 * 48000 / 38352 is 1000.
	return (crossings - 1) * rate / (last - first);
}

// The range includes from and excludes to; an empty range gives 0.
double Peak(const float* samples, int64 from, int64 to)
{
	double peak = 0.0;
	for (int64 i = from; i < to; i++)
		peak = std::max(peak, (double)std::fabs(samples[i]));
	return peak;
}

}  // namespace

TEST(SampleRateConverterTest, ConvertsASineFrom44100To48000)
{
	const double factor = 48000.0 / 44100.0;
	std::vector<float> input = Sine(1000.0, 44100.0, 44100);
	int64 capacity = SampleRateConverter::OutputCapacity(44100, factor);
	// The capacity is the expected length, 44100 * 48000 / 44100 = 48000, plus 64 spare samples.
	EXPECT_EQ(capacity, 48000 + 64);
	std::vector<float> output((size_t)capacity);
	SampleRateConverter converter(factor);
	ASSERT_EQ(converter.InitCheck(), 0);
	int64 count = converter.Convert(input.data(), 44100, output.data(), capacity);
	// Only the returned count of samples is valid output; the rest of the buffer is spare room, so
	// later checks use count and not capacity.
	EXPECT_NEAR((double)count, 48000.0, 2.0);
	EXPECT_NEAR(MeasureFrequency(output.data(), count, 48000.0), 1000.0, 0.5);
	// The level is measured in the second quarter, away from the start and the end, and must match
	// the input amplitude of 0.5.
	EXPECT_NEAR(Peak(output.data(), count / 4, count / 2), 0.5, 0.01);
}

TEST(SampleRateConverterTest, ConvertsDownAndStopsAtTheOutputRoom)
{
	const double factor = 44100.0 / 48000.0;
	std::vector<float> input = Sine(440.0, 48000.0, 24000);
	int64 capacity = SampleRateConverter::OutputCapacity(24000, factor);
	std::vector<float> output((size_t)capacity);
	SampleRateConverter converter(factor);
	int64 count = converter.Convert(input.data(), 24000, output.data(), capacity);
	EXPECT_NEAR((double)count, 22050.0, 2.0);
	EXPECT_NEAR(MeasureFrequency(output.data(), count, 44100.0), 440.0, 0.5);

	// Too little room ends the conversion at the room, without hanging.
	SampleRateConverter small(2.0);
	std::vector<float> tight(100);
	// At factor 2.0 the 1000 input samples would need about 2000 places, so the result is exactly
	// the 100 available.
	EXPECT_EQ(small.Convert(input.data(), 1000, tight.data(), 100), 100);

	SampleRateConverter empty(2.0);
	// A null input is accepted when its count is 0.
	EXPECT_GE(empty.Convert(nullptr, 0, tight.data(), 100), 0);
	EXPECT_EQ(SampleRateConverter(0.0).InitCheck(), -1);
	EXPECT_EQ(SampleRateConverter(-1.0).Convert(input.data(), 10, tight.data(), 100), -1);
	// NaN compares false with every number, so it is a case of its own beside zero and negative
	// factors.
	EXPECT_EQ(SampleRateConverter(NAN).InitCheck(), -1);
}

TEST(SampleRateConverterTest, ConvertsStereoIntoInterleavedFrames)
{
	const double factor = 48000.0 / 44100.0;
	// The sides differ in frequency, so swapped or mixed channels would fail the checks below.
	std::vector<float> left = Sine(500.0, 44100.0, 22050);
	std::vector<float> right = Sine(2000.0, 44100.0, 22050, 0.25);
	std::unique_ptr<float[]> output;
	int64 frames = 0;
	ASSERT_EQ(SampleRateConverter::ConvertStereo(factor, left.data(), right.data(), 22050, &output,
				  &frames),
		0);
	ASSERT_TRUE(output);
	EXPECT_NEAR((double)frames, 24000.0, 2.0);
	// Step 2 with offset 0 picks the left samples and offset 1 the right ones. The frame count is
	// per channel, so the buffer holds twice as many values.
	EXPECT_NEAR(MeasureFrequency(output.get(), frames, 48000.0, 2, 0), 500.0, 0.5);
	EXPECT_NEAR(MeasureFrequency(output.get(), frames, 48000.0, 2, 1), 2000.0, 1.0);

	// No input still gives one (silent) frame.
	ASSERT_EQ(SampleRateConverter::ConvertStereo(factor, left.data(), right.data(), 0, &output,
				  &frames),
		0);
	EXPECT_EQ(frames, 1);
	// A null channel is an error once there are frames to read from it.
	EXPECT_EQ(SampleRateConverter::ConvertStereo(factor, nullptr, right.data(), 10, &output,
				  &frames),
		-1);
}

// The audio phrases' path: a 16-bit file at 44.1 kHz read whole, scaled to floats and converted
// to 48 kHz, for WAV and AIFF, mono and stereo.
TEST(SampleRateConverterTest, LoadsSixteenBitFilesAtTheOutputRate)
{
	// The last row is already at the output rate, so its factor is 1.0 and it covers the path
	// without a change of rate.
	struct Case {
		int32 type;
		int channels;
		uint32 rate;
		const char* leaf;
	} cases[] = {
		{kSoundFileTypeWav, 1, 44100, "mono.wav"},
		{kSoundFileTypeWav, 2, 44100, "stereo.wav"},
		{kSoundFileTypeAiff, 1, 44100, "mono.aif"},
		{kSoundFileTypeAiff, 2, 48000, "stereo.aiff"},
	};
	TempFolder folder;
	const double outputRate = 48000.0;
	for (const Case& c : cases) {
		std::string path = folder.File(c.leaf);
		// Half a second of sound: 22050 frames at 44100, or 24000 at 48000.
		const int64 frames = c.rate / 2;
		{
			// The writer lives in this block so that it is destroyed before the same path is
			// opened for reading.
			std::vector<float> sine = Sine(750.0, c.rate, frames, 0.8);
			std::vector<int16_t> samples((size_t)(frames * c.channels));
			for (int64 i = 0; i < frames; i++) {
				// Each channel gets the same sine, so any one of them can stand for the result.
				// The peak of 0.8 * 32767, about 26213, fits 16 bits.
				for (int ch = 0; ch < c.channels; ch++)
					samples[(size_t)(i * c.channels + ch)] = (int16_t)(sine[(size_t)i] * 32767.0f);
			}
			SoundFile file(path.c_str(), c.type, kSoundFileCreate);
			SoundFormat format;
			format.format = kSampleFormatPCM;
			format.channels = (int16)c.channels;
			format.bitsPerSample = 16;
			format.sampleRate = c.rate;
			ASSERT_EQ(file.SetFormat(format), 0);
			ASSERT_EQ(file.WriteFrames(samples.data(), frames), 0);
		}

		SoundFile file(path.c_str(), c.type, kSoundFileRead);
		ASSERT_EQ(file.InitCheck(), 0) << c.leaf;
		const SoundFormat* format = file.Format();
		ASSERT_NE(format, nullptr);
		ASSERT_EQ(format->format, (uint32)kSampleFormatPCM);
		int64 fileSize = (int64)ReadBytes(path).size();
		// The size of the whole file, header included, is an upper bound for the samples, so the
		// buffer can hold whatever the read returns. The extra element covers an odd size.
		std::vector<int16_t> raw((size_t)fileSize / 2 + 1);
		// For the same reason this asks for more frames than are stored; ReadFrames lowers the
		// count to the real number, which the next check compares with the frames written.
		int64 count = fileSize / (format->channels * (format->bitsPerSample / 8));
		ASSERT_EQ(file.ReadFrames(raw.data(), &count), 0);
		ASSERT_EQ(count, frames) << c.leaf;

		const double factor = outputRate / format->sampleRate;
		std::vector<std::vector<float>> channels(c.channels, std::vector<float>((size_t)count));
		for (int64 i = 0; i < count; i++) {
			for (int ch = 0; ch < c.channels; ch++)
				channels[ch][(size_t)i] = raw[(size_t)(i * c.channels + ch)] / 32768.0f;
		}
		// Each row comes to 24000 frames: 22050 * 48000 / 44100, or 24000 * 1.
		int64 expected = (int64)std::llround((double)count * factor);
		if (c.channels == 1) {
			int64 capacity = SampleRateConverter::OutputCapacity(count, factor);
			std::vector<float> output((size_t)capacity);
			SampleRateConverter converter(factor);
			int64 converted = converter.Convert(channels[0].data(), count, output.data(), capacity);
			EXPECT_NEAR((double)converted, (double)expected, 2.0) << c.leaf;
			EXPECT_NEAR(MeasureFrequency(output.data(), converted, outputRate), 750.0, 0.5)
				<< c.leaf;
		} else {
			std::unique_ptr<float[]> output;
			int64 converted = 0;
			ASSERT_EQ(SampleRateConverter::ConvertStereo(factor, channels[0].data(),
						  channels[1].data(), count, &output, &converted),
				0);
			EXPECT_NEAR((double)converted, (double)expected, 2.0) << c.leaf;
			// Offset 1 measures the right channel, which shows that the second input reached the
			// interleaved output.
			EXPECT_NEAR(MeasureFrequency(output.get(), converted, outputRate, 2, 1), 750.0, 0.5)
				<< c.leaf;
		}
	}
}
