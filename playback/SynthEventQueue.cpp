// The built-in synthesizer's timed event queue.
#include "SynthEventQueue.h"

#include <atomic>

// Keeps MIDI events sorted by due time in a fixed ring and plays them into a target once its
// sample counter reaches them. Insert and Post convert the engine time to counter time and leave
// the entry in one of two waiting queues. _TakeWaiting later merges both into the ring, in the
// order they were stamped, when a method holds fLock. Drain then plays from the front, releasing
// the lock around each call to the target. The ring's indices belong to fLock, while the waiting
// queues and the published count are atomics. SetTimeBase or LineUp has to set the time base
// before converted times mean anything.
SynthEventQueue::SynthEventQueue() :
	fEntries{},
	fRead(0),
	fWrite(0),
	fBaseTime(0),
	fSynthBase(0),
	fPosted{},
	fPostedWrite(0),
	fPostedRead(0),
	fInserted{},
	fInsertedWrite(0),
	fInsertedRead(0),
	fRingCount(0),
	fOrder(0)
{
}


void SynthEventQueue::Clear()
{
	PlatMutexLocker locker(fLock);
	// Moving the read index up to the write index discards what waits without touching the slots,
	// so a Post running meanwhile isn't disturbed.
	fPostedRead.store(fPostedWrite.load(std::memory_order_acquire), std::memory_order_release);
	{
		// fInsertLock is taken inside fLock here. _InsertEntry releases it before it takes fLock,
		// so the two can't deadlock.
		PlatMutexLocker inserting(fInsertLock);
		fInsertedRead.store(fInsertedWrite.load(std::memory_order_acquire),
			std::memory_order_release);
	}
	fRead = 0;
	fWrite = 0;
	_CountRing();
}


void SynthEventQueue::SetTimeBase(const SynthEventTarget* target, uint64 engineTime)
{
	// Without a target the engine time maps to counter value 0.
	uint32 synthBase = target != nullptr ? target->SampleCounter() : 0;
	std::atomic_ref<uint32>(fBaseTime).store((uint32)engineTime, std::memory_order_relaxed);
	std::atomic_ref<uint32>(fSynthBase).store(synthBase, std::memory_order_relaxed);
}


// Render thread.
void SynthEventQueue::LineUp(const SynthEventTarget* target, uint64 blockStart)
{
	// Entries already converted keep their times; only later conversions use the new base. With
	// both bases 0, a block at 512 while the counter stands at 256 re-bases, so that 512 converts
	// to 256.
	if (target != nullptr && _Convert(blockStart) != target->SampleCounter())
		SetTimeBase(target, blockStart);
}


uint32 SynthEventQueue::_Convert(uint64 engineTime) const
{
	// atomic_ref needs a non-const object, hence the cast; the value is only loaded.
	uint32 base =
		std::atomic_ref<uint32>(const_cast<uint32&>(fBaseTime)).load(std::memory_order_relaxed);
	uint32 synthBase =
		std::atomic_ref<uint32>(const_cast<uint32&>(fSynthBase)).load(std::memory_order_relaxed);
	// The arithmetic wraps modulo 2^32, as the counter does. With base 48000 and synthBase 1000,
	// engine time 48256 becomes 1256.
	return (uint32)engineTime - base + synthBase;
}


void SynthEventQueue::DropAfter(uint64 engineTime)
{
	PlatMutexLocker locker(fLock);
	_TakeWaiting();
	uint32 time = _Convert(engineTime);
	// The ring is sorted, so cutting from its newest end is enough. An entry exactly at the time
	// stays.
	while (fWrite != fRead && SynthTimeIsLater(fEntries[_Previous(fWrite)].fTime, time))
		fWrite = _Previous(fWrite);
	_CountRing();
}


bool SynthEventQueue::Insert(uint64 engineTime, uint8 status, uint8 channel, uint8 data1,
	uint8 data2)
{
	return _InsertEntry(Entry{_Convert(engineTime), status, channel, data1, data2, 0});
}


bool SynthEventQueue::InsertNow(uint8 status, uint8 channel, uint8 data1, uint8 data2)
{
	// The counter's value at the last line-up has passed: due whatever the engine time is.
	uint32 synthBase = std::atomic_ref<uint32>(fSynthBase).load(std::memory_order_relaxed);
	return _InsertEntry(Entry{synthBase, status, channel, data1, data2, 0});
}


bool SynthEventQueue::_InsertEntry(Entry entry)
{
	{
		PlatMutexLocker inserting(fInsertLock);
		// Stamped under the lock, so that the waiting entries stand in the order of their stamps.
		entry.fOrder = _NextOrder();
		uint32 write = fInsertedWrite.load(std::memory_order_relaxed);
		uint32 read = fInsertedRead.load(std::memory_order_acquire);
		// Taken only when the ring will have room for it; else the ring answers, under its lock.
		int32 waiting = (int32)(write - read) + fRingCount.load(std::memory_order_acquire);
		// With 1000 entries in the ring and 22 waiting, the sum 1022 is below 1023 and the entry
		// may wait. With 23 waiting the locked path below decides.
		if (write - read < kInsertedCount && waiting < kRingSize - 1) {
			fInserted[write % kInsertedCount] = entry;
			fInsertedWrite.store(write + 1, std::memory_order_release);
			return true;
		}
	}
	PlatMutexLocker locker(fLock);
	_TakeWaiting();
	bool inserted = _Insert(entry);
	_CountRing();
	return inserted;
}


// Render thread.
bool SynthEventQueue::Post(uint64 engineTime, uint8 status, uint8 channel, uint8 data1, uint8 data2)
{
	uint32 write = fPostedWrite.load(std::memory_order_relaxed);
	uint32 read = fPostedRead.load(std::memory_order_acquire);
	// The indices run freely and wrap; their unsigned difference is still the fill level, and 1024
	// divides 2^32, so the slot sequence has no jump at the wrap.
	if (write - read >= kPostedCount)
		return false;
	fPosted[write % kPostedCount] =
		Entry{_Convert(engineTime), status, channel, data1, data2, _NextOrder()};
	fPostedWrite.store(write + 1, std::memory_order_release);
	return true;
}


void SynthEventQueue::_TakeWaiting()
{
	uint32 posted = fPostedRead.load(std::memory_order_relaxed);
	uint32 postedEnd = fPostedWrite.load(std::memory_order_acquire);
	uint32 inserted = fInsertedRead.load(std::memory_order_relaxed);
	uint32 insertedEnd = fInsertedWrite.load(std::memory_order_acquire);
	// In the order they were queued, whichever side they wait on. What the full table cannot
	// take keeps waiting until it has room, so that nothing the render thread was told was
	// queued is lost; meanwhile its posts fail, and are counted.
	while (posted != postedEnd || inserted != insertedEnd) {
		// Signed difference again, so stamp 0xFFFFFFFF still comes before stamp 0.
		bool fromPosted = inserted == insertedEnd
			|| (posted != postedEnd
				&& (int32)(fPosted[posted % kPostedCount].fOrder
					   - fInserted[inserted % kInsertedCount].fOrder)
					< 0);
		const Entry& entry =
			fromPosted ? fPosted[posted % kPostedCount] : fInserted[inserted % kInsertedCount];
		if (!_Insert(entry))
			break;
		if (fromPosted)
			posted++;
		else
			inserted++;
	}
	// Published after the entries are copied, since a producer may overwrite a slot as soon as the
	// read index has passed it.
	fPostedRead.store(posted, std::memory_order_release);
	fInsertedRead.store(inserted, std::memory_order_release);
}


void SynthEventQueue::_CountRing()
{
	int32 count = fWrite - fRead;
	// With fRead 1020 and fWrite 4 the difference is -1016, which gives 8 entries.
	fRingCount.store(count < 0 ? count + kRingSize : count, std::memory_order_release);
}


bool SynthEventQueue::HasEntries() const
{
	return fRingCount.load(std::memory_order_acquire) > 0
		|| fPostedWrite.load(std::memory_order_acquire)
		!= fPostedRead.load(std::memory_order_acquire)
		|| fInsertedWrite.load(std::memory_order_acquire)
		!= fInsertedRead.load(std::memory_order_acquire);
}


bool SynthEventQueue::_Insert(const Entry& entry)
{
	uint32 time = entry.fTime;
	int32 count = fWrite - fRead;
	if (count < 0)
		count += kRingSize;
	// One slot stays free, because fRead equal to fWrite means empty. The ring therefore holds
	// 1023 entries.
	if (count >= kRingSize - 1)
		return false;

	int32 position = fRead;
	// Equal times are passed over: a new 20 among 10, 20, 20, 30 lands just before the 30.
	while (position != fWrite && !SynthTimeIsLater(fEntries[position].fTime, time))
		position = _Next(position);

	// Move the later entries one place forward, from the newest back to the position.
	for (int32 index = fWrite; index != position;) {
		int32 previous = _Previous(index);
		fEntries[index] = fEntries[previous];
		index = previous;
	}
	fEntries[position] = entry;
	fWrite = _Next(fWrite);
	return true;
}


void SynthEventQueue::Drain(SynthEventTarget* target)
{
	if (target == nullptr)
		return;
	uint32 now = target->SampleCounter();
	if (!fLock.TryLock())
		return;
	_TakeWaiting();
	while (fRead != fWrite && !SynthTimeIsLater(fEntries[fRead].fTime, now)) {
		// Copied and taken off the ring before unlocking, since another thread may shift or clear
		// the slots while the entry plays.
		Entry entry = fEntries[fRead];
		fRead = _Next(fRead);
		_CountRing();
		fLock.Unlock();
		int32 channel = entry.fChannel;
		switch (entry.fStatus) {
			case 0x90:
				target->PlayNoteOn(channel, entry.fData1, entry.fData2);
				break;
			case 0x80:
				target->PlayNoteOff(channel, entry.fData1);
				break;
			case 0xB0:
				if (entry.fData1 == 120)
					target->PlayAllSoundOff(channel);
				else
					target->PlayControlChange(channel, entry.fData1, entry.fData2);
				break;
			case 0xD0:
				target->PlayChannelPressure(channel, entry.fData1);
				break;
			case 0xE0:
				// Two 7-bit halves, the high one in fData2: 64 and 0 give 8192, the centre.
				target->PlayPitchBend(channel, entry.fData2 * 128 + entry.fData1);
				break;
			default:
				// Program changes are not timed through the queue.
				break;
		}
		// The count was published before the unlock, so leaving here without the lock keeps it
		// right.
		if (!fLock.TryLock())
			return;
	}
	_CountRing();
	fLock.Unlock();
}


int32 SynthEventQueue::CountEntries()
{
	PlatMutexLocker locker(fLock);
	_TakeWaiting();
	_CountRing();
	int32 count = fWrite - fRead;
	return count < 0 ? count + kRingSize : count;
}
