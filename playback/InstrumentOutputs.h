// Where the song player and the live dispatch send timed instrument events: the built-in
// synthesizer's queue and the MIDI ports with their scheduler. The process's own by default;
// tests install recorders.
#pragma once

#include "framework/PTypes.h"

class MidiDevices;

class SynthEventSink {
public:
	virtual ~SynthEventSink() = default;

	// Engine sample time; false when the queue is full (the event is lost).
	virtual bool QueueEvent(uint64 time, uint8 status, uint8 channel, uint8 data1, uint8 data2) = 0;
	// Render thread: QueueEvent without waiting for a lock another thread may hold.
	virtual bool PostEvent(uint64 time, uint8 status, uint8 channel, uint8 data1, uint8 data2)
	{
		return QueueEvent(time, status, channel, data1, data2);
	}
	virtual void DropEventsAfter(uint64 time) = 0;
	virtual void SetEventTimeBase(uint64 time) = 0;
	// Immediate.
	virtual void ControlChange(int32 fontId, int32 channel, int32 controller, int32 value) = 0;
	virtual void AllSoundOff(int32 channel) = 0;
};

// Null restores the process's own (SoundFontManager::Instance, MidiDevices::Get).
void SetInstrumentOutputs(SynthEventSink* synth, MidiDevices* midi);
SynthEventSink* SynthOutput();
MidiDevices* MidiOutput();
// What MidiOutput answers, but null where that would first make the process's devices.
MidiDevices* MidiOutputIfMade();
