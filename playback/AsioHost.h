// The driver layer of the low-latency output path: finds and loads a driver, settles channels,
// buffer size and sample rate, answers the driver's callbacks, converts samples and hands every
// buffer half to one process function (the engine's). Driven through Command.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PTypes.h"

#include "AsioDriver.h"

class PLooper;
class PThread;
class PlatRealtimeSignal;

// Command codes.
enum {
	kAsioInit = 0,         // (AsioProcessTarget*, PLooper* notice target)
	kAsioOpenDriver = 1,   // (driver index)
	kAsioCloseDriver = 2,  // stop and dispose
	kAsioStream = 3,
	kAsioStopStream = 4,
	kAsioShutDown = 5,
	kAsioControlPanel = 6,
	kAsioDriverCount = 7,
	kAsioDriverName = 8,          // (index, char[kAsioDriverNameSize])
	kAsioBufferSize = 9,          // (size, selector)
	kAsioSampleRate = 10,         // (rate, float*)
	kAsioChannelCounts = 13,      // (int32* inputs, int32* outputs)
	kAsioOutputChannelName = 14,  // (channel, char[32])
	kAsioChannelMasks = 15,       // (input mask, output mask)
	kAsioInputChannelName = 16,   // (channel, char[32])
	kAsioClearRequests = 17,
};

// What codes of the driver's notices, posted to the notice target.
enum {
	kAsioNoticeResetRequest = 2011,
	kAsioNoticeBufferSizeChange = 2012,
	kAsioNoticeSampleRateChange = 2013,
};

constexpr int32 kAsioDriverNameSize = 128;

// The driver's audio thread, once per buffer half: fill every output array (frames floats).
typedef void (*AsioProcessFunc)(void* cookie, float** inputs, float** outputs, int32 inputCount,
	int32 outputCount, int32 frames, int64 samplePosition);

struct AsioProcessTarget {
	AsioProcessFunc process;
	void* cookie;
};

// Makes the list of installed drivers (at kAsioInit, when there is none).
typedef AsioDriverList* (*AsioDriverListFactory)(void* cookie);

class AsioHost {
public:
	static constexpr int32 kMaxChannels = 32;
	static constexpr int32 kMaxBuffers = 64;

	// The JACK servers as drivers, listed at kAsioInit.
	AsioHost();
	// Shuts down.
	~AsioHost();

	AsioHost(const AsioHost&) = delete;
	AsioHost& operator=(const AsioHost&) = delete;

	// Other drivers than JACK's (tests); takes effect at the next kAsioInit that finds no list.
	void SetDriverListFactory(AsioDriverListFactory factory, void* cookie);

	// The caller's thread (the engine's or the application's); codes above 17 and below 0 do
	// nothing and answer 0.
	int32 Command(int32 code, intptr_t argument1 = 0, intptr_t argument2 = 0);

	// The driver's callbacks (public for drivers that call them through AsioCallbacks).
	void BufferSwitch(int32 index, bool directProcess);
	AsioTime* BufferSwitchTimeInfo(AsioTime* time, int32 index, bool directProcess);
	void SampleRateDidChange(double rate);
	int32 AsioMessage(int32 selector, int32 value, void* message, double* option);

	// State, for the engine and tests.
	bool IsLoaded() const { return fLoaded; }
	bool IsReady() const { return fReady; }
	bool IsStarted() const { return fStarted.load(std::memory_order_acquire); }
	int32 DriverIndex() const { return fDriverIndex; }
	int32 WantedInputs() const { return fWantedInputs; }
	int32 WantedOutputs() const { return fWantedOutputs; }
	// Why the last open failed, "" when it did not.
	const char* LastError() const { return fLastError; }
	// The driver's own position of the buffer being processed now (a JACK server's frame time
	// for the JACK driver); false when the driver tells none. The process function's thread.
	bool DevicePosition(int64* position) const
	{
		if (!fDevicePositionKnown.load(std::memory_order_acquire))
			return false;
		*position = fDevicePosition.load(std::memory_order_relaxed);
		return true;
	}

private:
	void _Init(PLooper* noticeTarget, const AsioProcessTarget* target);
	int32 _OpenDriver(int32 index);
	int32 _CreateBuffers();
	void _DisposeDriver();
	void _StopAndDispose();
	void _ShutDown();
	void _ProcessBuffers(int32 index);
	void _StartProcessingThread();
	void _StopProcessingThread();
	static int32 _ProcessingMain(void* host);
	void _Alert(const char* text, const char* title);
	void _Notice(int32 what);

	std::unique_ptr<AsioDriverList> fDrivers;
	AsioDriverListFactory fFactory;
	void* fFactoryCookie;
	AsioDriver* fDriver;
	int32 fDriverIndex;
	int32 fInputChannels;
	int32 fOutputChannels;
	int32 fMinimumSize;
	int32 fMaximumSize;
	int32 fGranularity;
	int32 fBufferSize;
	double fSampleRate;
	int32 fWantedInputs;
	int32 fWantedOutputs;
	uint32 fInputMask;
	uint32 fOutputMask;
	AsioBufferInfo fBufferInfos[kMaxBuffers];
	AsioChannelInfo fChannelInfos[kMaxBuffers];
	int32 fBufferCount;
	std::unique_ptr<float[]> fFloats;
	float* fInputFloats[kMaxChannels];
	float* fOutputFloats[kMaxChannels];
	AsioCallbacks fCallbacks;
	AsioProcessTarget fTarget;
	PLooper* fNoticeTarget;
	int64 fSamplePosition;
	// The driver's own position of the buffer being processed (a JACK server's frame time),
	// when it tells one: written by the driver's thread before each process call.
	std::atomic<int64> fDevicePosition{0};
	std::atomic<bool> fDevicePositionKnown{false};

	std::unique_ptr<PlatRealtimeSignal> fEvent;
	std::unique_ptr<PThread> fProcessingThread;
	std::atomic<int32> fPendingIndex;
	std::atomic<bool> fEndProcessing;

	bool fLoaded;
	bool fReady;
	std::atomic<bool> fProcessing;
	std::atomic<bool> fStarted;
	bool fClosed;
	char fLastError[192];
};
