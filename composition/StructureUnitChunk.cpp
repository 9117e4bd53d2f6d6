// The "frag" chunk of a structure unit and its real descendants.
#include "StructureUnit.h"

#include <cstring>

#include "music/ChunkStream.h"
#include "phrases/ChunkSkip.h"

namespace {

constexpr int32 kFragChunkVersion = 3;
// Older files stored the tempo as a whole number of beats per minute in this range.
constexpr int32 kLowestWholeTempo = 20;
constexpr int32 kHighestWholeTempo = 600;
// A song holds verses, lines and fragments below its root: "frag" chunks nested deeper than
// these three levels come from a damaged file, and the writer never produces them.
constexpr int32 kDeepestChunkLevel = kUnitDepthFragment;

int32 Remaining(const ChunkStream* stream, int32 end)
{
	return end - stream->Position();
}

bool NextTagIs(ChunkStream* stream, const char* wanted, int32* chunkEnd)
{
	char tag[4];
	int32 size = 0;
	const uint8* payload = stream->PeekChunk(tag, &size);
	if (payload == nullptr || !ChunkStream::SameTag(tag, wanted))
		return false;
	if (chunkEnd != nullptr)
		*chunkEnd = PayloadEnd(*stream, payload, size);
	return true;
}

}  // namespace

status_t StructureUnit::WriteChunk(ChunkStream* stream) const
{
	if (stream == nullptr)
		return P_ERROR;
	_WriteChunk(stream, 0);
	return P_OK;
}

void StructureUnit::_WriteChunk(ChunkStream* stream, int32 level) const
{
	int32 start = stream->Position();
	stream->BeginChunk("frag", nullptr, 0);
	stream->WriteInt32(kFragChunkVersion);
	stream->WriteString(fName);
	stream->WriteString(fParent != nullptr ? fParent->fName : "");
	if (IsReal()) {
		stream->WriteFloat(fTempo);
		stream->WriteInt32(fBeatsPerBar);
		stream->WriteInt32(fLength);
		stream->WriteInt32(fChordNaming);
		stream->WriteInt32(fVoiceLeadingMode);
		for (int32 i = 0; i < 4; i++)
			stream->WriteInt32(0);
		if (fScale.GetName()[0] != '\0')
			fScale.WriteChunk(stream);
		if (fChord.Exists())
			fChord.WriteChunk(stream);
		// A unit on the deepest level is stored as the leaf it is meant to be, with the length
		// its layout gave it, so that the file stays readable.
		if (level < kDeepestChunkLevel) {
			for (int32 i = 0; i < CountChildren(); i++)
				ChildAt(i)->_WriteChunk(stream, level + 1);
		}
	}
	stream->EndChunk(start);
}

status_t StructureUnit::ReadChunk(ChunkStream* stream)
{
	if (stream == nullptr)
		return P_ERROR;
	return _ReadChunk(stream, 0);
}

status_t StructureUnit::_ReadChunk(ChunkStream* stream, int32 level)
{
	char tag[4];
	int32 size = 0;
	const uint8* payload = stream->OpenChunk(tag, &size);
	if (payload == nullptr || !ChunkStream::SameTag(tag, "frag"))
		return P_ERROR;
	int32 end = PayloadEnd(*stream, payload, size);
	if (level > kDeepestChunkLevel) {
		SkipChunkBytes(stream, end);
		return P_ERROR;
	}
	// Every field and sub-chunk is read from the payload alone, so a damaged size can never
	// make the reader consume the chunks that follow.
	ChunkStream body(payload, size);
	status_t status = _ReadBody(&body, level);
	SkipChunkBytes(stream, end);
	return status;
}

status_t StructureUnit::_ReadBody(ChunkStream* stream, int32 level)
{
	int32 end = stream->Limit();
	int32 version = stream->ReadInt32();
	if (version < 1 || version > kFragChunkVersion)
		return P_ERROR;

	fName[0] = '\0';
	fStoredParentName[0] = '\0';
	fDepth = 0;
	fParent = nullptr;
	fOwner = nullptr;
	fScale.SetName("");
	fTempo = 0.0f;
	fBeatsPerBar = 0;
	fLength = 0;
	fStart = 0;
	fChord.SetName("");
	if (fChildren) {
		for (int32 i = 0; i < fChildren->CountItems(); i++)
			delete (StructureUnit*)fChildren->ItemAt(i);
	}
	fChildren.reset();

	stream->ReadString(fName);
	stream->ReadString(fStoredParentName);
	if (Remaining(stream, end) < 4)
		return P_OK;

	int32 tempoWord = stream->ReadInt32();
	if (tempoWord >= kLowestWholeTempo && tempoWord <= kHighestWholeTempo)
		fTempo = (float)tempoWord;
	else
		memcpy(&fTempo, &tempoWord, sizeof(fTempo));
	fBeatsPerBar = stream->ReadInt32();
	fLength = stream->ReadInt32();
	if (version >= 2)
		fChordNaming = stream->ReadInt32();
	if (version >= 3) {
		fVoiceLeadingMode = stream->ReadInt32();
		for (int32 i = 0; i < 4; i++)
			stream->ReadInt32();
	}

	int32 chunkEnd = 0;
	if (Remaining(stream, end) >= 4 && NextTagIs(stream, "scal", &chunkEnd)) {
		(void)fScale.ReadChunk(stream);
		SkipChunkBytes(stream, chunkEnd);
	}
	if (Remaining(stream, end) >= 4 && NextTagIs(stream, "chrd", &chunkEnd)) {
		(void)fChord.ReadChunk(stream);
		SkipChunkBytes(stream, chunkEnd);
	}
	while (Remaining(stream, end) >= 4 && NextTagIs(stream, "frag", nullptr)) {
		StructureUnit* child = new StructureUnit;
		if (child->_ReadChunk(stream, level + 1) != P_OK) {
			delete child;
			return P_ERROR;
		}
		AppendChild(child);
	}
	return P_OK;
}
