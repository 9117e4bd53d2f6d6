// Wave output: 16-bit stereo through an ALSA PCM device, a ring of period buffers and a refill
// thread that asks its fill function for each period and writes it, waiting for the device.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PTypes.h"
#include "platform/PlatAlsaPcm.h"

class PThread;

// Answers 0 when the device takes 16-bit interleaved frames of that many channels at the rate,
// -1 otherwise.
typedef status_t (*WaveFormatTest)(const char* deviceName, int32 rate, int32 channels);

// The device test of the real devices.
status_t TestWaveFormat(const char* deviceName, int32 rate, int32 channels);
// The first of 48000, 44100, 32000, 24000, 22050, 88200, 96000, 192000, 16000, 12000, 11025,
// 9600 and 8000 Hz that the test accepts; 0 when none.
int32 ProbeSampleRate(const char* deviceName, WaveFormatTest test, int32 channels);

class CSoundOut {
public:
	// Refill thread (and the caller of Start, for the first periods): write frames stereo 16-bit
	// frames, silence where there is nothing. Must not block.
	typedef void (*FillFunc)(void* cookie, int16* buffer, int32 frames);

	static constexpr int32 kMaxDevices = 64;
	static constexpr int32 kMinBuffers = 2;
	static constexpr int32 kMaxBuffers = 4;
	// Longest period: a buffer length is cut to this multiple of 256 frames.
	static constexpr int32 kMaxFramesPerBuffer = 16384;

	// Only 16 bits per sample are played; any other depth leaves InitCheck failing.
	explicit CSoundOut(int32 bitsPerSample);
	virtual ~CSoundOut();

	CSoundOut(const CSoundOut&) = delete;
	CSoundOut& operator=(const CSoundOut&) = delete;

	status_t InitCheck() const { return fBytesPerSample == 2 ? P_OK : P_BAD_VALUE; }

	// Device list (the caller's thread); CountDevices reads it afresh from the system.
	int32 CountDevices();
	// The stable name of a device; index -1 is "default", the system's own choice; an index
	// outside the list gives "(Device Error)". Valid until the next CountDevices.
	const char* DeviceName(int32 index) const;
	bool HasDevices();

	// Frames per buffer for a rate and a latency: rate × milliseconds ÷ 1000 rounded up to a
	// multiple of 256, at most kMaxFramesPerBuffer; below 5 ms the latency is 40 ms.
	static int32 FramesForLatency(int32 rate, int32 milliseconds);

	// Only a device of the list opens (a name from a settings file never reaches ALSA unchecked).
	// Rate below 1: probed, else 48000. 0, or -1 with LastError set.
	[[nodiscard]] status_t OpenByName(const char* deviceName, int32 rate, int32 milliseconds,
		FillFunc fill, void* cookie, int32 bufferCount);
	// Opens the device, fills and writes every buffer, starts the refill thread.
	[[nodiscard]] bool Start(const char* deviceName, int32 rate, int32 framesPerBuffer,
		FillFunc fill, void* cookie, int32 bufferCount);
	// Signals the refill thread, joins it and closes the device; safe when nothing is open.
	void Close();
	void Pause();
	void Restart();
	// Stops the refill thread and drops what the device holds; Close follows.
	void Reset();

	int32 SampleRate() const { return fSampleRate; }
	int32 FramesPerBuffer() const { return fFramesPerBuffer; }
	bool IsRunning() const { return fRunning.load(std::memory_order_acquire); }
	bool IsPaused() const { return fPaused.load(std::memory_order_acquire); }
	const char* LastError() const { return fLastError; }

private:
	static int32 _RefillMain(void* output);
	void _StopThread();
	void _Refill();

	int32 fBufferCount;
	int32 fFramesPerBuffer;
	int32 fBytesPerSample;
	PlatAlsaPcm fPcm;
	std::unique_ptr<int16[]> fSamples;  // fBufferCount periods, sized at Start
	std::atomic<bool> fPaused;
	int32 fSampleRate;
	FillFunc fFill;
	void* fCookie;
	std::unique_ptr<PThread> fThread;
	std::atomic<bool> fRunning;
	int32 fRingIndex;

	PlatAlsaDevice fDevices[kMaxDevices];
	int32 fDeviceCount;
	char fLastError[192];
};
