// MIDI ports of the host system behind one narrow interface: a backend lists the system's
// outputs and inputs by name and opens one of each. Messages are packed short messages
// (status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23).
#pragma once

#include <cstddef>
#include <cstdint>

// Called on the backend's own input thread (never a real-time thread) for each message.
typedef void (*PlatMidiReceiveFunc)(void* cookie, uint32_t message);

constexpr size_t kPlatMidiNameSize = 64;

class PlatMidiOutput {
public:
	virtual ~PlatMidiOutput() = default;
	// Any thread; false when the message could not be queued for sending.
	virtual bool Send(uint32_t message) = 0;
};

// Delivers until deleted.
class PlatMidiInput {
public:
	virtual ~PlatMidiInput() = default;
};

class PlatMidiBackend {
public:
	virtual ~PlatMidiBackend() = default;

	// The lists are read afresh by each call; names are cut to kPlatMidiNameSize - 1.
	virtual int32_t CountOutputs() = 0;
	virtual bool OutputName(int32_t index, char* name, size_t size) = 0;
	virtual int32_t CountInputs() = 0;
	virtual bool InputName(int32_t index, char* name, size_t size) = 0;
	// Null when the port cannot be opened. The caller deletes the result.
	virtual PlatMidiOutput* OpenOutput(int32_t index) = 0;
	virtual PlatMidiInput* OpenInput(int32_t index, PlatMidiReceiveFunc receive, void* cookie) = 0;
};

// Bytes of a short message by its status: 3, 2 for program change and channel pressure, 1 for
// a real-time byte, 0 for what is not a short message.
int32_t PlatMidiMessageLength(uint8_t status);

// In place: drops the ALSA client numbers a bridge puts into port names (" [14]"), so that a
// stored name still finds its port after the system numbered its clients anew.
void PlatMidiDropClientNumbers(char* name);

// Copies the name into the buffer, cut to size - 1 bytes and always terminated.
void PlatMidiCopyName(char* name, size_t size, const char* source);
