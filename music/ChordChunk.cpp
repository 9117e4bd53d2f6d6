// The "chrd" chunk of a chord: version 4 is written; versions 1 to 4 are read.
#include "Chord.h"

#include <algorithm>
#include <cstring>

#include "music/ChunkStream.h"

namespace {

constexpr int32 kChordChunkVersion = 4;

// Reads a stored pattern of length bytes into pattern when it fits, and moves past the stored
// bytes in any case (as far as the chunk goes).
void ReadPattern(ChunkStream* stream, int32 length, int32 payloadEnd, uint8* pattern)
{
	pattern[0] = 0;
	if (length > payloadEnd - stream->Position())
		length = payloadEnd - stream->Position();
	if (length <= 0)
		return;
	if (length <= kInversionPatternSize) {
		if (stream->Read(pattern, length) != 0)
			pattern[0] = 0;
		// The stored pattern might lack its end mark; the last byte always ends it.
		if (length == kInversionPatternSize)
			pattern[kInversionPatternSize - 1] = 0;
		return;
	}
	uint8 scratch[kInversionPatternSize];
	while (length > 0) {
		int32 step = length < kInversionPatternSize ? length : kInversionPatternSize;
		if (stream->Read(scratch, step) != 0)
			return;
		length -= step;
	}
}

}  // namespace

status_t Chord::WriteChunk(ChunkStream* stream) const
{
	int32 start = stream->Position();
	stream->BeginChunk("chrd", nullptr, 0);
	stream->WriteInt32(kChordChunkVersion);
	stream->WriteString(fName);
	stream->WriteString(fShortNames);
	stream->WriteInt32(fKind);
	stream->WriteInt32(fScaleDegree != 0 ? 1 : 0);
	stream->WriteInt32(fBass);
	stream->WriteInt32(fRoot);
	stream->WriteInt32(fOctave);
	stream->WriteInt32(fNoteCount);
	for (int32 i = 0; i < fNoteCount; i++)
		stream->WriteInt32(fIntervals[i]);
	stream->WriteInt32(0);

	int32 length = GetPatternLength(fInversion);
	stream->WriteInt32(length);
	stream->Write(fInversion, length);
	stream->WriteInt32(fSavedOctave);
	length = GetPatternLength(fSavedInversion);
	stream->WriteInt32(length);
	stream->Write(fSavedInversion, length);
	stream->EndChunk(start);
	return 0;
}

status_t Chord::ReadChunk(ChunkStream* stream)
{
	char tag[4];
	int32 payloadSize;
	const uint8* payload = stream->OpenChunk(tag, &payloadSize);
	if (payload == nullptr)
		return -1;
	int32 payloadEnd = (int32)(payload - stream->Buffer()) + payloadSize;
	// Fields are never read beyond the chunk, so that a damaged count cannot swallow the
	// chunks after it.
	auto readInt = [stream, payloadEnd]() -> int32 {
		return stream->Position() + 4 <= payloadEnd ? stream->ReadInt32() : 0;
	};
	if (!ChunkStream::SameTag(tag, "chrd"))
		return -1;
	int32 version = readInt();
	if (version < 1 || version > kChordChunkVersion)
		return -1;

	stream->ReadString(fName);
	stream->ReadString(fShortNames);
	fKind = readInt();

	bool hasOctave = false;
	int32 flag = readInt();
	if (version <= 2) {
		hasOctave = flag != 0;
		fScaleDegree = 0;
	} else
		fScaleDegree = flag != 0 ? 1 : 0;

	// Keys, intervals and octaves from a file are bounded to what a chord can be, so that no
	// pitch made from them leaves its width.
	auto readKey = [&readInt]() {
		return (int16)std::clamp(readInt(), -kChordLimitKey, kChordLimitKey);
	};
	fBass = readKey();
	if (version >= 3) {
		fRoot = readKey();
		int32 octave = readInt();
		fOctave = octave < 0 ? kChordNoOctave : std::min(octave, kChordHighestOctave);
	}

	// Every stored interval is read so that the fields after them stay in place; only the
	// first 32 are kept. A damaged count stops at the end of the chunk.
	int32 count = readInt();
	if (count < 0)
		count = 0;
	int32 kept = 0;
	for (int32 i = 0; i < count && stream->Position() + 4 <= payloadEnd; i++) {
		int16 value = readKey();
		if (kept < kChordMaxNotes)
			fIntervals[kept++] = value;
	}
	fNoteCount = kept;

	if (version == 2 && fNoteCount > 0) {
		int32 first = fIntervals[0];
		if (hasOctave) {
			fOctave = first / 12;
			fRoot = (int16)(first % 12);
		} else {
			fOctave = kChordNoOctave;
			fRoot = (int16)first;
		}
		for (int32 i = 0; i < fNoteCount; i++)
			fIntervals[i] = (int16)(fIntervals[i] - first);
	}

	fInversion[0] = 0;
	if (version >= 2) {
		readInt();
		ReadPattern(stream, readInt(), payloadEnd, fInversion);
	}
	if (version >= 4) {
		fSavedOctave = std::clamp(readInt(), kChordNothingSaved, kChordHighestOctave);
		ReadPattern(stream, readInt(), payloadEnd, fSavedInversion);
	}
	stream->EndChunk(-1);
	ComputeHarmony();
	return 0;
}
