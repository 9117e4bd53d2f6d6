// The engine's own device clock: periods paced by absolute monotonic deadlines.
#include "ClockedDevice.h"

#include <new>

#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatAudioClock.h"
#include "platform/PlatTime.h"

// Produces audio in fixed periods, from its own paced thread or from the caller through Step. Both
// ways end in _Period, which fills the two channel buffers and then offers them to the capture
// function, if one is set. Start first ends an earlier run, because the buffers and settings it
// replaces are used by that run's thread. fRunning ends the thread's loop and fWake cuts its wait
// short.
ClockedDevice::ClockedDevice() :
	fFill(nullptr),
	fFillCookie(nullptr),
	fCapture(nullptr),
	fCaptureCookie(nullptr),
	fSampleRate(0),
	fPeriodFrames(0),
	fRunning(false),
	fPeriods(0),
	fLatePeriods(0)
{
	fWake.reset(new PlatRealtimeSignal());
}

ClockedDevice::~ClockedDevice()
{
	Stop();
}

status_t ClockedDevice::Start(int32 sampleRate, int32 periodFrames, FillFunc fill, void* fillCookie,
	bool paced)
{
	if (sampleRate < 1 || sampleRate > 768000 || periodFrames < 1 || periodFrames > kMaxPeriodFrames
		|| fill == nullptr)
		return P_BAD_VALUE;
	Stop();
	fLeft.reset(new (std::nothrow) float[periodFrames]());
	fRight.reset(new (std::nothrow) float[periodFrames]());
	if (!fLeft || !fRight)
		return P_ERROR;
	fSampleRate = sampleRate;
	fPeriodFrames = periodFrames;
	fFill = fill;
	fFillCookie = fillCookie;
	fPeriods.store(0, std::memory_order_relaxed);
	fLatePeriods.store(0, std::memory_order_relaxed);
	// A wake-up left from the last Stop would cut the first period short.
	while (fWake->Wait(0)) {
	}
	fRunning.store(true, std::memory_order_release);
	if (!paced)
		return P_OK;
	fThread.reset(new PThread("AudioClock", _ThreadMain, 120, this));
	if (fThread->InitCheck() != P_OK || fThread->Resume() != P_OK) {
		fRunning.store(false, std::memory_order_release);
		fThread.reset();
		return P_ERROR;
	}
	return P_OK;
}

void ClockedDevice::Stop()
{
	// The flag falls before the signal, so the woken thread finds it false and leaves its loop. An
	// unpaced device has no thread and is stopped by the flag alone.
	fRunning.store(false, std::memory_order_release);
	if (fThread) {
		fWake->Signal();
		int32 exitCode = 0;
		fThread->WaitFor(&exitCode);
		fThread.reset();
	}
}

void ClockedDevice::SetCapture(CaptureFunc capture, void* cookie)
{
	// The cookie goes in first, so a period that sees the new function sees its cookie too.
	fCaptureCookie.store(cookie, std::memory_order_release);
	fCapture.store(capture, std::memory_order_release);
}

void ClockedDevice::Step(int32 periods)
{
	// A paced device ignores Step, since two threads would otherwise fill the same buffers at
	// once.
	if (fThread || !fRunning.load(std::memory_order_acquire))
		return;
	for (int32 i = 0; i < periods; i++)
		_Period();
}

void ClockedDevice::_Period()
{
	fFill(fFillCookie, fLeft.get(), fRight.get(), fPeriodFrames);
	CaptureFunc capture = fCapture.load(std::memory_order_acquire);
	if (capture != nullptr)
		capture(fCaptureCookie.load(std::memory_order_acquire), fLeft.get(), fRight.get(),
			fPeriodFrames);
	fPeriods.fetch_add(1, std::memory_order_relaxed);
}

// Device thread: one period per deadline; a thread that falls more than a period behind starts
// counting afresh from now instead of racing to catch up.
int32 ClockedDevice::_ThreadMain(void* argument)
{
	SetThreadName("AudioClock");
	ClockedDevice* device = (ClockedDevice*)argument;
	const int64 start = PlatMonotonicMicroseconds();
	int64 period = 0;
	int64 origin = start;
	while (device->fRunning.load(std::memory_order_acquire)) {
		device->_Period();
		period++;
		// Counted from origin, so rounding does not add up: 512 frames at 44100 Hz last 11609
		// whole microseconds, yet period 100 is due at 1160997, not 1160900.
		int64 deadline = origin + period * device->fPeriodFrames * 1000000 / device->fSampleRate;
		int64 now = PlatMonotonicMicroseconds();
		int64 periodMicroseconds = (int64)device->fPeriodFrames * 1000000 / device->fSampleRate;
		// A smaller delay is made up by skipping the wait.
		if (now > deadline + periodMicroseconds) {
			device->fLatePeriods.fetch_add(1, std::memory_order_relaxed);
			origin = now;
			period = 0;
			continue;
		}
		// Stop cuts the wait short.
		if (deadline > now)
			device->fWake->Wait(deadline - now);
	}
	return 0;
}
