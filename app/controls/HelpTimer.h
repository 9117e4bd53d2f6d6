// A process-wide timer service: registered functions are called after a delay, once or
// repeatedly, from one background thread named "HelpTimer".
#pragma once

#include <memory>

#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PTypes.h"

// (cookie, times fired before this call); false takes the entry off the list.
typedef bool (*HelpTimerCallback)(void* cookie, int32 fireCount);

// One registered timer; the handle the service gives out. Times are microseconds.
struct HelpTimerEntry {
	int32 fId;
	HelpTimerCallback fCallback;
	void* fCookie;
	ptime_t fDue;            // system time of the next call
	ptime_t fPeriod;         // first delay, and the delay after every call and restart
	ptime_t fCheckInterval;  // 0: fires once; else repeats, the thread waking at least this often
	int32 fMaximumCount;     // 0: unlimited
	int32 fFireCount;
};

class PThread;
struct HelpTimerWake;

// Threads: registration, restart and removal come from any thread and take the service lock;
// the "HelpTimer" thread holds the same lock while it calls the due callbacks, one at a time.
// Handles stay valid until the service is destroyed, listed or not, so that restarting or
// removing a handle that is no longer listed is harmless.
class HelpTimer {
public:
	static constexpr ptime_t kLongestSleep = 1024000;

	// The service, made with its thread on the first call; it lives until the process ends.
	static HelpTimer* Instance();

	// A service of its own with its thread running (tests); Instance is the program's.
	HelpTimer();
	// Ends the thread after its current pass, then frees every handle.
	~HelpTimer();

	HelpTimer(const HelpTimer&) = delete;
	HelpTimer& operator=(const HelpTimer&) = delete;

	HelpTimerEntry* AddTimer(HelpTimerCallback callback, void* cookie, int32 id, ptime_t period,
		ptime_t checkInterval, int32 maximumCount);
	void RestartTimer(HelpTimerEntry* entry);
	void RestartTimersById(int32 id);
	void RemoveTimer(HelpTimerEntry* entry);
	void RemoveTimersById(int32 id);
	bool IsListed(const HelpTimerEntry* entry);
	int32 CountTimers();

	// The smallest non-zero check interval listed, at most kLongestSleep (also with none, or
	// when the lock cannot be taken).
	ptime_t NextWakeInterval();
	// How long the thread sleeps between passes now.
	ptime_t SleepInterval();
	// One pass of the thread at the given time: every due entry fires and is re-armed or taken
	// off the list.
	void FirePass(ptime_t now);

private:
	static int32 _Thread(void* cookie);
	void _Run();

	PLocker fLock;
	PList fTimers;
	// Every handle ever given out, freed by the destructor.
	PList fHandles;
	ptime_t fSleepInterval;
	bool fRunning;
	bool fFinished;
	std::unique_ptr<HelpTimerWake> fWake;
	std::unique_ptr<PThread> fThread;
};
