// The process-wide help timer and the placement of help tips.
#include "UIHelpTimer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatAudioClock.h"

#include "UIWindow.h"

namespace {

std::mutex sTargetLock;
std::vector<UIHelpTarget*> sTargets;

std::mutex sTimerLock;
std::unique_ptr<PThread> sTimer;
std::atomic<bool> sQuit{false};
// The timer sleeps on it while the mouse has not moved since the last request; the next move
// (or the end) signals it once.
PlatRealtimeSignal sWake;
std::atomic<bool> sAsleep{false};

uint32 NowMilliseconds()
{
	return (uint32)(SystemTimeMicroseconds() / 1000);
}

int32 HelpTimerThreadMain(void*)
{
	SetThreadName("HelpTimer");
	while (!sQuit.load()) {
		const uint32 stamp = HelpHoverTimeStamp();
		if (stamp == 0) {
			sAsleep.store(true);
			if (HelpHoverTimeStamp() == 0 && !sQuit.load())
				(void)sWake.Wait(-1);
			sAsleep.store(false);
			continue;
		}
		const uint32 now = NowMilliseconds();
		if (!HelpRestIsDue(now)) {
			// Until the rest is over; a move meanwhile sets a later stamp, looked at then.
			const uint32 rested = now - stamp;
			const uint32 left = rested < kHelpRestMilliseconds ? kHelpRestMilliseconds - rested : 0;
			(void)sWake.Wait((int64)(left + 1) * 1000);
			continue;
		}
		// Under the lock, so that a window that leaves is never called afterwards.
		std::lock_guard<std::mutex> hold(sTargetLock);
		for (UIHelpTarget* target : sTargets) {
			if (target->IsActiveTarget()) {
				target->HelpRequested();
				break;
			}
		}
	}
	return 0;
}

}  // namespace

void WakeHelpTimer()
{
	if (sAsleep.load(std::memory_order_relaxed) && sAsleep.exchange(false))
		sWake.Signal();
}

void AddHelpTarget(UIHelpTarget* target)
{
	std::lock_guard<std::mutex> hold(sTargetLock);
	sTargets.push_back(target);
}

void RemoveHelpTarget(UIHelpTarget* target)
{
	std::lock_guard<std::mutex> hold(sTargetLock);
	for (size_t i = 0; i < sTargets.size(); i++) {
		if (sTargets[i] == target) {
			sTargets.erase(sTargets.begin() + (ptrdiff_t)i);
			return;
		}
	}
}

bool HelpRestIsOver(uint32 stamp, uint32 now)
{
	return stamp != 0 && (uint32)(now - stamp) > kHelpRestMilliseconds;
}

bool HelpRestIsDue(uint32 now)
{
	if (!HelpRestIsOver(HelpHoverTimeStamp(), now))
		return false;
	CancelHelpHover();
	return true;
}

void StartHelpTimer()
{
	std::lock_guard<std::mutex> hold(sTimerLock);
	if (sTimer != nullptr)
		return;
	sQuit.store(false);
	sTimer.reset(new PThread("HelpTimer", HelpTimerThreadMain, 10, nullptr));
	if (sTimer->InitCheck() != P_OK || sTimer->Resume() != P_OK)
		sTimer.reset();
}

void StopHelpTimer()
{
	std::lock_guard<std::mutex> hold(sTimerLock);
	if (sTimer == nullptr)
		return;
	sQuit.store(true);
	sWake.Signal();
	int32 code = 0;
	(void)sTimer->WaitFor(&code);
	sTimer.reset();
}

bool IsHelpTimerRunning()
{
	std::lock_guard<std::mutex> hold(sTimerLock);
	return sTimer != nullptr;
}

PPoint PlaceHelpTip(PPoint where, float width, float height, float clientWidth, float clientHeight)
{
	PPoint p = where;
	if (p.x < 0)
		p.x = 0;
	if (p.y < 0)
		p.y = 0;
	if (p.x + width > clientWidth)
		p.x = clientWidth - width;
	if (p.y + height > clientHeight)
		p.y = clientHeight - height;
	return p;
}
