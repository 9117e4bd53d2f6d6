// The engine's output devices: choosing, opening, starting and closing them, the device lists,
// and "Audio Disabled" on the engine's own clock.
#include "AudioRenderer.h"

#include <cstdio>
#include <cstring>

#include "CSoundOut.h"
#include "ClockedDevice.h"
#include "FrameRingBuffer.h"

// Cuts text that is too long to size - 1 characters and keeps the terminator; null becomes an
// empty string.
static void CopyText(char* destination, size_t size, const char* text)
{
	snprintf(destination, size, "%s", text != nullptr ? text : "");
}

static bool IsDriverApi(const char* name)
{
	return strcmp(name, kDriverApiName) == 0 || strcmp(name, kOldDriverApiName) == 0;
}

static bool IsWaveApi(const char* name)
{
	return strcmp(name, kWaveApiName) == 0 || strcmp(name, kOldWaveApiName) == 0;
}

// Driver buffer lengths the engine accepts; others fall back to 480 frames.
static bool IsUsableDriverBuffer(int32 frames)
{
	return frames >= 24 && frames <= 12000;
}

// Zero fails the test, so a rate variable preset to 0.0f and left unwritten by the host counts as
// unusable.
static bool IsUsableDriverRate(float rate)
{
	return rate > 0.0f && rate <= 192000.0f;
}

// #pragma mark - Lists

void AudioRenderer::InitAsio(PLooper* noticeTarget)
{
	// Kept so that RefreshDrivers and ResetAsio can initialise the host again with the same
	// target.
	fNoticeTarget = noticeTarget;
	fAsioHost->Command(kAsioInit, (intptr_t)&fAsioTarget, (intptr_t)noticeTarget);
	fAsioDriverCount = fAsioHost->Command(kAsioDriverCount);
	fAsioAvailable = fAsioDriverCount > 0;
}

bool AudioRenderer::RefreshDrivers()
{
	// Shutting the host down would take the driver away while it is the current output, so the
	// last known answer is returned instead.
	if (OutputApi() == kOutputApiDriver)
		return fAsioAvailable;
	fAsioHost->Command(kAsioShutDown);
	InitAsio(fNoticeTarget);
	return fAsioAvailable;
}

int32 AudioRenderer::ApiCount() const
{
	return fAsioAvailable ? 2 : 1;
}

// Indices depend on availability: with drivers, 0 is the driver API and 1 the wave API; without
// them the wave API moves to 0. An index kept across RefreshDrivers can therefore mean another
// API.
const char* AudioRenderer::ApiName(int32 apiIndex) const
{
	if (fAsioAvailable) {
		if (apiIndex == 0)
			return kDriverApiName;
		if (apiIndex == 1)
			return kWaveApiName;
		return nullptr;
	}
	return apiIndex == 0 ? kWaveApiName : nullptr;
}

bool AudioRenderer::IsApiIndexValid(int32 apiIndex, int32 deviceIndex) const
{
	(void)deviceIndex;
	return apiIndex >= 0 && apiIndex < ApiCount();
}

int32 AudioRenderer::ApiDeviceCount(int32 apiIndex)
{
	const char* name = ApiName(apiIndex);
	if (name == nullptr)
		return 0;
	if (IsDriverApi(name))
		return fAsioHost->Command(kAsioDriverCount);
	return fWaveOut->CountDevices();
}

// For the driver API the result points into fListedDriverName, which the next driver listing or
// the search in OpenDevice overwrites. Copy it if it must last.
const char* AudioRenderer::ApiDeviceName(int32 apiIndex, int32 deviceIndex)
{
	const char* name = ApiName(apiIndex);
	if (name == nullptr || deviceIndex < 0)
		return nullptr;
	if (IsDriverApi(name)) {
		// Listing leaves the name of the open driver (DeviceText) as it is.
		if (fAsioHost->Command(kAsioDriverName, deviceIndex, (intptr_t)fListedDriverName) != 0)
			return nullptr;
		return fListedDriverName;
	}
	if (deviceIndex >= fWaveOut->CountDevices())
		return nullptr;
	return fWaveOut->DeviceName(deviceIndex);
}

// #pragma mark - Opening

status_t AudioRenderer::OpenDevice(const char* apiName, const char* deviceName, int32 sampleRate,
	int32 milliseconds, int32 channelPair, bool start)
{
	// Cleared first, so that text left by an earlier call is not taken for this one's.
	fLastError[0] = '\0';
	if (apiName == nullptr)
		apiName = "";
	if (deviceName == nullptr)
		deviceName = "";
	if (strcmp(apiName, "None") == 0 || strcmp(apiName, "Audio Disabled") == 0)
		return Configure(kOutputApiDisabled, sampleRate, milliseconds, start);

	if (fAsioAvailable && IsDriverApi(apiName)) {
		int32 count = fAsioHost->Command(kAsioDriverCount);
		int32 chosen = -1;
		// The search stops at the first match, so fListedDriverName still holds the chosen name
		// afterwards: with drivers A, B and C and "B" wanted, it ends after index 1. An empty name
		// takes index 0.
		for (int32 i = 0; i < count && chosen < 0; i++) {
			fAsioHost->Command(kAsioDriverName, i, (intptr_t)fListedDriverName);
			if (deviceName[0] == '\0' || strcmp(fListedDriverName, deviceName) == 0)
				chosen = i;
		}
		if (chosen >= 0)
			return _OpenDriver(chosen, sampleRate, milliseconds, channelPair, start,
				fListedDriverName);
		_SetError("There is no JACK server named ", deviceName);
	} else if (IsDriverApi(apiName)) {
		_SetError("No JACK server is running.");
	} else if (IsWaveApi(apiName)) {
		return _OpenWave(deviceName, sampleRate, milliseconds);
	} else {
		_SetError("Unknown audio output: ", apiName);
	}
	// Nothing was touched; an engine without any device gets its own clock.
	if (!IsDeviceOpen() && OutputApi() != kOutputApiDisabled)
		_Disable(kOutputApiDisabled, sampleRate, milliseconds);
	// Returned even when the own clock has just been started, so the caller learns that the
	// requested device is not in use. A device that was already open plays on.
	return P_ERROR;
}

status_t AudioRenderer::_OpenDriver(int32 driverIndex, int32 sampleRate, int32 milliseconds,
	int32 channelPair, bool start, const char* driverName)
{
	// OpenDevice passes fListedDriverName itself, a buffer shared with the listing calls; the
	// local copy keeps the name until the open has succeeded.
	char name[kDriverNameSize];
	CopyText(name, sizeof(name), driverName);
	_CloseCurrentDevice();

	if (channelPair < 0 || channelPair > 15)
		channelPair = 0;
	// Two adjacent bits select a stereo pair: pair 0 gives 3, pair 2 gives 3 << 4 = 0x30, channels
	// 4 and 5 counted from zero. The limit of 15 keeps the mask within 32 bits.
	fAsioHost->Command(kAsioChannelMasks, 0, (intptr_t)3 << (2 * channelPair));
	fAsioDriverIndex = driverIndex;
	float rate = 0.0f;
	fAsioHost->Command(kAsioSampleRate, 0, (intptr_t)&rate);
	if (sampleRate > 0) {
		fAsioHost->Command(kAsioSampleRate, sampleRate, 0);
		fAsioHost->Command(kAsioSampleRate, 0, (intptr_t)&rate);
	}
	// Here milliseconds only decides whether a length is requested; the length itself is
	// fBufferFrames, already in frames.
	if (milliseconds != 0 && fBufferFrames >= 1 && fBufferFrames <= 47999)
		fAsioHost->Command(kAsioBufferSize, fBufferFrames, 0);

	// Both a zero result and a ready host are needed. On failure the error text is fetched before
	// the driver is closed, then the own clock takes over so that blocks continue.
	if (fAsioHost->Command(kAsioOpenDriver, driverIndex) != 0 || !fAsioHost->IsReady()) {
		_SetError("The JACK server could not be opened: ", fAsioHost->LastError());
		fAsioHost->Command(kAsioCloseDriver);
		_Disable(kOutputApiDisabled, sampleRate, milliseconds);
		return P_ERROR;
	}
	fAsioHost->Command(kAsioSampleRate, 0, (intptr_t)&rate);
	// The rate read back after opening is what counts. If it is unusable, 48000 is requested and
	// read again; should that fail too, the engine assumes 48000.
	if (!IsUsableDriverRate(rate)) {
		fAsioHost->Command(kAsioSampleRate, 48000, 0);
		fAsioHost->Command(kAsioSampleRate, 0, (intptr_t)&rate);
	}
	if (!IsUsableDriverRate(rate))
		rate = 48000.0f;
	// With a first argument of zero this command reads: the second picks the current length (0),
	// minimum (1), maximum (2) or granularity (3). A nonzero first argument sets the length.
	int32 frames = fAsioHost->Command(kAsioBufferSize, 0, 0);
	if (!IsUsableDriverBuffer(frames)) {
		fAsioHost->Command(kAsioBufferSize, 480, 0);
		frames = fAsioHost->Command(kAsioBufferSize, 0, 0);
	}
	if (!IsUsableDriverBuffer(frames) || fAsioHost->WantedOutputs() < 2) {
		_SetError("The JACK server offers no usable output: ", fAsioHost->LastError());
		fAsioHost->Command(kAsioCloseDriver);
		_Disable(kOutputApiDisabled, sampleRate, milliseconds);
		return P_ERROR;
	}
	// Rate and block length are stored before the open flag, so a thread that sees the flag set
	// through an acquire load sees them as well.
	fSampleRate.store((int32)rate, std::memory_order_release);
	fAsioSampleRate = (int32)rate;
	fBlockFrames.store(frames, std::memory_order_release);
	fBufferFrames = frames;
	CopyText(fAsioDriverName, sizeof(fAsioDriverName), name);
	_DeviceChanged();
	fOutputApi.store(kOutputApiDriver, std::memory_order_release);
	fDeviceOpen.store(true, std::memory_order_release);
	if (start) {
		// An earlier close leaves this flag true, so it is cleared before the stream runs. Without
		// start, the driver stays open but silent until StartDevice.
		fClosing.store(false, std::memory_order_release);
		fAsioHost->Command(kAsioStream);
	}
	return P_OK;
}

status_t AudioRenderer::_OpenWave(const char* deviceName, int32 sampleRate, int32 milliseconds)
{
	char name[kWaveDeviceNameSize];
	CopyText(name, sizeof(name), deviceName[0] != '\0' ? deviceName : "default");
	_CloseCurrentDevice();
	// The engine's rate and block length are settled before the first fill asks for a block.
	int32 rate = sampleRate > 0 && sampleRate <= 192000 ? sampleRate : 0;
	// A rate of zero, below zero or above 192000 arrives here as 0 and is replaced by the probed
	// rate, or by the default if probing gives none.
	if (rate < 1)
		rate = ProbeSampleRate(name, TestWaveFormat, 2);
	if (rate < 1)
		rate = kDefaultSampleRate;
	fSampleRate.store(rate, std::memory_order_release);
	fBlockFrames.store(CSoundOut::FramesForLatency(rate, milliseconds), std::memory_order_release);
	_DeviceChanged();
	fOutputApi.store(kOutputApiWave, std::memory_order_release);
	fDeviceOpen.store(true, std::memory_order_release);
	if (fWaveOut->OpenByName(name, rate, milliseconds, _MmeFill, this, 3) != P_OK) {
		_SetError("The ALSA device could not be opened: ", fWaveOut->LastError());
		fDeviceOpen.store(false, std::memory_order_release);
		_Disable(kOutputApiDisabled, sampleRate, milliseconds);
		return P_ERROR;
	}
	// The device may have settled on another rate or period than asked for.
	fSampleRate.store(fWaveOut->SampleRate(), std::memory_order_release);
	fBlockFrames.store(fWaveOut->FramesPerBuffer(), std::memory_order_release);
	// Stored only after success; DeviceText hands this buffer out.
	CopyText(fWaveDeviceName, sizeof(fWaveDeviceName), name);
	return P_OK;
}

status_t AudioRenderer::Configure(int32 outputApi, int32 sampleRate, int32 milliseconds, bool start)
{
	(void)start;
	_CloseCurrentDevice();
	_Disable(outputApi, sampleRate, milliseconds);
	return P_OK;
}

// Output dropped, blocks still rendered on the engine's own clock, so the MIDI scheduler and the
// song player keep running. Block frames: rate × milliseconds ÷ 1000 with the low three bits
// cleared, within 16 bits.
void AudioRenderer::_Disable(int32 outputApi, int32 sampleRate, int32 milliseconds)
{
	// Example: 44100 Hz at 10 ms gives 441 frames, and clearing the low three bits leaves 440.
	// Results that fall below 8 are raised to 8. The product is formed in 64 bits because rate
	// times milliseconds can exceed 32.
	if (sampleRate < 1 || sampleRate > 192000)
		sampleRate = kDefaultSampleRate;
	if (milliseconds < 1)
		milliseconds = 10;
	int32 frames = (int32)(((int64)sampleRate * milliseconds / 1000) & 0xFFF8);
	if (frames < 8)
		frames = 8;
	// OpenDevice and ResetAsio come here without _CloseCurrentDevice, so the clock is stopped here
	// before its rate and block length change.
	_StopOwnClock();
	fOutputApi.store(outputApi, std::memory_order_release);
	fSampleRate.store(sampleRate, std::memory_order_release);
	fBlockFrames.store(frames, std::memory_order_release);
	fDeviceOpen.store(false, std::memory_order_release);
	_DeviceChanged();
	// Last, because the start reads the rate and block length stored above.
	_StartOwnClock();
}

// Only raises a request to flush; callers store the new rate and block length first, so whoever
// acquires the flag sees those values.
void AudioRenderer::_DeviceChanged()
{
	fFlushFifo.store(true, std::memory_order_release);
	fTrimCounter.store(0, std::memory_order_relaxed);
}

void AudioRenderer::_StartOwnClock()
{
	// Once quitting has begun, a late fallback through _Disable must not start the clock again.
	if (fQuit.load(std::memory_order_acquire))
		return;
	if (fOwnClock->Start(SampleRate(), BlockFrames(), ClockedDeviceFill, this) != P_OK)
		_SetError("The engine's own clock could not start.");
}

void AudioRenderer::_StopOwnClock()
{
	fOwnClock->Stop();
}

// Whatever plays now goes quiet and away: the driver stopped and disposed, the wave output reset
// and closed, the own clock stopped.
void AudioRenderer::_CloseCurrentDevice()
{
	// Comes before the open test because the own clock runs while no device is marked open;
	// returning first would leave it running.
	_StopOwnClock();
	if (!IsDeviceOpen())
		return;
	if (OutputApi() == kOutputApiDriver) {
		// Raised before the stream is stopped and left raised until a driver stream is started
		// again.
		fClosing.store(true, std::memory_order_release);
		fAsioHost->Command(kAsioStopStream);
		fAsioHost->Command(kAsioCloseDriver);
	} else if (OutputApi() == kOutputApiWave) {
		fWaveOut->Reset();
		fWaveOut->Close();
	}
	fDeviceOpen.store(false, std::memory_order_release);
}

// #pragma mark - Running

status_t AudioRenderer::StartDevice()
{
	if (!IsDeviceOpen())
		return P_ERROR;
	if (OutputApi() == kOutputApiDriver) {
		fClosing.store(false, std::memory_order_release);
		fAsioHost->Command(kAsioStream);
	}
	return P_OK;
}

// Unlike _CloseCurrentDevice, this only stops a driver's stream: the driver stays loaded and
// marked open, so StartDevice can resume it.
void AudioRenderer::CloseDevice()
{
	fDeviceFramesKnown.store(false, std::memory_order_release);
	if (OutputApi() == kOutputApiDisabled)
		_StopOwnClock();
	if (!IsDeviceOpen())
		return;
	if (OutputApi() == kOutputApiDriver) {
		fClosing.store(true, std::memory_order_release);
		fAsioHost->Command(kAsioStopStream);
	} else if (OutputApi() == kOutputApiWave) {
		fWaveOut->Reset();
		fWaveOut->Close();
	}
}

void AudioRenderer::ResetAsio(int32 sampleRate, int32 milliseconds)
{
	if (OutputApi() != kOutputApiDriver)
		return;
	fClosing.store(true, std::memory_order_release);
	fAsioHost->Command(kAsioStopStream);
	fAsioHost->Command(kAsioCloseDriver);
	fAsioHost->Command(kAsioShutDown);
	fAsioHost->Command(kAsioInit, (intptr_t)&fAsioTarget, (intptr_t)fNoticeTarget);
	fAsioHost->Command(kAsioChannelMasks, 0, 3);
	float rate = 0.0f;
	fAsioHost->Command(kAsioSampleRate, 0, (intptr_t)&rate);
	if (sampleRate > 0) {
		fAsioHost->Command(kAsioSampleRate, sampleRate, 0);
		fAsioSampleRate = sampleRate;
	}
	if (milliseconds > 0) {
		// Rates below 24000 are sized as if at 48000.
		int32 base = fAsioSampleRate < 24000 ? 48000 : fAsioSampleRate;
		int32 frames = (int32)((int64)base * milliseconds / 1000);
		int32 granularity = fAsioHost->Command(kAsioBufferSize, 0, 3);
		int32 minimum = fAsioHost->Command(kAsioBufferSize, 0, 1);
		int32 maximum = fAsioHost->Command(kAsioBufferSize, 0, 2);
		// Rounding down comes before the limits, so the limits win. Example: 44100 Hz at 10 ms
		// gives 441 frames; granularity 64 makes that 384, and a minimum of 512 raises it to 512.
		// A granularity of zero or less is skipped, which also avoids dividing by zero.
		if (granularity > 0)
			frames -= frames % granularity;
		if (minimum > 0 && frames < minimum)
			frames = minimum;
		if (maximum > 0 && frames > maximum)
			frames = maximum;
		if (!IsUsableDriverBuffer(frames))
			frames = 480;
		fAsioHost->Command(kAsioBufferSize, frames, 0);
	}
	if (fAsioHost->Command(kAsioOpenDriver, fAsioDriverIndex) != 0 || !fAsioHost->IsReady()) {
		_SetError("The JACK server could not be opened again: ", fAsioHost->LastError());
		fAsioHost->Command(kAsioCloseDriver);
		_Disable(kOutputApiDisabled, SampleRate(), 10);
		return;
	}
	fAsioHost->Command(kAsioSampleRate, 0, (intptr_t)&rate);
	// Unusable readings leave the previous rate, and below the previous block length, in force.
	if (IsUsableDriverRate(rate)) {
		fSampleRate.store((int32)rate, std::memory_order_release);
		fAsioSampleRate = (int32)rate;
	}
	int32 frames = fAsioHost->Command(kAsioBufferSize, 0, 0);
	if (IsUsableDriverBuffer(frames)) {
		fBlockFrames.store(frames, std::memory_order_release);
		fBufferFrames = frames;
	}
	_DeviceChanged();
	fClosing.store(false, std::memory_order_release);
	fAsioHost->Command(kAsioStream);
}

status_t AudioRenderer::OpenControlPanel()
{
	if (fAsioAvailable && IsDeviceOpen() && OutputApi() == kOutputApiDriver)
		fAsioHost->Command(kAsioControlPanel);
	return P_OK;
}

// Either pointer may be null. Device names point into members that a later open rewrites, so the
// text is not a lasting copy.
void AudioRenderer::DeviceText(const char** apiText, const char** deviceText) const
{
	const char* api = "N/A";
	const char* device = "N/A";
	switch (OutputApi()) {
		case kOutputApiDriver:
			api = kDriverApiName;
			device = fAsioDriverName;
			break;
		case kOutputApiWave:
			api = kWaveApiName;
			device = fWaveDeviceName;
			break;
		case kOutputApiDisabled:
			api = "Audio Disabled";
			device = "Audio Disabled";
			break;
		case kOutputApiNone:
			api = "Default API";
			device = "Default Device";
			break;
	}
	if (apiText != nullptr)
		*apiText = api;
	if (deviceText != nullptr)
		*deviceText = device;
}
