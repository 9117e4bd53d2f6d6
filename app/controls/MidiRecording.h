// What a control's short MIDI recording passes: the request the editor window serves for it
// ('MREC'), the callback that gets the recording, and the chord played into one.
#pragma once

#include "framework/PTypes.h"

// The recording callback of 'MREC' (field "recorder_callback"): the instance, the recorded
// (time, packed short message) pairs, whose array the callback owns and deletes with delete[],
// their count and the recording's start time, which the controls do not use.
typedef void (*MidiRecorderCallback)(void* instance, uint32* events, int32 count, int32 unused);

// What the record button asks for; the editor window records and calls the callback back.
constexpr uint32 kMidiRecordRequestWhat = FourCC('M', 'R', 'E', 'C');

constexpr int32 kMidiKeys = 128;

// The keys held when the last key went down, among count recorded pairs (a note-on of velocity
// 0 counts as a press; keys released before the last press are not held), in ascending order
// into keys (kMidiKeys entries); their number.
int32 KeysHeldAtLastPress(const uint32* events, int32 count, uint8* keys);
