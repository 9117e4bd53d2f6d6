// A MIDI file assembled in memory and then saved as a whole: through a temporary file beside the
// target that is renamed over it, so that a failed write leaves an existing file as it was.
#pragma once

#include <memory>

#include "framework/PTypes.h"

#include "MidiFileHandle.h"

class MidiFileBuffer : public MidiFileHandle {
public:
	MidiFileBuffer();
	~MidiFileBuffer() override;

	MidiFileBuffer(const MidiFileBuffer&) = delete;
	MidiFileBuffer& operator=(const MidiFileBuffer&) = delete;

	// Writes the byte at the current position (over an earlier one after a seek back); the byte,
	// or -1 when no memory is left.
	int32 Put(uint8 byte);

	int64 Position() override { return fPosition; }
	// Positions from 0 to the size.
	status_t Seek(int64 position) override;
	status_t SeekToEnd() override;

	const uint8* Data() const { return fData.get(); }
	int32 Size() const { return fSize; }
	void MakeEmpty();

	// The number of bytes written, or -1 when the file cannot be written.
	[[nodiscard]] int32 SaveAs(const char* path) const;

private:
	bool _Reserve(int32 capacity);

	std::unique_ptr<uint8[]> fData;
	int32 fCapacity;
	int32 fSize;
	int32 fPosition;
};
