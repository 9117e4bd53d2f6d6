// The JACK server as a driver of the low-latency path: the process callback is the buffer switch
// with direct processing; shutdown, buffer-size and sample-rate changes become driver messages.
//
// The process keeps one JACK client per server from its first use to its end: stopping a driver
// only detaches it from the client's callbacks. Deactivating a JACK client cancels its process
// thread asynchronously, which can leave a lock of the sanitizer runtimes held forever; an idle
// client costs the server nothing.
#pragma once

#include <atomic>
#include <memory>

#include "platform/PlatJackAudio.h"

#include "AsioDriver.h"

class JackAsioDriver : public AsioDriver {
public:
	// Connects to the server; InitCheck tells whether it answered.
	explicit JackAsioDriver(const char* serverName);
	~JackAsioDriver() override;

	status_t InitCheck() const { return fClient.IsOpen() ? P_OK : P_ERROR; }
	const char* LastError() const { return fClient.LastError(); }
	// The process's client of that server, opened on first use; the MIDI ports are its guest
	// (PlatJackClient::SetGuest). Closed only to join another server, and then only when no
	// guest is on it: a client with a guest is left to it, and the other server gets a new one.
	// A client whose server went away is left to the drivers that hold it (closed, never
	// deleted), and the next call gives a new one.
	static PlatJackClient& SharedClient(const char* serverName);

	bool Init(void* systemReference) override;
	status_t GetChannels(int32* inputs, int32* outputs) override;
	// The server's size is the only one: minimum, maximum and preferred are all of it.
	status_t GetBufferSize(int32* minimum, int32* maximum, int32* preferred,
		int32* granularity) override;
	// The server's rate is fixed; asking for another fails.
	status_t SetSampleRate(double rate) override;
	status_t GetSampleRate(double* rate) override;
	status_t OutputReady() override { return 0; }
	status_t CreateBuffers(AsioBufferInfo* infos, int32 count, int32 bufferSize,
		const AsioCallbacks* callbacks) override;
	status_t GetChannelInfo(AsioChannelInfo* info) override;
	status_t Start() override;
	status_t Stop() override;
	status_t DisposeBuffers() override;
	status_t ControlPanel() override { return -1; }
	status_t GetSamplePosition(int64* position, int64* systemTime) override;

private:
	static void _Process(void* unused, uint32_t frames);
	static void _Notice(void* unused, uint32_t notices);
	void _ProcessCycle(uint32_t frames);
	void _Detach();

	struct Channel {
		int32 channelNum;
		bool isInput;
		int32 port;  // index among the client's ports of that direction
		float* halves[2];
	};

	PlatJackClient& fClient;
	Channel fChannels[64];
	int32 fChannelCount;
	int32 fBufferSize;
	std::unique_ptr<float[]> fStorage;
	std::atomic<const AsioCallbacks*> fCallbacks;
	int32 fIndex;
	std::atomic<int64> fSamplePosition;
	bool fAttached;
};

// The one driver: the server named by JACK_DEFAULT_SERVER, else the default server; listed only
// when it answers.
class JackDriverList : public AsioDriverList {
public:
	JackDriverList();
	~JackDriverList() override;

	int32 CountDrivers() override;
	status_t GetDriverName(int32 index, char* name, int32 size) override;
	AsioDriver* OpenDriver(int32 index) override;
	void CloseDriver(int32 index) override;
	const char* LastError() const override { return fLastError; }

private:
	char fServerName[64];
	bool fAvailable;
	std::unique_ptr<JackAsioDriver> fDriver;
	char fLastError[192];
};
