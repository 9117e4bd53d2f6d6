// Interleaving, de-interleaving and mixing of 16-bit samples. Sizes are the bytes of the
// interleaved buffer; each call returns the frames it handled.
#pragma once

#include "framework/PTypes.h"

// A missing destination is skipped.
int32 DeinterleaveStereo16(const int16* source, int32 bytes, int16* left, int16* right);
int32 DeinterleaveQuad16(const int16* source, int32 bytes, int16* first, int16* second,
	int16* third, int16* fourth);
// A missing source gives silence on its channel.
int32 InterleaveStereo16(int16* destination, int32 bytes, const int16* left, const int16* right);
int32 InterleaveQuad16(int16* destination, int32 bytes, const int16* first, const int16* second,
	const int16* third, const int16* fourth);

// Adds source into destination, clamped to -32767 .. 32767; the count, or 0 without buffers.
int32 MixInt16(int16* destination, const int16* source, int32 count);
