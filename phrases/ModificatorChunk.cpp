// The "ctrl" chunk of a Modificator: one "cont" sub-chunk per parameter with its stored values.
#include "Modificator.h"

#include <cstring>

#include "music/ChunkStream.h"
#include "music/ModificatorDB.h"

#include "ChunkSkip.h"

namespace {

constexpr int32 kChunkVersion = 1;
// Stored names and keys are read into buffers this large; longer text is cut.
constexpr int32 kStoredTextSize = 4096;
constexpr int32 kPointSize = 8;

// "cont" mode bits
constexpr int32 kModeSeedFixed = 0x1;
constexpr int32 kModeEnvelope = 0x2;
constexpr int32 kModeRecordArmed = 0x4;

bool IsModificatorTag(const char* tag)
{
	return ChunkStream::SameTag(tag, "ctrl") || ChunkStream::SameTag(tag, "ctrp");
}

}  // namespace

status_t Modificator::WriteChunk(ChunkStream* stream) const
{
	int32 start = stream->Position();
	stream->BeginChunk("ctrl", nullptr, 0);
	stream->WriteInt32(kChunkVersion);
	stream->WriteString(GetName());
	int32 count = _DefinedCount();
	stream->WriteInt32(count);

	// Each "cont" is written whole so that its size leaves out the padding after it.
	ChunkStream payload;
	for (int32 i = 0; i < count; i++) {
		const ModificatorParamState& state = fParams[i];
		const ParamEnvelope& envelope = Envelope(i);
		int32 mode = 0;
		if ((state.fFlags & kParamSeedFixed) != 0)
			mode |= kModeSeedFixed;
		if ((state.fFlags & kParamConstant) == 0)
			mode |= kModeEnvelope;
		if ((state.fFlags & kParamRecordArmed) != 0)
			mode |= kModeRecordArmed;
		int32 pointCount = envelope.fPoints != nullptr ? envelope.fCount : 0;

		payload.Reset();
		payload.WriteInt32(kChunkVersion);
		payload.WriteString(ParamKey(i));
		payload.WriteInt32(mode);
		payload.WriteInt32((int32)state.fSeed);
		payload.WriteFloat(state.fRangeLow1);
		payload.WriteFloat(state.fRangeHigh1);
		payload.WriteFloat(state.fRangeLow2);
		payload.WriteFloat(state.fRangeHigh2);
		payload.WriteInt32(state.fLaneHeight);
		payload.WriteInt32(pointCount);
		for (int32 j = 0; j < pointCount; j++) {
			payload.WriteFloat(envelope.fPoints[j].fValue);
			payload.WriteInt32(envelope.fPoints[j].fTick);
		}
		stream->AppendChunk("cont", payload);
	}
	stream->EndChunk(start);
	return P_OK;
}

status_t Modificator::ReadChunk(ChunkStream* stream)
{
	char tag[4];
	int32 size;
	if (stream->PeekChunk(tag, &size) == nullptr || !IsModificatorTag(tag))
		return P_ERROR;
	const uint8* payload = stream->OpenChunk(tag, &size);
	if (stream->ReadInt32() != kChunkVersion) {
		SkipChunkBytes(stream, PayloadEnd(*stream, payload, size));
		stream->EndChunk(-1);
		return P_ERROR;
	}

	// The fields are read as written; the sub-chunks follow whatever the stored size says.
	char text[kStoredTextSize];
	stream->ReadString(text, kStoredTextSize);
	stream->ReadInt32();
	for (;;) {
		const uint8* cont = stream->PeekChunk(tag, &size);
		if (cont == nullptr || !ChunkStream::SameTag(tag, "cont"))
			break;
		stream->OpenChunk(tag, &size);
		int32 contEnd = PayloadEnd(*stream, cont, size);
		stream->ReadInt32();
		stream->ReadString(text, kStoredTextSize);
		for (int32 i = 0; i < _DefinedCount(); i++) {
			if (strcmp(text, ParamKey(i)) == 0) {
				_ReadParam(stream, i);
				break;
			}
		}
		SkipChunkBytes(stream, contEnd);
	}
	stream->EndChunk(-1);
	return P_OK;
}

void Modificator::_ReadParam(ChunkStream* stream, int32 param)
{
	ModificatorParamState& state = fParams[param];
	int32 mode = stream->ReadInt32();
	if ((mode & kModeEnvelope) != 0)
		state.fFlags &= ~(uint32)kParamConstant;
	else
		state.fFlags |= kParamConstant;
	if ((mode & kModeRecordArmed) != 0)
		state.fFlags |= kParamRecordArmed;
	else
		state.fFlags &= ~(uint32)kParamRecordArmed;
	// The seed is fixed as it was stored, so that what was read is written back the same; a
	// seed left free draws a new one at the next generation, as it would have before the save.
	if ((mode & kModeSeedFixed) != 0)
		state.fFlags |= kParamSeedFixed;
	else
		state.fFlags &= ~(uint32)kParamSeedFixed;
	state.fSeed = (uint32)stream->ReadInt32();
	stream->ReadFloat(&state.fRangeLow1);
	stream->ReadFloat(&state.fRangeHigh1);
	stream->ReadFloat(&state.fRangeLow2);
	stream->ReadFloat(&state.fRangeHigh2);
	state.fLaneHeight = stream->ReadInt32();

	int32 pointCount = stream->ReadInt32();
	if (pointCount < 1) {
		// The definition's default value stays as the only point.
		if (Envelope(param).fPoints != nullptr)
			EditEnvelope(param)->fCount = 1;
		return;
	}
	// A damaged count cannot read more points than the data holds.
	int32 available = (stream->Limit() - stream->Position()) / kPointSize;
	if (pointCount > available)
		pointCount = available;
	ClearEnvelope(param);
	for (int32 j = 0; j < pointCount; j++) {
		float value;
		stream->ReadFloat(&value);
		int32 tick = BoundedEnvelopeTick(stream->ReadInt32());
		// Past the most points an envelope holds, the rest are read and dropped.
		(void)AddEnvelopePoint(param, tick, value);
	}
}

Modificator* ReadModificatorChunk(ChunkStream* stream)
{
	char tag[4];
	int32 size;
	const uint8* data = stream->PeekChunk(tag, &size);
	if (data == nullptr)
		return nullptr;
	ChunkStream chunk(data, stream->Limit() - (int32)(data - stream->Buffer()));
	chunk.ReadInt32();
	char name[kStoredTextSize];
	chunk.ReadString(name, kStoredTextSize);

	Modificator* definition = nullptr;
	if (gModificatorDB == nullptr || gModificatorDB->FindModificator(name, &definition) != P_OK
		|| definition == nullptr)
		return nullptr;
	Modificator* modificator = new Modificator(*definition);
	// A refused chunk leaves the copy as the template defines it.
	(void)modificator->ReadChunk(stream);
	return modificator;
}
