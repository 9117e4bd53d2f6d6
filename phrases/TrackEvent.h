// One rendered event of a track: a MIDI message, or a note event of an internal kind, stamped in
// ticks or in sample time.
#pragma once

#include "framework/PTypes.h"

// Internal event kinds; every other kind is a MIDI status byte without channel.
enum {
	kTrackEventNoteOn = 0,
	kTrackEventNoteOff = 1,
};

struct TrackEvent {
	// 0 / 1 above, or a status byte: 0x90, 0x80, 0xB0, a controller lane's own status.
	uint8 fKind;
	// 0..15; only events stamped in sample time carry one.
	uint8 fChannel;
	int32 fTick;
	uint64 fTime;
	// Second data byte: velocity, controller value, the high 7 bits of a 14-bit value.
	uint32 fValue;
	// First data byte: key, controller number, the low 7 bits of a 14-bit value, or the only
	// data byte of a one-byte message.
	uint16 fKey;
};
