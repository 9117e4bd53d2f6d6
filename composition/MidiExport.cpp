// The MIDI export: the file-wide writer with its conductor track, and the events of one track.
#include "MidiExport.h"

#include <cstring>

#include "music/Instrument.h"

#include "EventBuffer.h"
#include "MidiFile.h"
#include "MidiFileBuffer.h"

namespace {

// Assembles a format 1 MIDI file in memory and saves it only when every byte was accepted.
// WriteMidiFile places its arguments in sExport and points the writer's global hooks here;
// mf_write then asks MidiFileWriteTrack for each track, which writes the conductor track itself
// and passes the others to the callback. Their bytes come back through MidiFilePutc into the
// buffer. Hooks and state are process-wide, so exports must not overlap.
constexpr int32 kMetaText = 2;
constexpr int32 kMetaTrackName = 3;
constexpr int32 kMetaTimeSignature = 0x58;
constexpr int32 kClocksPerClick = 24;
constexpr int32 kThirtySecondsPerQuarter = 8;
constexpr int32 kMicrosecondsPerMinute = 60000000;
constexpr int32 kUnsetTempo = 120;
constexpr int32 kDefaultNumerator = 4;

constexpr int32 kStatusNoteOff = 0x80;
constexpr int32 kStatusNoteOn = 0x90;
constexpr int32 kStatusSystem = 0xF0;
constexpr uint32 kLargestDataByte = 0x7F;

// A data byte of the file: anything larger would be read as a status byte.
uint8 DataByte(uint32 value)
{
	return (uint8)(value > kLargestDataByte ? kLargestDataByte : value);
}

// What the conductor track and the track hook need while one export runs.
struct ExportState {
	MidiFileBuffer* buffer = nullptr;
	// Stays set after the first refused byte; WriteMidiFile judges the export by it, not by the
	// result of mf_write.
	bool putFailed = false;
	int32 tempo = kUnsetTempo;
	MidiExportTrackCallback callback = nullptr;
	void* cookie = nullptr;
	const char* name = nullptr;
	const char* text = nullptr;
	int32 numerator = kDefaultNumerator;
	int32 denominator = 4;
	const MidiTempoChange* changes = nullptr;
	int32 changeCount = 0;
};

ExportState sExport;

int32 MidiFilePutc(uint8 byte)
{
	if (sExport.buffer == nullptr)
		return -1;
	int32 result = sExport.buffer->Put(byte);
	if (result < 0)
		sExport.putFailed = true;
	return result;
}

void WriteTextEvent(int32 type, const char* text)
{
	if (text == nullptr)
		text = "";
	MidiWriteMetaEvent(0, type, reinterpret_cast<const uint8*>(text), (int32)strlen(text));
}

void WriteTimeSignature(int32 deltaTime, int32 numerator)
{
	// For 3/4 the bytes are 3, 2, 24 and 8, the 2 being the power that gives 4. The denominator is
	// the same for the whole export; a tempo change carries only a numerator.
	const uint8 timeSignature[4] = {(uint8)numerator,
		(uint8)MidiDenominatorPower(sExport.denominator), (uint8)kClocksPerClick,
		(uint8)kThirtySecondsPerQuarter};
	MidiWriteMetaEvent(deltaTime, kMetaTimeSignature, timeSignature, 4);
}

void WriteTempo(int32 deltaTime, int32 tempo)
{
	(void)MidiWriteTempoAt(deltaTime, kMicrosecondsPerMinute / (tempo >= 1 ? tempo : 1));
}

int32 WriteConductorTrack()
{
	WriteTextEvent(kMetaTrackName, sExport.name);
	WriteTextEvent(kMetaText, sExport.text);
	if (sExport.changes == nullptr || sExport.changeCount < 1) {
		WriteTimeSignature(0, sExport.numerator);
		int32 tempo = sExport.tempo >= 1 ? sExport.tempo : 1;
		MidiWriteTempo(kMicrosecondsPerMinute / tempo);
		return 1;
	}
	// Every change of the tempo map at its own time, so that the file lasts as the song does.
	int32 previous = 0;
	for (int32 i = 0; i < sExport.changeCount; i++) {
		const MidiTempoChange& change = sExport.changes[i];
		int32 time = MidiExportTicks(change.tick > 0 ? change.tick : 0);
		// Delta times cannot be negative, so a change out of order is written at the time of the
		// one before.
		if (time < previous)
			time = previous;
		int32 delta = time - previous;
		if (i == 0 || change.numerator != sExport.changes[i - 1].numerator) {
			WriteTimeSignature(delta, change.numerator);
			// The time signature has used up the delta, so a tempo at the same tick follows it at
			// 0.
			delta = 0;
		}
		if (i == 0 || change.tempo != sExport.changes[i - 1].tempo)
			WriteTempo(delta, change.tempo);
		else if (delta > 0)
			continue;
		// Not reached when nothing was written: if an entry at 96 repeats the values before it,
		// previous stays 0 and a change at 192 gets the full delta of 192.
		previous = time;
	}
	return 1;
}

}  // namespace

int32 MidiExportTicks(int32 tick)
{
	// 96/256 is 3/8: tick 256 gives 96 and tick 100 gives 37. The product is taken in 64 bits
	// because three times a large tick overflows int32.
	return (int32)(((int64)tick * 3) >> 3);
}

int32 MidiExportTempo(float rootTempo)
{
	// Written as a negation so that NaN also gives 120.
	if (!(rootTempo > 0.0f))
		return kUnsetTempo;
	// Tested before the cast, which is undefined for a float beyond int32.
	if (rootTempo >= 1000000.0f)
		return 1000000;
	int32 tempo = (int32)rootTempo;
	// A tempo such as 0.5 truncates to 0 and is raised to 1.
	return tempo >= 1 ? tempo : 1;
}

int32 MidiExportNumerator(int32 rootBeatsPerBar)
{
	return rootBeatsPerBar != 0 ? rootBeatsPerBar : kDefaultNumerator;
}

int32 MidiDenominatorPower(int32 denominator)
{
	switch (denominator) {
		case 1:
			return 0;
		case 2:
			return 1;
		case 4:
			return 2;
		case 8:
			return 3;
		case 16:
			return 4;
		default:
			return 2;
	}
}

int32 MidiExportChannel(uint8 trackChannel)
{
	if (trackChannel < 1 || trackChannel > 16)
		return 0;
	return trackChannel - 1;
}

int32 MidiExportProgram(const Instrument* instrument, int32 channelIndex)
{
	// Comes before the percussion test, so a track without an instrument gets program 0 even on
	// channel 9.
	if (instrument == nullptr)
		return 0;
	if (channelIndex == kMidiPercussionChannel)
		return -1;
	return instrument->fProgram;
}

int32 MidiFileWriteTrack(int32 track)
{
	if (track == 0)
		return WriteConductorTrack();
	if (sExport.callback == nullptr)
		return 0;
	return sExport.callback(track - 1, sExport.cookie);
}

void WriteMidiTrackEvents(const char* name, int32 channelIndex, int32 program,
	const EventBuffer& events)
{
	WriteTextEvent(kMetaTrackName, name);
	if (program >= 0) {
		// The program wraps where the other data bytes are clamped: 130 becomes 2.
		const uint8 data[1] = {(uint8)(program & 0x7F)};
		MidiWriteChannelEvent(0, 0xC0, channelIndex, data, 1);
	}

	int32 previous = 0;
	for (int32 i = 0; i < events.CountEvents(); i++) {
		const TrackEvent* event = events.EventAt(i);
		int32 status;
		if (event->fKind == kTrackEventNoteOn)
			status = kStatusNoteOn;
		else if (event->fKind == kTrackEventNoteOff)
			status = kStatusNoteOff;
		else
			status = event->fKind;
		// Only channel messages belong in a track; skipping one keeps the later times right.
		if (status < kStatusNoteOff || status >= kStatusSystem)
			continue;
		int32 time = MidiExportTicks(event->fTick);
		// An event earlier than the one before it is written at that one's time, keeping the delta
		// at 0 or more.
		if (time < previous)
			time = previous;
		uint8 value = DataByte(event->fValue);
		// A note-on of velocity 0 would be read as its note-off.
		if (event->fKind == kTrackEventNoteOn && value == 0)
			value = 1;
		const uint8 data[2] = {DataByte(event->fKey), value};
		// Program change (0xC0) and channel pressure (0xD0) carry one data byte, here the key; the
		// other channel messages carry two.
		int32 count = status >= 0xC0 && status <= 0xDF ? 1 : 2;
		MidiWriteChannelEvent(time - previous, status, channelIndex, data, count);
		// Deltas come from converted absolute times, so rounding does not add up: ticks 1, 2 and 3
		// give times 0, 0 and 1.
		previous = time;
	}
}

status_t WriteMidiFile(const char* path, int32 /*format*/, int32 trackCount, int32 tempo,
	MidiExportTrackCallback callback, void* cookie, const char* name, const char* text,
	int32 numerator, int32 denominator, const MidiTempoChange* changes, int32 changeCount)
{
	// A count of 0 is accepted and gives a file with the conductor track alone.
	if (path == nullptr || path[0] == '\0' || trackCount < 0)
		return P_ERROR;

	MidiFileBuffer buffer;
	sExport = ExportState();
	sExport.buffer = &buffer;
	sExport.tempo = tempo;
	sExport.callback = callback;
	sExport.cookie = cookie;
	sExport.name = name;
	sExport.text = text;
	sExport.numerator = numerator;
	sExport.denominator = denominator;
	sExport.changes = changes;
	sExport.changeCount = changeCount;

	int32 (*oldPutc)(uint8) = Mf_putc;
	int32 (*oldWriteTrack)(int32) = Mf_writetrack;
	void (*oldTempoTrack)() = Mf_writetempotrack;
	Mf_putc = MidiFilePutc;
	Mf_writetrack = MidiFileWriteTrack;
	// The conductor track is written as track 0 by the track hook, so the separate tempo track
	// hook must not run as well.
	Mf_writetempotrack = nullptr;

	mf_write(1, trackCount + 1, kMidiExportDivision, &buffer);

	Mf_putc = oldPutc;
	Mf_writetrack = oldWriteTrack;
	Mf_writetempotrack = oldTempoTrack;
	// Read before sExport is reset, which also drops its pointer to the local buffer.
	bool complete = !sExport.putFailed;
	sExport = ExportState();

	// An incomplete file never replaces what is there.
	if (!complete || buffer.SaveAs(path) < 0)
		return P_ERROR;
	return P_OK;
}
