// The timed MIDI scheduler.
#include "EventScheduler.h"

#include <cerrno>
#include <ctime>

#include "platform/PlatThread.h"

namespace {

constexpr int64 kTimerDueNanoseconds = 100000000;
constexpr int64 kTimerPeriodNanoseconds = 1000000;

void AddNanoseconds(timespec* time, int64 nanoseconds)
{
	int64 total = time->tv_nsec + nanoseconds;
	time->tv_sec += total / 1000000000;
	time->tv_nsec = total % 1000000000;
}

}  // namespace


EventScheduler::EventScheduler(bool startTimer) :
	fClockSource(nullptr),
	fClockFunction(nullptr),
	fLeadFunction(nullptr),
	fTimer(),
	fTimerRunning(false),
	fEnabled(true),
	fStatus(P_OK),
	fLock(true),
	fPosted{},
	fPostedWrite(0),
	fPostedRead(0),
	fSleeping(false)
{
	fPending.Reserve(kSlotCount);
	for (ScheduledEvent& slot : fSlots)
		slot = ScheduledEvent{kFreeTime, nullptr, nullptr, {0, 0, 0, 0}};
	if (startTimer) {
		fTimerRunning = PlatThreadCreate(&_TimerMain, this, &fTimer);
		if (!fTimerRunning)
			fStatus = P_ERROR;
	}
}


EventScheduler::~EventScheduler()
{
	fEnabled.store(false);
	fWake.Signal();
	if (fTimerRunning)
		PlatThreadJoin(fTimer);
}


void* EventScheduler::_TimerMain(void* argument)
{
	EventScheduler* scheduler = (EventScheduler*)argument;
	timespec next;
	clock_gettime(CLOCK_MONOTONIC, &next);
	AddNanoseconds(&next, kTimerDueNanoseconds);
	while (scheduler->fEnabled.load()) {
		while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
		}
		if (!scheduler->fEnabled.load())
			break;
		scheduler->Dispatch();
		if (scheduler->_SleepWhileEmpty()) {
			// Woken by a new entry: the next pass is a period from now.
			clock_gettime(CLOCK_MONOTONIC, &next);
			AddNanoseconds(&next, kTimerPeriodNanoseconds);
			continue;
		}
		AddNanoseconds(&next, kTimerPeriodNanoseconds);
		// After a long stall the timer picks up from now instead of firing a burst.
		timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		if (now.tv_sec > next.tv_sec + 1) {
			next = now;
			AddNanoseconds(&next, kTimerPeriodNanoseconds);
		}
	}
	return nullptr;
}


bool EventScheduler::_SleepWhileEmpty()
{
	fSleeping.store(true);
	bool empty;
	{
		PlatMutexLocker locker(fLock);
		empty = fPending.IsEmpty()
			&& fPostedRead.load(std::memory_order_relaxed)
				== fPostedWrite.load(std::memory_order_acquire);
	}
	if (!empty || !fEnabled.load()) {
		fSleeping.store(false);
		return false;
	}
	(void)fWake.Wait(-1);
	fSleeping.store(false);
	return true;
}


void EventScheduler::_WakeTimer()
{
	if (fSleeping.load(std::memory_order_relaxed) && fSleeping.exchange(false))
		fWake.Signal();
}


uint64 EventScheduler::Clock() const
{
	const std::atomic<uint64>* source = fClockSource.load();
	if (source != nullptr)
		return source->load(std::memory_order_acquire);
	SchedulerClockFunc function = fClockFunction.load();
	return function != nullptr ? function() : 0;
}


namespace {

// A time that reads as free would be lost; keep it just short of that.
uint64 DueTime(uint64 due)
{
	return (int32)(due >> 32) < 0 ? 0x7FFFFFFFFFFFFFFFull : due;
}

}  // namespace


bool EventScheduler::Schedule(uint64 time, bool absolute, ScheduledEventFunc callback, void* user,
	uint8 byte0, uint8 byte1, uint8 byte2, uint8 byte3)
{
	uint64 due = DueTime(absolute ? time : time + Clock());
	// Claiming the slot and queueing it happen in one hold, so no other caller can take the
	// same slot or see it half made.
	bool inserted;
	{
		PlatMutexLocker locker(fLock);
		_TakePosted();
		inserted = _Insert(ScheduledEvent{due, callback, user, {byte0, byte1, byte2, byte3}});
	}
	_WakeTimer();
	return inserted;
}


// Render thread.
bool EventScheduler::Post(uint64 time, ScheduledEventFunc callback, void* user, uint8 byte0,
	uint8 byte1, uint8 byte2, uint8 byte3)
{
	uint32 write = fPostedWrite.load(std::memory_order_relaxed);
	uint32 read = fPostedRead.load(std::memory_order_acquire);
	if (write - read >= kPostedCount)
		return false;
	fPosted[write % kPostedCount] =
		ScheduledEvent{DueTime(time), callback, user, {byte0, byte1, byte2, byte3}};
	fPostedWrite.store(write + 1, std::memory_order_release);
	// Only a timer asleep on an empty table is signalled (no wait, no lock).
	_WakeTimer();
	return true;
}


void EventScheduler::_TakePosted()
{
	uint32 read = fPostedRead.load(std::memory_order_relaxed);
	uint32 write = fPostedWrite.load(std::memory_order_acquire);
	// What the full table cannot take stays posted until it has room, so that nothing the
	// render thread was told was queued is lost; meanwhile its posts fail, and are counted.
	for (; read != write; read++) {
		if (!_Insert(fPosted[read % kPostedCount]))
			break;
	}
	fPostedRead.store(read, std::memory_order_release);
}


bool EventScheduler::_Insert(const ScheduledEvent& entry)
{
	int32 index = FindFreeSlot();
	if (index < 0)
		return false;
	ScheduledEvent* slot = &fSlots[index];
	*slot = entry;
	uint64 due = entry.fTime;

	// After every entry of the same time: the first entry later than due.
	int32 low = 0;
	int32 high = fPending.CountItems();
	while (low < high) {
		int32 middle = (low + high) / 2;
		const ScheduledEvent* other = (const ScheduledEvent*)fPending.ItemAt(middle);
		if ((int64)other->fTime > (int64)due)
			high = middle;
		else
			low = middle + 1;
	}
	fPending.AddItemAt(slot, low);
	return true;
}


void EventScheduler::CancelAfter(uint64 time)
{
	PlatMutexLocker locker(fLock);
	_TakePosted();
	for (ScheduledEvent& slot : fSlots) {
		if (!_IsFree(slot) && slot.fTime > time)
			slot.fTime = kFreeTime;
	}
	for (int32 i = fPending.CountItems() - 1; i >= 0; i--) {
		const ScheduledEvent* slot = (const ScheduledEvent*)fPending.ItemAt(i);
		if (_IsFree(*slot) || slot->fTime > time)
			fPending.RemoveItemAt(i);
	}
}


void EventScheduler::Reset()
{
	PlatMutexLocker locker(fLock);
	// What was posted before the reset goes with the rest.
	uint32 write = fPostedWrite.load(std::memory_order_acquire);
	fPostedRead.store(write, std::memory_order_release);
	for (ScheduledEvent& slot : fSlots)
		slot.fTime = kFreeTime;
	fPending.MakeEmpty();
}


void EventScheduler::Dispatch()
{
	if (!fEnabled.load())
		return;
	uint64 now = Clock();
	const SchedulerLeadFunc lead = fLeadFunction.load();
	PlatMutexLocker locker(fLock);
	_TakePosted();
	while (!fPending.IsEmpty()) {
		ScheduledEvent* slot = (ScheduledEvent*)fPending.ItemAt(0);
		if (slot->fTime > now
			&& (lead == nullptr || slot->fCallback == nullptr || slot->fTime > now + lead(slot)))
			break;
		if (slot->fCallback == nullptr) {
			Reset();
			break;
		}
		slot->fCallback(slot);
		slot->fTime = kFreeTime;
		fPending.RemoveItem(slot);
	}
}


int32 EventScheduler::FindFreeSlot() const
{
	for (int32 i = 0; i < kSlotCount; i++) {
		if (_IsFree(fSlots[i]))
			return i;
	}
	return -1;
}


int32 EventScheduler::CountPending()
{
	PlatMutexLocker locker(fLock);
	_TakePosted();
	return fPending.CountItems();
}


bool EventScheduler::PendingAt(int32 index, ScheduledEvent* entry)
{
	PlatMutexLocker locker(fLock);
	_TakePosted();
	const ScheduledEvent* slot = (const ScheduledEvent*)fPending.ItemAt(index);
	if (slot == nullptr || entry == nullptr)
		return false;
	*entry = *slot;
	return true;
}
