// The output frame FIFO: running frame indices over storage that never moves.
#include "FrameRingBuffer.h"

#include <cstring>
#include <new>

#include "SampleConversion.h"

// Passes fixed-size frames from one writer to one reader without a lock. The two indices count
// frames from zero and do not wrap with the storage; their difference is the number held, and each
// index modulo the maximum gives the place in storage. Each side copies its frames first and only
// then moves its own index with a release store, which the other side acquires. Callers can copy
// through the Write and Read methods, or use a pointer, its contiguous count and the matching
// Advance call.
FrameRingBuffer::FrameRingBuffer(int32 initialFrames, int32 maximumFrames, int32 frameSize) :
	fFrameSize(frameSize > 0 ? frameSize : 0),
	fMaximumFrames(maximumFrames > initialFrames ? maximumFrames : initialFrames),
	fCapacity(initialFrames > 0 ? initialFrames : 0),
	fReadIndex(0),
	fWriteIndex(0),
	fReadCount(0),
	fWriteCount(0),
	fResizeCount(0),
	fBytesRead(0),
	fBytesWritten(0)
{
	// Zeroed, so that its pages are in memory before the device and the render thread first
	// touch them.
	if (fFrameSize > 0 && fMaximumFrames > 0)
		fStorage.reset(new (std::nothrow) uint8[(size_t)fFrameSize * (size_t)fMaximumFrames]());
}

FrameRingBuffer::~FrameRingBuffer() = default;

// Drops the held frames and the statistics but keeps the capacity, so a ring that has grown stays
// grown.
void FrameRingBuffer::Clear()
{
	fReadIndex.store(0, std::memory_order_relaxed);
	fWriteIndex.store(0, std::memory_order_release);
	fReadCount.store(0, std::memory_order_relaxed);
	fWriteCount.store(0, std::memory_order_relaxed);
	fResizeCount.store(0, std::memory_order_relaxed);
	fBytesRead.store(0, std::memory_order_relaxed);
	fBytesWritten.store(0, std::memory_order_relaxed);
}

// With a maximum of 1000, index 2300 is frame 300 of the storage. Needs the storage, which exists
// only when the maximum is above zero, so the modulo never divides by zero.
uint8* FrameRingBuffer::_FrameAt(uint64 index) const
{
	return fStorage.get() + (size_t)(index % (uint64)fMaximumFrames) * (size_t)fFrameSize;
}

int32 FrameRingBuffer::CountReadable() const
{
	if (!fStorage)
		return 0;
	// The read index is loaded first: in the other order, a reader moving on between the two loads
	// could make the difference negative.
	uint64 readIndex = fReadIndex.load(std::memory_order_acquire);
	uint64 writeIndex = fWriteIndex.load(std::memory_order_acquire);
	return _Held(readIndex, writeIndex);
}

int32 FrameRingBuffer::CountWritable() const
{
	int32 free = Capacity() - CountReadable();
	return free > 0 ? free : 0;
}

int32 FrameRingBuffer::CountContiguousReadable() const
{
	if (!fStorage)
		return 0;
	uint64 readIndex = fReadIndex.load(std::memory_order_relaxed);
	int32 held = _Held(readIndex, fWriteIndex.load(std::memory_order_acquire));
	// With a maximum of 1000, a read index of 2900 and 300 frames held, 100 lie before the end of
	// the storage; the other 200 continue at its start and need a second pass.
	int32 toEnd = fMaximumFrames - (int32)(readIndex % (uint64)fMaximumFrames);
	return held < toEnd ? held : toEnd;
}

int32 FrameRingBuffer::CountContiguousWritable() const
{
	if (!fStorage)
		return 0;
	uint64 writeIndex = fWriteIndex.load(std::memory_order_relaxed);
	int32 free = CountWritable();
	int32 toEnd = fMaximumFrames - (int32)(writeIndex % (uint64)fMaximumFrames);
	return free < toEnd ? free : toEnd;
}

status_t FrameRingBuffer::Write(const void* source, int32 frames)
{
	fWriteCount.fetch_add(1, std::memory_order_relaxed);
	if (frames <= 0)
		return P_OK;
	fBytesWritten.fetch_add((int64)frames * fFrameSize, std::memory_order_relaxed);
	if (!fStorage || source == nullptr)
		return P_ERROR;

	// Acquired: the writer may be another thread than the last one (one at a time), and what
	// the last one wrote is then the new one's to have seen.
	uint64 writeIndex = fWriteIndex.load(std::memory_order_acquire);
	// Acquiring the read index makes sure the reader has finished copying out the frames whose
	// places are reused here.
	int32 held = _Held(fReadIndex.load(std::memory_order_acquire), writeIndex);
	int32 capacity = Capacity();
	int32 free = capacity - held;
	if (frames > free) {
		// With capacity 512, 500 held and 100 to write, 12 are free and the capacity must become
		// 600. The sum is 64-bit so that it cannot overflow before it is compared with the
		// maximum.
		int64 needed = (int64)capacity + (frames - free);
		if (needed > fMaximumFrames)
			return P_ERROR;
		// Growing only raises the limit: the storage is already there.
		fCapacity.store((int32)needed, std::memory_order_release);
		fResizeCount.fetch_add(1, std::memory_order_relaxed);
	}

	int32 offset = (int32)(writeIndex % (uint64)fMaximumFrames);
	// A write that passes the end is split: at offset 950 of 1000, 100 frames go as 50 at the end
	// and 50 at the start.
	int32 first = fMaximumFrames - offset;
	if (first > frames)
		first = frames;
	const uint8* bytes = (const uint8*)source;
	memcpy(_FrameAt(writeIndex), bytes, (size_t)first * fFrameSize);
	if (first < frames)
		memcpy(fStorage.get(), bytes + (size_t)first * fFrameSize,
			(size_t)(frames - first) * fFrameSize);
	// Last, so the reader cannot count frames that are not yet copied.
	fWriteIndex.store(writeIndex + (uint64)frames, std::memory_order_release);
	return P_OK;
}

// AdvanceRead may pass a negative number; the byte total then goes down while the number of reads
// still goes up.
void FrameRingBuffer::_CountRead(int32 frames)
{
	fReadCount.fetch_add(1, std::memory_order_relaxed);
	fBytesRead.fetch_add((int64)frames * fFrameSize, std::memory_order_relaxed);
}

status_t FrameRingBuffer::ReadInto(void* destination, int32 frames, int32* count)
{
	int32 taken = CountReadable();
	if (frames < taken)
		taken = frames;
	// A null destination or a negative request takes nothing, yet still counts as a read and
	// returns P_OK.
	if (taken < 0 || destination == nullptr)
		taken = 0;
	uint64 readIndex = fReadIndex.load(std::memory_order_relaxed);
	// This looks at the write index again and may see frames that arrived after taken was set,
	// hence the limit below.
	int32 first = CountContiguousReadable();
	if (first > taken)
		first = taken;
	uint8* bytes = (uint8*)destination;
	if (taken > 0) {
		memcpy(bytes, _FrameAt(readIndex), (size_t)first * fFrameSize);
		if (first < taken)
			memcpy(bytes + (size_t)first * fFrameSize, fStorage.get(),
				(size_t)(taken - first) * fFrameSize);
		// Gives the places back to the writer, so it must follow both copies.
		fReadIndex.store(readIndex + (uint64)taken, std::memory_order_release);
	}
	_CountRead(taken);
	if (count != nullptr)
		*count = taken;
	return P_OK;
}

status_t FrameRingBuffer::ReadStereo(float* left, float* right, int32 frames, int32* count)
{
	int32 taken = CountReadable();
	if (frames < taken)
		taken = frames;
	// The samples are read as pairs of 4-byte floats, so any other frame size yields zero frames.
	if (taken < 0 || fFrameSize != 8 || left == nullptr || right == nullptr)
		taken = 0;
	uint64 readIndex = fReadIndex.load(std::memory_order_relaxed);
	int32 done = 0;
	// Runs at most twice, because the held frames never exceed the storage: once up to its end,
	// once from its start.
	while (done < taken) {
		int32 offset = (int32)((readIndex + (uint64)done) % (uint64)fMaximumFrames);
		int32 piece = fMaximumFrames - offset;
		if (piece > taken - done)
			piece = taken - done;
		const float* frame = (const float*)(fStorage.get() + (size_t)offset * 8);
		for (int32 i = 0; i < piece; i++) {
			left[done + i] = frame[2 * i];
			right[done + i] = frame[2 * i + 1];
		}
		done += piece;
	}
	if (taken > 0)
		fReadIndex.store(readIndex + (uint64)taken, std::memory_order_release);
	_CountRead(taken);
	if (count != nullptr)
		*count = taken;
	return P_OK;
}

status_t FrameRingBuffer::ReadInt16(int16* destination, int32 frames, int32* count)
{
	int32 taken = CountReadable();
	if (frames < taken)
		taken = frames;
	if (taken < 0 || fFrameSize != 8 || destination == nullptr)
		taken = 0;
	uint64 readIndex = fReadIndex.load(std::memory_order_relaxed);
	int32 done = 0;
	while (done < taken) {
		int32 offset = (int32)((readIndex + (uint64)done) % (uint64)fMaximumFrames);
		int32 piece = fMaximumFrames - offset;
		if (piece > taken - done)
			piece = taken - done;
		const float* frame = (const float*)(fStorage.get() + (size_t)offset * 8);
		// Two samples per frame, already in the interleaved order of the output, so one loop
		// converts both channels.
		int16* out = destination + 2 * done;
		for (int32 i = 0; i < 2 * piece; i++)
			out[i] = FloatToInt16(frame[i]);
		done += piece;
	}
	if (taken > 0)
		fReadIndex.store(readIndex + (uint64)taken, std::memory_order_release);
	_CountRead(taken);
	if (count != nullptr)
		*count = taken;
	return P_OK;
}

int32 FrameRingBuffer::Discard(int32 frames)
{
	int32 taken = CountReadable();
	if (frames < taken)
		taken = frames;
	if (taken <= 0)
		return 0;
	// Counts as a read in the statistics, though nothing is copied.
	AdvanceRead(taken);
	return taken;
}

status_t FrameRingBuffer::ResizeFrames(int32 frames)
{
	// The held frames win over the request: with 300 held, asking for 100 gives 300.
	int32 held = CountReadable();
	if (frames < held)
		frames = held;
	if (frames > fMaximumFrames)
		frames = fMaximumFrames;
	if (frames != Capacity()) {
		fCapacity.store(frames, std::memory_order_release);
		fResizeCount.fetch_add(1, std::memory_order_relaxed);
	}
	return P_OK;
}

status_t FrameRingBuffer::Grow(int32 frames)
{
	return ResizeFrames(Capacity() + (frames > 0 ? frames : 0));
}

// Good for CountContiguousReadable frames from here; AdvanceRead then releases them.
void* FrameRingBuffer::ReadPointer() const
{
	if (!fStorage)
		return nullptr;
	return _FrameAt(fReadIndex.load(std::memory_order_relaxed));
}

void* FrameRingBuffer::WritePointer() const
{
	if (!fStorage)
		return nullptr;
	return _FrameAt(fWriteIndex.load(std::memory_order_acquire));
}

void FrameRingBuffer::AdvanceRead(int32 frames)
{
	uint64 readIndex = fReadIndex.load(std::memory_order_relaxed);
	int32 held = _Held(readIndex, fWriteIndex.load(std::memory_order_acquire));
	if (frames > held)
		frames = held;
	// Frames taken back are held again and need free capacity: with capacity 512 and 500 held, a
	// move of -50 becomes -12.
	int32 room = Capacity() - held;
	if (frames < -room)
		frames = -room;
	// The index cannot go back past the first frame ever written: at read index 5, -12 becomes -5.
	if ((int64)readIndex + frames < 0)
		frames = -(int32)readIndex;
	if (frames == 0)
		return;
	// Widening through int64 keeps the sign, so adding a negative move to the unsigned index steps
	// it back.
	fReadIndex.store(readIndex + (uint64)(int64)frames, std::memory_order_release);
	_CountRead(frames);
}

void FrameRingBuffer::AdvanceWrite(int32 frames)
{
	// Acquired: the writer may be another thread than the last one (one at a time), and what
	// the last one wrote is then the new one's to have seen.
	uint64 writeIndex = fWriteIndex.load(std::memory_order_acquire);
	int32 held = _Held(fReadIndex.load(std::memory_order_acquire), writeIndex);
	int32 free = Capacity() - held;
	// Unlike Write, this does not raise the capacity; a longer move is cut to the free frames.
	if (frames > free)
		frames = free;
	// Taking back more than is held would put the write index behind the read index.
	if (frames < -held)
		frames = -held;
	if (frames == 0)
		return;
	fWriteCount.fetch_add(1, std::memory_order_relaxed);
	fBytesWritten.fetch_add((int64)frames * fFrameSize, std::memory_order_relaxed);
	fWriteIndex.store(writeIndex + (uint64)(int64)frames, std::memory_order_release);
}
