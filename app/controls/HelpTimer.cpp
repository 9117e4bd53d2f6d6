// The timer service: its list, its thread and the passes that fire due entries.
#include "HelpTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/PLocker.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatThread.h"

// Lets the destructor end the thread's sleep at once instead of after it.
struct HelpTimerWake {
	std::mutex lock;
	std::condition_variable condition;
	bool stop = false;
};

HelpTimer* HelpTimer::Instance()
{
	static HelpTimer* sInstance = new HelpTimer();
	return sInstance;
}

HelpTimer::HelpTimer() :
	fLock("HelpTimer"),
	fSleepInterval(kLongestSleep),
	fRunning(true),
	fFinished(false),
	fWake(std::make_unique<HelpTimerWake>()),
	fThread(std::make_unique<PThread>("HelpTimer", _Thread, 10, this))
{
	if (fThread->Resume() != P_OK)
		fFinished = true;
}

HelpTimer::~HelpTimer()
{
	{
		std::lock_guard<std::mutex> hold(fWake->lock);
		fWake->stop = true;
		fRunning = false;
	}
	fWake->condition.notify_all();
	int32 exitCode = 0;
	(void)fThread->WaitFor(&exitCode);
	for (int32 i = 0; i < fHandles.CountItems(); i++)
		delete static_cast<HelpTimerEntry*>(fHandles.ItemAt(i));
}

int32 HelpTimer::_Thread(void* cookie)
{
	PlatSetCurrentThreadName("HelpTimer");
	static_cast<HelpTimer*>(cookie)->_Run();
	return 0;
}

void HelpTimer::_Run()
{
	std::unique_lock<std::mutex> wake(fWake->lock);
	while (fRunning) {
		wake.unlock();
		FirePass(SystemTimeMicroseconds());
		ptime_t sleep = kLongestSleep;
		if (fLock.Lock()) {
			sleep = fSleepInterval;
			fLock.Unlock();
		}
		wake.lock();
		fWake->condition.wait_for(wake, std::chrono::microseconds(sleep),
			[this] { return fWake->stop; });
	}
	fFinished = true;
}

void HelpTimer::FirePass(ptime_t now)
{
	if (!fLock.Lock())
		return;
	int32 i = 0;
	while (i < fTimers.CountItems()) {
		HelpTimerEntry* entry = static_cast<HelpTimerEntry*>(fTimers.ItemAt(i));
		if (entry->fDue > now) {
			i++;
			continue;
		}
		const int32 before = entry->fFireCount++;
		const bool keep = entry->fCallback == nullptr || entry->fCallback(entry->fCookie, before);
		// The callback may have changed the list itself.
		const int32 at = fTimers.IndexOf(entry);
		if (at < 0) {
			if (i > fTimers.CountItems())
				i = fTimers.CountItems();
			continue;
		}
		const bool again = keep && entry->fCheckInterval != 0
			&& (entry->fMaximumCount == 0 || entry->fFireCount < entry->fMaximumCount);
		if (again) {
			entry->fDue = now + entry->fPeriod;
			i = at + 1;
		} else {
			(void)fTimers.RemoveItemAt(at);
			i = at;
		}
	}
	fLock.Unlock();
}

HelpTimerEntry* HelpTimer::AddTimer(HelpTimerCallback callback, void* cookie, int32 id,
	ptime_t period, ptime_t checkInterval, int32 maximumCount)
{
	HelpTimerEntry* entry = new HelpTimerEntry;
	entry->fId = id;
	entry->fCallback = callback;
	entry->fCookie = cookie;
	entry->fDue = SystemTimeMicroseconds() + period;
	entry->fPeriod = period;
	entry->fCheckInterval = checkInterval;
	entry->fMaximumCount = maximumCount;
	entry->fFireCount = 0;
	PAutoLocker hold(&fLock);
	// The interval is that of the entries listed before this one.
	fSleepInterval = NextWakeInterval();
	fTimers.AddItem(entry);
	fHandles.AddItem(entry);
	return entry;
}

void HelpTimer::RestartTimer(HelpTimerEntry* entry)
{
	PAutoLocker hold(&fLock);
	if (entry != nullptr && fTimers.HasItem(entry))
		entry->fDue = SystemTimeMicroseconds() + entry->fPeriod;
}

void HelpTimer::RestartTimersById(int32 id)
{
	PAutoLocker hold(&fLock);
	const ptime_t now = SystemTimeMicroseconds();
	for (int32 i = 0; i < fTimers.CountItems(); i++) {
		HelpTimerEntry* entry = static_cast<HelpTimerEntry*>(fTimers.ItemAt(i));
		if (entry->fId == id)
			entry->fDue = now + entry->fPeriod;
	}
}

void HelpTimer::RemoveTimer(HelpTimerEntry* entry)
{
	PAutoLocker hold(&fLock);
	(void)fTimers.RemoveItem(entry);
}

void HelpTimer::RemoveTimersById(int32 id)
{
	PAutoLocker hold(&fLock);
	for (int32 i = fTimers.CountItems() - 1; i >= 0; i--) {
		if (static_cast<HelpTimerEntry*>(fTimers.ItemAt(i))->fId == id)
			(void)fTimers.RemoveItemAt(i);
	}
}

bool HelpTimer::IsListed(const HelpTimerEntry* entry)
{
	PAutoLocker hold(&fLock);
	return fTimers.HasItem(entry);
}

int32 HelpTimer::CountTimers()
{
	PAutoLocker hold(&fLock);
	return fTimers.CountItems();
}

ptime_t HelpTimer::NextWakeInterval()
{
	if (!fLock.Lock())
		return kLongestSleep;
	ptime_t interval = kLongestSleep;
	for (int32 i = 0; i < fTimers.CountItems(); i++) {
		const ptime_t check = static_cast<HelpTimerEntry*>(fTimers.ItemAt(i))->fCheckInterval;
		if (check > 0 && check < interval)
			interval = check;
	}
	fLock.Unlock();
	return interval;
}

ptime_t HelpTimer::SleepInterval()
{
	PAutoLocker hold(&fLock);
	return fSleepInterval;
}
