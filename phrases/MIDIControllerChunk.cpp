// Persistence of a controller lane: the "mctr" chunk and the "cont" record.
#include "MIDIController.h"

#include "music/ChunkStream.h"
#include "music/RecordFile.h"

namespace {

// WriteChunk stores this version. ReadChunk also takes version 1, whose layout goes from the
// controller number straight to the flags, without status and byte count.
constexpr int32 kChunkVersion = 2;
// One stored point: a float value followed by an int32 tick.
constexpr int32 kPointSize = 8;

bool IsControlChangeNumber(int32 number)
{
	return number >= 0 && number <= kControllerMax7Bit;
}

}  // namespace

// Fields are written in the order in which ReadChunk takes them, and within a point the value
// comes before the tick, so a change of order here needs the same change there.
status_t MIDIController::WriteChunk(ChunkStream* stream) const
{
	int32 start = stream->Position();
	stream->BeginChunk("mctr", nullptr, 0);
	stream->WriteInt32(kChunkVersion);
	stream->WriteInt32(fControllerNumber);
	stream->WriteInt32(fStatus);
	stream->WriteInt32(fByteCount);
	stream->WriteInt32((int32)fDefinition.fFlags);
	stream->WriteInt32(fDefinition.fLaneHeight);
	int32 count = fEnvelope.fPoints != nullptr && fEnvelope.fCount > 0 ? fEnvelope.fCount : 0;
	stream->WriteInt32(count);
	for (int32 i = 0; i < count; i++) {
		stream->WriteFloat(fEnvelope.fPoints[i].fValue);
		stream->WriteInt32(fEnvelope.fPoints[i].fTick);
	}
	stream->EndChunk(start);
	return P_OK;
}

// The change check runs before the tag is examined, so it is also called for a chunk that is then
// refused.
status_t MIDIController::ReadChunk(ChunkStream* stream)
{
	_WillChange();
	char tag[4];
	int32 size;
	if (stream->PeekChunk(tag, &size) == nullptr || !ChunkStream::SameTag(tag, "mctr"))
		return P_ERROR;
	// The stream moves past the chunk whatever it holds, so that a reader of a list of lanes
	// can go on after one it refused.
	const uint8* data = stream->ReadChunk(tag, &size);
	// A second stream over the payload alone makes Limit() and Position() measure this chunk
	// rather than the stream around it.
	ChunkStream chunk(data, size);
	int32 version = chunk.ReadInt32();
	if (version != 1 && version != 2)
		return P_ERROR;

	int32 number = chunk.ReadInt32();
	if (IsControlChangeNumber(number))
		SetController(number, -1, nullptr);
	// Both fields are read even for a control-change lane that ignores them, since the flags
	// follow them in the payload.
	if (version == 2) {
		int32 status = chunk.ReadInt32();
		int32 byteCount = chunk.ReadInt32();
		if (!IsControlChangeNumber(number))
			SetMessageType(status, byteCount, -1, nullptr);
	}
	// Flags and height come after the identity calls, so the stored values have the last word.
	fDefinition.fFlags = (uint32)chunk.ReadInt32();
	fDefinition.fLaneHeight = chunk.ReadInt32();

	int32 count = chunk.ReadInt32();
	// A count beyond the payload is cut to the pairs that are there.
	int32 available = (chunk.Limit() - chunk.Position()) / kPointSize;
	// Only whole pairs count: 20 remaining bytes give 2 points, and the last 4 bytes are ignored.
	if (available < 0)
		available = 0;
	if (count > available)
		count = available;
	if (count < 1) {
		_KeepFirstPoint();
		return P_OK;
	}
	// The old points go only once at least one stored pair is known to replace them.
	ClearPoints();
	for (int32 i = 0; i < count; i++) {
		float value;
		chunk.ReadFloat(&value);
		int32 tick = chunk.ReadInt32();
		AddPoint(tick, value, 0, 0);
	}
	return P_OK;
}

status_t MIDIController::WriteRecord(RecordFile* record) const
{
	record->AddInt("cont", fControllerNumber);
	record->AddInt("cont", fControllerNumber);
	record->AddInt("status", fStatus);
	record->AddInt("numbytes", fByteCount);
	record->AddInt("cflags", (int32)fDefinition.fFlags);
	record->AddInt("trkh", fDefinition.fLaneHeight);

	int32 count = fEnvelope.fPoints != nullptr && fEnvelope.fCount > 0 ? fEnvelope.fCount : 0;
	// Without an "env" sub-record ReadRecord falls back to keeping the first point.
	if (count == 0)
		return P_OK;
	RecordFile envelope;
	for (int32 i = 0; i < count; i++)
		envelope.AddFloat("val", fEnvelope.fPoints[i].fValue);
	// A single point at tick 0 is stored as its value alone, because ReadRecord takes a missing
	// "t" as tick 0. A single point at tick 96 does get its tick written.
	if (count > 1 || fEnvelope.fPoints[0].fTick != 0) {
		for (int32 i = 0; i < count; i++)
			envelope.AddInt("t", fEnvelope.fPoints[i].fTick);
	}
	return record->AddSubRecord("env", &envelope);
}

status_t MIDIController::ReadRecord(const RecordFile* record)
{
	_WillChange();
	int32 number;
	if (record->GetInt("cont", &number) != P_OK)
		return P_ERROR;
	if (IsControlChangeNumber(number))
		SetController(number, -1, nullptr);
	else {
		// The lane's present status and byte count stand in for fields that the record lacks.
		int32 status = fStatus;
		int32 byteCount = fByteCount;
		(void)record->GetInt("status", &status);
		(void)record->GetInt("numbytes", &byteCount);
		SetMessageType(status, byteCount, -1, nullptr);
	}
	int32 flags = (int32)fDefinition.fFlags;
	if (record->GetInt("cflags", &flags) == P_OK)
		fDefinition.fFlags = (uint32)flags;
	(void)record->GetInt("trkh", &fDefinition.fLaneHeight);

	RecordFile envelope;
	if (record->GetSubRecord("env", &envelope) != P_OK) {
		_KeepFirstPoint();
		return P_OK;
	}
	ClearPoints();
	float value;
	// The "val" entries decide how many points there are; ticks are matched to them by index.
	for (int32 i = 0; envelope.GetFloat("val", &value, i) == P_OK; i++) {
		int32 tick = 0;
		if (envelope.GetInt("t", &tick, i) != P_OK)
			tick = 0;
		AddPoint(tick, value, 0, 0);
	}
	// An envelope record without a single "val" would otherwise leave the lane empty.
	if (CountPoints() < 1)
		_KeepFirstPoint();
	return P_OK;
}
