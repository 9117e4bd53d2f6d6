// Wave output over ALSA: the device list, opening by name, the first fill and the refill thread.
#include "CSoundOut.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatAudioClock.h"
#include "platform/PlatTime.h"

// Plays 16-bit stereo by pulling periods from a fill function and writing them to an ALSA device.
// OpenByName checks the name against the device list, settles rate and buffer length, and calls
// Start, which fills the ring on the caller's thread and then hands it to the refill thread. The
// two sides share the atomic flags fRunning and fPaused. The thread is joined before the device or
// the samples are released, because it uses both without a lock.
static const int32 kProbeRates[] = {48000, 44100, 32000, 24000, 22050, 88200, 96000, 192000, 16000,
	12000, 11025, 9600, 8000};

status_t TestWaveFormat(const char* deviceName, int32 rate, int32 channels)
{
	// Tested before the casts, which would turn a negative number into a huge unsigned one.
	if (rate < 1 || channels < 1)
		return P_ERROR;
	return PlatAlsaTestFormat(deviceName, (uint32_t)rate, (uint32_t)channels) ? P_OK : P_ERROR;
}

int32 ProbeSampleRate(const char* deviceName, WaveFormatTest test, int32 channels)
{
	if (test == nullptr)
		return 0;
	// The table is in order of preference, not of size: a device that takes 44100 and 96000 gets
	// 44100.
	for (int32 rate : kProbeRates) {
		if (test(deviceName, rate, channels) == P_OK)
			return rate;
	}
	return 0;
}

CSoundOut::CSoundOut(int32 bitsPerSample) :
	fBufferCount(2),
	fFramesPerBuffer(1200),
	fBytesPerSample(bitsPerSample / 8),
	fPaused(false),
	fSampleRate(0),
	fFill(nullptr),
	fCookie(nullptr),
	fRunning(false),
	fRingIndex(0),
	fDeviceCount(0)
{
	fLastError[0] = '\0';
}

CSoundOut::~CSoundOut()
{
	Close();
}

int32 CSoundOut::CountDevices()
{
	fDeviceCount = PlatAlsaListPlaybackDevices(fDevices, kMaxDevices);
	return fDeviceCount;
}

const char* CSoundOut::DeviceName(int32 index) const
{
	if (index == -1)
		return "default";
	if (index < 0 || index >= fDeviceCount)
		return "(Device Error)";
	return fDevices[index].name;
}

bool CSoundOut::HasDevices()
{
	return CountDevices() > 0;
}

int32 CSoundOut::FramesForLatency(int32 rate, int32 milliseconds)
{
	if (milliseconds < 5)
		milliseconds = 40;
	// Adding 255 and clearing the low 8 bits rounds up to a multiple of 256: 48000 Hz and 40 ms
	// give 1920, then 2048. The product is 64-bit because a high rate with a long latency passes
	// the 32-bit range.
	int64 frames = (((int64)rate * milliseconds / 1000) + 255) & ~(int64)255;
	if (frames < 256)
		frames = 256;
	if (frames > kMaxFramesPerBuffer)
		frames = kMaxFramesPerBuffer;
	return (int32)frames;
}

status_t CSoundOut::OpenByName(const char* deviceName, int32 rate, int32 milliseconds,
	FillFunc fill, void* cookie, int32 bufferCount)
{
	fLastError[0] = '\0';
	if (deviceName == nullptr || InitCheck() != P_OK) {
		snprintf(fLastError, sizeof(fLastError), "No output device named.");
		return P_ERROR;
	}
	// The list is read afresh, so a device unplugged since the last look is refused. Index -1 is
	// not compared, so "default" opens only if the list contains that name.
	int32 count = CountDevices();
	int32 index = -1;
	for (int32 i = 0; i < count && index < 0; i++) {
		if (strcmp(DeviceName(i), deviceName) == 0)
			index = i;
	}
	if (index < 0) {
		snprintf(fLastError, sizeof(fLastError), "There is no output device \"%.100s\".",
			deviceName);
		return P_ERROR;
	}
	// A rate within the range is taken as it is, without probing. If probing finds nothing, 48000
	// is tried and the device decides in Start.
	if (rate < 1 || rate > 768000) {
		rate = ProbeSampleRate(deviceName, TestWaveFormat, 2);
		if (rate < 1)
			rate = 48000;
	}
	int32 frames = FramesForLatency(rate, milliseconds);
	if (!Start(deviceName, rate, frames, fill, cookie, bufferCount))
		return P_ERROR;
	return P_OK;
}

bool CSoundOut::Start(const char* deviceName, int32 rate, int32 framesPerBuffer, FillFunc fill,
	void* cookie, int32 bufferCount)
{
	// Joins a running refill thread before the fill function, the cookie and the buffers change
	// under it.
	Close();
	if (bufferCount < kMinBuffers)
		bufferCount = kMinBuffers;
	if (bufferCount > kMaxBuffers)
		bufferCount = kMaxBuffers;
	if (framesPerBuffer < 1 || framesPerBuffer > kMaxFramesPerBuffer || rate < 1
		|| InitCheck() != P_OK) {
		snprintf(fLastError, sizeof(fLastError), "Unusable output format.");
		return false;
	}
	fFill = fill;
	fCookie = cookie;
	fBufferCount = bufferCount;
	if (fPcm.Open(deviceName, (uint32_t)rate, 2, (uint32_t)framesPerBuffer, (uint32_t)bufferCount)
		!= 0) {
		snprintf(fLastError, sizeof(fLastError), "%s", fPcm.LastError());
		return false;
	}
	// The device may settle on another period; the buffers follow what it plays.
	int32 period = (int32)fPcm.PeriodFrames();
	// Checked before the allocation, which is sized by this period.
	if (period < 1 || period > kMaxFramesPerBuffer) {
		snprintf(fLastError, sizeof(fLastError), "The device asked for periods of %d frames.",
			(int)period);
		fPcm.Close();
		return false;
	}
	fFramesPerBuffer = period;
	fSampleRate = (int32)fPcm.Rate();
	// Two samples per frame: 2 buffers of 2048 frames take 8192 values. The nothrow form returns
	// null on failure, which the next test turns into an error.
	fSamples.reset(new (std::nothrow) int16[(size_t)fBufferCount * fFramesPerBuffer * 2]);
	if (!fSamples) {
		snprintf(fLastError, sizeof(fLastError), "No memory for the output buffers.");
		fPcm.Close();
		return false;
	}

	fRingIndex = 0;
	fPaused.store(false, std::memory_order_release);
	// Has to be set before the first Write, which is given this flag.
	fRunning.store(true, std::memory_order_release);
	// The first fill: every buffer in ring order, written at once; the device starts once all are in.
	for (int32 i = 0; i < fBufferCount; i++) {
		int16* buffer = fSamples.get() + (size_t)i * fFramesPerBuffer * 2;
		if (fFill != nullptr)
			fFill(fCookie, buffer, fFramesPerBuffer);
		else
			memset(buffer, 0, (size_t)fFramesPerBuffer * 4);
		if (fPcm.Write(buffer, (uint32_t)fFramesPerBuffer, &fRunning, nullptr) < 0) {
			snprintf(fLastError, sizeof(fLastError), "The device refused the first samples.");
			fRunning.store(false, std::memory_order_release);
			fPcm.Close();
			return false;
		}
	}

	// Created after the first fill, so the fill function is not called from two threads at once.
	// The ring index is still 0, so the thread goes on with the oldest buffer.
	fThread.reset(new PThread("WaveOutRefill", _RefillMain, 120, this));
	if (fThread->InitCheck() != P_OK || fThread->Resume() != P_OK) {
		snprintf(fLastError, sizeof(fLastError), "The refill thread could not start.");
		fRunning.store(false, std::memory_order_release);
		fThread.reset();
		fPcm.Close();
		return false;
	}
	return true;
}

void CSoundOut::_StopThread()
{
	// The flag is cleared before the wait, or the loop would not end. Calling this from the fill
	// function on the refill thread would make the thread wait for itself.
	fRunning.store(false, std::memory_order_release);
	if (fThread) {
		int32 exitCode = 0;
		fThread->WaitFor(&exitCode);
		fThread.reset();
	}
}

void CSoundOut::Close()
{
	_StopThread();
	fPcm.Close();
	fSamples.reset();
	fPaused.store(false, std::memory_order_release);
}

void CSoundOut::Pause()
{
	// The refill thread sees the flag between periods, so a write under way still finishes.
	if (fPcm.IsOpen())
		fPaused.store(true, std::memory_order_release);
}

void CSoundOut::Restart()
{
	fPaused.store(false, std::memory_order_release);
}

void CSoundOut::Reset()
{
	if (!fPcm.IsOpen())
		return;
	// No refill thread is left afterwards; Restart just clears the pause flag, so playing again
	// takes a new Start.
	_StopThread();
	fPcm.DropAndPrepare();
	fPaused.store(false, std::memory_order_release);
	fRingIndex = 0;
}

int32 CSoundOut::_RefillMain(void* output)
{
	SetThreadName("WaveOutRefill");
	((CSoundOut*)output)->_Refill();
	return 0;
}

// Refill thread: fill the next buffer, write it (waiting for room), move on. A device that never
// makes the thread wait (ALSA's "null") is paced by the monotonic clock instead, so the engine
// is never asked for blocks faster than they play.
void CSoundOut::_Refill()
{
	const int64 periodMicroseconds = (int64)fFramesPerBuffer * 1000000 / fSampleRate;
	int64 anchor = PlatMonotonicMicroseconds();
	int64 periodsSinceAnchor = 0;
	while (fRunning.load(std::memory_order_acquire)) {
		if (fPaused.load(std::memory_order_acquire)) {
			PlatSleepMilliseconds(5);
			// Moving the anchor keeps paused time out of the pacing; otherwise the periods missed
			// would be asked for in a burst.
			anchor = PlatMonotonicMicroseconds();
			periodsSinceAnchor = 0;
			continue;
		}
		int16* buffer = fSamples.get() + (size_t)fRingIndex * fFramesPerBuffer * 2;
		if (fFill != nullptr)
			fFill(fCookie, buffer, fFramesPerBuffer);
		else
			memset(buffer, 0, (size_t)fFramesPerBuffer * 4);
		bool waited = false;
		if (fPcm.Write(buffer, (uint32_t)fFramesPerBuffer, &fRunning, &waited) < 0)
			break;
		fRingIndex = (fRingIndex + 1) % fBufferCount;
		// A write that waited shows that the device sets the pace, so counting starts over.
		if (waited) {
			anchor = PlatMonotonicMicroseconds();
			periodsSinceAnchor = 0;
		} else if (++periodsSinceAnchor > fBufferCount) {
			// With 2 buffers of 2048 frames at 48000 Hz, a period is 42666 microseconds: two
			// writes pass at once, the third sleeps until the anchor + 42666 and the fourth until
			// + 85332. Measuring from the anchor keeps sleep errors from adding up.
			PlatSleepUntilMonotonic(
				anchor + (periodsSinceAnchor - fBufferCount) * periodMicroseconds);
		}
	}
}
