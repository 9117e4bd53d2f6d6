// The byte buffer of 4-byte-aligned chunks in which every binary format is written and read.
#pragma once

#include <cstddef>
#include <cstring>

#include "framework/PTypes.h"

// A chunk is a little-endian 32-bit size (the 8 header bytes included), four tag characters in
// reading order and the payload. Integers and floats are 4 little-endian bytes, unaligned; a
// string is its bytes and a NUL. A writing stream owns and grows its buffer; a reading stream
// walks bytes that belong to the caller and never reads outside them.
class ChunkStream {
public:
	static constexpr int32 kHeaderSize = 8;
	static constexpr int32 kGrowStep = 4096;

	// An empty writing stream that owns its buffer.
	ChunkStream();
	// A reading stream over the caller's bytes; they are neither grown nor freed.
	ChunkStream(const void* buffer, int32 size);
	~ChunkStream();

	ChunkStream(const ChunkStream&) = delete;
	ChunkStream& operator=(const ChunkStream&) = delete;

	// Position back to 0, keeping the buffer and the bytes written into it (see AdvanceOverKept).
	void Reset()
	{
		fKeptEnd = fPosition > fKeptEnd ? fPosition : fKeptEnd;
		fPosition = 0;
	}

	// Access
	const uint8* Buffer() const { return fBuffer; }
	// For a writing stream also the number of bytes written.
	int32 Position() const { return fPosition; }
	// Writing: the reserved capacity; reading: the size of the data.
	int32 Limit() const { return fLimit; }
	bool IsExternal() const { return fExternal; }
	bool IsAtEnd() const { return fPosition >= fLimit; }
	// Compares two tags over exactly four characters.
	static bool SameTag(const char* a, const char* b);

	// Writing (owned streams only)
	void Reserve(int32 needed);
	// Reserves and touches the room after the position, so that writing into it later faults
	// in no pages.
	void ReserveResident(int32 needed);
	// Reserves needed and touches, keeping their bytes, at most most bytes more of it (from
	// where the calls before left off, or the start where the buffer moved since): called
	// until it is true, it makes a large stream resident a slice at a time.
	bool TouchRoom(int32 needed, int32 most);
	void Write(const void* bytes, int32 length);
	// After a Reset: moves the position over the next length bytes that a write before the
	// Reset left in the buffer, as if they were written again. The caller knows they are the
	// bytes it would write. False, with nothing moved, where they are not all still there (the
	// buffer moved or was cleared since).
	bool AdvanceOverKept(int32 length);
	void WriteString(const char* text);
	// A song's write is mostly these: where the buffer has room they take no call.
	void WriteInt32(int32 value)
	{
		if (fBuffer == nullptr || fExternal || fLimit - fPosition < 4) {
			_WriteInt32(value);
			return;
		}
		StoreInt32(fBuffer + fPosition, value);
		fPosition += 4;
	}
	void WriteFloat(float value)
	{
		uint32 bits;
		memcpy(&bits, &value, 4);
		WriteInt32((int32)bits);
	}
	// For a run of fixed-size records: the room for length bytes after the position, which the
	// position moves past and the caller fills (StoreInt32). Null, with nothing moved, for a
	// reading stream or where the buffer cannot grow.
	uint8* WriteRoom(int32 length);
	static void StoreInt32(uint8* at, int32 value)
	{
		at[0] = (uint8)value;
		at[1] = (uint8)((uint32)value >> 8);
		at[2] = (uint8)((uint32)value >> 16);
		at[3] = (uint8)((uint32)value >> 24);
	}
	static void StoreFloat(uint8* at, float value)
	{
		uint32 bits;
		memcpy(&bits, &value, 4);
		StoreInt32(at, (int32)bits);
	}
	// With a payload writes a whole chunk; with none opens one that EndChunk closes.
	void BeginChunk(const char* tag, const void* payload, int32 length);
	// Aligns to 4; with a start of 0 or more also stores the size of the chunk begun there.
	void EndChunk(int32 start);
	// One whole chunk whose payload is the bytes written so far into other.
	void AppendChunk(const char* tag, const ChunkStream& other);

	// Reading. The chunk readers fill tag (four characters, no NUL) and payloadSize and return
	// the payload inside the buffer; null at the end of the data or for a header that does not
	// fit or states a size below 8. A size beyond the data is cut to what is there.
	const uint8* OpenChunk(char* tag, int32* payloadSize);
	const uint8* ReadChunk(char* tag, int32* payloadSize);
	const uint8* PeekChunk(char* tag, int32* payloadSize);

	// Past the end (also when the field would reach beyond the data) these give 0, 0.0 or the
	// empty text and leave the position.
	int32 ReadInt32();
	void ReadInt32To(int32* out);
	void ReadFloat(float* out);
	// The text is cut to capacity - 1 characters in out, but the position moves past all of it.
	void ReadString(char* out, int32 capacity);
	// A fixed block; -1 with out zeroed and the position left when it does not fit.
	status_t Read(void* out, int32 length);
	// Moves past a fixed block as Read does, without copying it; -1 and the position left when
	// it does not fit.
	status_t Skip(int32 length);

	template <size_t N>
	void ReadString(char (&out)[N])
	{
		ReadString(out, (int32)N);
	}

private:
	void _Align();
	// A value that needs the buffer grown first.
	void _WriteInt32(int32 value);
	bool _Fits(int32 length) const;
	const uint8* _ReadHeader(char* tag, int32* payloadSize, int32* headerPosition);

	uint8* fBuffer;
	int32 fLimit;
	int32 fPosition;
	// The end of the bytes earlier writes left in the buffer (a writing stream only).
	int32 fKeptEnd = 0;
	// The end of the bytes known resident (see TouchRoom).
	int32 fTouchedEnd = 0;
	bool fExternal;
};
