// The Standard MIDI File writer: the header, track chunks whose lengths are patched once each
// track is complete, channel and meta events, variable-length numbers; and the error report and
// time conversions shared with the reader.
#include "MidiFile.h"

#include <cmath>
#include <cstdio>

#include "MidiFileHandle.h"
#include "MidiFileReport.h"

int32 (*Mf_putc)(uint8) = nullptr;
int32 (*Mf_writetrack)(int32) = nullptr;
void (*Mf_writetempotrack)() = nullptr;

namespace {

constexpr uint32 kLargestVarLen = 0x0FFFFFFF;
constexpr int32 kMetaEvent = 0xFF;
constexpr int32 kMetaEndOfTrack = 0x2F;
constexpr int32 kMetaTempo = 0x51;
constexpr int32 kLargestMetaType = 0x7F;
constexpr uint8 kLargestDataByte = 0x7F;
constexpr uint32 kLargestTempo = 0xFFFFFF;

// Bytes written since the current track's length field.
int32 sTrackBytes = 0;

int32 WriteByte(uint8 byte)
{
	if (Mf_putc == nullptr) {
		MidiReportError("Mf_putc undefined");
		return -1;
	}
	int32 result = Mf_putc(byte);
	if (result == -1)
		MidiReportError("error writing");
	sTrackBytes++;
	return result;
}

// With stopOnFailure, false as soon as the sink does not return a byte it was given; otherwise
// every byte is tried and false tells that one failed.
bool WriteBytes(const uint8* bytes, int32 count, bool stopOnFailure = false)
{
	bool written = true;
	for (int32 i = 0; i < count; i++) {
		if (WriteByte(bytes[i]) != bytes[i]) {
			written = false;
			if (stopOnFailure)
				break;
		}
	}
	return written;
}

bool WriteVarLen(uint32 value, bool stopOnFailure = false)
{
	if (value > kLargestVarLen)
		value = kLargestVarLen;
	uint8 bytes[4];
	int32 count = 0;
	bytes[3] = (uint8)(value & 0x7F);
	count = 1;
	value >>= 7;
	while (value != 0) {
		bytes[3 - count] = (uint8)((value & 0x7F) | 0x80);
		count++;
		value >>= 7;
	}
	return WriteBytes(bytes + 4 - count, count, stopOnFailure);
}

uint32 DeltaOf(int32 deltaTime)
{
	return deltaTime > 0 ? (uint32)deltaTime : 0;
}

void WriteTag(const char* tag)
{
	WriteBytes(reinterpret_cast<const uint8*>(tag), 4);
}

}  // namespace

void MidiReportError(const char* message)
{
	if (Mf_error != nullptr)
		Mf_error(message);
	else
		fprintf(stderr, "MIDI read/write error : %s\n", message);
}

void MidiWriteVarLen(uint32 value)
{
	WriteVarLen(value);
}

void MidiWrite32(uint32 value)
{
	const uint8 bytes[4] = {(uint8)(value >> 24), (uint8)(value >> 16), (uint8)(value >> 8),
		(uint8)value};
	WriteBytes(bytes, 4);
}

void MidiWrite16(uint32 value)
{
	const uint8 bytes[2] = {(uint8)(value >> 8), (uint8)value};
	WriteBytes(bytes, 2);
}

int32 MidiWriteChannelEvent(int32 deltaTime, int32 type, int32 channel, const uint8* data,
	int32 count)
{
	// Any other status byte would make the file say something else than a channel message.
	if (type < 0x80 || type > 0xEF) {
		MidiReportError("error: not a MIDI channel message");
		return 0;
	}
	if (channel < 0 || channel > 15) {
		// Written on the channel's low four bits, so that the type stays what it is.
		MidiReportError("error: MIDI channel greater than 16");
	}
	if (data == nullptr || count < 0)
		count = 0;
	// The message takes exactly its own number of data bytes: one more or one less would shift
	// every following byte of the track.
	int32 messageType = type & 0xF0;
	int32 needed = messageType == 0xC0 || messageType == 0xD0 ? 1 : 2;
	if (count != needed)
		MidiReportError("error: wrong number of MIDI data bytes");
	WriteVarLen(DeltaOf(deltaTime));
	WriteByte((uint8)(type | (channel & 0x0F)));
	// A data byte with its top bit set would be read as the next status.
	for (int32 i = 0; i < needed; i++) {
		uint8 byte = i < count ? data[i] : 0;
		WriteByte(byte > kLargestDataByte ? kLargestDataByte : byte);
	}
	return needed;
}

int32 MidiWriteMetaEvent(int32 deltaTime, int32 type, const uint8* data, int32 length)
{
	if (type < 0 || type > kLargestMetaType) {
		MidiReportError("error: meta event type above 0x7f");
		return -1;
	}
	if (length < 0 || (data == nullptr && length > 0))
		length = 0;
	const uint8 head[2] = {(uint8)kMetaEvent, (uint8)type};
	if (!WriteVarLen(DeltaOf(deltaTime), true) || !WriteBytes(head, 2, true)
		|| !WriteVarLen((uint32)length, true) || !WriteBytes(data, length, true)) {
		return -1;
	}
	return length;
}

void MidiWriteTempo(int32 microseconds)
{
	(void)MidiWriteTempoAt(0, microseconds);
}

int32 MidiWriteTempoAt(int32 deltaTime, int32 microseconds)
{
	// Three bytes hold the tempo; 0 would stand for no time per beat at all.
	uint32 value = microseconds < 1 ? 1 : (uint32)microseconds;
	if (value > kLargestTempo)
		value = kLargestTempo;
	const uint8 bytes[3] = {(uint8)(value >> 16), (uint8)(value >> 8), (uint8)value};
	return MidiWriteMetaEvent(deltaTime, kMetaTempo, bytes, 3);
}

int32 mf_write(int32 format, int32 tracks, int32 division, MidiFileHandle* file)
{
	if (Mf_putc == nullptr)
		MidiReportError("mf_write() called without setting Mf_putc");
	if (Mf_writetrack == nullptr)
		MidiReportError("mf_write() called without setting Mf_writetrack");

	WriteTag("MThd");
	MidiWrite32(6);
	MidiWrite16((uint32)format);
	MidiWrite16((uint32)tracks);
	MidiWrite16((uint32)division);

	if (format == 1 && Mf_writetempotrack != nullptr)
		Mf_writetempotrack();

	for (int32 track = 0; track < tracks; track++) {
		int64 start = file != nullptr ? file->Position() : -1;
		WriteTag("MTrk");
		MidiWrite32(0);
		sTrackBytes = 0;
		int32 endDelta = Mf_writetrack != nullptr ? Mf_writetrack(track) : 0;
		const uint8 endOfTrack[3] = {(uint8)kMetaEvent, (uint8)kMetaEndOfTrack, 0};
		WriteVarLen(DeltaOf(endDelta));
		WriteBytes(endOfTrack, 3);
		uint32 length = (uint32)sTrackBytes;

		if (start < 0 || file->Seek(start) != P_OK) {
			MidiReportError("error seeking during final stage of write");
			continue;
		}
		WriteTag("MTrk");
		MidiWrite32(length);
		if (file->SeekToEnd() != P_OK)
			MidiReportError("error seeking during final stage of write");
	}
	return tracks;
}

int32 MidiSecondsToTicks(double seconds, int32 division, int32 tempo)
{
	int16 field = (int16)(uint16)division;
	if (field >= 1) {
		if (tempo <= 0)
			return 0;
		return (int32)llround(seconds * 1000000.0 * field / (double)tempo);
	}
	int32 framesPerSecond = -(field >> 8);
	int32 ticksPerFrame = field & 0xFF;
	if (framesPerSecond <= 0 || ticksPerFrame == 0)
		return 0;
	double rate = framesPerSecond == 29 ? 29.97 : (double)framesPerSecond;
	return (int32)llround(seconds * rate * ticksPerFrame);
}

double MidiTicksToSeconds(int32 ticks, int32 division, int32 tempo)
{
	int16 field = (int16)(uint16)division;
	if (field >= 1)
		return (double)ticks * (double)tempo / ((double)field * 1000000.0);
	int32 framesPerSecond = -(field >> 8);
	int32 ticksPerFrame = field & 0xFF;
	if (framesPerSecond <= 0 || ticksPerFrame == 0)
		return 0.0;
	double rate = framesPerSecond == 29 ? 29.97 : (double)framesPerSecond;
	return (double)ticks / (rate * ticksPerFrame);
}
