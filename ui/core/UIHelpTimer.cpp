// The process-wide help timer and the placement of help tips.
#include "UIHelpTimer.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "framework/PSystem.h"
#include "framework/PThread.h"

namespace {

std::atomic<int64> sHoverStamp{0};
std::mutex sTargetLock;
UIHelpTarget* sTarget = nullptr;

std::mutex sTimerLock;
std::unique_ptr<PThread> sTimer;
std::atomic<bool> sQuit{false};

int32 HelpTimerThreadMain(void*)
{
	SetThreadName("HelpTimer");
	while (!sQuit.load()) {
		if (HelpRestIsDue(SystemTimeMicroseconds())) {
			// Under the lock, so that a window that clears itself is never called afterwards.
			std::lock_guard<std::mutex> hold(sTargetLock);
			if (sTarget != nullptr)
				sTarget->HelpRequested();
		}
		SnoozeMicroseconds(kHelpPollMicroseconds);
	}
	return 0;
}

} // namespace

void SetHelpTarget(UIHelpTarget* target)
{
	std::lock_guard<std::mutex> hold(sTargetLock);
	sTarget = target;
}

void ClearHelpTarget(UIHelpTarget* target)
{
	std::lock_guard<std::mutex> hold(sTargetLock);
	if (sTarget == target)
		sTarget = nullptr;
}

void StampHelpHover(int64 now)
{
	// 0 means "no stamp": a clock that reads 0 stamps 1.
	sHoverStamp.store(now != 0 ? now : 1);
}

void ClearHelpHover()
{
	sHoverStamp.store(0);
}

bool HelpRestIsDue(int64 now)
{
	int64 stamp = sHoverStamp.load();
	if (stamp == 0 || now - stamp <= kHelpRestMicroseconds)
		return false;
	// A move stamped meanwhile starts a new wait instead.
	return sHoverStamp.compare_exchange_strong(stamp, 0);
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
