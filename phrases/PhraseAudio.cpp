// Audio phrases: a WAV or AIFF file read whole into float samples at the output rate, its length in
// ticks at a tempo, the peak overview drawn for it, and the mixing of its samples into a block.
#include "Phrase.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "audio/SampleRateConverter.h"
#include "audio/SoundFile.h"
#include "framework/PFile.h"
#include "framework/PStringUtils.h"
#include "music/Instrument.h"

#include "PhraseServices.h"

namespace {

constexpr int32 kFallbackSampleRate = 48000;
constexpr float kFallbackTempo = 120.0f;
constexpr int32 kTicksPerBeat = 256;
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kWideSampleScale = 1.0f / 8388608.0f;
constexpr double kWidestSampleScale = 1.0 / 2147483648.0;
// Float samples are kept within 24 dB above full scale.
constexpr double kFloatSampleBound = 16.0;
// An overview block is the output rate shifted right by this many bits.
constexpr int32 kOverviewBlockShift = 7;
// Room the overview keeps beyond its whole blocks (a last, partial block among them).
constexpr int32 kOverviewSpare = 2;
constexpr float kOverviewFloor = -100.0f;
// Tempos above this are taken as it, which keeps frames x 256 x tempo inside 64 bits.
constexpr int64 kHighestWholeTempo = 1000000;
// The range of rate factors libresample handles; files beyond it are refused rather than
// resampled into buffers out of all proportion to their data.
constexpr double kSmallestFactor = 1.0 / 256.0;
constexpr double kLargestFactor = 256.0;
constexpr int64 kMostFrames = 0x7FFFFFFF;

int32 OutputSampleRate()
{
	PhraseAudioService* audio = GetPhraseAudioService();
	int32 rate = audio != nullptr ? audio->OutputSampleRate() : 0;
	return rate > 0 ? rate : kFallbackSampleRate;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
	size_t length = strlen(text);
	size_t suffixLength = strlen(suffix);
	return length >= suffixLength && CompareNoCase(text + length - suffixLength, suffix) == 0;
}

// "aif" and "aiff" at the end of the name, with or without a dot, name an AIFF file.
int32 SoundFileTypeOf(const char* path)
{
	return EndsWithNoCase(path, "aif") || EndsWithNoCase(path, "aiff") ? kSoundFileTypeAiff
																	   : kSoundFileTypeWav;
}

bool UsableTempo(float tempo)
{
	return std::isfinite(tempo) && tempo >= 1.0f;
}

// The tempo cut to a whole number of beats per minute; a tempo that is no usable number of beats
// per minute counts as the default tempo.
int64 WholeTempo(float tempo)
{
	if (!UsableTempo(tempo))
		return (int64)kFallbackTempo;
	if (tempo >= (float)kHighestWholeTempo)
		return kHighestWholeTempo;
	return (int64)tempo;
}

// The beats the frames last at the tempo, times 256, truncated.
int32 LengthInTicks(int64 frames, float tempo, int32 rate)
{
	int64 ticks = frames * kTicksPerBeat * WholeTempo(tempo) / ((int64)rate * 60);
	return ticks > kMostFrames ? (int32)kMostFrames : (int32)ticks;
}

// How the raw samples of a file are stored: the bytes of one sample and whether they hold floats.
struct SampleLayout {
	int32 width = 0;
	bool isFloat = false;
};

// The layouts taken: 16-, 24- and 32-bit PCM, 32- and 64-bit float; false for any other.
bool LayoutOf(const SoundFormat& format, SampleLayout* layout)
{
	layout->isFloat = format.format == kSampleFormatFloat;
	layout->width = format.bitsPerSample / 8;
	if (format.format == kSampleFormatPCM)
		return format.bitsPerSample == 16 || format.bitsPerSample == 24
			|| format.bitsPerSample == 32;
	return layout->isFloat && (format.bitsPerSample == 32 || format.bitsPerSample == 64);
}

// A float sample as it is, except that a value no signal has (not finite, or far beyond full
// scale) cannot reach the mix.
inline float BoundedFloat(double value)
{
	if (!std::isfinite(value))
		return 0.0f;
	return (float)(value > kFloatSampleBound
			? kFloatSampleBound
			: (value < -kFloatSampleBound ? -kFloatSampleBound : value));
}

// The sound files hand samples over in little-endian order.
inline float SampleAt(const uint8* raw, int64 index, const SampleLayout& layout)
{
	const uint8* bytes = raw + index * layout.width;
	if (layout.width == 8) {
		uint64 word = 0;
		for (int32 i = 7; i >= 0; i--)
			word = word << 8 | bytes[i];
		double value;
		memcpy(&value, &word, sizeof(value));
		return BoundedFloat(value);
	}
	if (layout.width == 4) {
		uint32 word = (uint32)bytes[0] | (uint32)bytes[1] << 8 | (uint32)bytes[2] << 16
			| (uint32)bytes[3] << 24;
		if (!layout.isFloat)
			return (float)((double)(int32)word * kWidestSampleScale);
		float value;
		memcpy(&value, &word, sizeof(value));
		return BoundedFloat(value);
	}
	if (layout.width == 3) {
		int32 value =
			(int32)((uint32)bytes[0] << 8 | (uint32)bytes[1] << 16 | (uint32)bytes[2] << 24);
		return (float)(value >> 8) * kWideSampleScale;
	}
	int16 value = (int16)(uint16)(bytes[0] | (bytes[1] << 8));
	return (float)value * kSampleScale;
}

// One channel of the raw interleaved frames as floats.
std::unique_ptr<float[]> ExtractChannel(const uint8* raw, int64 frames, int32 channels,
	int32 channel, const SampleLayout& layout)
{
	std::unique_ptr<float[]> samples(new (std::nothrow) float[(size_t)frames]);
	if (samples) {
		for (int64 i = 0; i < frames; i++)
			samples[i] = SampleAt(raw, i * channels + channel, layout);
	}
	return samples;
}

}  // namespace

status_t Phrase::LoadAudio(const char* path, float tempo)
{
	SetAudioFileName(path != nullptr ? path : "");
	return LoadAudioFile(tempo);
}

status_t Phrase::LoadAudioFile(float tempo)
{
	_ReleaseAudio();
	fOverviewCount = 0;
	fFrames = 0;
	fChannels = 0;
	if (fAudioFileName[0] == '\0')
		return P_OK;
	// Kept even when the file cannot be used: a save then stores the tempo in force.
	if (UsableTempo(tempo))
		fAudioTempo = tempo;

	int64 fileSize = 0;
	{
		PFile file(fAudioFileName, P_FILE_READ);
		if (file.InitCheck() != P_OK || !file.IsFile())
			return P_NOT_FOUND;
		fileSize = file.GetSize();
	}
	if (fileSize <= 0)
		return P_DAMAGED;

	SoundFile sound(fAudioFileName, SoundFileTypeOf(fAudioFileName), kSoundFileRead);
	const SoundFormat* format = sound.Format();
	if (sound.InitCheck() == kSoundFileUnsupported)
		return P_BAD_VALUE;
	if (sound.InitCheck() != P_OK || format == nullptr)
		return P_DAMAGED;
	// The conversion below reads PCM or float samples of one or two channels; nothing else is
	// taken.
	int32 channels = format->channels;
	SampleLayout layout;
	if (!LayoutOf(*format, &layout) || (channels != 1 && channels != 2)
		|| format->sampleRate == 0) {
		return P_BAD_VALUE;
	}
	int64 frameSize = (int64)channels * layout.width;
	int64 wanted = fileSize / frameSize;
	if (wanted > kMostFrames)
		wanted = kMostFrames;
	if (wanted < 1)
		return P_DAMAGED;
	// The reader never hands over more than the frames asked for, and only those in the file.
	std::unique_ptr<uint8[]> raw(new (std::nothrow) uint8[(size_t)(wanted * frameSize)]);
	if (!raw)
		return P_ERROR;
	int64 frames = wanted;
	if (sound.ReadFrames(raw.get(), &frames) != P_OK || frames < 1 || frames > wanted)
		return P_DAMAGED;

	int32 rate = OutputSampleRate();
	std::unique_ptr<float[]> samples;
	int64 outFrames = frames;
	if ((int64)format->sampleRate == rate) {
		samples.reset(new (std::nothrow) float[(size_t)(frames * channels)]);
		if (!samples)
			return P_ERROR;
		for (int64 i = 0; i < frames * channels; i++)
			samples[i] = SampleAt(raw.get(), i, layout);
	} else {
		double factor = (double)rate / (double)format->sampleRate;
		int64 capacity = SampleRateConverter::OutputCapacity(frames, factor);
		if (factor < kSmallestFactor || factor > kLargestFactor || capacity > kMostFrames)
			return P_ERROR;
		if (channels == 1) {
			std::unique_ptr<float[]> input = ExtractChannel(raw.get(), frames, 1, 0, layout);
			samples.reset(new (std::nothrow) float[(size_t)capacity]);
			if (!input || !samples)
				return P_ERROR;
			SampleRateConverter converter(factor);
			if (converter.InitCheck() != P_OK)
				return P_ERROR;
			outFrames = converter.Convert(input.get(), frames, samples.get(), capacity);
			if (outFrames < 0)
				return P_ERROR;
			// As for two channels, a conversion that gave nothing yet leaves one silent frame.
			if (outFrames == 0) {
				samples[0] = 0.0f;
				outFrames = 1;
			}
		} else {
			std::unique_ptr<float[]> left = ExtractChannel(raw.get(), frames, 2, 0, layout);
			std::unique_ptr<float[]> right = ExtractChannel(raw.get(), frames, 2, 1, layout);
			if (!left || !right
				|| SampleRateConverter::ConvertStereo(factor, left.get(), right.get(), frames,
					   &samples, &outFrames)
					!= P_OK) {
				return P_ERROR;
			}
		}
	}
	raw.reset();

	fSamples = std::shared_ptr<const float[]>(samples.release());
	fFrames = (int32)outFrames;
	fChannels = channels;
	fLength = LengthInTicks(fFrames, tempo, rate);
	fFlags = kPhraseAudio;
	SetName(GetFileNamePart(fAudioFileName));
	ComputeWaveOverview(fSamples.get(), fFrames, rate);
	return P_OK;
}

status_t Phrase::SetAudioBuffer(const float* samples, int32 frames)
{
	if (frames < 0 || (frames > 0 && samples == nullptr))
		return P_ERROR;
	std::unique_ptr<float[]> copy;
	if (frames > 0) {
		copy.reset(new (std::nothrow) float[(size_t)frames * 2]);
		if (!copy)
			return P_ERROR;
		memcpy(copy.get(), samples, sizeof(float) * (size_t)frames * 2);
	}
	_ReleaseAudio();
	int32 rate = OutputSampleRate();
	fSamples = std::shared_ptr<const float[]>(copy.release());
	fChannels = 2;
	fFrames = frames;
	fAudioTempo = kFallbackTempo;
	fLength = LengthInTicks(frames, kFallbackTempo, rate);
	fFlags = kPhraseAudio;
	SetName("audio");
	ComputeWaveOverview(fSamples.get(), fFrames, rate);
	return P_OK;
}

void Phrase::RenderAudio(int64 position, float* out, int32 frames, float startGain,
	float endGain) const
{
	MixSamples(fSamples.get(), fChannels, fFrames, position, out, frames, startGain, endGain);
}

void Phrase::MixSamples(const float* samples, int32 channels, int32 sampleFrames, int64 position,
	float* out, int32 frames, float startGain, float endGain)
{
	if (samples == nullptr || out == nullptr || frames <= 0 || position >= sampleFrames
		|| position + frames <= 0 || (channels != 1 && channels != 2)) {
		return;
	}
	int64 count = frames;
	if (position < 0) {
		out += -position * 2;
		count += position;
		position = 0;
	}
	if (position + count > sampleFrames)
		count = sampleFrames - position;

	const float* source = samples + position * channels;
	// The right sample of a frame: the next value for two channels, the same one for one.
	const int64 stride = channels;
	const int64 right = channels - 1;
	if (startGain != endGain) {
		float step = (endGain - startGain) / (float)count;
		for (int64 i = 0; i < count; i++) {
			float gain = startGain + step * (float)i;
			out[2 * i] += source[i * stride] * gain;
			out[2 * i + 1] += source[i * stride + right] * gain;
		}
	} else if (startGain != 1.0f) {
		for (int64 i = 0; i < count; i++) {
			out[2 * i] += source[i * stride] * startGain;
			out[2 * i + 1] += source[i * stride + right] * startGain;
		}
	} else {
		for (int64 i = 0; i < count; i++) {
			out[2 * i] += source[i * stride];
			out[2 * i + 1] += source[i * stride + right];
		}
	}
}

void Phrase::ComputeWaveOverview(const float* samples, int32 frames, int32 rate)
{
	delete[] fOverview;
	fOverview = nullptr;
	fOverviewCount = 0;
	if (samples == nullptr || frames < 0)
		frames = 0;
	int32 block = rate >> kOverviewBlockShift;
	if (block < 1)
		block = 1;
	int32 count = frames / block;
	fOverview = new float[(size_t)count + kOverviewSpare]();
	const int64 stride = fChannels == 2 ? 2 : 1;
	int32 peaks = 0;
	for (int64 start = 0; start < frames; start += block) {
		int64 end = start + block < frames ? start + block : frames;
		float peak = kOverviewFloor;
		for (int64 frame = start; frame < end; frame++) {
			// A NaN compares false and so never becomes the peak.
			float value = std::fabs(samples[frame * stride]);
			if (value > peak)
				peak = value;
		}
		fOverview[peaks++] = peak;
	}
	fOverviewCount = count;
}
