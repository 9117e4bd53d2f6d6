// The Standard MIDI File reader: chunks, variable-length numbers, running status, channel,
// system exclusive and meta events, each reported to its callback.
#include "MidiFile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "MidiFileReport.h"

int32 (*Mf_getc)() = nullptr;
void (*Mf_header)(int32, int32, int32) = nullptr;
void (*Mf_trackstart)() = nullptr;
void (*Mf_trackend)() = nullptr;
void (*Mf_noteoff)(int32, int32, int32) = nullptr;
void (*Mf_noteon)(int32, int32, int32) = nullptr;
void (*Mf_keypressure)(int32, int32, int32) = nullptr;
void (*Mf_controller)(int32, int32, int32) = nullptr;
void (*Mf_pitchbend)(int32, int32, int32) = nullptr;
void (*Mf_program)(int32, int32) = nullptr;
void (*Mf_chanpressure)(int32, int32) = nullptr;
void (*Mf_sysex)(int32, const uint8*) = nullptr;
void (*Mf_arbitrary)(int32, const uint8*) = nullptr;
void (*Mf_seqnum)(int32) = nullptr;
void (*Mf_text)(int32, int32, const uint8*) = nullptr;
void (*Mf_endoftrack)() = nullptr;
void (*Mf_tempo)(int32) = nullptr;
void (*Mf_smpte)(int32, int32, int32, int32, int32) = nullptr;
void (*Mf_timesig)(int32, int32, int32, int32) = nullptr;
void (*Mf_keysig)(int32, int32) = nullptr;
void (*Mf_seqspecific)(int32, const uint8*) = nullptr;
void (*Mf_othermeta)(int32, int32, const uint8*) = nullptr;
void (*Mf_error)(const char*) = nullptr;

int32 Mf_currenttime = 0;
bool Mf_merge = false;

namespace {

constexpr int32 kMessageGrowStep = 128;
constexpr int32 kLargestMessage = 0x7FFFFFFF / 2;

constexpr int32 kMetaSequenceNumber = 0x00;
constexpr int32 kMetaLastText = 0x0F;
constexpr int32 kMetaEndOfTrack = 0x2F;
constexpr int32 kMetaTempo = 0x51;
constexpr int32 kMetaSmpteOffset = 0x54;
constexpr int32 kMetaTimeSignature = 0x58;
constexpr int32 kMetaKeySignature = 0x59;
constexpr int32 kMetaSequencerSpecific = 0x7F;

const char kTrackOverrunError[] = "event runs past the end of its track chunk";

enum TagResult {
	kTagMatched,
	kTagDiffers,
	kTagEnd,
	kTagTruncated
};

// Bytes still to be read in the current chunk.
int32 sToBeRead = 0;
// Mf_getc has delivered the end of the data.
bool sEndOfData = false;
// The current track chunk ended inside an event; the rest of the track is not read.
bool sTrackOverrun = false;
// A system exclusive message waits for its 0xF7 continuation.
bool sAwaitingContinuation = false;

uint8* sMessage = nullptr;
int32 sMessageCount = 0;
int32 sMessageCapacity = 0;
bool sMessageFailed = false;

int32 NextByte()
{
	int32 c = Mf_getc != nullptr ? Mf_getc() : -1;
	if (c < 0) {
		sEndOfData = true;
		return -1;
	}
	return c & 0xFF;
}

// One byte of the current chunk; the end of the data reports "premature EOF" and gives -1.
int32 ReadChunkByte()
{
	sToBeRead--;
	int32 c = NextByte();
	if (c < 0)
		MidiReportError("premature EOF");
	return c;
}

// One more byte of an event: none is read past the end of the track chunk.
int32 ReadEventByte()
{
	if (sTrackOverrun || sEndOfData)
		return -1;
	if (sToBeRead <= 0) {
		MidiReportError(kTrackOverrunError);
		sTrackOverrun = true;
		return -1;
	}
	return ReadChunkByte();
}

// Ends the track: what is left of its chunk is passed over.
void SkipRestOfChunk()
{
	while (sToBeRead > 0 && !sEndOfData)
		ReadChunkByte();
}

// A 32-bit or 16-bit value before or inside a chunk, most significant byte first; false at the
// end of the data (each missing byte reported).
bool ReadValue(int32 bytes, bool inChunk, uint32* value)
{
	uint32 result = 0;
	bool complete = true;
	for (int32 i = 0; i < bytes; i++) {
		int32 c = inChunk ? ReadChunkByte() : NextByte();
		if (c < 0) {
			if (!inChunk)
				MidiReportError("premature EOF");
			complete = false;
			continue;
		}
		result = (result << 8) | (uint32)c;
	}
	*value = result;
	return complete;
}

// Inside a track: false when the number runs into the end of the chunk or the data.
bool ReadVarLen(uint32* value)
{
	uint32 result = 0;
	for (;;) {
		int32 c = ReadEventByte();
		if (c < 0)
			return false;
		result = (result << 7) | (uint32)(c & 0x7F);
		if ((c & 0x80) == 0)
			break;
	}
	*value = result;
	return true;
}

TagResult ReadTag(const char* tag, uint8* bytes)
{
	for (int32 i = 0; i < 4; i++) {
		int32 c = NextByte();
		if (c < 0)
			return i == 0 ? kTagEnd : kTagTruncated;
		bytes[i] = (uint8)c;
	}
	return memcmp(bytes, tag, 4) == 0 ? kTagMatched : kTagDiffers;
}

void ReportTagMismatch(const char* tag, const uint8* bytes)
{
	char text[32];
	snprintf(text, sizeof(text), "expecting %s", tag);
	for (int32 i = 0; i < 4; i++) {
		if (bytes[i] != (uint8)tag[i])
			MidiReportError(text);
	}
}

// A chunk type of four printable characters: a chunk of a kind this reader does not know,
// which a valid file may hold and which is passed over.
bool IsForeignChunkType(const uint8* bytes)
{
	for (int32 i = 0; i < 4; i++) {
		if (bytes[i] < 0x20 || bytes[i] > 0x7E)
			return false;
	}
	return true;
}

void EmptyMessage()
{
	sMessageCount = 0;
	sMessageFailed = false;
}

void AddToMessage(uint8 byte)
{
	if (sMessageCount >= sMessageCapacity) {
		int32 grow = sMessageCapacity > kMessageGrowStep ? sMessageCapacity : kMessageGrowStep;
		uint8* bigger = sMessageCapacity <= kLargestMessage ? new (std::nothrow)
							uint8[(size_t)(sMessageCapacity + grow)]
															: nullptr;
		if (bigger == nullptr) {
			if (!sMessageFailed)
				MidiReportError("malloc error!");
			sMessageFailed = true;
			return;
		}
		if (sMessageCount > 0)
			memcpy(bigger, sMessage, (size_t)sMessageCount);
		delete[] sMessage;
		sMessage = bigger;
		sMessageCapacity += grow;
	}
	sMessage[sMessageCount++] = byte;
}

void ReleaseMessage()
{
	delete[] sMessage;
	sMessage = nullptr;
	sMessageCount = 0;
	sMessageCapacity = 0;
}

// Reads length bytes into the message buffer; false when the track ends first (the rest of a
// chunk that is too short for them is passed over).
bool ReadMessageBytes(uint32 length, int32* lastByte)
{
	if (length > (uint32)(sToBeRead > 0 ? sToBeRead : 0)) {
		MidiReportError(kTrackOverrunError);
		sTrackOverrun = true;
		SkipRestOfChunk();
		return false;
	}
	for (uint32 i = 0; i < length; i++) {
		int32 c = ReadChunkByte();
		if (c < 0)
			return false;
		AddToMessage((uint8)c);
		*lastByte = c;
	}
	return true;
}

void DispatchMeta(int32 type)
{
	const uint8* m = sMessage;
	int32 length = sMessageCount;
	if (type == kMetaSequenceNumber && length >= 2) {
		if (Mf_seqnum != nullptr)
			Mf_seqnum((m[0] << 8) | m[1]);
	} else if (type >= 0x01 && type <= kMetaLastText) {
		if (Mf_text != nullptr)
			Mf_text(type, length, m);
	} else if (type == kMetaEndOfTrack) {
		if (Mf_endoftrack != nullptr)
			Mf_endoftrack();
	} else if (type == kMetaTempo && length >= 3) {
		if (Mf_tempo != nullptr)
			Mf_tempo((m[0] << 16) | (m[1] << 8) | m[2]);
	} else if (type == kMetaSmpteOffset && length >= 5) {
		if (Mf_smpte != nullptr)
			Mf_smpte(m[0], m[1], m[2], m[3], m[4]);
	} else if (type == kMetaTimeSignature && length >= 4) {
		if (Mf_timesig != nullptr)
			Mf_timesig(m[0], m[1], m[2], m[3]);
	} else if (type == kMetaKeySignature && length >= 2) {
		if (Mf_keysig != nullptr)
			Mf_keysig((int8)m[0], m[1]);
	} else if (type == kMetaSequencerSpecific) {
		if (Mf_seqspecific != nullptr)
			Mf_seqspecific(length, m);
	} else if (Mf_othermeta != nullptr) {
		Mf_othermeta(type, length, m);
	}
}

// False when the track ends inside the event.
bool ReadMetaEvent()
{
	int32 type = ReadEventByte();
	uint32 length = 0;
	if (type < 0 || !ReadVarLen(&length))
		return false;
	EmptyMessage();
	int32 lastByte = -1;
	if (!ReadMessageBytes(length, &lastByte))
		return false;
	DispatchMeta(type);
	return true;
}

bool ReadSysexEvent()
{
	uint32 length = 0;
	if (!ReadVarLen(&length))
		return false;
	EmptyMessage();
	AddToMessage(0xF0);
	int32 lastByte = 0xF0;
	if (!ReadMessageBytes(length, &lastByte))
		return false;
	if (lastByte == 0xF7 || !Mf_merge) {
		if (Mf_sysex != nullptr)
			Mf_sysex(sMessageCount, sMessage);
	} else {
		sAwaitingContinuation = true;
	}
	return true;
}

bool ReadContinuationEvent()
{
	uint32 length = 0;
	if (!ReadVarLen(&length))
		return false;
	if (!sAwaitingContinuation)
		EmptyMessage();
	int32 lastByte = -1;
	if (!ReadMessageBytes(length, &lastByte))
		return false;
	if (!sAwaitingContinuation) {
		if (Mf_arbitrary != nullptr)
			Mf_arbitrary(sMessageCount, sMessage);
	} else if (lastByte == 0xF7) {
		sAwaitingContinuation = false;
		if (Mf_sysex != nullptr)
			Mf_sysex(sMessageCount, sMessage);
	}
	return true;
}

// firstByte is the data byte already read under running status, else -1.
bool ReadChannelEvent(int32 status, int32 firstByte)
{
	int32 type = status & 0xF0;
	int32 channel = status & 0x0F;
	int32 first = firstByte >= 0 ? firstByte : ReadEventByte();
	if (first < 0)
		return false;
	int32 second = 0;
	if (type != 0xC0 && type != 0xD0) {
		second = ReadEventByte();
		if (second < 0)
			return false;
	}

	switch (type) {
		case 0x80:
			if (Mf_noteoff != nullptr)
				Mf_noteoff(channel, first, second);
			break;
		case 0x90:
			if (Mf_noteon != nullptr)
				Mf_noteon(channel, first, second);
			break;
		case 0xA0:
			if (Mf_keypressure != nullptr)
				Mf_keypressure(channel, first, second);
			break;
		case 0xB0:
			if (Mf_controller != nullptr)
				Mf_controller(channel, first, second);
			break;
		case 0xE0:
			if (Mf_pitchbend != nullptr)
				Mf_pitchbend(channel, first, second);
			break;
		case 0xC0:
			if (Mf_program != nullptr)
				Mf_program(channel, first);
			break;
		case 0xD0:
			if (Mf_chanpressure != nullptr)
				Mf_chanpressure(channel, first);
			break;
		default:
			break;
	}
	return true;
}

void ReadTrackEvents()
{
	int32 status = 0;
	while (sToBeRead > 0 && !sEndOfData && !sTrackOverrun) {
		uint32 delta = 0;
		if (!ReadVarLen(&delta))
			break;
		Mf_currenttime = (int32)((uint32)Mf_currenttime + delta);
		int32 c = ReadEventByte();
		if (c < 0)
			break;

		if (sAwaitingContinuation && c != 0xF7) {
			MidiReportError("didn't find expected continuation of a sysex");
			sAwaitingContinuation = false;
		}

		bool running = (c & 0x80) == 0;
		if (running && status == 0) {
			MidiReportError("unexpected running status");
			continue;
		}
		// Only channel messages set the running status: a meta or system event between two
		// channel messages leaves it as it was, as other readers take it.
		if (!running && c <= 0xEF)
			status = c;

		bool complete = true;
		if (running || c <= 0xEF) {
			complete = ReadChannelEvent(status, running ? c : -1);
		} else if (c == 0xFF) {
			complete = ReadMetaEvent();
		} else if (c == 0xF0) {
			complete = ReadSysexEvent();
		} else if (c == 0xF7) {
			complete = ReadContinuationEvent();
		} else {
			char text[32];
			snprintf(text, sizeof(text), "unexpected byte: 0x%02x", c);
			MidiReportError(text);
		}
		if (!complete)
			break;
	}
}

// False when the data ends.
bool ReadTrack()
{
	uint8 tag[4];
	TagResult result = ReadTag("MTrk", tag);
	if (result == kTagEnd)
		return false;
	if (result == kTagTruncated) {
		MidiReportError("premature EOF");
		return false;
	}
	uint32 length = 0;
	bool foreign = result == kTagDiffers && IsForeignChunkType(tag);
	if (result == kTagDiffers && !foreign)
		ReportTagMismatch("MTrk", tag);
	if (!ReadValue(4, false, &length))
		return false;
	sToBeRead = length > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)length;
	if (result == kTagDiffers) {
		SkipRestOfChunk();
		return !sEndOfData;
	}

	Mf_currenttime = 0;
	sTrackOverrun = false;
	sAwaitingContinuation = false;
	if (Mf_trackstart != nullptr)
		Mf_trackstart();
	ReadTrackEvents();
	if (Mf_trackend != nullptr)
		Mf_trackend();
	return !sEndOfData;
}

// False when nothing more can be read.
bool ReadHeader()
{
	uint8 tag[4];
	TagResult result = ReadTag("MThd", tag);
	if (result == kTagEnd || result == kTagTruncated) {
		MidiReportError("premature EOF");
		return false;
	}
	if (result == kTagDiffers) {
		// Not a MIDI file: nothing of it is reported as MIDI data.
		ReportTagMismatch("MThd", tag);
		return false;
	}

	uint32 length = 0;
	if (!ReadValue(4, false, &length))
		return false;
	sToBeRead = length > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)length;
	if (sToBeRead < 6)
		MidiReportError("header chunk shorter than 6 bytes");
	uint32 format = 0;
	uint32 tracks = 0;
	uint32 division = 0;
	bool complete = ReadValue(2, true, &format);
	complete = ReadValue(2, true, &tracks) && complete;
	complete = ReadValue(2, true, &division) && complete;
	if (!complete)
		return false;
	if (Mf_header != nullptr)
		Mf_header((int32)format, (int32)tracks, (int32)division);
	SkipRestOfChunk();
	return !sEndOfData;
}

}  // namespace

void mfread()
{
	sToBeRead = 0;
	sEndOfData = false;
	sTrackOverrun = false;
	sAwaitingContinuation = false;
	Mf_currenttime = 0;
	EmptyMessage();

	if (Mf_getc == nullptr) {
		MidiReportError("mfread() called without setting Mf_getc");
		return;
	}
	if (ReadHeader()) {
		while (ReadTrack()) {
		}
	}
	ReleaseMessage();
}
