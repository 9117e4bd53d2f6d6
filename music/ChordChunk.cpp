// The "chrd" chunk of a chord: version 4 is written; versions 1 to 4 are read.
#include "Chord.h"

#include <cstring>

#include "music/ChunkStream.h"

namespace {

constexpr int32 kChordChunkVersion = 4;

// Reads a stored pattern of length bytes into pattern when it fits, and moves past the stored
// bytes in any case (as far as the data goes).
void ReadPattern(ChunkStream* stream, int32 length, uint8* pattern)
{
	pattern[0] = 0;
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
	if (stream->OpenChunk(tag, &payloadSize) == nullptr)
		return -1;
	if (!ChunkStream::SameTag(tag, "chrd"))
		return -1;
	int32 version = stream->ReadInt32();
	if (version < 1 || version > kChordChunkVersion)
		return -1;

	stream->ReadString(fName);
	stream->ReadString(fShortNames);
	fKind = stream->ReadInt32();

	bool hasOctave = false;
	int32 flag = stream->ReadInt32();
	if (version <= 2) {
		hasOctave = flag != 0;
		fScaleDegree = 0;
	} else
		fScaleDegree = flag != 0 ? 1 : 0;

	fBass = (int16)stream->ReadInt32();
	if (version >= 3) {
		fRoot = (int16)stream->ReadInt32();
		fOctave = stream->ReadInt32();
	}

	// Every stored interval is read so that the fields after them stay in place; only the
	// first 32 are kept.
	int32 count = stream->ReadInt32();
	if (count < 0)
		count = 0;
	int32 kept = 0;
	for (int32 i = 0; i < count && !stream->IsAtEnd(); i++) {
		int32 value = stream->ReadInt32();
		if (kept < kChordMaxNotes)
			fIntervals[kept++] = (int16)value;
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
		stream->ReadInt32();
		ReadPattern(stream, stream->ReadInt32(), fInversion);
	}
	if (version >= 4) {
		fSavedOctave = stream->ReadInt32();
		ReadPattern(stream, stream->ReadInt32(), fSavedInversion);
	}
	stream->EndChunk(-1);
	ComputeHarmony();
	return 0;
}
