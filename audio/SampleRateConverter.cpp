// The libresample loop: 64 samples in, up to 64 out, until the input is used and drained.
#include "SampleRateConverter.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include <libresample.h>

// Resamples float audio by a fixed factor through one libresample handle per object. The
// constructor opens the handle, or leaves it null for an unusable factor, and Convert feeds it
// pieces until the input is used and the output has run dry. ConvertStereo sizes its buffers with
// OutputCapacity, runs one converter per channel and interleaves the results.
SampleRateConverter::SampleRateConverter(double factor) : fHandle(nullptr), fFactor(factor)
{
	if (std::isfinite(factor) && factor > 0.0)
		fHandle = resample_open(1, factor, factor);
}

SampleRateConverter::~SampleRateConverter()
{
	if (fHandle != nullptr)
		resample_close(fHandle);
}

int64 SampleRateConverter::OutputCapacity(int64 inputCount, double factor)
{
	if (inputCount < 0 || !std::isfinite(factor) || factor <= 0.0)
		return kPieceSamples;
	// Adding 256 before the division by 4 leaves 64 samples of headroom: 100 samples at factor 0.5
	// give (200 + 256) / 4 = 114.
	return (int64)((double)inputCount * factor * 4.0 + 256.0) / 4;
}

int64 SampleRateConverter::Convert(const float* input, int64 inputCount, float* output,
	int64 outputCapacity)
{
	if (fHandle == nullptr || output == nullptr || outputCapacity < 0 || inputCount < 0
		|| (input == nullptr && inputCount > 0)) {
		return -1;
	}
	int64 inputPosition = 0;
	int64 outputPosition = 0;
	// libresample reads its input buffer without changing it; the pointer is not const there.
	float* source = const_cast<float*>(input);
	while (true) {
		int64 inputLeft = inputCount - inputPosition;
		int32 inputLength = inputLeft < kPieceSamples ? (int32)inputLeft : kPieceSamples;
		int64 room = outputCapacity - outputPosition;
		int32 outputLength = room < kPieceSamples ? (int32)room : kPieceSamples;
		// A full output buffer would never let the loop end.
		if (outputLength <= 0)
			break;
		int used = 0;
		// The last-input flag is set once this piece reaches the end of the input, which lets
		// libresample flush the samples its filter still holds.
		int result =
			resample_process(fHandle, fFactor, source != nullptr ? source + inputPosition : nullptr,
				inputLength, inputPosition + inputLength >= inputCount ? 1 : 0, &used,
				output + outputPosition, outputLength);
		if (result < 0)
			break;
		inputPosition += used;
		outputPosition += result;
		// A call without output does not end the loop by itself, as the filter may only have taken
		// in samples; the input must also be used up, or nothing consumed.
		if (result == 0 && (inputPosition >= inputCount || used == 0))
			break;
	}
	return outputPosition;
}

status_t SampleRateConverter::ConvertStereo(double factor, const float* left, const float* right,
	int64 frames, std::unique_ptr<float[]>* interleaved, int64* outFrames)
{
	if (interleaved == nullptr || outFrames == nullptr || left == nullptr || right == nullptr
		|| frames < 0) {
		return P_ERROR;
	}
	*outFrames = 0;
	int64 capacity = OutputCapacity(frames, factor);
	std::unique_ptr<float[]> leftOut(new (std::nothrow) float[(size_t)capacity]);
	std::unique_ptr<float[]> rightOut(new (std::nothrow) float[(size_t)capacity]);
	if (!leftOut || !rightOut)
		return P_ERROR;
	// The handle carries filter state between calls, so each channel needs its own converter.
	SampleRateConverter leftConverter(factor);
	SampleRateConverter rightConverter(factor);
	int64 leftCount = leftConverter.Convert(left, frames, leftOut.get(), capacity);
	int64 rightCount = rightConverter.Convert(right, frames, rightOut.get(), capacity);
	// A bad factor ends up here: OutputCapacity fell back to 64, and Convert returns -1 for the
	// null handle.
	if (leftCount < 0 || rightCount < 0)
		return P_ERROR;
	int64 count = rightCount > 0 ? rightCount : 1;
	std::unique_ptr<float[]> result(new (std::nothrow) float[(size_t)count * 2]);
	if (!result)
		return P_ERROR;
	for (int64 i = 0; i < count; i++) {
		result[2 * i] = i < leftCount ? leftOut[i] : 0.0f;
		result[2 * i + 1] = i < rightCount ? rightOut[i] : 0.0f;
	}
	*interleaved = std::move(result);
	*outFrames = count;
	return P_OK;
}
