// The chord played into a short MIDI recording.
#include "MidiRecording.h"

namespace {

// Finds the chord in two passes: one locates the last note-on, the other replays the events up to
// it into a table of held keys.
bool IsNoteOn(uint32 message)
{
	return (message & 0xF0) == 0x90;
}

bool IsNoteOff(uint32 message)
{
	return (message & 0xF0) == 0x80;
}

}  // namespace

int32 KeysHeldAtLastPress(const uint32* events, int32 count, uint8* keys)
{
	if (events == nullptr || keys == nullptr || count < 0)
		count = 0;
	int32 last = -1;
	for (int32 i = 0; i < count; i++) {
		if (IsNoteOn(events[2 * i + 1]))
			last = i;
	}
	bool held[kMidiKeys] = {};
	// Without any note-on last is still -1, so nothing is replayed and the result is 0.
	for (int32 i = 0; i <= last; i++) {
		const uint32 message = events[2 * i + 1];
		const int32 key = (int32)((message >> 8) & 0x7F);
		if (IsNoteOn(message))
			held[key] = true;
		else if (IsNoteOff(message))
			held[key] = false;
	}
	int32 found = 0;
	for (int32 key = 0; key < kMidiKeys && keys != nullptr; key++) {
		if (held[key])
			keys[found++] = (uint8)key;
	}
	return found;
}
