// The output frame FIFO between the thread that renders (one writer at a time: the render thread
// or the device's own) and the device callback (the one reader): a lock-free ring of fixed-size
// frames.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PTypes.h"

// The storage is allocated once, at the maximum, and never moves: the indices are running frame
// counts and a frame's place is its count modulo the maximum. The capacity is the number of
// frames the ring may hold; a write that needs more raises it, up to the maximum, without
// touching the held frames. Full and empty differ by the counts, so no flag is shared.
//
// Threads: Write, CountWritable, CountContiguousWritable, WritePointer and AdvanceWrite belong to
// the writer; the reads, CountContiguousReadable, ReadPointer and AdvanceRead to the reader;
// CountReadable may be asked by either. The writer may change between writes, never within one.
// Clear, ResizeFrames and Grow only while neither runs.
class FrameRingBuffer {
public:
	// Storage for maximum frames (at least the initial frames) of frameSize bytes, zeroed.
	FrameRingBuffer(int32 initialFrames, int32 maximumFrames, int32 frameSize);
	~FrameRingBuffer();

	FrameRingBuffer(const FrameRingBuffer&) = delete;
	FrameRingBuffer& operator=(const FrameRingBuffer&) = delete;

	// P_NO_INIT when the storage could not be had or the sizes were unusable.
	status_t InitCheck() const { return fStorage ? P_OK : P_NO_INIT; }

	void Clear();

	// Counts, in frames.
	int32 CountReadable() const;
	int32 CountWritable() const;
	int32 CountContiguousReadable() const;
	int32 CountContiguousWritable() const;
	int32 Capacity() const { return fCapacity.load(std::memory_order_acquire); }
	int32 MaximumFrames() const { return fMaximumFrames; }
	int32 FrameSize() const { return fFrameSize; }

	// Writer: 0, or -1 when the frames do not fit even at the maximum capacity (nothing is
	// written then).
	[[nodiscard]] status_t Write(const void* source, int32 frames);

	// Reader: copy up to frames frames; *count tells how many. Always 0.
	status_t ReadInto(void* destination, int32 frames, int32* count);
	// For frames of two floats: first float to left, second to right.
	status_t ReadStereo(float* left, float* right, int32 frames, int32* count);
	// For frames of two floats: interleaved 16-bit samples, each float clamped to [-1, 1], then
	// multiplied by 32767 and truncated toward zero.
	status_t ReadInt16(int16* destination, int32 frames, int32* count);
	// Drops up to frames frames from the reading end; the frames dropped.
	int32 Discard(int32 frames);

	// Capacity changes; never below the frames held, never above the maximum. Always 0.
	status_t ResizeFrames(int32 frames);
	status_t Grow(int32 frames);

	// In-place access for a caller that copies itself.
	void* ReadPointer() const;
	void* WritePointer() const;
	// Frames may be negative (taking back frames just read or written); the move is bounded by
	// what the ring holds and by its capacity.
	void AdvanceRead(int32 frames);
	void AdvanceWrite(int32 frames);

	// Statistics; no operation reads them.
	int32 ResizeCount() const { return fResizeCount.load(std::memory_order_relaxed); }

private:
	uint8* _FrameAt(uint64 index) const;
	int32 _Held(uint64 readIndex, uint64 writeIndex) const
	{
		return (int32)(writeIndex - readIndex);
	}
	void _CountRead(int32 frames);

	const int32 fFrameSize;
	const int32 fMaximumFrames;
	std::atomic<int32> fCapacity;
	std::atomic<uint64> fReadIndex;
	std::atomic<uint64> fWriteIndex;
	std::unique_ptr<uint8[]> fStorage;

	std::atomic<int32> fReadCount;
	std::atomic<int32> fWriteCount;
	std::atomic<int32> fResizeCount;
	std::atomic<int64> fBytesRead;
	std::atomic<int64> fBytesWritten;
};
