// MIDI ports of the host system behind one narrow interface: a backend lists the system's
// outputs and inputs by name and opens one of each. Messages are packed short messages
// (status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23).
#pragma once

#include <cstddef>
#include <cstdint>

// Called on the backend's own input thread (never a real-time thread) for each message, with the
// time it was played at on the monotonic clock (PlatMonotonicMicroseconds) when the backend knows
// it, else 0 for the moment of the call, and the frame of the server's frame clock it was played
// at (JACK's 32-bit frame time), else -1. A time may lie a period ahead: JACK hands a period's
// messages over at its start.
typedef void (*PlatMidiReceiveFunc)(void* cookie, uint32_t message, int64_t playedMicros,
	int64_t playedFrame);

constexpr size_t kPlatMidiNameSize = 64;

// Called on the backend's own thread (never a real-time thread) when ports of the system came
// or went.
typedef void (*PlatMidiPortsChangedFunc)(void* cookie);

class PlatMidiOutput {
public:
	virtual ~PlatMidiOutput() = default;
	// Any thread; false when the message could not be queued for sending.
	virtual bool Send(uint32_t message) = 0;
	// Send for the moment the backend's own frame counter reaches frame (a JACK server's frame
	// time): a backend without one sends at once.
	virtual bool SendAt(uint32_t message, uint64_t frame)
	{
		(void)frame;
		return Send(message);
	}
	// Whether SendAt holds a message until its frame comes, so that it may be handed over
	// early; false where it sends at once.
	virtual bool HoldsUntilFrame() const { return false; }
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

	// A backend whose own ports others connect to by hand: its output port, owned by the
	// backend, which sends to whatever is connected (null for a backend without one), and the
	// receiver of what arrives at its input port while no input is open.
	virtual PlatMidiOutput* OwnOutput() { return nullptr; }
	virtual void SetOwnInputReceiver(PlatMidiReceiveFunc receive, void* cookie)
	{
		(void)receive;
		(void)cookie;
	}
	// Told when ports came or went; the backend connects the ports it was asked for again
	// itself when they come back.
	virtual void SetPortsChangedCallback(PlatMidiPortsChangedFunc callback, void* cookie)
	{
		(void)callback;
		(void)cookie;
	}
};

// Bytes of a short message by its status: 3, 2 for program change and channel pressure, 1 for
// a real-time byte, 0 for what is not a short message.
int32_t PlatMidiMessageLength(uint8_t status);

// In place: drops the ALSA client numbers a bridge puts into port names (" [14]"), so that a
// stored name still finds its port after the system numbered its clients anew.
void PlatMidiDropClientNumbers(char* name);

// Copies the name into the buffer, cut to size - 1 bytes and always terminated.
void PlatMidiCopyName(char* name, size_t size, const char* source);
