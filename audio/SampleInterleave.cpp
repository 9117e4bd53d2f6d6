// 16-bit channel (de)interleaving and the clamped mix.
#include "SampleInterleave.h"

// Converts between interleaved 16-bit buffers and separate channel arrays, and adds one buffer
// into another with clamping. The stereo and quad entry points only pack their pointers into an
// array and pass on the channel count, so the size and null rules live in the two shared loops.
// Nothing is kept between calls.
static int32 Deinterleave(const int16* source, int32 bytes, int16* const* channels,
	int32 channelCount)
{
	if (source == nullptr || bytes < 2 * channelCount)
		return 0;
	// Only whole frames count: 10 bytes of stereo give 10 / 4 = 2 frames, and the last 2 bytes are
	// left alone.
	int32 frames = bytes / (2 * channelCount);
	for (int32 i = 0; i < frames; i++) {
		for (int32 c = 0; c < channelCount; c++) {
			if (channels[c] != nullptr)
				channels[c][i] = source[i * channelCount + c];
		}
	}
	return frames;
}

static int32 Interleave(int16* destination, int32 bytes, const int16* const* channels,
	int32 channelCount)
{
	if (destination == nullptr || bytes < 2 * channelCount)
		return 0;
	int32 frames = bytes / (2 * channelCount);
	for (int32 i = 0; i < frames; i++) {
		for (int32 c = 0; c < channelCount; c++)
			destination[i * channelCount + c] = channels[c] != nullptr ? channels[c][i] : (int16)0;
	}
	return frames;
}

int32 DeinterleaveStereo16(const int16* source, int32 bytes, int16* left, int16* right)
{
	int16* channels[2] = {left, right};
	return Deinterleave(source, bytes, channels, 2);
}

int32 DeinterleaveQuad16(const int16* source, int32 bytes, int16* first, int16* second,
	int16* third, int16* fourth)
{
	int16* channels[4] = {first, second, third, fourth};
	return Deinterleave(source, bytes, channels, 4);
}

int32 InterleaveStereo16(int16* destination, int32 bytes, const int16* left, const int16* right)
{
	const int16* channels[2] = {left, right};
	return Interleave(destination, bytes, channels, 2);
}

int32 InterleaveQuad16(int16* destination, int32 bytes, const int16* first, const int16* second,
	const int16* third, const int16* fourth)
{
	const int16* channels[4] = {first, second, third, fourth};
	return Interleave(destination, bytes, channels, 4);
}

int32 MixInt16(int16* destination, const int16* source, int32 count)
{
	if (destination == nullptr || source == nullptr || count < 0)
		return 0;
	for (int32 i = 0; i < count; i++) {
		// The sum is formed in 32 bits so that it cannot wrap before the clamp: 30000 + 10000 =
		// 40000 becomes 32767. A sum of -32768 is raised to -32767.
		int32 sum = (int32)destination[i] + (int32)source[i];
		if (sum > 32767)
			sum = 32767;
		else if (sum < -32767)
			sum = -32767;
		destination[i] = (int16)sum;
	}
	return count;
}
