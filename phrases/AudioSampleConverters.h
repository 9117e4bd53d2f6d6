// Plain 16-bit sample converters that step through the source in 10-bit fixed point: output
// frame i takes source frame (i x step) >> 10, step = 1024 x source rate / destination rate.
// Each stops when the destination (capacity in bytes) is full or the source is used up and
// returns the frames written; rates that are not positive write nothing.
#pragma once

#include "framework/PTypes.h"

// 16-bit stereo or mono frames into float stereo frames (8 bytes each). The values are copied as
// they are, not scaled to +-1.0; the mono converter writes each value to both channels.
int32 ConvertStereo16ToFloat(const int16* source, int32 sourceFrames, int32 sourceRate,
	float* destination, int32 destinationBytes, int32 destinationRate);
int32 ConvertMono16ToFloat(const int16* source, int32 sourceFrames, int32 sourceRate,
	float* destination, int32 destinationBytes, int32 destinationRate);

// 16-bit stereo frames into 16-bit stereo frames (4 bytes each). Source and destination are
// either separate buffers or the same one; in place and at a rate not lower than the source's,
// source frames x destination rate / source rate frames (at most the capacity) are written from
// the last backwards, so that the expanded audio never overwrites input still to be read.
int32 ResampleStereo16(const int16* source, int32 sourceFrames, int32 sourceRate,
	int16* destination, int32 destinationBytes, int32 destinationRate);
