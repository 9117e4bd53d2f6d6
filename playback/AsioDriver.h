// The driver side of the low-latency output path: what the driver layer asks of a driver and the
// structures they exchange. The JACK driver is the one real implementation; tests use a fake.
#pragma once

#include "framework/PTypes.h"

// Sample formats of a driver's channel buffers.
enum {
	kAsioInt16MSB = 0,
	kAsioInt24MSB = 1,
	kAsioInt32MSB = 2,
	kAsioFloat32MSB = 3,
	kAsioFloat64MSB = 4,
	kAsioInt32MSB16 = 8,
	kAsioInt32MSB18 = 9,
	kAsioInt32MSB20 = 10,
	kAsioInt32MSB24 = 11,
	kAsioInt16LSB = 16,
	kAsioInt24LSB = 17,
	kAsioInt32LSB = 18,
	kAsioFloat32LSB = 19,
	kAsioFloat64LSB = 20,
	kAsioInt32LSB16 = 24,
	kAsioInt32LSB18 = 25,
	kAsioInt32LSB20 = 26,
	kAsioInt32LSB24 = 27,
};

// Driver messages (AsioHost::AsioMessage selectors).
enum {
	kAsioSelectorSupported = 1,
	kAsioEngineVersion = 2,
	kAsioResetRequest = 3,
	kAsioBufferSizeChange = 4,
	kAsioResyncRequest = 5,
	kAsioLatenciesChanged = 6,
	kAsioSupportsTimeInfo = 7,
	kAsioSupportsTimeCode = 8,
};

// Flags of AsioTime.
enum {
	kAsioSystemTimeValid = 1,
	kAsioSamplePositionValid = 2,
};

struct AsioBufferInfo {
	int32 isInput;
	int32 channelNum;
	void* buffers[2];  // the two halves, filled by the driver
};

struct AsioChannelInfo {
	int32 channel;
	int32 isInput;
	int32 isActive;
	int32 channelGroup;
	int32 type;
	char name[32];
};

struct AsioTime {
	int64 samplePosition;
	int64 systemTime;  // monotonic microseconds
	uint32 flags;
};

// The host's answers to a driver; cookie is passed back with every call. bufferSwitch and
// bufferSwitchTimeInfo come on the driver's audio thread; the others on any driver thread.
struct AsioCallbacks {
	void* cookie;
	void (*bufferSwitch)(void* cookie, int32 index, bool directProcess);
	void (*sampleRateDidChange)(void* cookie, double rate);
	int32 (*asioMessage)(void* cookie, int32 selector, int32 value, void* message, double* option);
	AsioTime* (
		*bufferSwitchTimeInfo)(void* cookie, AsioTime* time, int32 index, bool directProcess);
};

// One loaded driver. Status results: 0 for success, negative for failure.
class AsioDriver {
public:
	virtual ~AsioDriver() = default;

	virtual bool Init(void* systemReference) = 0;
	virtual status_t GetChannels(int32* inputs, int32* outputs) = 0;
	virtual status_t GetBufferSize(int32* minimum, int32* maximum, int32* preferred,
		int32* granularity) = 0;
	virtual status_t SetSampleRate(double rate) = 0;
	virtual status_t GetSampleRate(double* rate) = 0;
	virtual status_t OutputReady() = 0;
	// Fills buffers[0] and buffers[1] of every info; the callbacks stay valid until
	// DisposeBuffers.
	virtual status_t CreateBuffers(AsioBufferInfo* infos, int32 count, int32 bufferSize,
		const AsioCallbacks* callbacks) = 0;
	// In: channel and isInput; out: the rest.
	virtual status_t GetChannelInfo(AsioChannelInfo* info) = 0;
	virtual status_t Start() = 0;
	// Returns once no buffer switch runs any more.
	virtual status_t Stop() = 0;
	virtual status_t DisposeBuffers() = 0;
	virtual status_t ControlPanel() = 0;
	virtual status_t GetSamplePosition(int64* position, int64* systemTime) = 0;
};

// The installed drivers.
class AsioDriverList {
public:
	virtual ~AsioDriverList() = default;

	virtual int32 CountDrivers() = 0;
	// At most size bytes with the NUL; 0, or -1 out of range.
	virtual status_t GetDriverName(int32 index, char* name, int32 size) = 0;
	// Loads a driver; null when it cannot be loaded. The list owns it until CloseDriver.
	virtual AsioDriver* OpenDriver(int32 index) = 0;
	virtual void CloseDriver(int32 index) = 0;
	// Why the last OpenDriver failed.
	virtual const char* LastError() const { return ""; }
};
