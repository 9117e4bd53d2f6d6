// The engine's output devices: choosing, opening, starting and closing them, the device lists,
// and "Audio Disabled" on the engine's own clock.
#include "AudioRenderer.h"

#include <cstring>

#include "ClockedDevice.h"
#include "FrameRingBuffer.h"

AsioHost* AudioRenderer::DriverHost() const
{
	return nullptr;
}

void AudioRenderer::InitAsio(PLooper* noticeTarget)
{
	fNoticeTarget = noticeTarget;
	fAsioDriverCount = 0;
	fAsioAvailable = false;
}

int32 AudioRenderer::ApiCount() const
{
	return fAsioAvailable ? 2 : 1;
}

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
	(void)apiIndex;
	return 0;
}

const char* AudioRenderer::ApiDeviceName(int32 apiIndex, int32 deviceIndex)
{
	(void)apiIndex;
	(void)deviceIndex;
	return nullptr;
}

const char* AudioRenderer::ApiDeviceDescription(int32 apiIndex, int32 deviceIndex)
{
	return ApiDeviceName(apiIndex, deviceIndex);
}

status_t AudioRenderer::OpenDevice(const char* apiName, const char* deviceName, int32 sampleRate,
	int32 milliseconds, int32 channelPair, bool start)
{
	(void)deviceName;
	(void)channelPair;
	fLastError[0] = '\0';
	if (apiName != nullptr && (strcmp(apiName, "None") == 0 || strcmp(apiName, "Audio Disabled") == 0))
		return Configure(kOutputApiDisabled, sampleRate, milliseconds, start);
	_SetError("Unknown audio output: ", apiName);
	if (!IsDeviceOpen() && OutputApi() != kOutputApiDisabled)
		_Disable(kOutputApiDisabled, sampleRate, milliseconds);
	return P_ERROR;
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
	if (sampleRate < 1 || sampleRate > 192000)
		sampleRate = kDefaultSampleRate;
	if (milliseconds < 1)
		milliseconds = 10;
	int32 frames = (int32)(((int64)sampleRate * milliseconds / 1000) & 0xFFF8);
	if (frames < 8)
		frames = 8;
	_StopOwnClock();
	fOutputApi.store(outputApi, std::memory_order_release);
	fSampleRate.store(sampleRate, std::memory_order_release);
	fBlockFrames.store(frames, std::memory_order_release);
	fDeviceOpen.store(false, std::memory_order_release);
	_DeviceChanged();
	_StartOwnClock();
}

void AudioRenderer::_DeviceChanged()
{
	fFlushFifo.store(true, std::memory_order_release);
	fTrimCounter.store(0, std::memory_order_relaxed);
}

void AudioRenderer::_StartOwnClock()
{
	if (fQuit.load(std::memory_order_acquire))
		return;
	if (fOwnClock->Start(SampleRate(), BlockFrames(), ClockedDeviceFill, this) != P_OK)
		_SetError("The engine's own clock could not start.");
}

void AudioRenderer::_StopOwnClock()
{
	fOwnClock->Stop();
}

void AudioRenderer::_CloseCurrentDevice()
{
	_StopOwnClock();
}

status_t AudioRenderer::StartDevice()
{
	if (!IsDeviceOpen())
		return P_ERROR;
	return P_OK;
}

void AudioRenderer::CloseDevice()
{
	_StopOwnClock();
}

void AudioRenderer::ResetAsio(int32 sampleRate, int32 milliseconds)
{
	(void)sampleRate;
	(void)milliseconds;
}

status_t AudioRenderer::OpenControlPanel()
{
	return P_OK;
}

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
