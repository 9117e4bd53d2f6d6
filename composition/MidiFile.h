// The Standard MIDI File reader and writer. Both keep their callbacks and state in process-wide
// variables: one file is read and one written at a time, each on one thread.
#pragma once

#include "framework/PTypes.h"

class MidiFileHandle;

// Reading ---------------------------------------------------------------------------------------

// The byte source: the next byte (0..255), or -1 at the end of the data.
extern int32 (*Mf_getc)();

// Every slot is optional; an empty one ignores its event. Byte arrays are valid only during the
// call. Channels are 0..15, data bytes 0..127 as read.
extern void (*Mf_header)(int32 format, int32 tracks, int32 division);
extern void (*Mf_trackstart)();
extern void (*Mf_trackend)();
extern void (*Mf_noteoff)(int32 channel, int32 key, int32 velocity);
// Velocity 0 is passed on as it is.
extern void (*Mf_noteon)(int32 channel, int32 key, int32 velocity);
extern void (*Mf_keypressure)(int32 channel, int32 key, int32 pressure);
extern void (*Mf_controller)(int32 channel, int32 controller, int32 value);
extern void (*Mf_pitchbend)(int32 channel, int32 firstByte, int32 secondByte);
extern void (*Mf_program)(int32 channel, int32 program);
extern void (*Mf_chanpressure)(int32 channel, int32 pressure);
// A complete message, its leading 0xF0 included.
extern void (*Mf_sysex)(int32 length, const uint8* message);
// A 0xF7 event that continues no system exclusive message.
extern void (*Mf_arbitrary)(int32 length, const uint8* bytes);
// Meta events. A sequence number, tempo, SMPTE offset, time or key signature with fewer data
// bytes than these take goes to Mf_othermeta as it stands.
extern void (*Mf_seqnum)(int32 number);
// Types 0x01..0x0F.
extern void (*Mf_text)(int32 type, int32 length, const uint8* bytes);
extern void (*Mf_endoftrack)();
// Microseconds per quarter note.
extern void (*Mf_tempo)(int32 microseconds);
extern void (
	*Mf_smpte)(int32 hours, int32 minutes, int32 seconds, int32 frames, int32 fractionalFrames);
// The denominator as a power of two.
extern void (*Mf_timesig)(int32 numerator, int32 denominatorPower, int32 clocksPerClick,
	int32 thirtySecondsPerQuarter);
// Sharps above 0, flats below; minor 1, major 0.
extern void (*Mf_keysig)(int32 sharpsOrFlats, int32 minor);
extern void (*Mf_seqspecific)(int32 length, const uint8* bytes);
extern void (*Mf_othermeta)(int32 type, int32 length, const uint8* bytes);
// Reader and writer errors; without it they are printed to the console.
extern void (*Mf_error)(const char* message);

// The sum of the delta times read so far in the current track (file ticks).
extern int32 Mf_currenttime;
// When set, a system exclusive message that does not end with 0xF7 waits for its continuation
// in a 0xF7 event. Off by default.
extern bool Mf_merge;

// Reads one whole file through Mf_getc and the callbacks. Errors are reported and reading goes
// on where that is meaningful; reading ends at the end of the data, and a track ends where an
// event would run past its chunk. Nothing is ever read beyond what Mf_getc delivers.
void mfread();

// Writing ---------------------------------------------------------------------------------------

// The byte sink: takes one byte and returns it, or -1 on failure.
extern int32 (*Mf_putc)(uint8 byte);
// Fills track index with the writing operations below; returns the delta time of the
// end-of-track event that closes it.
extern int32 (*Mf_writetrack)(int32 track);
// For format 1, called once before the tracks when set.
extern void (*Mf_writetempotrack)();

// Writes the whole file through Mf_putc and Mf_writetrack; the bytes must end up in the
// seekable handle, which is used to go back and patch each track's length. The number of tracks.
int32 mf_write(int32 format, int32 tracks, int32 division, MidiFileHandle* file);

// Writes the delta time, the status type | channel and count data bytes; never running status.
// Data bytes above 0x7F are written as 0x7F; a count other than the one data byte of 0xC0 and
// 0xD0 or the two of the other types is reported, and the bytes are cut or padded with 0.
// Returns the number of data bytes written; a type outside 0x80..0xE0 is reported and writes
// nothing (0).
int32 MidiWriteChannelEvent(int32 deltaTime, int32 type, int32 channel, const uint8* data,
	int32 count);
// Returns length, or -1 as soon as the sink does not return a byte it was given; a type above
// 0x7F is reported and writes nothing (-1).
int32 MidiWriteMetaEvent(int32 deltaTime, int32 type, const uint8* data, int32 length);
// The whole event at delta time 0: 0xFF 0x51 0x03 and the three low bytes, most significant
// first; the value is held to 1..0xFFFFFF, what the three bytes can say.
void MidiWriteTempo(int32 microseconds);
// The same event at the delta time; the result of MidiWriteMetaEvent.
int32 MidiWriteTempoAt(int32 deltaTime, int32 microseconds);
// Seven bits per byte, most significant group first; values above 0x0FFFFFFF, the largest a
// MIDI file holds, are written as 0x0FFFFFFF.
void MidiWriteVarLen(uint32 value);
// Most significant byte first.
void MidiWrite32(uint32 value);
void MidiWrite16(uint32 value);

// Time conversions. tempo is in microseconds per quarter note; a metrical division (1 or more)
// is in ticks per quarter note, an SMPTE division (the 16-bit field with its top bit set) in
// frames per second and ticks per frame. 0 for a division or tempo that gives no time.
int32 MidiSecondsToTicks(double seconds, int32 division, int32 tempo);
double MidiTicksToSeconds(int32 ticks, int32 division, int32 tempo);
