// The "pdef" chunk of a phrase: version 5 with its events (1 and 4 are read too), version 2
// with only its generators' settings, version 3 with the path and tempo of its audio.
#include "Phrase.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/PStringUtils.h"
#include "music/ChunkStream.h"

#include "ChunkSkip.h"
#include "Modificator.h"
#include "PhraseServices.h"

namespace {

constexpr int32 kVersionPlain = 1;
constexpr int32 kVersionGenerator = 2;
constexpr int32 kVersionAudio = 3;
constexpr int32 kVersionLinked = 4;
constexpr int32 kVersionCurrent = 5;

constexpr int32 kRecordSizeV1 = 32;
constexpr int32 kRecordSizeV4 = 48;
constexpr int32 kRecordSizeV5 = 60;
static_assert(kEventConnectionWords == 3 && kRecordSizeV5 == 60, "a record is fifteen words");

// A stored tempo word in this range is a whole tempo, otherwise the bits of a float.
constexpr int32 kLowestWholeTempo = 20;
constexpr int32 kHighestWholeTempo = 600;
constexpr float kFallbackTempo = 120.0f;
constexpr int32 kFallbackSampleRate = 48000;

constexpr int32 kStoredNameSize = 4096;

const char* const kDummyGeneratorName = "Dummy";
const char* const kManualEditingName = "Manual Editing";

// Stored accent codes 1..3 stand for the accent levels -1..-3.
int8 AccentFromStored(int8 code)
{
	return code >= 1 && code <= 3 ? (int8)-code : code;
}

int32 OutputSampleRate()
{
	PhraseAudioService* audio = GetPhraseAudioService();
	int32 rate = audio != nullptr ? audio->OutputSampleRate() : 0;
	return rate > 0 ? rate : kFallbackSampleRate;
}

// The name that follows the version word of the chunk at the stream's position.
void PeekModificatorName(ChunkStream* stream, char* name, int32 size)
{
	char tag[4];
	int32 payloadSize;
	name[0] = '\0';
	const uint8* payload = stream->PeekChunk(tag, &payloadSize);
	if (payload == nullptr)
		return;
	ChunkStream chunk(payload, stream->Limit() - (int32)(payload - stream->Buffer()));
	chunk.ReadInt32();
	chunk.ReadString(name, size);
}

bool NextIsModificatorChunk(ChunkStream* stream)
{
	char tag[4];
	int32 size;
	return stream->PeekChunk(tag, &size) != nullptr && ChunkStream::SameTag(tag, "ctrl");
}

void SkipChunk(ChunkStream* stream)
{
	char tag[4];
	int32 size;
	stream->ReadChunk(tag, &size);
}

// An event's record of the current version: fifteen little-endian words.
void PutEventRecord(uint8* at, const PhraseEvent& event)
{
	const int32 words[kRecordSizeV5 / 4] = {event.fStart, event.fGridOffset, event.fLength,
		event.fIndex, event.fOffset, (int32)event.fFlags, event.fLevelCode,
		event.fConnectionWords[0], event.fConnectionWords[1], event.fConnectionWords[2],
		event.fLinkWord, 0 /* the level, stored below */, event.fCachedKey, event.fKey,
		event.fOctave};
	for (int32 i = 0; i < kRecordSizeV5 / 4; i++)
		ChunkStream::StoreInt32(at + 4 * i, words[i]);
	ChunkStream::StoreFloat(at + 44, event.fLevel);
}

}  // namespace

status_t Phrase::WriteChunk(ChunkStream* stream)
{
	int32 start = stream->Position();
	stream->BeginChunk("pdef", nullptr, 0);
	int32 version = (fFlags & kPhraseGenerator) != 0 ? kVersionGenerator
		: (fFlags & kPhraseAudio) != 0               ? kVersionAudio
													 : kVersionCurrent;
	stream->WriteInt32(version);
	stream->WriteString(fName);
	stream->WriteString(fGroup);
	stream->WriteInt32(fLength);
	stream->WriteInt32(fRequiredParamCount);

	if (version == kVersionGenerator) {
		stream->WriteInt32((int32)fFlags);
		if (fGenerator != nullptr)
			fGenerator->WriteChunk(stream);
		if ((fFlags & kPhraseHasRhythmGenerator) != 0 && fRhythmGenerator != nullptr)
			fRhythmGenerator->WriteChunk(stream);
	} else if (version == kVersionAudio) {
		// The tempo plus one half, so that a reader cutting it to a whole number finds the
		// tempo used. Without frames the tempo the audio was last asked for is kept.
		float tempo =
			std::isfinite(fAudioTempo) && fAudioTempo > 0.0f ? fAudioTempo : kFallbackTempo;
		if (fFrames > 0) {
			int64 rate = OutputSampleRate();
			int64 numerator = (int64)fLength * rate * 60 + (int64)fFrames * 128;
			tempo = (float)((double)numerator / ((double)fFrames * 256.0));
		}
		stream->WriteFloat(tempo);
		stream->WriteString(fAudioFileName);
	} else {
		stream->WriteInt32(fEventCount);
		// The events are most of a song's bytes: written as one run of records where the
		// stream has the room, record by record otherwise (a stream that cannot grow).
		uint8* room = fEventCount > 0 && fEventCount <= INT32_MAX / kRecordSizeV5
			? stream->WriteRoom(fEventCount * kRecordSizeV5)
			: nullptr;
		for (int32 i = 0; i < fEventCount; i++) {
			uint8 record[kRecordSizeV5];
			uint8* at = room != nullptr ? room + (size_t)i * kRecordSizeV5 : record;
			PutEventRecord(at, fEvents[i]);
			if (room == nullptr)
				stream->Write(record, kRecordSizeV5);
			fEvents[i].fLevelCode = AccentFromStored(fEvents[i].fLevelCode);
		}
	}
	stream->EndChunk(start);
	return P_OK;
}

status_t Phrase::ReadChunk(ChunkStream* stream)
{
	char tag[4];
	int32 size;
	if (stream->PeekChunk(tag, &size) == nullptr || !ChunkStream::SameTag(tag, "pdef"))
		return P_ERROR;
	const uint8* payload = stream->OpenChunk(tag, &size);
	int32 payloadEnd = PayloadEnd(*stream, payload, size);
	int32 version = stream->ReadInt32();
	status_t result = P_OK;
	if (version < kVersionPlain || version > kVersionCurrent)
		result = P_ERROR;
	else {
		_Reset();
		if (version == kVersionGenerator)
			result = _ReadGenerator(stream, payloadEnd);
		else if (version == kVersionAudio)
			_ReadAudio(stream);
		else {
			stream->ReadString(fName);
			stream->ReadString(fGroup);
			fLength = BoundedPhraseTicks(stream->ReadInt32(), 0);
			fRequiredParamCount = stream->ReadInt32();
			_ReadEvents(stream, version, payloadEnd);
		}
	}
	// Events read may be selected.
	_EventsMayChange();
	// A refused chunk is passed over whole, so that the caller goes on after it.
	if (result != P_OK)
		SkipChunkBytes(stream, payloadEnd);
	stream->EndChunk(-1);
	return result;
}

void Phrase::_ReadEvents(ChunkStream* stream, int32 version, int32 payloadEnd)
{
	int32 recordSize = version == kVersionCurrent ? kRecordSizeV5
		: version == kVersionLinked               ? kRecordSizeV4
												  : kRecordSizeV1;
	int32 count = stream->ReadInt32();
	// A damaged count cannot make more records than the payload holds, nor more events than a
	// phrase does.
	int32 available = (payloadEnd - stream->Position()) / recordSize;
	if (count > available)
		count = available;
	if (count > kMaxPhraseEvents)
		count = kMaxPhraseEvents;
	if (count > 0)
		ReserveEvents(count);
	for (int32 i = 0; i < count; i++) {
		PhraseEvent event;
		event.fStart = BoundedPhraseTicks(stream->ReadInt32(), -kMaxPhraseTicks);
		event.fGridOffset = BoundedPhraseTicks(stream->ReadInt32(), -kMaxPhraseTicks);
		// -1 is an open end, which the placement closes.
		event.fLength = BoundedPhraseTicks(stream->ReadInt32(), -1);
		event.fIndex = (int8)stream->ReadInt32();
		event.fOffset = (int8)stream->ReadInt32();
		event.fFlags = (uint32)stream->ReadInt32();
		event.fLevelCode = AccentFromStored((int8)stream->ReadInt32());
		if (version >= kVersionLinked) {
			for (int32 j = 0; j < kEventConnectionWords; j++)
				event.fConnectionWords[j] = stream->ReadInt32();
			event.fLinkWord = stream->ReadInt32();
		}
		stream->ReadFloat(&event.fLevel);
		if (version == kVersionCurrent) {
			event.fCachedKey = (int16)stream->ReadInt32();
			event.fKey = (int16)stream->ReadInt32();
			event.fOctave = (int8)stream->ReadInt32();
		}
		AddEvent(event);
	}
}

status_t Phrase::_ReadGenerator(ChunkStream* stream, int32 payloadEnd)
{
	PhraseGeneratorService* service = GetPhraseGeneratorService();
	char generatorName[kPhraseNameSize];
	stream->ReadString(generatorName);
	if (generatorName[0] == '\0' || strcmp(generatorName, kDummyGeneratorName) == 0) {
		StrCopy(generatorName, kDummyGeneratorName);
		Modificator* dummy = new Modificator;
		if (service != nullptr)
			service->DefineDummyGenerator(dummy);
		else
			dummy->SetName(kDummyGeneratorName);
		AdoptGenerator(dummy);
	} else if (service == nullptr || service->CopyPhraseByName(generatorName, this) != P_OK)
		return P_ERROR;

	SetName(generatorName);
	stream->ReadString(fGroup);
	fLength = BoundedPhraseTicks(stream->ReadInt32(), 0);
	fRequiredParamCount = stream->ReadInt32();
	fFlags = (uint32)stream->ReadInt32() | kPhraseRegenerate;

	if (fGenerator != nullptr)
		(void)fGenerator->ReadChunk(stream);
	else if (NextIsModificatorChunk(stream))
		SkipChunk(stream);

	if (payloadEnd - stream->Position() >= 4 && NextIsModificatorChunk(stream))
		_ReadRhythmGenerator(stream);
	return P_OK;
}

void Phrase::_ReadRhythmGenerator(ChunkStream* stream)
{
	if ((fFlags & kPhraseHasRhythmGenerator) == 0) {
		SkipChunk(stream);
		return;
	}
	PhraseGeneratorService* service = GetPhraseGeneratorService();
	char name[kStoredNameSize];
	PeekModificatorName(stream, name, kStoredNameSize);
	if (CompareNoCase(name, kManualEditingName) == 0) {
		if (service != nullptr) {
			if (fRhythmGenerator == nullptr)
				fRhythmGenerator = new Modificator;
			service->DefineManualEditing(fRhythmGenerator);
		}
	} else if (service != nullptr) {
		const Phrase* rhythm = service->FindRhythmGenerator(name);
		if (rhythm != nullptr && rhythm->GetGenerator() != nullptr)
			AdoptRhythmGenerator(new Modificator(*rhythm->GetGenerator()));
	}
	if (fRhythmGenerator != nullptr)
		(void)fRhythmGenerator->ReadChunk(stream);
	else
		SkipChunk(stream);
}

void Phrase::_ReadAudio(ChunkStream* stream)
{
	stream->ReadString(fName);
	stream->ReadString(fGroup);
	fLength = BoundedPhraseTicks(stream->ReadInt32(), 0);
	fRequiredParamCount = stream->ReadInt32();
	int32 word = stream->ReadInt32();
	float tempo;
	if (word >= kLowestWholeTempo && word <= kHighestWholeTempo)
		tempo = (float)word;
	else
		memcpy(&tempo, &word, sizeof(tempo));
	stream->ReadString(fAudioFileName);
	fAudioTempo = tempo;
	if (LoadAudioFile(tempo) != P_OK && fAudioFileName[0] != '\0') {
		// Kept an audio phrase, so that the file reference survives the next save.
		fFlags = kPhraseAudio;
		fAudioTempo = tempo;
	}
}
