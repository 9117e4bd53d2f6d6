// The JACK driver: double-buffer halves per channel copied to and from the JACK ports each cycle.
#include "JackAsioDriver.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/PlatJackPatch.h"
#include "platform/PlatMutex.h"
#include "platform/PlatThread.h"
#include "platform/PlatTime.h"

// The driver attached to the shared client's callbacks, and the hand-over between the process
// thread and a driver that detaches: the process thread marks itself busy before it looks at
// the driver, a detaching driver clears it before it waits for the mark to go.
static std::atomic<JackAsioDriver*> sAttached{nullptr};
static std::atomic<bool> sProcessBusy{false};
// Closed while ports are registered or unregistered: the process thread then leaves them alone.
static std::atomic<bool> sPortsOpen{true};
// Serialises notice delivery with detaching.
static PlatMutex sNoticeMutex;
static PlatMutex sClientMutex;
static PlatJackClient* sClient = nullptr;
static char sClientServer[64];
// Clients whose server went away, and clients left to the guests on them when another server
// was asked for; never deleted (nor is the list).
static std::vector<PlatJackClient*>* sGoneClients = new std::vector<PlatJackClient*>();

// The command thread: no process cycle touches the ports until OpenPorts.
static void ClosePorts()
{
	sPortsOpen.store(false);
	while (sProcessBusy.load())
		PlatSleepMilliseconds(0);
}

static void OpenPorts()
{
	sPortsOpen.store(true);
}

PlatJackClient& JackAsioDriver::SharedClient(const char* serverName)
{
	PlatMutexLocker locker(sClientMutex);
	if (sClient != nullptr && sClient->IsOpen() && sClient->IsServerGone()) {
		// Its server went away: the client is closed without a word to libjack and kept, since
		// libjack holds its address for the callbacks and drivers of the gone server may still
		// hold it. The next server gets a client of its own.
		sClient->Close();
		sGoneClients->push_back(sClient);
		sClient = nullptr;
	}
	if (sClient == nullptr)
		sClient = new PlatJackClient();
	if (serverName == nullptr || serverName[0] == '\0')
		serverName = PlatJackDefaultServerName();
	if (!sClient->IsOpen() || strcmp(sClientServer, serverName) != 0) {
		if (sClient->IsOpen() && sClient->HasGuest()) {
			// The MIDI ports live on it: it stays theirs, and the other server gets a client of
			// its own.
			sGoneClients->push_back(sClient);
			sClient = new PlatJackClient();
		}
		// Another server, or the server went away: only then is the client closed.
		sClient->Close();
		if (sClient->Open("Melvanta", serverName, _Process, _Notice, nullptr) == 0)
			snprintf(sClientServer, sizeof(sClientServer), "%s", serverName);
	}
	return *sClient;
}

JackAsioDriver::JackAsioDriver(const char* serverName) :
	fClient(SharedClient(serverName)),
	fChannelCount(0),
	fBufferSize(0),
	fCallbacks(nullptr),
	fIndex(0),
	fSamplePosition(0),
	fAttached(false)
{
	memset(fChannels, 0, sizeof(fChannels));
}

JackAsioDriver::~JackAsioDriver()
{
	Stop();
	DisposeBuffers();
}

bool JackAsioDriver::Init(void* systemReference)
{
	(void)systemReference;
	return fClient.IsOpen();
}

status_t JackAsioDriver::GetChannels(int32* inputs, int32* outputs)
{
	if (!fClient.IsOpen())
		return -1;
	int32 playback = fClient.CountPhysicalPorts(true);
	int32 capture = fClient.CountPhysicalPorts(false);
	if (inputs != nullptr)
		*inputs = capture;
	if (outputs != nullptr)
		*outputs = playback < 2 ? 2 : playback;
	return 0;
}

status_t JackAsioDriver::GetBufferSize(int32* minimum, int32* maximum, int32* preferred,
	int32* granularity)
{
	if (!fClient.IsOpen())
		return -1;
	int32 size = (int32)fClient.BufferSize();
	if (minimum != nullptr)
		*minimum = size;
	if (maximum != nullptr)
		*maximum = size;
	if (preferred != nullptr)
		*preferred = size;
	if (granularity != nullptr)
		*granularity = 0;
	return 0;
}

status_t JackAsioDriver::SetSampleRate(double rate)
{
	if (!fClient.IsOpen())
		return -1;
	return rate == (double)fClient.SampleRate() ? 0 : -1;
}

status_t JackAsioDriver::GetSampleRate(double* rate)
{
	if (!fClient.IsOpen() || rate == nullptr)
		return -1;
	*rate = (double)fClient.SampleRate();
	return 0;
}

status_t JackAsioDriver::CreateBuffers(AsioBufferInfo* infos, int32 count, int32 bufferSize,
	const AsioCallbacks* callbacks)
{
	DisposeBuffers();
	if (!fClient.IsOpen() || infos == nullptr || count < 1 || count > 64 || bufferSize < 1
		|| bufferSize > 65536 || callbacks == nullptr)
		return -1;
	int32 inputs = 0;
	int32 outputs = 0;
	for (int32 i = 0; i < count; i++) {
		if (infos[i].isInput)
			inputs++;
		else
			outputs++;
	}
	if (inputs > PlatJackClient::kMaxPorts || outputs > PlatJackClient::kMaxPorts)
		return -1;
	ClosePorts();
	int32 registered = fClient.RegisterPorts(inputs, outputs);
	OpenPorts();
	if (registered != 0)
		return -1;
	fStorage.reset(new (std::nothrow) float[(size_t)count * 2 * bufferSize]());
	if (!fStorage) {
		ClosePorts();
		fClient.UnregisterPorts();
		OpenPorts();
		return -1;
	}
	int32 input = 0;
	int32 output = 0;
	for (int32 i = 0; i < count; i++) {
		Channel& channel = fChannels[i];
		channel.channelNum = infos[i].channelNum;
		channel.isInput = infos[i].isInput != 0;
		channel.port = channel.isInput ? input++ : output++;
		channel.halves[0] = fStorage.get() + (size_t)(2 * i) * bufferSize;
		channel.halves[1] = fStorage.get() + (size_t)(2 * i + 1) * bufferSize;
		infos[i].buffers[0] = channel.halves[0];
		infos[i].buffers[1] = channel.halves[1];
	}
	fChannelCount = count;
	fBufferSize = bufferSize;
	fIndex = 0;
	fCallbacks = callbacks;
	return 0;
}

status_t JackAsioDriver::GetChannelInfo(AsioChannelInfo* info)
{
	if (info == nullptr || !fClient.IsOpen())
		return -1;
	int32 count = info->isInput ? fClient.CountPhysicalPorts(false) : 32;
	if (info->channel < 0 || info->channel >= (count > 32 ? 32 : count))
		return -1;
	info->isActive = 0;
	info->channelGroup = 0;
	info->type = kAsioFloat32LSB;
	snprintf(info->name, sizeof(info->name), "%s_%d", info->isInput ? "capture" : "playback",
		(int)(info->channel + 1));
	// A channel in use is named by its port, which other JACK clients connect to.
	for (int32 i = 0; i < fChannelCount; i++) {
		const Channel& channel = fChannels[i];
		if (channel.channelNum != info->channel || channel.isInput != (info->isInput != 0))
			continue;
		info->isActive = 1;
		snprintf(info->name, sizeof(info->name), "%s",
			channel.isInput ? fClient.InputPortName(channel.port)
							: fClient.OutputPortName(channel.port));
	}
	return 0;
}

status_t JackAsioDriver::Start()
{
	if (!fClient.IsOpen() || fChannelCount == 0)
		return -1;
	if (fClient.Activate(false) != 0)
		return -1;
	// The sound card's outputs only until the user's patch is known; it is made by the client.
	for (int32 i = 0; i < fChannelCount && !PlatJackPatch::Shared().IsKnown(); i++) {
		if (!fChannels[i].isInput)
			fClient.ConnectToPhysical(fChannels[i].port, fChannels[i].channelNum);
	}
	JackAsioDriver* expected = nullptr;
	if (!sAttached.compare_exchange_strong(expected, this) && expected != this)
		return -1;
	fAttached = true;
	return 0;
}

// Returns once no process cycle is inside this driver.
void JackAsioDriver::_Detach()
{
	if (!fAttached)
		return;
	PlatMutexLocker locker(sNoticeMutex);
	JackAsioDriver* expected = this;
	sAttached.compare_exchange_strong(expected, nullptr);
	while (sProcessBusy.load())
		PlatSleepMilliseconds(0);
	fAttached = false;
}

status_t JackAsioDriver::Stop()
{
	_Detach();
	return 0;
}

status_t JackAsioDriver::DisposeBuffers()
{
	_Detach();
	if (fChannelCount > 0) {
		ClosePorts();
		fClient.UnregisterPorts();
		OpenPorts();
	}
	fCallbacks = nullptr;
	fChannelCount = 0;
	fStorage.reset();
	return 0;
}

status_t JackAsioDriver::GetSamplePosition(int64* position, int64* systemTime)
{
	if (position != nullptr)
		*position = fSamplePosition.load(std::memory_order_relaxed);
	if (systemTime != nullptr)
		*systemTime = PlatMonotonicMicroseconds();
	return 0;
}

// JACK's process thread: the attached driver's cycle; without one the ports stay silent.
void JackAsioDriver::_Process(void*, uint32_t frames)
{
	// A server without real-time scheduling gives its clients' threads none: the engine's
	// device thread asks for it once, where the system grants it.
	thread_local bool tRealtimeAsked = false;
	if (!tRealtimeAsked) {
		tRealtimeAsked = true;
		(void)PlatEnsureCurrentThreadRealtime();
	}
	sProcessBusy.store(true);
	JackAsioDriver* driver = sAttached.load();
	if (!sPortsOpen.load()) {
		// Ports are changing; this one cycle keeps what the ports hold.
	} else if (driver != nullptr) {
		driver->_ProcessCycle(frames);
	} else if (sClient != nullptr) {
		for (int32 i = 0; i < sClient->CountOutputs(); i++) {
			float* out = sClient->OutputBuffer(i, frames);
			if (out != nullptr)
				memset(out, 0, (size_t)frames * sizeof(float));
		}
	}
	sProcessBusy.store(false);
}

// A cycle of another length than the buffers (the server changed it and the host has not
// re-opened yet) plays silence.
void JackAsioDriver::_ProcessCycle(uint32_t frames)
{
	JackAsioDriver* driver = this;
	const AsioCallbacks* callbacks = driver->fCallbacks;
	bool usable = callbacks != nullptr && (int32)frames == driver->fBufferSize;
	int32 index = driver->fIndex;
	for (int32 i = 0; i < driver->fChannelCount && usable; i++) {
		Channel& channel = driver->fChannels[i];
		if (channel.isInput) {
			const float* in = driver->fClient.InputBuffer(channel.port, frames);
			if (in != nullptr)
				memcpy(channel.halves[index], in, (size_t)frames * sizeof(float));
		} else {
			memset(channel.halves[index], 0, (size_t)frames * sizeof(float));
		}
	}
	if (usable) {
		// The cycle's place on the server's frame clock, which MIDI ports share; it wraps
		// around in 32 bits, the position does not.
		const int64 previous = driver->fSamplePosition.load(std::memory_order_relaxed);
		const uint32_t start = driver->fClient.CycleStartFrame();
		int64 position = (previous & ~(int64)0xFFFFFFFF) + (int64)start;
		if (start < (uint32_t)previous)
			position += (int64)1 << 32;
		driver->fSamplePosition.store(position, std::memory_order_relaxed);
		callbacks->bufferSwitch(callbacks->cookie, index, true);
	}
	for (int32 i = 0; i < driver->fChannelCount; i++) {
		Channel& channel = driver->fChannels[i];
		if (channel.isInput)
			continue;
		float* out = driver->fClient.OutputBuffer(channel.port, frames);
		if (out == nullptr)
			continue;
		if (usable)
			memcpy(out, channel.halves[index], (size_t)frames * sizeof(float));
		else
			memset(out, 0, (size_t)frames * sizeof(float));
	}
	if (usable)
		driver->fIndex = index ^ 1;
}

// The client's notice thread: to the attached driver's host.
void JackAsioDriver::_Notice(void*, uint32_t notices)
{
	PlatMutexLocker locker(sNoticeMutex);
	JackAsioDriver* driver = sAttached.load();
	if (driver == nullptr)
		return;
	const AsioCallbacks* callbacks = driver->fCallbacks;
	if (callbacks == nullptr)
		return;
	if ((notices & PlatJackClient::kNoticeShutdown) != 0)
		callbacks->asioMessage(callbacks->cookie, kAsioResetRequest, 0, nullptr, nullptr);
	if ((notices & PlatJackClient::kNoticeBufferSize) != 0)
		callbacks->asioMessage(callbacks->cookie, kAsioBufferSizeChange,
			(int32)driver->fClient.BufferSize(), nullptr, nullptr);
	if ((notices & PlatJackClient::kNoticeSampleRate) != 0)
		callbacks->sampleRateDidChange(callbacks->cookie, (double)driver->fClient.SampleRate());
}

JackDriverList::JackDriverList() : fAvailable(false)
{
	snprintf(fServerName, sizeof(fServerName), "%s", PlatJackDefaultServerName());
	fLastError[0] = '\0';
	// Listed only when the server answers now.
	PlatJackClient& client = JackAsioDriver::SharedClient(fServerName);
	fAvailable = client.IsOpen();
	if (!fAvailable)
		snprintf(fLastError, sizeof(fLastError), "%s", client.LastError());
}

JackDriverList::~JackDriverList() = default;

int32 JackDriverList::CountDrivers()
{
	return fAvailable ? 1 : 0;
}

status_t JackDriverList::GetDriverName(int32 index, char* name, int32 size)
{
	if (index != 0 || !fAvailable || name == nullptr || size < 1)
		return -1;
	snprintf(name, (size_t)size, "%s", fServerName);
	return 0;
}

AsioDriver* JackDriverList::OpenDriver(int32 index)
{
	if (index != 0 || !fAvailable) {
		snprintf(fLastError, sizeof(fLastError), "There is no JACK server to open.");
		return nullptr;
	}
	fDriver.reset(new JackAsioDriver(fServerName));
	if (fDriver->InitCheck() != P_OK) {
		snprintf(fLastError, sizeof(fLastError), "%s", fDriver->LastError());
		fDriver.reset();
		return nullptr;
	}
	return fDriver.get();
}

void JackDriverList::CloseDriver(int32 index)
{
	(void)index;
	fDriver.reset();
}
