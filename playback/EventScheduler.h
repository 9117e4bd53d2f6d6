// The timed MIDI scheduler: a fixed table of timed entries run in time order by a 1 ms timer
// against the audio engine's device clock; the timer sleeps while the table is empty.
#pragma once

#include <atomic>

#include <pthread.h>

#include "framework/PList.h"
#include "framework/PTypes.h"
#include "platform/PlatAudioClock.h"
#include "platform/PlatMutex.h"

struct ScheduledEvent;
// Runs on the scheduler's timer thread with the scheduler lock held.
typedef void (*ScheduledEventFunc)(ScheduledEvent* event);
typedef uint64 (*SchedulerClockFunc)();
// Scheduler lock held: how long before its time (in the clock's units) the entry may run.
typedef uint64 (*SchedulerLeadFunc)(const ScheduledEvent* entry);

struct ScheduledEvent {
	// All bits set: free. A slot counts as free whenever the upper half, read signed, is negative.
	uint64 fTime;
	// Null marks a flush entry: reaching it drops every entry still waiting.
	ScheduledEventFunc fCallback;
	void* fUser;
	uint8 fBytes[4];  // for MIDI: status, channel, data 1, data 2
};

class EventScheduler {
public:
	static constexpr int32 kSlotCount = 1024;
	static constexpr uint64 kFreeTime = ~(uint64)0;

	// With startTimer false nothing dispatches but explicit Dispatch calls (tests).
	explicit EventScheduler(bool startTimer = true);
	~EventScheduler();

	EventScheduler(const EventScheduler&) = delete;
	EventScheduler& operator=(const EventScheduler&) = delete;

	// 0 while the timer runs; -1 when it could not be started.
	status_t InitCheck() const { return fStatus; }

	// The device clock, read without a lock (only the device callback writes it).
	void SetClockSource(const std::atomic<uint64>* clock) { fClockSource.store(clock); }
	void SetClockFunction(SchedulerClockFunc function) { fClockFunction.store(function); }
	uint64 Clock() const;
	// Asked of each entry but a flush before it is due: one whose receiver holds it until its
	// time runs that much early, so that a timer pass that comes late still meets it.
	void SetLeadFunction(SchedulerLeadFunc function) { fLeadFunction.store(function); }

	// A relative time is added to Clock(). False when every slot is in use (nothing is added).
	bool Schedule(uint64 time, bool absolute, ScheduledEventFunc callback, void* user, uint8 byte0,
		uint8 byte1, uint8 byte2, uint8 byte3);
	// Render thread (one thread at a time): Schedule at an absolute time without taking the
	// scheduler lock, which the timer holds while it sends. The entry waits in a single-producer
	// queue and joins the table, in the order posted, when the lock is next taken (by the
	// timer's next pass at the latest). False when that queue is full (the entry is lost).
	bool Post(uint64 time, ScheduledEventFunc callback, void* user, uint8 byte0, uint8 byte1,
		uint8 byte2, uint8 byte3);
	// Frees every entry later than the time.
	void CancelAfter(uint64 time);
	// Frees every slot and empties the pending list.
	void Reset();
	// Runs every due entry; the timer's callback.
	void Dispatch();
	// The first free slot in index order, or -1.
	int32 FindFreeSlot() const;
	int32 CountPending();
	// A copy of the index-th waiting entry in time order; false out of range.
	bool PendingAt(int32 index, ScheduledEvent* entry);

private:
	static void* _TimerMain(void* argument);
	// The timer's: true after a sleep on an empty table, which a new entry ended.
	bool _SleepWhileEmpty();
	// Any thread, the render thread included: ends the timer's sleep.
	void _WakeTimer();
	static bool _IsFree(const ScheduledEvent& slot) { return (int32)(slot.fTime >> 32) < 0; }
	// With the lock held.
	bool _Insert(const ScheduledEvent& entry);
	void _TakePosted();

	std::atomic<const std::atomic<uint64>*> fClockSource;
	std::atomic<SchedulerClockFunc> fClockFunction;
	std::atomic<SchedulerLeadFunc> fLeadFunction;
	pthread_t fTimer;
	bool fTimerRunning;
	std::atomic<bool> fEnabled;
	status_t fStatus;
	mutable PlatMutex fLock;
	PList fPending;
	ScheduledEvent fSlots[kSlotCount];
	// Posted entries: written by the render thread, taken under the lock.
	static constexpr uint32 kPostedCount = 1024;
	ScheduledEvent fPosted[kPostedCount];
	std::atomic<uint32> fPostedWrite;
	std::atomic<uint32> fPostedRead;
	std::atomic<bool> fSleeping;
	PlatRealtimeSignal fWake;
};
