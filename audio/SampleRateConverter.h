// Sample-rate conversion of float audio over libresample, as the audio phrases use it: high
// quality, a fixed factor, input fed in pieces of 64 samples.
#pragma once

#include <memory>

#include "framework/PTypes.h"

class SampleRateConverter {
public:
	// Samples fed to, and taken from, the resampler per call.
	static constexpr int32 kPieceSamples = 64;

	// factor = output rate / input rate.
	explicit SampleRateConverter(double factor);
	~SampleRateConverter();

	SampleRateConverter(const SampleRateConverter&) = delete;
	SampleRateConverter& operator=(const SampleRateConverter&) = delete;

	// -1 when the factor is not positive or the resampler could not be opened.
	status_t InitCheck() const { return fHandle != nullptr ? P_OK : P_ERROR; }

	// The output room a whole conversion of inputCount samples needs: inputCount x factor + 64.
	static int64 OutputCapacity(int64 inputCount, double factor);

	// Converts one channel in one pass, all input marked as the last; the samples written
	// (at most outputCapacity), or -1 when the converter is unusable. An error of the resampler
	// midway ends the conversion with what was produced so far. One conversion per object.
	int64 Convert(const float* input, int64 inputCount, float* output, int64 outputCapacity);

	// Both channels through their own converters, interleaved left, right into a new buffer.
	// The frames are the right channel's count, at least 1 (a missing frame is silence).
	static status_t ConvertStereo(double factor, const float* left, const float* right,
		int64 frames, std::unique_ptr<float[]>* interleaved, int64* outFrames);

private:
	void* fHandle;
	double fFactor;
};
