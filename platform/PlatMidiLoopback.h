// An in-process MIDI system for tests: one output port whose messages come back on its one
// input port, and a record of everything sent.
#pragma once

#include <cstdint>
#include <vector>

#include "PlatMidiPort.h"
#include "PlatMutex.h"

class PlatMidiLoopback : public PlatMidiBackend {
public:
	// Outputs listed in order; output 0 loops back to input 0, the others only record.
	explicit PlatMidiLoopback(std::vector<const char*> outputNames = {"Loopback"});
	~PlatMidiLoopback() override;

	int32_t CountOutputs() override;
	bool OutputName(int32_t index, char* name, size_t size) override;
	int32_t CountInputs() override;
	bool InputName(int32_t index, char* name, size_t size) override;
	PlatMidiOutput* OpenOutput(int32_t index) override;
	PlatMidiInput* OpenInput(int32_t index, PlatMidiReceiveFunc receive, void* cookie) override;

	// Every message sent to any output, in order.
	std::vector<uint32_t> Sent();
	// Delivers a message to the open input as if a device had sent it, with the time and frame
	// it was played at as a receiver gets them.
	void Inject(uint32_t message, int64_t playedMicros = 0, int64_t playedFrame = -1);

private:
	class Output;
	class Input;
	friend class Output;
	friend class Input;

	void _Send(int32_t index, uint32_t message);

	PlatMutex fLock;
	std::vector<const char*> fNames;
	std::vector<uint32_t> fSent;
	PlatMidiReceiveFunc fReceive;
	void* fCookie;
};
