// Driver sample formats: little-endian integers and floats are converted, the big-endian and
// padded formats are silent.
#include "AsioSampleConversion.h"

#include <cstring>

#include "AsioDriver.h"
#include "SampleConversion.h"

// Bytes per sample of the formats played as silence.
static int32 SilentWidth(int32 type)
{
	switch (type) {
		case kAsioInt16MSB:
			return 2;
		case kAsioInt24MSB:
			return 3;
		case kAsioInt32MSB:
		case kAsioFloat32MSB:
			return 4;
		case kAsioFloat64MSB:
		// 64-bit floats are played as silence in either byte order.
		case kAsioFloat64LSB:
			return 8;
		case kAsioInt32MSB16:
		case kAsioInt32MSB18:
		case kAsioInt32MSB20:
		case kAsioInt32MSB24:
		case kAsioInt32LSB16:
		case kAsioInt32LSB18:
		case kAsioInt32LSB20:
		case kAsioInt32LSB24:
			return 4;
		default:
			// Zero marks a type of unknown size, for which FloatToAsioOutput cannot tell how many
			// bytes to clear.
			return 0;
	}
}

void AsioInputToFloat(int32 type, const void* source, float* destination, int32 n)
{
	if (destination == nullptr || n <= 0)
		return;
	if (source == nullptr) {
		memset(destination, 0, (size_t)n * sizeof(float));
		return;
	}
	const uint8* bytes = (const uint8*)source;
	switch (type) {
		case kAsioInt16LSB:
			for (int32 i = 0; i < n; i++) {
				// The cast to int16 restores the sign: bytes 00 C0 give -16384, which becomes
				// -0.5.
				int16 value = (int16)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
				destination[i] = (float)(value * (double)(1.0f / 32768.0f));
			}
			break;
		case kAsioInt24LSB:
			for (int32 i = 0; i < n; i++) {
				// The sample goes into the top three bytes so that its sign lands in bit 31; the
				// factor 1/256 undoes the shift. Bytes 00 00 40 give 1073741824, then 4194304,
				// then 0.5.
				int32 value = (int32)(((uint32)bytes[3 * i] << 8) | ((uint32)bytes[3 * i + 1] << 16)
					| ((uint32)bytes[3 * i + 2] << 24));
				destination[i] =
					(float)(value * (double)(1.0f / 256.0f) * (double)(1.0f / 8388608.0f));
			}
			break;
		case kAsioInt32LSB:
			for (int32 i = 0; i < n; i++) {
				int32 value;
				// Copied rather than read through a pointer, so the buffer needs no alignment.
				memcpy(&value, bytes + 4 * i, 4);
				destination[i] = (float)(value * (double)(1.0f / 2147483648.0f));
			}
			break;
		case kAsioFloat32LSB:
			memcpy(destination, source, (size_t)n * sizeof(float));
			break;
		default:
			memset(destination, 0, (size_t)n * sizeof(float));
			break;
	}
}

void FloatToAsioOutput(int32 type, const float* source, void* destination, int32 n)
{
	if (source == nullptr || destination == nullptr || n <= 0)
		return;
	uint8* bytes = (uint8*)destination;
	switch (type) {
		case kAsioInt16LSB:
			for (int32 i = 0; i < n; i++) {
				// The cast truncates toward zero: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
				// 16383.
				int32 value = (int32)(ClampSample(source[i]) * (32767.0 + 0.49999));
				bytes[2 * i] = (uint8)value;
				bytes[2 * i + 1] = (uint8)(value >> 8);
			}
			break;
		case kAsioInt24LSB:
			for (int32 i = 0; i < n; i++) {
				int32 value = (int32)(ClampSample(source[i]) * 8388607.0);
				bytes[3 * i] = (uint8)value;
				bytes[3 * i + 1] = (uint8)(value >> 8);
				bytes[3 * i + 2] = (uint8)(value >> 16);
			}
			break;
		case kAsioInt32LSB:
			for (int32 i = 0; i < n; i++) {
				// Computed in double: full scale, 2147483647.49999, truncates to the largest
				// int32, where a float product would round up to 2147483648 and overflow.
				int32 value = (int32)(ClampSample(source[i]) * (2147483647.0 + 0.49999));
				memcpy(bytes + 4 * i, &value, 4);
			}
			break;
		case kAsioFloat32LSB:
			// Copied without clamping, so values beyond 1 reach the driver.
			memcpy(destination, source, (size_t)n * sizeof(float));
			break;
		default: {
			int32 width = SilentWidth(type);
			if (width > 0)
				memset(destination, 0, (size_t)n * width);
			break;
		}
	}
}
