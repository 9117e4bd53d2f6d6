// The in-memory MIDI file and its safe save.
#include "MidiFileBuffer.h"

#include <cstring>
#include <new>

#include "music/WholeFile.h"

namespace {

// Keeps a growing byte array with a write position: Put overwrites or extends there, and Seek lets
// mf_write go back to patch track lengths before SeekToEnd resumes appending.
constexpr int32 kFirstCapacity = 4096;
constexpr int32 kLargestFile = 0x7FFFFFFF / 2;

}  // namespace

MidiFileBuffer::MidiFileBuffer() : fCapacity(0), fSize(0), fPosition(0)
{
}

MidiFileBuffer::~MidiFileBuffer() = default;

bool MidiFileBuffer::_Reserve(int32 capacity)
{
	if (capacity <= fCapacity)
		return true;
	if (capacity > kLargestFile)
		return false;
	int32 newCapacity = fCapacity > 0 ? fCapacity : kFirstCapacity;
	// Doubling from 4096 reaches at most 2^30, just above kLargestFile, so it cannot overflow
	// int32.
	while (newCapacity < capacity)
		newCapacity *= 2;
	std::unique_ptr<uint8[]> data(new (std::nothrow) uint8[(size_t)newCapacity]);
	if (!data)
		return false;
	if (fSize > 0)
		memcpy(data.get(), fData.get(), (size_t)fSize);
	// Replaced only after the copy, so a failed allocation leaves the contents intact.
	fData = std::move(data);
	fCapacity = newCapacity;
	return true;
}

int32 MidiFileBuffer::Put(uint8 byte)
{
	if (fPosition >= fCapacity && !_Reserve(fPosition + 1))
		return -1;
	fData[(size_t)fPosition] = byte;
	fPosition++;
	if (fPosition > fSize)
		fSize = fPosition;
	return byte;
}

status_t MidiFileBuffer::Seek(int64 position)
{
	// The end itself is allowed; beyond it lie bytes never written.
	if (position < 0 || position > fSize)
		return P_ERROR;
	fPosition = (int32)position;
	return P_OK;
}

status_t MidiFileBuffer::SeekToEnd()
{
	fPosition = fSize;
	return P_OK;
}

void MidiFileBuffer::MakeEmpty()
{
	fSize = 0;
	fPosition = 0;
}

int32 MidiFileBuffer::SaveAs(const char* path) const
{
	return SaveWholeFile(path, fData.get(), fSize);
}
