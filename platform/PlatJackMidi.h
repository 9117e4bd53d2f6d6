// JACK MIDI ports: one client of our own with one output and one input port, connected to the
// port chosen among the other clients' MIDI ports.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <pthread.h>
#include <semaphore.h>

#include <jack/jack.h>

#include "PlatMidiPort.h"
#include "PlatMutex.h"

// Short messages between one writer and one reader thread, without locks.
class PlatMidiMessageRing {
public:
	static constexpr uint32_t kSize = 4096;

	bool Write(uint32_t message);
	bool Read(uint32_t* message);

private:
	uint32_t fMessages[kSize] = {};
	std::atomic<uint32_t> fRead{0};
	std::atomic<uint32_t> fWrite{0};
};

class PlatJackMidi : public PlatMidiBackend {
public:
	// Opens a client on the named server (null: the default server) without starting one.
	PlatJackMidi(const char* clientName, const char* serverName);
	~PlatJackMidi() override;

	PlatJackMidi(const PlatJackMidi&) = delete;
	PlatJackMidi& operator=(const PlatJackMidi&) = delete;

	bool IsConnected() const { return fClient != nullptr; }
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

private:
	class Output;
	class Input;
	friend class Output;
	friend class Input;

	bool _PortAt(bool wantInputs, int32_t index, std::string* name);
	int32_t _CountPorts(bool wantInputs);
	bool _Send(uint32_t message);
	static int _Process(jack_nframes_t frames, void* argument);
	static void* _InputMain(void* argument);

	jack_client_t* fClient;
	jack_port_t* fOutPort;
	jack_port_t* fInPort;
	// Outgoing messages: many senders (under the send lock), one reader (the process callback).
	PlatMidiMessageRing fOutRing;
	PlatMutex fSendLock;
	// Incoming messages: written by the process callback, read by the input thread.
	PlatMidiMessageRing fInRing;
	sem_t fInSignal;
	pthread_t fInThread;
	bool fInThreadRunning;
	std::atomic<bool> fQuit;
	PlatMutex fReceiveLock;
	PlatMidiReceiveFunc fReceive;
	void* fCookie;
	std::string fOutTarget;
	std::string fInSource;
};
