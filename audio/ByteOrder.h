// Byte-order helpers for the big- and little-endian file formats, and four-character chunk tags.
#pragma once

#include <cstdio>

#include "framework/PTypes.h"

// Packs four characters with the first in the low byte, so that the value equals a little-endian
// 32-bit read of the same four bytes ("RIFF" gives 0x46464952).
constexpr uint32 PackTag(char a, char b, char c, char d)
{
	return (uint32)(uint8)a | ((uint32)(uint8)b << 8) | ((uint32)(uint8)c << 16)
		| ((uint32)(uint8)d << 24);
}

// The tag of a four-character text (at least four characters long).
constexpr uint32 PackTag(const char* text)
{
	return PackTag(text[0], text[1], text[2], text[3]);
}

// Reverse the byte order of one value; SwapInt32 also turns a four-character constant such as
// 'INAM' (first character in the high byte) into its packed tag.
constexpr uint32 SwapInt32(uint32 value)
{
	return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

constexpr uint16 SwapInt16(uint16 value)
{
	return (uint16)((value >> 8) | (value << 8));
}

// Byte-swaps count 16-bit values; source and destination may be the same buffer.
void SwapInt16Array(const void* source, void* destination, int64 count);

// Reverses the bytes of every sample of sampleBytes bytes in place (1 leaves the data as it is).
void SwapSampleBytes(void* data, int64 bytes, int32 sampleBytes);

// Big- and little-endian values in byte buffers.
uint32 ReadBigEndian32(const uint8* bytes);
uint16 ReadBigEndian16(const uint8* bytes);
uint32 ReadLittleEndian32(const uint8* bytes);
uint16 ReadLittleEndian16(const uint8* bytes);
void WriteBigEndian32(uint8* bytes, uint32 value);
void WriteBigEndian16(uint8* bytes, uint16 value);
void WriteLittleEndian32(uint8* bytes, uint32 value);
void WriteLittleEndian16(uint8* bytes, uint16 value);

// Values in the machine's byte order, read from a file handle (FileOpen's handles are the
// system's descriptors, so one form serves both) or from a C stream; 0 when nothing was read.
int32 ReadInt32(int32 handle);
int16 ReadInt16(int32 handle);
int8 ReadInt8(int32 handle);
int32 ReadInt32(FILE* stream);
int16 ReadInt16(FILE* stream);
int8 ReadInt8(FILE* stream);
