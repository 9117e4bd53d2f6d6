// ALSA sequencer MIDI ports: one client of our own with one output and one input port,
// subscribed to the port chosen among the other clients' ports. Names are "client:port" by the
// clients' and ports' names, never by their numbers, so stored names survive renumbering.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <pthread.h>

#include <alsa/asoundlib.h>

#include "PlatMidiPort.h"
#include "PlatMutex.h"

class PlatAlsaSeq : public PlatMidiBackend {
public:
	// True when the system offers a sequencer device at all.
	static bool IsAvailable();

	explicit PlatAlsaSeq(const char* clientName);
	~PlatAlsaSeq() override;

	PlatAlsaSeq(const PlatAlsaSeq&) = delete;
	PlatAlsaSeq& operator=(const PlatAlsaSeq&) = delete;

	bool IsConnected() const { return fSeq != nullptr; }

	int32_t CountOutputs() override;
	bool OutputName(int32_t index, char* name, size_t size) override;
	int32_t CountInputs() override;
	bool InputName(int32_t index, char* name, size_t size) override;
	PlatMidiOutput* OpenOutput(int32_t index) override;
	PlatMidiInput* OpenInput(int32_t index, PlatMidiReceiveFunc receive, void* cookie) override;

private:
	struct PortAddress {
		int fClient;
		int fPort;
		char fName[kPlatMidiNameSize];
	};
	class Output;
	class Input;
	friend class Output;
	friend class Input;

	// Ports others can write to (our outputs) or read from (our inputs).
	std::vector<PortAddress> _ListPorts(bool writable);
	bool _Send(uint32_t message);
	static void* _InputMain(void* argument);

	snd_seq_t* fSeq;
	int fOutPort;
	int fInPort;
	snd_midi_event_t* fEncoder;
	snd_midi_event_t* fDecoder;
	PlatMutex fSendLock;
	PlatMutex fReceiveLock;
	PlatMidiReceiveFunc fReceive;
	void* fCookie;
	pthread_t fInThread;
	bool fInThreadRunning;
	std::atomic<bool> fQuit;
	PortAddress fOutTarget;
	PortAddress fInSource;
};
