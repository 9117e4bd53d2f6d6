// Writing a composition, or one of its tracks, as a Standard MIDI File of format 1: the file-wide
// writer with its conductor track, and the pieces the composition uses to write each track.
#pragma once

#include "framework/PTypes.h"

class EventBuffer;
class Instrument;

// Ticks per quarter note of an exported file.
constexpr int32 kMidiExportDivision = 96;
// The second text of the conductor track.
constexpr const char* kMidiExportText = "Composition created in Melvanta";
// The MIDI channel index (0-based) of percussion.
constexpr int32 kMidiPercussionChannel = 9;

// Fills one file track with the writer's event calls; returns the delta time of the
// end-of-track event that closes it.
typedef int32 (*MidiExportTrackCallback)(int32 track, void* cookie);

// Writes a format 1 file (the format argument is not used) of trackCount tracks after a
// conductor track holding the name, the text, the time signature and the tempo (whole beats per
// minute); track i of the composition is filled by callback(i, cookie). The file is assembled in
// memory and saved through a temporary file, so a failure leaves an existing file as it was.
// One file is written at a time. 0, or -1 when the file could not be written.
// A change of tempo or meter the conductor track writes at its time: a composition tick, whole
// beats per minute (as MidiExportTempo gives them) and beats per bar.
struct MidiTempoChange {
	int32 tick;
	int32 tempo;
	int32 numerator;
};

// With changes (in tick order) the conductor track writes each of them at its tick in place of
// the one tempo and numerator given.
[[nodiscard]] status_t WriteMidiFile(const char* path, int32 format, int32 trackCount, int32 tempo,
	MidiExportTrackCallback callback, void* cookie, const char* name, const char* text,
	int32 numerator, int32 denominator, const MidiTempoChange* changes = nullptr,
	int32 changeCount = 0);

// The writer's track hook while WriteMidiFile runs: track 0 is the conductor track, the others
// go to the callback with track - 1.
int32 MidiFileWriteTrack(int32 track);

// Conversions of the export
// Composition ticks (256 per quarter) to file ticks (96 per quarter), rounded down.
int32 MidiExportTicks(int32 tick);
// The root's tempo as whole beats per minute; 120 for a root without a tempo of its own, and at
// least 1 so that the microseconds per quarter note stay defined.
int32 MidiExportTempo(float rootTempo);
// The root's beats per bar, or 4 when unset.
int32 MidiExportNumerator(int32 rootBeatsPerBar);
// The time signature's denominator as a power of two; 2 for values that are none of 1..16.
int32 MidiDenominatorPower(int32 denominator);
// The 0-based file channel of a track channel (1..16); 0 for a track without a channel.
int32 MidiExportChannel(uint8 trackChannel);
// The program change of a track: the instrument's program, none (-1) on the percussion channel;
// program 0 for a track without an instrument record.
int32 MidiExportProgram(const Instrument* instrument, int32 channelIndex);

// Writes the body of one composition track: its name, its program change (none for a program
// below 0) and every channel message of its rendered buffer, on channel index channelIndex, with
// data bytes held to 0..127 and note-on velocities to 1..127. Only valid inside a track callback
// of WriteMidiFile.
void WriteMidiTrackEvents(const char* name, int32 channelIndex, int32 program,
	const EventBuffer& events);
