// The built-in synthesizer's timed event queue: a fixed ring of MIDI events kept in time order,
// drained at the start of every 64-frame slice the synthesizer renders.
#pragma once

#include <atomic>

#include "framework/PTypes.h"
#include "platform/PlatMutex.h"

// What the queue plays its due events into; the SoundFont manager's synthesizer, or a recorder
// in tests.
class SynthEventTarget {
public:
	virtual ~SynthEventTarget() = default;

	// The synthesizer's own sample counter: frames rendered since it was made.
	virtual uint32 SampleCounter() const = 0;
	virtual void PlayNoteOn(int32 channel, int32 key, int32 velocity) = 0;
	virtual void PlayNoteOff(int32 channel, int32 key) = 0;
	virtual void PlayControlChange(int32 channel, int32 controller, int32 value) = 0;
	// Every voice of the channel stops at once.
	virtual void PlayAllSoundOff(int32 channel) = 0;
	virtual void PlayPitchBend(int32 channel, int32 value) = 0;
	virtual void PlayChannelPressure(int32 channel, int32 value)
	{
		(void)channel;
		(void)value;
	}
};

class SynthEventQueue {
public:
	static constexpr int32 kRingSize = 1024;

	struct Entry {
		uint32 fTime;  // in the synthesizer's sample counter
		uint8 fStatus;
		uint8 fChannel;
		uint8 fData1;
		uint8 fData2;
		// When it was queued, among the entries waiting beside the ring.
		uint32 fOrder;
	};

	SynthEventQueue();

	SynthEventQueue(const SynthEventQueue&) = delete;
	SynthEventQueue& operator=(const SynthEventQueue&) = delete;

	void Clear();
	// Lines the engine time up with the synthesizer's counter as it is now. Any thread.
	void SetTimeBase(const SynthEventTarget* target, uint64 engineTime);
	// Render thread, at the start of a block: lines the block's start up with the counter unless
	// it already is, so that an event queued for the engine time a block starts at plays in
	// that block, whatever came between (the device's first requests, a silent block).
	void LineUp(const SynthEventTarget* target, uint64 blockStart);
	// Removes every entry later than the engine time.
	void DropAfter(uint64 engineTime);
	// In time order, after entries of the same time; false when the ring is full. The entry, its
	// time converted now, waits beside the ring and joins it when the lock is next taken (by the
	// next Drain at the latest), so that the render thread's drain meets the lock held only by
	// a drop, a clear or a count; a full waiting room takes the lock at once.
	bool Insert(uint64 engineTime, uint8 status, uint8 channel, uint8 data1, uint8 data2);
	// Insert, due at once: the entry plays at the next drain, after what is already due.
	bool InsertNow(uint8 status, uint8 channel, uint8 data1, uint8 data2);
	// Render thread (one thread at a time): Insert without taking the lock. The entry, its time
	// converted now, waits in a single-producer queue and joins the ring, in the order posted,
	// when the lock is next taken (by the next Drain at the latest). False when that queue is
	// full (the entry is lost).
	bool Post(uint64 engineTime, uint8 status, uint8 channel, uint8 data1, uint8 data2);
	// Render thread: plays every entry whose time the target's counter has reached, with the lock
	// released while each entry plays. Never allocates and never waits: while another thread
	// holds the lock the due entries wait for the next slice.
	void Drain(SynthEventTarget* target);

	int32 CountEntries();
	// Any thread, no lock: whether an entry waits (in the ring, posted or inserted).
	bool HasEntries() const;

private:
	uint32 _Convert(uint64 engineTime) const;
	static int32 _Next(int32 index) { return index + 1 == kRingSize ? 0 : index + 1; }
	static int32 _Previous(int32 index) { return index == 0 ? kRingSize - 1 : index - 1; }
	// With the lock held.
	bool _Insert(const Entry& entry);
	bool _InsertEntry(Entry entry);
	void _TakeWaiting();
	uint32 _NextOrder() { return fOrder.fetch_add(1, std::memory_order_relaxed); }
	void _CountRing();

	PlatMutex fLock;
	Entry fEntries[kRingSize];
	int32 fRead;
	int32 fWrite;
	// Written without the lock by the re-basing; read under it.
	uint32 fBaseTime;
	uint32 fSynthBase;
	// Posted entries: written by the render thread, taken under the lock.
	static constexpr uint32 kPostedCount = 1024;
	Entry fPosted[kPostedCount];
	std::atomic<uint32> fPostedWrite;
	std::atomic<uint32> fPostedRead;
	// Inserted entries: written under fInsertLock (never taken by the render thread), taken
	// under the lock.
	static constexpr uint32 kInsertedCount = 1024;
	PlatMutex fInsertLock;
	Entry fInserted[kInsertedCount];
	std::atomic<uint32> fInsertedWrite;
	std::atomic<uint32> fInsertedRead;
	// Entries in the ring, updated under the lock.
	std::atomic<int32> fRingCount;
	std::atomic<uint32> fOrder;
};

// Queue times compare by their signed 32-bit difference so that order survives the counter's
// wrap (about 24.8 hours at 48 kHz).
inline bool SynthTimeIsLater(uint32 a, uint32 b)
{
	return (int32)(a - b) > 0;
}
