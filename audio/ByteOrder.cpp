// Byte swapping, endian reads and writes in buffers, and machine-order reads from files.
#include "ByteOrder.h"

#include "platform/PlatFile.h"

// Converts between byte orders one byte at a time, so the buffer functions need no alignment and
// work the same on any machine. The file reads at the end differ: they fill a value in the
// machine's own order. They give 0 for a bad handle, a null stream or a short read, which a caller
// cannot tell from a stored 0.
void SwapInt16Array(const void* source, void* destination, int64 count)
{
	if (source == nullptr || destination == nullptr)
		return;
	const uint8* from = (const uint8*)source;
	uint8* to = (uint8*)destination;
	for (int64 i = 0; i < count; i++) {
		// Both bytes are fetched before either is stored, which lets source and destination be the
		// same buffer.
		uint8 low = from[2 * i];
		uint8 high = from[2 * i + 1];
		to[2 * i] = high;
		to[2 * i + 1] = low;
	}
}

void SwapSampleBytes(void* data, int64 bytes, int32 sampleBytes)
{
	if (data == nullptr || sampleBytes < 2)
		return;
	uint8* sample = (uint8*)data;
	// A partial sample at the end stays as it is: 7 bytes of 3-byte samples give two swaps and one
	// untouched byte.
	for (int64 left = bytes; left >= sampleBytes; left -= sampleBytes, sample += sampleBytes) {
		// Swaps from the outside in; the middle byte of an odd size keeps its place, so 01 02 03
		// becomes 03 02 01.
		for (int32 i = 0; i < sampleBytes / 2; i++) {
			uint8 kept = sample[i];
			sample[i] = sample[sampleBytes - 1 - i];
			sample[sampleBytes - 1 - i] = kept;
		}
	}
}

uint32 ReadBigEndian32(const uint8* bytes)
{
	// Widened to uint32 before shifting, since a byte of 0x80 or more would otherwise be shifted
	// into the sign bit of an int.
	return ((uint32)bytes[0] << 24) | ((uint32)bytes[1] << 16) | ((uint32)bytes[2] << 8)
		| (uint32)bytes[3];
}

uint16 ReadBigEndian16(const uint8* bytes)
{
	return (uint16)(((uint32)bytes[0] << 8) | (uint32)bytes[1]);
}

uint32 ReadLittleEndian32(const uint8* bytes)
{
	return ((uint32)bytes[3] << 24) | ((uint32)bytes[2] << 16) | ((uint32)bytes[1] << 8)
		| (uint32)bytes[0];
}

uint16 ReadLittleEndian16(const uint8* bytes)
{
	return (uint16)(((uint32)bytes[1] << 8) | (uint32)bytes[0]);
}

void WriteBigEndian32(uint8* bytes, uint32 value)
{
	bytes[0] = (uint8)(value >> 24);
	bytes[1] = (uint8)(value >> 16);
	bytes[2] = (uint8)(value >> 8);
	bytes[3] = (uint8)value;
}

void WriteBigEndian16(uint8* bytes, uint16 value)
{
	bytes[0] = (uint8)(value >> 8);
	bytes[1] = (uint8)value;
}

void WriteLittleEndian32(uint8* bytes, uint32 value)
{
	bytes[0] = (uint8)value;
	bytes[1] = (uint8)(value >> 8);
	bytes[2] = (uint8)(value >> 16);
	bytes[3] = (uint8)(value >> 24);
}

void WriteLittleEndian16(uint8* bytes, uint16 value)
{
	bytes[0] = (uint8)value;
	bytes[1] = (uint8)(value >> 8);
}

template <typename T>
static T ReadFromHandle(int32 handle)
{
	T value = 0;
	// A partial read counts as a failure, so a half-filled value is not returned.
	if (handle < 0 || PlatReadFile(handle, &value, sizeof(value)) != (int64)sizeof(value))
		return 0;
	return value;
}

template <typename T>
static T ReadFromStream(FILE* stream)
{
	T value = 0;
	if (stream == nullptr || fread(&value, sizeof(value), 1, stream) != 1)
		return 0;
	return value;
}

int32 ReadInt32(int32 handle)
{
	return ReadFromHandle<int32>(handle);
}

int16 ReadInt16(int32 handle)
{
	return ReadFromHandle<int16>(handle);
}

int8 ReadInt8(int32 handle)
{
	return ReadFromHandle<int8>(handle);
}

int32 ReadInt32(FILE* stream)
{
	return ReadFromStream<int32>(stream);
}

int16 ReadInt16(FILE* stream)
{
	return ReadFromStream<int16>(stream);
}

int8 ReadInt8(FILE* stream)
{
	return ReadFromStream<int8>(stream);
}
