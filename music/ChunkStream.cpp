// The chunk stream: aligned chunk framing and little-endian field encodings.
#include "ChunkStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes are stored singly, lowest first, so the result does not depend on the machine's byte
// order: 0x12345678 becomes 78 56 34 12.
void PutLE32(uint8* at, uint32 value)
{
	at[0] = (uint8)value;
	at[1] = (uint8)(value >> 8);
	at[2] = (uint8)(value >> 16);
	at[3] = (uint8)(value >> 24);
}

uint32 GetLE32(const uint8* at)
{
	return (uint32)at[0] | ((uint32)at[1] << 8) | ((uint32)at[2] << 16) | ((uint32)at[3] << 24);
}

// Rounds up to a multiple of 4 and leaves multiples alone: 5 gives 8, 8 gives 8.
int32 AlignUp(int32 value)
{
	return (value + 3) & ~3;
}

}  // namespace

ChunkStream::ChunkStream() : fBuffer(nullptr), fLimit(0), fPosition(0), fExternal(false)
{
}

// A null buffer or a size of 0 or less gives a limit of 0, so the first read already finds the
// end. The const is cast away only to share the field; the writing methods test fExternal before
// they store anything.
ChunkStream::ChunkStream(const void* buffer, int32 size) :
	fBuffer((uint8*)buffer),
	fLimit(buffer != nullptr && size > 0 ? size : 0),
	fPosition(0),
	fExternal(true)
{
}

ChunkStream::~ChunkStream()
{
	if (fBuffer != nullptr && fLimit > 0 && !fExternal)
		free(fBuffer);
}

bool ChunkStream::SameTag(const char* a, const char* b)
{
	return memcmp(a, b, 4) == 0;
}

// #pragma mark - Writing

void ChunkStream::Reserve(int32 needed)
{
	if (fExternal || needed <= fLimit)
		return;
	// By half again at least, so that a long stream written piece by piece costs linear time.
	int64 limit = std::max((int64)needed + kGrowStep, (int64)fLimit + fLimit / 2);
	// A full stream of 100,000 bytes asked for 100,004 gets 150,000, an empty one asked for 4 gets
	// 4,100. The cap keeps the sum within fLimit's type.
	limit = std::min<int64>(limit, INT32_MAX);
	uint8* grown = (uint8*)malloc((size_t)limit);
	// On failure the old buffer and limit stay, which is why the writers compare their end with
	// fLimit again after Reserve.
	if (grown == nullptr)
		return;
	if (fBuffer != nullptr) {
		if (fPosition > 0)
			memcpy(grown, fBuffer, (size_t)fPosition);
		free(fBuffer);
	} else
		fPosition = 0;
	// Only the bytes before the position came along.
	fKeptEnd = 0;
	fTouchedEnd = 0;
	fBuffer = grown;
	fLimit = (int32)limit;
}

void ChunkStream::ReserveResident(int32 needed)
{
	Reserve(needed);
	if (fExternal || fBuffer == nullptr || fLimit <= fPosition)
		return;
	memset(fBuffer + fPosition, 0, (size_t)(fLimit - fPosition));
	// The zeros replaced what writes before a Reset left past the position, so AdvanceOverKept has
	// no old bytes to step over until the next Reset.
	fKeptEnd = 0;
	fTouchedEnd = fLimit;
}

bool ChunkStream::TouchRoom(int32 needed, int32 most)
{
	Reserve(needed);
	// Nothing a later call could do more.
	if (fExternal || fBuffer == nullptr || needed > fLimit)
		return true;
	if (fTouchedEnd >= needed)
		return true;
	// With nothing touched, needed 10,000 and most 4,096, three calls end at 4,096, 8,192 and
	// 10,000, and only the third returns true. A most below 1 counts as 1, so each call gets
	// further.
	const int32 end = (int32)std::min<int64>(needed, (int64)fTouchedEnd + std::max(most, 1));
	// A byte of every page the slice reaches into, read and written back as it was: a page
	// never written is then made, one written is left as it is.
	constexpr int32 kPageStep = 4096;
	for (int32 at = fTouchedEnd; at < end; at += kPageStep) {
		// Without volatile the compiler could drop a store that changes nothing, and the page
		// would not be touched.
		volatile uint8* byte = fBuffer + at;
		*byte = *byte;
	}
	// The steps start at fTouchedEnd, not at a page boundary, so the last page can be missed: from
	// 4,000 to 5,000 the loop touches byte 4,000 alone.
	volatile uint8* last = fBuffer + end - 1;
	*last = *last;
	fTouchedEnd = end;
	return fTouchedEnd >= needed;
}

void ChunkStream::_Align()
{
	int32 aligned = AlignUp(fPosition);
	if (aligned == fPosition)
		return;
	// A reading stream only moves its position. A writing one zeroes the gap, so that padding
	// never carries stale buffer contents.
	if (!fExternal) {
		Reserve(aligned);
		if (fBuffer == nullptr || aligned > fLimit)
			return;
		memset(fBuffer + fPosition, 0, (size_t)(aligned - fPosition));
	}
	fPosition = aligned;
}

void ChunkStream::Write(const void* bytes, int32 length)
{
	if (fExternal || length <= 0)
		return;
	Reserve(fPosition + length);
	// A write that finds no room is dropped whole; the position stays and nothing is reported to
	// the caller.
	if (fBuffer == nullptr || fPosition + length > fLimit)
		return;
	memcpy(fBuffer + fPosition, bytes, (size_t)length);
	fPosition += length;
}

uint8* ChunkStream::WriteRoom(int32 length)
{
	// The subtraction keeps the test itself from overflowing where the sum of position and length
	// would not fit.
	if (fExternal || length < 0 || length > INT32_MAX - fPosition)
		return nullptr;
	Reserve(fPosition + length);
	if (fBuffer == nullptr || fPosition + length > fLimit)
		return nullptr;
	// The room is not cleared, and the pointer holds only until the buffer next grows, because
	// Reserve frees the old block.
	uint8* room = fBuffer + fPosition;
	fPosition += length;
	return room;
}

bool ChunkStream::AdvanceOverKept(int32 length)
{
	if (fExternal || fBuffer == nullptr || length < 0 || length > fKeptEnd - fPosition)
		return false;
	fPosition += length;
	return true;
}

void ChunkStream::WriteString(const char* text)
{
	if (text == nullptr)
		text = "";
	Write(text, (int32)strlen(text) + 1);
}

void ChunkStream::_WriteInt32(int32 value)
{
	uint8 bytes[4];
	PutLE32(bytes, (uint32)value);
	Write(bytes, 4);
}

// The stored size counts the header but not later padding: 10 payload bytes store 18. The next
// BeginChunk or EndChunk aligns the position. A null payload with a positive length reserves
// zeroed bytes.
void ChunkStream::BeginChunk(const char* tag, const void* payload, int32 length)
{
	if (fExternal)
		return;
	if (length < 0)
		length = 0;
	_Align();
	Reserve(fPosition + kHeaderSize + length);
	if (fBuffer == nullptr || fPosition + kHeaderSize + length > fLimit)
		return;
	uint8* header = fBuffer + fPosition;
	PutLE32(header, (uint32)(kHeaderSize + length));
	memcpy(header + 4, tag, 4);
	if (payload != nullptr && length > 0)
		memcpy(header + kHeaderSize, payload, (size_t)length);
	else if (length > 0)
		memset(header + kHeaderSize, 0, (size_t)length);
	fPosition += kHeaderSize + length;
}

void ChunkStream::EndChunk(int32 start)
{
	// Aligning before the size is taken makes the padding part of the chunk. For a start of 18 and
	// a position of 50, the header is at 20, the position becomes 52 and the stored size is 32.
	_Align();
	if (start < 0 || fExternal)
		return;
	int32 header = AlignUp(start);
	if (fBuffer == nullptr || header + kHeaderSize > fPosition)
		return;
	PutLE32(fBuffer + header, (uint32)(fPosition - header));
}

void ChunkStream::AppendChunk(const char* tag, const ChunkStream& other)
{
	BeginChunk(tag, other.fBuffer, other.fPosition);
}

// #pragma mark - Reading

bool ChunkStream::_Fits(int32 length) const
{
	// No sum is formed, so a huge length cannot overflow. At the end of the data even a length of
	// 0 does not fit.
	return fBuffer != nullptr && fPosition >= 0 && length >= 0 && fPosition < fLimit
		&& length <= fLimit - fPosition;
}

// Finds and checks the next header without moving the position. OpenChunk, ReadChunk and PeekChunk
// differ only in where they then leave it: after the header, after the payload, or on the header.
const uint8* ChunkStream::_ReadHeader(char* tag, int32* payloadSize, int32* headerPosition)
{
	if (fBuffer == nullptr || fPosition >= fLimit)
		return nullptr;
	int32 header = AlignUp(fPosition);
	if (header > fLimit - kHeaderSize)
		return nullptr;
	uint32 size = GetLE32(fBuffer + header);
	if (size < (uint32)kHeaderSize)
		return nullptr;
	// Sizes are compared unsigned, so a stated size with the top bit set is cut like other large
	// ones. A size of 100 with 40 bytes left becomes 40, a payload of 32.
	uint32 available = (uint32)(fLimit - header);
	if (size > available)
		size = available;
	if (tag != nullptr)
		memcpy(tag, fBuffer + header + 4, 4);
	if (payloadSize != nullptr)
		*payloadSize = (int32)size - kHeaderSize;
	*headerPosition = header;
	return fBuffer + header + kHeaderSize;
}

const uint8* ChunkStream::OpenChunk(char* tag, int32* payloadSize)
{
	int32 header;
	const uint8* payload = _ReadHeader(tag, payloadSize, &header);
	if (payload != nullptr)
		fPosition = header + kHeaderSize;
	return payload;
}

const uint8* ChunkStream::ReadChunk(char* tag, int32* payloadSize)
{
	int32 header;
	int32 size;
	const uint8* payload = _ReadHeader(tag, &size, &header);
	if (payload == nullptr)
		return nullptr;
	if (payloadSize != nullptr)
		*payloadSize = size;
	// The position may end unaligned here; _ReadHeader skips the padding when the next chunk is
	// read.
	fPosition = header + kHeaderSize + size;
	return payload;
}

const uint8* ChunkStream::PeekChunk(char* tag, int32* payloadSize)
{
	int32 header;
	const uint8* payload = _ReadHeader(tag, payloadSize, &header);
	if (payload != nullptr)
		fPosition = header;
	return payload;
}

int32 ChunkStream::ReadInt32()
{
	int32 value;
	ReadInt32To(&value);
	return value;
}

void ChunkStream::ReadInt32To(int32* out)
{
	if (!_Fits(4)) {
		*out = 0;
		return;
	}
	*out = (int32)GetLE32(fBuffer + fPosition);
	fPosition += 4;
}

void ChunkStream::ReadFloat(float* out)
{
	if (!_Fits(4)) {
		*out = 0.0f;
		return;
	}
	uint32 bits = GetLE32(fBuffer + fPosition);
	// Copies the bit pattern; assigning bits to the float would convert its integer value instead.
	memcpy(out, &bits, 4);
	fPosition += 4;
}

void ChunkStream::ReadString(char* out, int32 capacity)
{
	if (out == nullptr || capacity <= 0)
		return;
	out[0] = '\0';
	if (!_Fits(1))
		return;
	const uint8* start = fBuffer + fPosition;
	int32 available = fLimit - fPosition;
	// The search stops at the end of the data, so a string without a NUL takes all the remaining
	// bytes.
	const uint8* nul = (const uint8*)memchr(start, 0, (size_t)available);
	int32 length = nul != nullptr ? (int32)(nul - start) : available;
	// For "hello" and a capacity of 4, out gets "hel" while the position moves 6 bytes, the NUL
	// included.
	int32 copied = length < capacity - 1 ? length : capacity - 1;
	memcpy(out, start, (size_t)copied);
	out[copied] = '\0';
	fPosition += nul != nullptr ? length + 1 : length;
}

status_t ChunkStream::Skip(int32 length)
{
	if (length <= 0)
		return 0;
	if (!_Fits(length))
		return -1;
	fPosition += length;
	return 0;
}

status_t ChunkStream::Read(void* out, int32 length)
{
	if (length <= 0)
		return 0;
	if (!_Fits(length)) {
		// Cleared so that a caller that ignores the status still reads defined bytes.
		memset(out, 0, (size_t)length);
		return -1;
	}
	memcpy(out, fBuffer + fPosition, (size_t)length);
	fPosition += length;
	return 0;
}
