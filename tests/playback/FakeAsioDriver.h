// A driver of the low-latency path that lives in the test: it reports what the test sets, keeps
// the buffers the host asked for, and runs a buffer switch when the test says so.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "playback/AsioDriver.h"
#include "playback/AsioHost.h"

// Takes the place of a sound driver and its driver list, so that a test needs no hardware. A
// FakeDriverSetup is copied into the list, which copies it again into the driver it opens, and
// that driver answers the host's queries from its own copy. CreateBuffers hands out pointers into
// storage the driver owns and keeps the host's callbacks. The test reaches the open driver through
// the list's static pointer, runs Switch and looks at the output bytes.
struct FakeDriverSetup {
	int32 inputs = 2;
	int32 outputs = 4;
	int32 minimum = 64;
	int32 maximum = 2048;
	int32 preferred = 512;
	int32 granularity = 64;
	double rate = 48000.0;
	int32 outputType = kAsioFloat32LSB;
	bool initFails = false;
	bool loadFails = false;
	int32 driverCount = 1;
};

class FakeAsioDriver : public AsioDriver {
public:
	explicit FakeAsioDriver(const FakeDriverSetup& setup) : fSetup(setup) {}

	bool Init(void*) override { return !fSetup.initFails; }
	status_t GetChannels(int32* inputs, int32* outputs) override
	{
		*inputs = fSetup.inputs;
		*outputs = fSetup.outputs;
		return 0;
	}
	status_t GetBufferSize(int32* minimum, int32* maximum, int32* preferred,
		int32* granularity) override
	{
		*minimum = fSetup.minimum;
		*maximum = fSetup.maximum;
		*preferred = fSetup.preferred;
		*granularity = fSetup.granularity;
		return 0;
	}
	status_t SetSampleRate(double rate) override
	{
		// A rate of zero or less changes nothing and is still answered with 0.
		if (rate > 0.0)
			fSetup.rate = rate;
		return 0;
	}
	status_t GetSampleRate(double* rate) override
	{
		*rate = fSetup.rate;
		return 0;
	}
	status_t OutputReady() override { return 0; }
	status_t CreateBuffers(AsioBufferInfo* infos, int32 count, int32 bufferSize,
		const AsioCallbacks* callbacks) override
	{
		fInfos.assign(infos, infos + count);
		fBufferSize = bufferSize;
		// Each channel gets two halves with 8 bytes reserved per sample, whatever the output type.
		// At a size of 512 a half takes 4096 bytes, so channel 1 starts at byte 8192 and its
		// second half at 12288. A later call may move the storage and leave older pointers
		// invalid.
		fStorage.assign((size_t)count * 2 * bufferSize * 8, 0);
		for (int32 i = 0; i < count; i++) {
			infos[i].buffers[0] = fStorage.data() + (size_t)(2 * i) * bufferSize * 8;
			infos[i].buffers[1] = fStorage.data() + (size_t)(2 * i + 1) * bufferSize * 8;
			fInfos[i] = infos[i];
		}
		// Only the pointer is kept, so the callbacks must stay alive until DisposeBuffers.
		fCallbacks = callbacks;
		return 0;
	}
	status_t GetChannelInfo(AsioChannelInfo* info) override
	{
		info->type = info->isInput ? kAsioFloat32LSB : fSetup.outputType;
		snprintf(info->name, sizeof(info->name), "%s %d", info->isInput ? "In" : "Out",
			(int)info->channel + 1);
		return 0;
	}
	status_t Start() override { return 0; }
	status_t Stop() override { return 0; }
	status_t DisposeBuffers() override
	{
		// From here Switch and Message do nothing; the infos and storage stay, so output bytes can
		// still be read.
		fCallbacks = nullptr;
		return 0;
	}
	status_t ControlPanel() override { return 0; }
	status_t GetSamplePosition(int64* position, int64* systemTime) override
	{
		*position = 0;
		*systemTime = 0;
		return 0;
	}

	// One buffer switch of the given half, as a driver thread would run it.
	void Switch(int32 index, bool direct = true)
	{
		if (fCallbacks != nullptr)
			fCallbacks->bufferSwitch(fCallbacks->cookie, index, direct);
	}
	void Message(int32 selector, int32 value)
	{
		if (fCallbacks != nullptr)
			fCallbacks->asioMessage(fCallbacks->cookie, selector, value, nullptr, nullptr);
	}
	// The bytes of an output (0-based among the outputs created) in one half.
	const uint8* OutputBytes(int32 output, int32 index) const
	{
		int32 seen = 0;
		for (const AsioBufferInfo& info : fInfos) {
			// The short circuit counts outputs only: with two inputs ahead of two outputs, output
			// 1 is the fourth info.
			if (!info.isInput && seen++ == output)
				return (const uint8*)info.buffers[index];
		}
		return nullptr;
	}
	const std::vector<AsioBufferInfo>& Infos() const { return fInfos; }
	int32 BufferSize() const { return fBufferSize; }

private:
	FakeDriverSetup fSetup;
	std::vector<AsioBufferInfo> fInfos;
	std::vector<uint8> fStorage;
	int32 fBufferSize = 0;
	const AsioCallbacks* fCallbacks = nullptr;
};

class FakeDriverList : public AsioDriverList {
public:
	explicit FakeDriverList(const FakeDriverSetup& setup) : fSetup(setup) {}

	int32 CountDrivers() override { return fSetup.driverCount; }
	status_t GetDriverName(int32 index, char* name, int32 size) override
	{
		if (index < 0 || index >= fSetup.driverCount)
			return -1;
		snprintf(name, (size_t)size, "Fake Driver %d", (int)index);
		return 0;
	}
	AsioDriver* OpenDriver(int32 index) override
	{
		if (fSetup.loadFails || index < 0 || index >= fSetup.driverCount)
			return nullptr;
		// The driver starts from the list's setup, so a rate set on an earlier driver does not
		// carry over.
		fDriver.reset(new FakeAsioDriver(fSetup));
		sLastDriver = fDriver.get();
		return fDriver.get();
	}
	void CloseDriver(int32) override
	{
		// If another list has opened a driver since, its pointer is left alone.
		if (sLastDriver == fDriver.get())
			sLastDriver = nullptr;
		fDriver.reset();
	}

	// The driver opened last, while it is loaded.
	static inline FakeAsioDriver* sLastDriver = nullptr;

	// A factory for AsioHost::SetDriverListFactory; cookie is a FakeDriverSetup.
	static AsioDriverList* Make(void* cookie)
	{
		return new FakeDriverList(*(FakeDriverSetup*)cookie);
	}

private:
	FakeDriverSetup fSetup;
	std::unique_ptr<FakeAsioDriver> fDriver;
};
