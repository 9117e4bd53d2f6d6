// JACK MIDI ports: one output and one input port, on a client of their own or on the program's
// sound client, connected to the port chosen among the other clients' MIDI ports, and to
// whatever the user connects by hand.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <pthread.h>
#include <semaphore.h>

#include <jack/jack.h>

#include "PlatMidiPort.h"
#include "PlatMutex.h"

class PlatJackClient;

// Entries between one writer and one reader thread, without locks.
template <typename Entry>
class PlatMidiRing {
public:
	static constexpr uint32_t kSize = 4096;

	bool Write(const Entry& entry)
	{
		const uint32_t write = fWrite.load(std::memory_order_relaxed);
		const uint32_t next = (write + 1) % kSize;
		if (next == fRead.load(std::memory_order_acquire))
			return false;
		fEntries[write] = entry;
		fWrite.store(next, std::memory_order_release);
		return true;
	}
	// The oldest entry, left in the ring.
	bool Peek(Entry* entry) const
	{
		const uint32_t read = fRead.load(std::memory_order_relaxed);
		if (read == fWrite.load(std::memory_order_acquire))
			return false;
		*entry = fEntries[read];
		return true;
	}
	// Drops the oldest entry (after a Peek that found it).
	void Drop()
	{
		const uint32_t read = fRead.load(std::memory_order_relaxed);
		fRead.store((read + 1) % kSize, std::memory_order_release);
	}
	bool Read(Entry* entry)
	{
		if (!Peek(entry))
			return false;
		Drop();
		return true;
	}

private:
	Entry fEntries[kSize] = {};
	std::atomic<uint32_t> fRead{0};
	std::atomic<uint32_t> fWrite{0};
};

class PlatJackMidi : public PlatMidiBackend {
public:
	// Opens a client on the named server (null: the default server) without starting one.
	PlatJackMidi(const char* clientName, const char* serverName);
	// The ports on the host's client, whose process cycle and port notices carry them: the
	// program is then one client of the server. Activates the host; the host stays open while
	// this object lives.
	explicit PlatJackMidi(PlatJackClient* host);
	~PlatJackMidi() override;

	PlatJackMidi(const PlatJackMidi&) = delete;
	PlatJackMidi& operator=(const PlatJackMidi&) = delete;

	bool IsConnected() const { return fClient != nullptr; }
	// The client the ports are guests of; null when they are on a client of their own.
	PlatJackClient* Host() const { return fHost; }
	// Our own ports' full names ("client:midi_out", "client:midi_in").
	std::string OutputPortName() const;
	std::string InputPortName() const;
	uint32_t SampleRate() const;

	// Outputs are the other clients' MIDI input ports, inputs their MIDI output ports, listed
	// by their full JACK names.
	int32_t CountOutputs() override;
	bool OutputName(int32_t index, char* name, size_t size) override;
	int32_t CountInputs() override;
	bool InputName(int32_t index, char* name, size_t size) override;
	PlatMidiOutput* OpenOutput(int32_t index) override;
	PlatMidiInput* OpenInput(int32_t index, PlatMidiReceiveFunc receive, void* cookie) override;

	// Our output port sends to every port connected to it, chosen or connected by hand; what
	// arrives at our input port goes to the open input's receiver, else to this one.
	PlatMidiOutput* OwnOutput() override;
	void SetOwnInputReceiver(PlatMidiReceiveFunc receive, void* cookie) override;
	void SetPortsChangedCallback(PlatMidiPortsChangedFunc callback, void* cookie) override;

private:
	class Output;
	class Input;
	friend class Output;
	friend class Input;

	// A message for the output port: at once, or at a frame of the server's frame time.
	struct Outgoing {
		uint32_t message;
		uint32_t frame;
		bool timed;
	};

	bool _RegisterPorts(jack_client_t* client);
	void _StartInputThread(jack_client_t* client);
	bool _PortAt(bool wantInputs, int32_t index, std::string* name);
	int32_t _CountPorts(bool wantInputs);
	bool _Send(uint32_t message, bool timed, uint64_t frame);
	void _Reconnect();
	static int _Process(jack_nframes_t frames, void* argument);
	static void _PortRegistered(jack_port_id_t port, int registered, void* argument);
	static void _GuestProcess(void* argument, uint32_t frames);
	static void _GuestPorts(void* argument);
	static void* _InputMain(void* argument);

	jack_client_t* fClient = nullptr;
	// The client the ports are guests of; null when the client is our own.
	PlatJackClient* fHost = nullptr;
	// The server's sample rate when the client opened.
	uint32_t fRate = 0;
	jack_port_t* fOutPort = nullptr;
	jack_port_t* fInPort = nullptr;
	// Outgoing messages: many senders (under the send lock), one reader (the process callback).
	PlatMidiRing<Outgoing> fOutRing;
	PlatMutex fSendLock;
	// Incoming messages with the time each was played at: written by the process callback, read
	// by the input thread.
	struct Incoming {
		uint32_t message;
		uint32_t frame;
		int64_t playedMicros;
	};
	PlatMidiRing<Incoming> fInRing;
	sem_t fInSignal{};
	pthread_t fInThread{};
	bool fInThreadRunning = false;
	std::atomic<bool> fQuit{false};
	std::atomic<bool> fPortsChanged{false};
	PlatMutex fReceiveLock;
	PlatMidiReceiveFunc fReceive = nullptr;
	void* fCookie = nullptr;
	PlatMidiReceiveFunc fOwnReceive = nullptr;
	void* fOwnCookie = nullptr;
	PlatMidiPortsChangedFunc fPortsCallback = nullptr;
	void* fPortsCookie = nullptr;
	// The ports asked for, connected again whenever they come back; under the connect lock.
	PlatMutex fConnectLock;
	std::string fOutTarget;
	std::string fInSource;
	PlatMidiOutput* fOwnOutput = nullptr;
};
