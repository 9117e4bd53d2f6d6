// The fixed-point 16-bit sample converters.
#include "AudioSampleConverters.h"

namespace {

constexpr int32 kStepShift = 10;
constexpr int64 kStepOne = 1 << kStepShift;
constexpr int64 kFloatStereoFrameBytes = 2 * sizeof(float);
constexpr int64 kStereo16FrameBytes = 2 * sizeof(int16);

bool UsableArguments(const void* source, int32 sourceFrames, int32 sourceRate,
	const void* destination, int32 destinationBytes, int32 destinationRate)
{
	return source != nullptr && destination != nullptr && sourceFrames > 0 && sourceRate > 0
		&& destinationRate > 0 && destinationBytes > 0;
}

int64 StepOf(int32 sourceRate, int32 destinationRate)
{
	return kStepOne * sourceRate / destinationRate;
}

// The frames a forward pass writes: until the capacity is reached or the source used up.
int64 ForwardCount(int64 step, int32 sourceFrames, int64 capacityFrames)
{
	if (step == 0)
		return capacityFrames;
	// The first i whose source frame (i x step) >> 10 lies beyond the source.
	int64 inSource = (((int64)sourceFrames << kStepShift) + step - 1) / step;
	return inSource < capacityFrames ? inSource : capacityFrames;
}

// Output frame i from source frame `frame`; both samples are read before either is written, so
// that a conversion in place stays correct.
template <typename Sample>
void CopyStereoFrame(const int16* source, int64 frame, Sample* destination, int64 i)
{
	Sample left = (Sample)source[2 * frame];
	Sample right = (Sample)source[2 * frame + 1];
	destination[2 * i] = left;
	destination[2 * i + 1] = right;
}

}  // namespace

int32 ConvertStereo16ToFloat(const int16* source, int32 sourceFrames, int32 sourceRate,
	float* destination, int32 destinationBytes, int32 destinationRate)
{
	if (!UsableArguments(source, sourceFrames, sourceRate, destination, destinationBytes,
			destinationRate)) {
		return 0;
	}
	int64 step = StepOf(sourceRate, destinationRate);
	int64 count = ForwardCount(step, sourceFrames, destinationBytes / kFloatStereoFrameBytes);
	for (int64 i = 0; i < count; i++)
		CopyStereoFrame(source, (i * step) >> kStepShift, destination, i);
	return (int32)count;
}

int32 ConvertMono16ToFloat(const int16* source, int32 sourceFrames, int32 sourceRate,
	float* destination, int32 destinationBytes, int32 destinationRate)
{
	if (!UsableArguments(source, sourceFrames, sourceRate, destination, destinationBytes,
			destinationRate)) {
		return 0;
	}
	int64 step = StepOf(sourceRate, destinationRate);
	int64 count = ForwardCount(step, sourceFrames, destinationBytes / kFloatStereoFrameBytes);
	for (int64 i = 0; i < count; i++) {
		float value = (float)source[(i * step) >> kStepShift];
		destination[2 * i] = value;
		destination[2 * i + 1] = value;
	}
	return (int32)count;
}

int32 ResampleStereo16(const int16* source, int32 sourceFrames, int32 sourceRate,
	int16* destination, int32 destinationBytes, int32 destinationRate)
{
	if (!UsableArguments(source, sourceFrames, sourceRate, destination, destinationBytes,
			destinationRate)) {
		return 0;
	}
	int64 step = StepOf(sourceRate, destinationRate);
	int64 capacityFrames = destinationBytes / kStereo16FrameBytes;
	if (source == destination && destinationRate >= sourceRate) {
		// Output frame i reads source frame i or an earlier one; going backwards, a frame is
		// overwritten only once nothing still to come reads it.
		int64 count = (int64)sourceFrames * destinationRate / sourceRate;
		if (count > capacityFrames)
			count = capacityFrames;
		for (int64 i = count - 1; i >= 0; i--)
			CopyStereoFrame(source, (i * step) >> kStepShift, destination, i);
		return (int32)count;
	}
	int64 count = ForwardCount(step, sourceFrames, capacityFrames);
	for (int64 i = 0; i < count; i++)
		CopyStereoFrame(source, (i * step) >> kStepShift, destination, i);
	return (int32)count;
}
