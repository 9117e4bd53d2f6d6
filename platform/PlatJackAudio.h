// A JACK client for the driver path: output and input ports, the process callback, and the
// server's notices (shutdown, buffer size, sample rate) delivered on a thread of their own.
#pragma once

#include <atomic>
#include <cstdint>

#include <pthread.h>

#include "PlatAudioClock.h"
#include "PlatMutex.h"

// The server a client talks to when none is named: JACK_DEFAULT_SERVER, else "default".
const char* PlatJackDefaultServerName();

class PlatJackClient {
public:
	// JACK's process thread: every port buffer is valid for this call only. Never block.
	typedef void (*ProcessFunc)(void* cookie, uint32_t frames);
	// The notice thread (not real-time): a mask of the notices that arrived since the last call.
	typedef void (*NoticeFunc)(void* cookie, uint32_t notices);
	// JACK's notification thread, where no server request may be made: a port of the server
	// came or went.
	typedef void (*PortsFunc)(void* cookie);

	enum {
		kNoticeShutdown = 1,
		kNoticeBufferSize = 2,
		kNoticeSampleRate = 4,
	};
	static constexpr int32_t kMaxPorts = 32;
	static constexpr int32_t kPortNameSize = 320;

	PlatJackClient();
	// Closes.
	~PlatJackClient();

	PlatJackClient(const PlatJackClient&) = delete;
	PlatJackClient& operator=(const PlatJackClient&) = delete;

	// Connects to the named server (null: PlatJackDefaultServerName) without starting one. 0, or
	// -1 with LastError set.
	int32_t Open(const char* clientName, const char* serverName, ProcessFunc process,
		NoticeFunc notice, void* cookie);
	// Deactivates, unregisters the ports and leaves the server. A client whose server shut down
	// (IsServerGone) says nothing to libjack: its handle is let go as it is.
	void Close();
	bool IsOpen() const { return fClient != nullptr; }
	// The server shut down under the open client.
	bool IsServerGone() const { return fServerGone.load(); }
	const char* LastError() const { return fLastError; }

	uint32_t SampleRate() const;
	uint32_t BufferSize() const;
	// Asks the server for another buffer size (every client of the server gets it). 0 or -1.
	int32_t RequestBufferSize(uint32_t frames);
	// Ports of the server's sound card (the dummy backend has them too).
	int32_t CountPhysicalPorts(bool playback) const;

	// Before Activate: ports "out_1".. and "in_1"..; 0 or -1.
	int32_t RegisterPorts(int32_t inputs, int32_t outputs);
	void UnregisterPorts();
	int32_t CountOutputs() const { return fOutputCount; }
	int32_t CountInputs() const { return fInputCount; }
	// Process thread only: the port's buffer for this cycle.
	float* OutputBuffer(int32_t index, uint32_t frames);
	const float* InputBuffer(int32_t index, uint32_t frames);
	// The full name ("client:out_1"), "" out of range.
	const char* OutputPortName(int32_t index) const;
	const char* InputPortName(int32_t index) const;

	// Starts the process callbacks and makes the connections of the patch (PlatJackPatch); with
	// connect, output i goes to physical playback port i.
	int32_t Activate(bool connect);
	// Stops them; returns after a running process call has ended.
	void Deactivate();
	bool IsActive() const { return fActive.load(); }
	int32_t Connect(const char* source, const char* destination);
	// Connects output outputIndex to the physical playback port physicalIndex; 0 or -1.
	int32_t ConnectToPhysical(int32_t outputIndex, int32_t physicalIndex);

	// Cycles the server reported as missed (by any client) since the client opened.
	int32_t Xruns() const { return fXruns.load(); }
	// The name the server gave the client (it adds a number when the name is taken).
	const char* ClientName() const;
	// A guest keeps ports of its own on the client (the MIDI ports), so that the program is one
	// client of the server and one process thread wakes each cycle, not one per client. Its
	// process function runs after the client's own in every cycle, on the same thread; its ports
	// function whenever a port of the server comes or goes. Null detaches: it returns once
	// neither is running. The client must stay open while a guest's ports are on it.
	void SetGuest(ProcessFunc process, PortsFunc ports, void* cookie);
	bool HasGuest() const { return fGuestProcess.load() != nullptr; }
	// libjack's handle (jack_client_t) for a guest's own ports; null while closed.
	void* Handle() const { return fClient; }
	// Held by whoever registers or unregisters ports on the client and by the patch's
	// connecting, which libjack does not take side by side from two threads of one client.
	PlatMutex& PortsLock() { return fPortsLock; }

	// Frames the server has processed (its frame clock).
	uint32_t FrameTime() const;
	// The frame time at the start of the cycle being processed. Process callback only.
	uint32_t CycleStartFrame() const;

private:
	static int _Process(uint32_t frames, void* argument);
	static int _BufferSize(uint32_t frames, void* argument);
	static int _SampleRate(uint32_t rate, void* argument);
	static void _Shutdown(void* argument);
	static int _Xrun(void* argument);
	static void _PortRegistered(uint32_t port, int registered, void* argument);
	static void _PortConnected(uint32_t a, uint32_t b, int connect, void* argument);
	static void* _NoticeThread(void* argument);
	void _Post(uint32_t notice);
	// The notice thread: the patch learns and restores its connections.
	void _TendPatch(uint32_t notices, int64_t now, int64_t* learnAt, int64_t* restoreAt,
		int32_t* restoreTries);
	void _ForgetPorts();

	void* fClient;  // jack_client_t
	void* fOutputs[kMaxPorts];
	void* fInputs[kMaxPorts];
	int32_t fOutputCount;
	int32_t fInputCount;
	std::atomic<bool> fActive;
	// Activate and Deactivate: the client and a guest may both start it.
	PlatMutex fActiveLock;
	PlatMutex fPortsLock{true};
	ProcessFunc fProcess;
	NoticeFunc fNotice;
	void* fCookie;
	uint32_t fOpenBufferSize;
	uint32_t fOpenSampleRate;
	std::atomic<uint32_t> fPending;
	std::atomic<bool> fNoticeRunning;
	std::atomic<bool> fServerGone;
	std::atomic<int32_t> fXruns;
	PlatRealtimeSignal fNoticeSignal;
	pthread_t fNoticeThread;
	bool fHasNoticeThread;
	// The guest's process function is read by each cycle, which marks itself busy first; a
	// guest that leaves clears it, then waits for the mark to go.
	std::atomic<ProcessFunc> fGuestProcess;
	std::atomic<void*> fGuestCookie;
	std::atomic<bool> fGuestBusy;
	PlatMutex fGuestPortsLock;
	PortsFunc fGuestPorts;
	void* fGuestPortsCookie;
	char fLastError[160];
};
