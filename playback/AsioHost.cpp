// The driver layer: its command table, opening a driver and creating its buffers, the buffer
// switch with its hand-over to the process function, the driver's messages and the notices.
#include "AsioHost.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/PLooper.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatAudioClock.h"
#include "platform/PlatTime.h"

#include "AsioSampleConversion.h"
#include "JackAsioDriver.h"

// Command drives everything here. Opening a driver settles channels, buffer size and sample rate,
// creates the double buffers, then starts the processing thread and the driver. The driver calls
// back through plain functions whose cookie is the host; each buffer switch is processed on the
// calling thread or handed by index to the processing thread. Processing converts inputs to
// floats, calls the process function and converts its outputs back. fStarted and fProcessing form
// the handshake that lets a stopping thread wait until no block is using the buffers.
static void CopyName(char* destination, size_t size, const char* text)
{
	if (destination == nullptr || size == 0)
		return;
	snprintf(destination, size, "%s", text != nullptr ? text : "");
}

static int32 CountBits(uint32 mask)
{
	int32 count = 0;
	// Each step clears the lowest set bit, so the loop runs once per set bit: 5 (binary 101)
	// becomes 4, then 0, which counts 2.
	for (; mask != 0; mask &= mask - 1)
		count++;
	return count;
}

static void HostBufferSwitch(void* cookie, int32 index, bool directProcess)
{
	((AsioHost*)cookie)->BufferSwitch(index, directProcess);
}

static void HostSampleRateDidChange(void* cookie, double rate)
{
	((AsioHost*)cookie)->SampleRateDidChange(rate);
}

static int32 HostAsioMessage(void* cookie, int32 selector, int32 value, void* message,
	double* option)
{
	return ((AsioHost*)cookie)->AsioMessage(selector, value, message, option);
}

static AsioTime* HostBufferSwitchTimeInfo(void* cookie, AsioTime* time, int32 index,
	bool directProcess)
{
	return ((AsioHost*)cookie)->BufferSwitchTimeInfo(time, index, directProcess);
}

static AsioDriverList* MakeJackDriverList(void*)
{
	return new JackDriverList();
}

// Mask 3 selects channels 0 and 1, matching the two wanted channels each way; _CreateBuffers
// compares the two.
AsioHost::AsioHost() :
	fFactory(MakeJackDriverList),
	fFactoryCookie(nullptr),
	fDriver(nullptr),
	fDriverIndex(-1),
	fInputChannels(0),
	fOutputChannels(0),
	fMinimumSize(0),
	fMaximumSize(0),
	fGranularity(0),
	fBufferSize(0),
	fSampleRate(0.0),
	fWantedInputs(2),
	fWantedOutputs(2),
	fInputMask(3),
	fOutputMask(3),
	fBufferCount(0),
	fTarget{nullptr, nullptr},
	fNoticeTarget(nullptr),
	fSamplePosition(0),
	fPendingIndex(0),
	fEndProcessing(false),
	fLoaded(false),
	fReady(false),
	fProcessing(false),
	fStarted(false),
	fClosed(false)
{
	memset(fBufferInfos, 0, sizeof(fBufferInfos));
	memset(fChannelInfos, 0, sizeof(fChannelInfos));
	memset(fInputFloats, 0, sizeof(fInputFloats));
	memset(fOutputFloats, 0, sizeof(fOutputFloats));
	// The table holds this, and CreateBuffers gets its address, so the host must stay where it is
	// while a driver is open.
	fCallbacks = AsioCallbacks{this, HostBufferSwitch, HostSampleRateDidChange, HostAsioMessage,
		HostBufferSwitchTimeInfo};
	fLastError[0] = '\0';
}

AsioHost::~AsioHost()
{
	_ShutDown();
}

void AsioHost::SetDriverListFactory(AsioDriverListFactory factory, void* cookie)
{
	fFactory = factory != nullptr ? factory : MakeJackDriverList;
	fFactoryCookie = cookie;
}

int32 AsioHost::Command(int32 code, intptr_t argument1, intptr_t argument2)
{
	switch (code) {
		case kAsioInit:
			// The command passes the process target first and the looper second; _Init takes them
			// the other way round.
			_Init((PLooper*)argument2, (const AsioProcessTarget*)argument1);
			return 0;
		case kAsioOpenDriver: {
			if (_OpenDriver((int32)argument1) != 0)
				return -1;
			// The thread and its event must exist before Start: from then on the driver may switch
			// buffers, and a switch that is not direct is dropped while there is no event.
			_StartProcessingThread();
			return fDriver->Start();
		}
		case kAsioCloseDriver:
			_StopAndDispose();
			return 0;
		case kAsioStream:
			// Counting starts one buffer below zero: with 512 frames the first block gets -512 and
			// the second 0. Set before fStarted, because a block reads it once it sees the stream
			// started.
			fSamplePosition = -(int64)fBufferSize;
			fStarted.store(true);
			return 0;
		case kAsioStopStream:
			// Only processing ends here; the driver keeps running and its buffer switches return
			// early. The wait covers a block that had already passed the fStarted test.
			fStarted.store(false);
			while (fProcessing.load())
				PlatSleepUntilMonotonic(PlatMonotonicMicroseconds() + 100);
			return 0;
		case kAsioShutDown:
			_ShutDown();
			return 0;
		case kAsioControlPanel:
			if (fDriver != nullptr)
				return fDriver->ControlPanel();
			_Alert("Driver is not active", "ASIO Control Panel");
			return 0;
		case kAsioDriverCount:
			return fDrivers ? fDrivers->CountDrivers() : 0;
		case kAsioDriverName: {
			char* name = (char*)argument2;
			int32 index = (int32)argument1;
			if (fDrivers && index >= 0 && index < fDrivers->CountDrivers()
				&& fDrivers->GetDriverName(index, name, kAsioDriverNameSize) == 0)
				return 0;
			CopyName(name, kAsioDriverNameSize, "Out Of Range");
			return -1;
		}
		case kAsioBufferSize:
			// Any nonzero size is only a wish until _OpenDriver checks it against the driver's
			// range. Size 0 makes this a query, with argument2 choosing the value.
			if (argument1 != 0) {
				fBufferSize = (int32)argument1;
				return 0;
			}
			switch (argument2) {
				case 0:
					return fBufferSize;
				case 1:
					return fMinimumSize;
				case 2:
					return fMaximumSize;
				case 3:
					return fGranularity;
				default:
					return 0;
			}
		case kAsioSampleRate:
			if (argument1 == 0) {
				if (argument2 != 0)
					*(float*)argument2 = (float)fSampleRate;
				return 0;
			}
			fSampleRate = (double)(uint32)argument1;
			if (fDriver != nullptr) {
				fDriver->SetSampleRate(fSampleRate);
				// Read back because the driver has the last word on the rate.
				fDriver->GetSampleRate(&fSampleRate);
			}
			return 0;
		case kAsioChannelCounts: {
			int32* inputs = (int32*)argument1;
			int32* outputs = (int32*)argument2;
			if (fDriver == nullptr) {
				if (inputs != nullptr)
					*inputs = 0;
				if (outputs != nullptr)
					*outputs = 0;
				return -1;
			}
			if (inputs != nullptr)
				*inputs = fInputChannels;
			if (outputs != nullptr)
				*outputs = fOutputChannels;
			return 0;
		}
		case kAsioOutputChannelName:
		case kAsioInputChannelName: {
			char* name = (char*)argument2;
			if (name == nullptr)
				return 0;
			// Emptied first, so that a missing driver or a failed query leaves "" rather than the
			// caller's old text.
			name[0] = '\0';
			if (fDriver == nullptr)
				return 0;
			AsioChannelInfo info;
			memset(&info, 0, sizeof(info));
			info.channel = (int32)argument1;
			info.isInput = code == kAsioInputChannelName ? 1 : 0;
			if (fDriver->GetChannelInfo(&info) == 0) {
				// A driver may fill the whole array without a terminator.
				info.name[sizeof(info.name) - 1] = '\0';
				CopyName(name, sizeof(info.name), info.name);
			}
			return 0;
		}
		case kAsioChannelMasks:
			// The masks take effect when buffers are next created. Mask 12 (binary 1100) picks
			// channels 2 and 3 and makes the wanted count 2.
			fInputMask = (uint32)argument1;
			fOutputMask = (uint32)argument2;
			fWantedInputs = CountBits(fInputMask);
			fWantedOutputs = CountBits(fOutputMask);
			return 0;
		case kAsioClearRequests:
			fBufferSize = 0;
			fSampleRate = 0.0;
			return 0;
		default:
			return 0;
	}
}

void AsioHost::_Init(PLooper* noticeTarget, const AsioProcessTarget* target)
{
	// A null target keeps the process function set earlier, whereas the notice target is replaced
	// even by null.
	if (target != nullptr)
		fTarget = *target;
	fNoticeTarget = noticeTarget;
	// An existing list survives a repeated init; only _ShutDown drops it, and the init after that
	// calls the factory again.
	if (!fDrivers)
		fDrivers.reset(fFactory(fFactoryCookie));
	fClosed = false;
}

// #pragma mark - Opening

int32 AsioHost::_OpenDriver(int32 index)
{
	fLastError[0] = '\0';
	if (fLoaded)
		_StopAndDispose();
	fReady = false;
	fDriverIndex = index;
	fDriver = fDrivers ? fDrivers->OpenDriver(index) : nullptr;
	if (fDriver == nullptr) {
		CopyName(fLastError, sizeof(fLastError), fDrivers ? fDrivers->LastError() : "No drivers.");
		if (fLastError[0] == '\0')
			CopyName(fLastError, sizeof(fLastError), "The driver could not be loaded.");
		fDriverIndex = -1;
		return -1;
	}
	// fLoaded means the list has the driver open and must close it; fReady, set further down,
	// means Init succeeded and Stop may be called.
	fLoaded = true;
	if (!fDriver->Init(fNoticeTarget)) {
		CopyName(fLastError, sizeof(fLastError), "The driver could not be initialised.");
		fReady = false;
		fDrivers->CloseDriver(index);
		fLoaded = false;
		fDriver = nullptr;
		fDriverIndex = -1;
		return -1;
	}
	fReady = true;

	bool ok = true;
	if (fDriver->GetChannels(&fInputChannels, &fOutputChannels) != 0) {
		_Alert("getChannels failed", "ASIO Error");
		ok = false;
	}
	if (ok) {
		// Both counts are held to 32, the number of mask bits and float pointers; 32 inputs and 32
		// outputs just fill the 64 buffer slots.
		fInputChannels = fInputChannels < 0 ? 0
			: fInputChannels > kMaxChannels ? kMaxChannels
											: fInputChannels;
		fOutputChannels = fOutputChannels < 0 ? 0
			: fOutputChannels > kMaxChannels  ? kMaxChannels
											  : fOutputChannels;
		int32 preferred = 0;
		if (fDriver->GetBufferSize(&fMinimumSize, &fMaximumSize, &preferred, &fGranularity) != 0) {
			_Alert("getBufferSize failed", "ASIO Error");
			ok = false;
		} else {
			// The wanted size is kept only when it is one of the sizes the driver allows.
			bool allowed = false;
			// With sizes 64 to 1024 in steps of 64, a wanted 256 is found on the fourth step,
			// while 300 gives way to the preferred size. The loop needs a positive step to end;
			// any other granularity also takes the preferred size.
			if (fGranularity > 0 && fMinimumSize < fMaximumSize) {
				for (int32 size = fMinimumSize; size <= fMaximumSize && !allowed;
					 size += fGranularity)
					allowed = size == fBufferSize;
			}
			if (!allowed)
				fBufferSize = preferred;
		}
	}
	if (ok) {
		fDriver->SetSampleRate(fSampleRate);
		fDriver->GetSampleRate(&fSampleRate);
		fDriver->OutputReady();
	}
	if (_CreateBuffers() != 0)
		_Alert("Failed to create buffers", "ASIO Error");
	return 0;
}

// Fills the slots with all selected inputs first, then the outputs, so output i sits in slot
// fWantedInputs + i; _ProcessBuffers relies on that order.
int32 AsioHost::_CreateBuffers()
{
	fBufferCount = 0;
	int32 inputs = 0;
	int32 outputs = 0;
	for (int32 i = 0; i < fInputChannels && i < kMaxChannels; i++) {
		if ((fInputMask & (1u << i)) == 0)
			continue;
		fBufferInfos[fBufferCount++] = AsioBufferInfo{1, i, {nullptr, nullptr}};
		inputs++;
	}
	for (int32 i = 0; i < fOutputChannels && i < kMaxChannels; i++) {
		if ((fOutputMask & (1u << i)) == 0)
			continue;
		fBufferInfos[fBufferCount++] = AsioBufferInfo{0, i, {nullptr, nullptr}};
		outputs++;
	}
	// A device with one input under mask 3 yields one slot, so the wanted count drops from 2 to 1
	// to match.
	if (fWantedInputs > fInputChannels)
		fWantedInputs = fInputChannels;
	if (fWantedOutputs > fOutputChannels)
		fWantedOutputs = fOutputChannels;
	// Catches masks that point past the device's channels: mask 12 on a two-channel device selects
	// none while 2 are wanted.
	if (inputs != fWantedInputs || outputs != fWantedOutputs || fBufferSize < 1) {
		fBufferCount = 0;
		return -1;
	}
	status_t result = fDriver->CreateBuffers(fBufferInfos, fBufferCount, fBufferSize, &fCallbacks);
	if (result != 0) {
		fBufferCount = 0;
		return result;
	}
	for (int32 i = 0; i < fBufferCount; i++) {
		fChannelInfos[i].channel = fBufferInfos[i].channelNum;
		fChannelInfos[i].isInput = fBufferInfos[i].isInput;
		// The type reported here selects the sample conversion for the slot.
		result = fDriver->GetChannelInfo(&fChannelInfos[i]);
		if (result != 0)
			break;
	}
	// One zeroed allocation holds every channel in turn. With 2 inputs, 2 outputs and 512 frames
	// it is 2048 floats, and the outputs begin at 1024 and 1536.
	fFloats.reset(
		new (std::nothrow) float[(size_t)(fWantedInputs + fWantedOutputs) * fBufferSize]());
	if (!fFloats)
		return -1;
	for (int32 i = 0; i < fWantedInputs; i++)
		fInputFloats[i] = fFloats.get() + (size_t)i * fBufferSize;
	for (int32 i = 0; i < fWantedOutputs; i++)
		fOutputFloats[i] = fFloats.get() + (size_t)(fWantedInputs + i) * fBufferSize;
	return result;
}

// #pragma mark - Closing

// Cleared before waiting: a buffer switch marks itself processing before it tests started, so
// after this returns none is inside the buffers.
void AsioHost::_StopAndDispose()
{
	if (fReady) {
		fStarted.store(false);
		fDriver->Stop();
		while (fProcessing.load())
			SnoozeMicroseconds(10000);
	}
	// The thread is joined before disposal, since _ProcessBuffers uses the driver, its buffers and
	// the float arrays.
	_StopProcessingThread();
	if (fLoaded)
		_DisposeDriver();
	fReady = false;
	fLoaded = false;
}

void AsioHost::_DisposeDriver()
{
	if (fDriver != nullptr) {
		fDriver->DisposeBuffers();
		fDrivers->CloseDriver(fDriverIndex);
	}
	fFloats.reset();
	// These pointers led into the block just freed.
	memset(fInputFloats, 0, sizeof(fInputFloats));
	memset(fOutputFloats, 0, sizeof(fOutputFloats));
	fBufferCount = 0;
	fDriver = nullptr;
	fDriverIndex = -1;
}

// May run twice, as when the destructor follows kAsioShutDown: each step does nothing once its
// object is gone.
void AsioHost::_ShutDown()
{
	// A driver still loaded goes first: the list owns it.
	if (fLoaded)
		_StopAndDispose();
	_StopProcessingThread();
	fDrivers.reset();
	fClosed = true;
}

// #pragma mark - Processing

void AsioHost::BufferSwitch(int32 index, bool directProcess)
{
	// The flags stay 0 when the driver gives no position, which makes DevicePosition answer false.
	AsioTime time{0, 0, 0};
	if (fDriver != nullptr
		&& fDriver->GetSamplePosition(&time.samplePosition, &time.systemTime) == 0)
		time.flags = kAsioSystemTimeValid | kAsioSamplePositionValid;
	BufferSwitchTimeInfo(&time, index, directProcess);
}

AsioTime* AsioHost::BufferSwitchTimeInfo(AsioTime* time, int32 index, bool directProcess)
{
	const bool known = time != nullptr && (time->flags & kAsioSamplePositionValid) != 0;
	if (known)
		fDevicePosition.store(time->samplePosition, std::memory_order_relaxed);
	// Released after the position is stored, so a reader that sees the flag set also sees that
	// position.
	fDevicePositionKnown.store(known, std::memory_order_release);
	if (directProcess) {
		_ProcessBuffers(index);
	} else if (fEvent) {
		// Stored before the signal, so the woken thread finds it. There is one slot and no queue:
		// a later switch replaces an index not yet taken.
		fPendingIndex.store(index);
		fEvent->Signal();
	}
	return nullptr;
}

// The driver's audio thread (or the processing thread).
void AsioHost::_ProcessBuffers(int32 index)
{
	// This store and the fStarted test keep the default sequentially consistent order. With a
	// weaker one, a stopping thread could read false here while this thread still read the old
	// fStarted.
	fProcessing.store(true);
	if (!fStarted.load() || index < 0 || index > 1 || !fFloats) {
		fProcessing.store(false);
		return;
	}
	for (int32 i = 0; i < fWantedInputs; i++)
		AsioInputToFloat(fChannelInfos[i].type, fBufferInfos[i].buffers[index], fInputFloats[i],
			fBufferSize);
	// Without a process function the output arrays go out as they stand, zeroed since creation.
	if (fTarget.process != nullptr) {
		fTarget.process(fTarget.cookie, fInputFloats, fOutputFloats, fWantedInputs, fWantedOutputs,
			fBufferSize, fSamplePosition);
	}
	for (int32 i = 0; i < fWantedOutputs; i++) {
		int32 slot = fWantedInputs + i;
		FloatToAsioOutput(fChannelInfos[slot].type, fOutputFloats[i],
			fBufferInfos[slot].buffers[index], fBufferSize);
	}
	fDriver->OutputReady();
	// Advanced after the call, so the process function is given the position of the block's first
	// frame.
	fSamplePosition += fBufferSize;
	// Cleared last: a stopping thread may free the buffers as soon as it reads false.
	fProcessing.store(false);
}

void AsioHost::_StartProcessingThread()
{
	_StopProcessingThread();
	// Made before the thread, which waits on it at once.
	fEvent.reset(new PlatRealtimeSignal());
	fEndProcessing.store(false);
	fProcessingThread.reset(new PThread("AsioProcessing", _ProcessingMain, 120, this));
	fProcessingThread->Resume();
}

void AsioHost::_StopProcessingThread()
{
	if (!fProcessingThread)
		return;
	// Set before the signal; a thread woken with the flag still clear would process a block and
	// wait again. The event is freed only after the thread has ended.
	fEndProcessing.store(true);
	fEvent->Signal();
	int32 exitCode = 0;
	fProcessingThread->WaitFor(&exitCode);
	fProcessingThread.reset();
	fEvent.reset();
}

int32 AsioHost::_ProcessingMain(void* argument)
{
	SetThreadName("AsioProcessing");
	AsioHost* host = (AsioHost*)argument;
	while (true) {
		host->fEvent->Wait(-1);
		if (host->fEndProcessing.load())
			break;
		host->_ProcessBuffers(host->fPendingIndex.load());
	}
	return 0;
}

// #pragma mark - Driver messages and notices

void AsioHost::SampleRateDidChange(double rate)
{
	(void)rate;
	// Only the fact of the change is passed on; the notice carries no rate.
	_Notice(kAsioNoticeSampleRateChange);
}

int32 AsioHost::AsioMessage(int32 selector, int32 value, void* message, double* option)
{
	(void)message;
	(void)option;
	switch (selector) {
		case kAsioSelectorSupported:
			// Support is claimed for the whole range between these two selectors, so it depends on
			// their numeric order.
			return value >= kAsioEngineVersion && value <= kAsioSupportsTimeInfo ? 1 : 0;
		case kAsioEngineVersion:
			return 2;
		case kAsioResetRequest:
			// Only posted: acting on it here would tear the driver down inside its own call.
			_Notice(kAsioNoticeResetRequest);
			return 1;
		case kAsioBufferSizeChange:
			_Notice(kAsioNoticeBufferSizeChange);
			return 1;
		case kAsioResyncRequest:
		case kAsioLatenciesChanged:
		case kAsioSupportsTimeInfo:
			return 1;
		default:
			return 0;
	}
}

// A driver thread that is not the audio thread: the notice goes out as a message.
void AsioHost::_Notice(int32 what)
{
	if (fNoticeTarget != nullptr)
		fNoticeTarget->PostWhat((uint32)what);
}

void AsioHost::_Alert(const char* text, const char* title)
{
	// Kept even without a notice target, so LastError can still tell what happened.
	CopyName(fLastError, sizeof(fLastError), text);
	if (fNoticeTarget != nullptr)
		fNoticeTarget->PostTypedMessage(FourCC('A', 'l', 'r', 't'), "s:msg", text, "s:title",
			title);
}
