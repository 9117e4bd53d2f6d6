// The composition file: the "Mlva" chunk tree with its header, the structure, the tracks, the
// global phrase envelope and the plug-in states, scrambled on disk and read scrambled or plain.
#include "Composition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

#include "framework/PFile.h"
#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "music/WholeFile.h"
#include "phrases/ChunkSkip.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatDebug.h"
#include "platform/PlatFile.h"

#include "CompositionServices.h"
#include "StructureUnit.h"
#include "Track.h"

namespace {

constexpr const char* kCompositionTag = "Mlva";
constexpr const char* kTrackTag = "trak";
constexpr const char* kPluginTag = "vsti";
constexpr const char* kStateTag = "stat";
constexpr int32 kPluginChunkVersion = 2;
constexpr int32 kPluginNameSize = 128;
// Offset of the first tag byte, whose high bit marks a scrambled stream.
constexpr int32 kTagOffset = 4;

bool IsScrambled(const uint8* bytes, int32 size)
{
	return bytes != nullptr && size > kTagOffset && (bytes[kTagOffset] & 0x80) != 0;
}

bool NextChunkIs(ChunkStream* stream, const char* wanted, int32* chunkEnd)
{
	if (stream->Limit() - stream->Position() < 4)
		return false;
	char tag[4];
	int32 size = 0;
	const uint8* payload = stream->PeekChunk(tag, &size);
	if (payload == nullptr || !ChunkStream::SameTag(tag, wanted))
		return false;
	if (chunkEnd != nullptr)
		*chunkEnd = PayloadEnd(*stream, payload, size);
	return true;
}

// References are followed at most this deep, as the layout does.
constexpr int32 kMaxReferenceLevels = 16;

// The length in ticks the layout will give the unit, counted wide; -1 for a negative length.
int64 ResolvedLength(StructureUnit* unit, int32 level)
{
	if (unit->Children() == nullptr)
		return unit->fLength < 0 ? -1 : unit->fLength;
	int64 sum = 0;
	for (int32 i = 0; i < unit->CountChildren() && sum <= kSongEndTick; i++) {
		StructureUnit* child = unit->ChildAt(i);
		int64 length = 0;
		if (child->IsReal())
			length = ResolvedLength(child, level);
		else if (level < kMaxReferenceLevels) {
			StructureUnit* target = child->Resolve();
			length = target != nullptr ? ResolvedLength(target, level + 1) : 0;
		}
		if (length < 0)
			return -1;
		sum += length;
	}
	return sum;
}

// Whether a reference in the tree names a unit it lies in: such a song would grow at every layout.
bool HoldsSelfReference(StructureUnit* unit)
{
	if (unit->NamesItsOwnAncestor())
		return true;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		if (HoldsSelfReference(unit->ChildAt(i)))
			return true;
	}
	return false;
}

// Beats per minute a unit may set; 0 or less inherits.
constexpr float kLowestTempo = 1.0f;
constexpr float kHighestTempo = 10000.0f;

// False when a damaged tempo would make the tempo map's sample times meaningless.
bool HasSaneTempi(const StructureUnit* unit)
{
	float tempo = unit->fTempo;
	if (!std::isfinite(tempo) || (tempo > 0.0f && (tempo < kLowestTempo || tempo > kHighestTempo)))
		return false;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		if (!HasSaneTempi(unit->ChildAt(i)))
			return false;
	}
	return true;
}

// A "vsti" chunk names its plug-in by file name alone; the host finds it among the plug-ins it
// knows. A folder part or a way out of the plug-in folder is refused.
bool IsBarePluginName(const char* name)
{
	return name[0] != '\0' && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr
		&& strstr(name, "..") == nullptr;
}

void AlignStream(ChunkStream* stream)
{
	int32 aligned = (stream->Position() + 3) & ~3;
	if (aligned > stream->Limit())
		aligned = stream->Limit();
	SkipChunkBytes(stream, aligned);
}

}  // namespace

// #pragma mark - Writing

status_t Composition::WriteChunks(ChunkStream* stream, bool keepImages,
	std::vector<TrackImageMark>* marks, const std::vector<TrackImageMark>* inPlace)
{
	if (stream == nullptr)
		return P_BAD_VALUE;
	P_VERIFY(inPlace == nullptr || inPlace != marks);
	if (marks != nullptr)
		marks->clear();
	// The tracks and the "vsti" chunks name each instance by the same number of this write.
	_CollectFileInstances(&fFileInstances);
	fWritingFile = true;
	int32 start = (stream->Position() + 3) & ~3;
	stream->BeginChunk(kCompositionTag, nullptr, 0);
	stream->WriteInt32(kCompositionFileVersion);
	stream->WriteString(fName);
	stream->WriteString(fComposer);

	time_t seconds = time(nullptr);
	struct tm local;
	if (localtime_r(&seconds, &local) == nullptr)
		memset(&local, 0, sizeof(local));
	stream->WriteInt32(local.tm_year + 1900);
	stream->WriteInt32(local.tm_mon + 1);
	stream->WriteInt32(local.tm_mday);
	stream->WriteInt32(local.tm_hour);
	stream->WriteInt32(local.tm_min);
	stream->WriteInt32(local.tm_sec);
	stream->WriteInt32(fNextTrackID);

	stream->WriteInt32(fNoteShading);
	stream->WriteInt32(fChordNotes);
	stream->WriteInt32(fPhraseShading);
	stream->WriteInt32(fPhraseNames);
	stream->WriteInt32(fNoteColouring);
	stream->WriteInt32(fGroupTrackOverwrite);
	stream->WriteInt32(fShowNoteParameters);
	stream->WriteInt32(0);
	stream->WriteInt32(0);

	{
		// A render on another thread regenerates the placements the tracks write.
		PAutoLocker renderLocker(&fRenderLock);
		(void)RootUnit()->WriteChunk(stream);
		size_t earlier = 0;
		for (int32 i = 0; i < fTracks.CountItems(); i++) {
			Track* track = TrackAt(i);
			if (track->ID() == kMetronomeTrackID)
				continue;
			// The chunk's head starts at the next 4-byte boundary.
			const int32 at = (stream->Position() + 3) & ~3;
			// The earlier write's track chunk that began at the same place, if one did.
			const TrackImageMark* there = nullptr;
			if (inPlace != nullptr && keepImages) {
				while (earlier < inPlace->size() && (*inPlace)[earlier].offset < at)
					earlier++;
				if (earlier < inPlace->size() && (*inPlace)[earlier].offset == at)
					there = &(*inPlace)[earlier];
			}
			int32 imageAt = 0;
			(void)track->WriteChunk(stream, keepImages, &imageAt, there);
			if (marks != nullptr && keepImages && track->ImageSerial() != 0)
				marks->push_back({at, track->ImageSerial(), imageAt, track->ImageSize()});
		}
		(void)fGlobalEnvelope.WriteChunk(stream);
	}
	if (fIncludePluginStates)
		_WritePluginStates(stream);

	fIncludePluginStates = true;
	fWritingFile = false;
	fFileInstances.clear();
	stream->EndChunk(start);
	return P_OK;
}

void Composition::_WritePluginStates(ChunkStream* stream)
{
	CompositionPluginHost* host = GetCompositionPluginHost();
	if (host == nullptr)
		return;
	for (int32 i = 0;; i++) {
		const Composition* owner = nullptr;
		int32 userID = 0;
		VstInstance* instance = host->GetInstanceAt(i, &owner, &userID);
		if (instance == nullptr)
			break;
		if (owner != this)
			continue;

		ChunkStream payload;
		payload.WriteInt32(kPluginChunkVersion);
		payload.WriteInt32(InstanceFileHandle(instance));
		payload.WriteInt32(userID);
		const char* fileName = host->InstanceFileName(instance);
		payload.WriteString(fileName != nullptr ? fileName : "");
		payload.WriteFloat(host->OutputGain(instance));
		void* state = nullptr;
		int32 stateSize = 0;
		if (!host->GetState(instance, &state, &stateSize) || stateSize < 0)
			stateSize = 0;
		payload.BeginChunk(kStateTag, state, stateSize);
		free(state);
		stream->AppendChunk(kPluginTag, payload);
	}
}

status_t Composition::Save(const char* path)
{
	P_VERIFY(IsSongLockHeld());
	if (path == nullptr)
		path = fFilePath.get();
	if (path == nullptr)
		return P_ERROR;

	{
		PAutoLocker renderLocker(&fRenderLock);
		UpdateStructure();
	}
	ChunkStream stream;
	(void)WriteChunks(&stream);
	int32 length = stream.Position();
	if (length <= 0 || stream.Buffer() == nullptr)
		return P_ERROR;
	std::unique_ptr<uint8[]> bytes(new (std::nothrow) uint8[length]);
	if (!bytes)
		return P_ERROR;
	memcpy(bytes.get(), stream.Buffer(), (size_t)length);
	RecordFile::Scramble(bytes.get(), length);
	// Written beside the file and renamed over it: a failed save leaves the old file whole.
	return SaveWholeFile(path, bytes.get(), length) > 0 ? P_OK : P_ERROR;
}

// #pragma mark - Reading

status_t Composition::Load(const char* path)
{
	P_VERIFY(IsSongLockHeld());
	fFilePath.reset();
	fPhraseEnvelopeMode = 0;
	if (path == nullptr)
		return P_OK;

	// A save killed before it was done left its new file beside this one.
	(void)PlatRemoveStaleReplacements(PlatToSystemPath(path).c_str());
	// The path is taken only once the whole file was read and accepted: what did not load,
	// whatever the reason, is never saved back under its name.
	PFile file(path, P_FILE_READ);
	if (file.InitCheck() != P_OK || !file.IsFile())
		return P_ERROR;
	int64 size = file.GetSize();
	if (size < 0 || size > P_READ_ALL_LIMIT)
		return P_ERROR;
	std::unique_ptr<uint8[]> bytes(new (std::nothrow) uint8[(size_t)size + 1]);
	if (!bytes)
		return P_ERROR;
	int32 length = size > 0 ? file.Read(bytes.get(), (int32)size) : 0;
	if (length != (int32)size)
		return P_ERROR;
	bytes[length] = 0;
	if (IsScrambled(bytes.get(), length))
		RecordFile::Scramble(bytes.get(), length);
	ChunkStream stream(bytes.get(), length);
	status_t status = ReadChunks(&stream);
	if (status == P_OK)
		SetFilePath(path);
	return status;
}

status_t Composition::ReadChunks(ChunkStream* stream)
{
	if (stream == nullptr || stream->Buffer() == nullptr)
		return P_BAD_VALUE;
	fTakenTracks = 0;
	fPatchedTracks = 0;
	if (!IsScrambled(stream->Buffer(), stream->Limit())) {
		fReadingMarked = fImageMarks != nullptr && fMarkBase == stream->Buffer();
		const status_t status = _ReadChunks(stream);
		fReadingMarked = false;
		_EndTaking(status == P_OK);
		return status;
	}

	// The caller's bytes are read-only here: read from a descrambled copy at the same place.
	int32 size = stream->Limit();
	std::unique_ptr<uint8[]> copy(new (std::nothrow) uint8[size]);
	if (!copy)
		return P_ERROR;
	memcpy(copy.get(), stream->Buffer(), (size_t)size);
	RecordFile::Scramble(copy.get(), size);
	ChunkStream plain(copy.get(), size);
	SkipChunkBytes(&plain, stream->Position());
	status_t status = _ReadChunks(&plain);
	_EndTaking(status == P_OK);
	SkipChunkBytes(stream, plain.Position());
	return status;
}

// #pragma mark - Taking unchanged tracks over

bool Composition::_MayTakeTracks(const uint8* structure, int32 structureSize,
	const ChunkStream& body, int32 tracksAt)
{
	Composition* donor = fTrackDonor;
	if (donor == nullptr || donor == this || structure == nullptr)
		return false;
	// What a track's render reads of its song besides the structure and the phrase envelope.
	if (donor->fLiveChordInput != fLiveChordInput
		|| donor->fPhraseEnvelopeMode != fPhraseEnvelopeMode
		|| donor->fPlaybackSpeed != fPlaybackSpeed || donor->fGroupTrackMode != fGroupTrackMode
		|| donor->fNoteShading != fNoteShading || donor->fChordNotes != fChordNotes
		|| donor->fPhraseShading != fPhraseShading || donor->fPhraseNames != fPhraseNames
		|| donor->fNoteColouring != fNoteColouring
		|| donor->fGroupTrackOverwrite != fGroupTrackOverwrite
		|| donor->fShowNoteParameters != fShowNoteParameters)
		return false;
	// A solo's mutes are not the ones a track writes.
	for (int32 i = 0; i < donor->CountTracks(); i++) {
		if (donor->TrackAt(i)->IsSolo())
			return false;
	}
	ChunkStream written;
	{
		PAutoLocker renderLocker(&donor->fRenderLock);
		(void)donor->RootUnit()->WriteChunk(&written);
	}
	const int32 length = written.Position();
	if (written.Buffer() == nullptr || length <= 0
		|| ((length + 3) & ~3) != ((structureSize + 3) & ~3) || length > structureSize
		|| memcmp(written.Buffer(), structure, (size_t)length) != 0)
		return false;

	// The phrase envelope follows the tracks.
	ChunkStream after(body.Buffer(), body.Limit());
	SkipChunkBytes(&after, tracksAt);
	int32 chunkEnd = 0;
	while (NextChunkIs(&after, kTrackTag, &chunkEnd)) {
		char tag[4];
		int32 size = 0;
		if (after.ReadChunk(tag, &size) == nullptr)
			return false;
		SkipChunkBytes(&after, chunkEnd);
	}
	ChunkStream envelope;
	(void)donor->fGlobalEnvelope.WriteChunk(&envelope);
	const int32 at = (after.Position() + 3) & ~3;
	return envelope.Buffer() != nullptr && envelope.Position() > 0
		&& envelope.Position() <= after.Limit() - at
		&& memcmp(after.Buffer() + at, envelope.Buffer(), (size_t)envelope.Position()) == 0;
}

Track* Composition::_DonorTrackOf(const uint8* chunk, int32 size) const
{
	// The chunk's size and tag, its version, then the track's ID.
	constexpr int32 kIdAt = 12;
	if (fTrackDonor == nullptr || chunk == nullptr || size < kIdAt + 4)
		return nullptr;
	const int32 id = (int32)((uint32)chunk[kIdAt] | ((uint32)chunk[kIdAt + 1] << 8)
		| ((uint32)chunk[kIdAt + 2] << 16) | ((uint32)chunk[kIdAt + 3] << 24));
	Track* track = fTrackDonor->FindTrackByID(id);
	if (track == nullptr || !track->IsRebuiltByItsChunk()
		|| std::find(fTaking.begin(), fTaking.end(), track) != fTaking.end())
		return nullptr;
	return track;
}

Track* Composition::_TrackToTake(const uint8* chunk, int32 size)
{
	Track* track = _DonorTrackOf(chunk, size);
	if (track == nullptr)
		return nullptr;
	uint64 serial = 0;
	if (fReadingMarked) {
		const uintptr_t offset = (uintptr_t)chunk - (uintptr_t)fMarkBase;
		const auto found = std::lower_bound(fImageMarks->begin(), fImageMarks->end(), offset,
			[](const TrackImageMark& mark, uintptr_t at) { return (uintptr_t)mark.offset < at; });
		if (found != fImageMarks->end() && (uintptr_t)found->offset == offset)
			serial = found->serial;
	}
	// A render on another thread regenerates what the track writes.
	PAutoLocker renderLocker(&fTrackDonor->fRenderLock);
	return track->WritesAs(chunk, size, serial) ? track : nullptr;
}

Track* Composition::_TrackToPatch(const uint8* chunk, int32 size)
{
	Track* track = _DonorTrackOf(chunk, size);
	if (track == nullptr)
		return nullptr;
	PlacementPatch patch;
	{
		PAutoLocker renderLocker(&fTrackDonor->fRenderLock);
		if (!track->PlanPlacementPatch(chunk, size, &patch))
			return nullptr;
	}
	patch.fTrack = track;
	fPatching.push_back(std::move(patch));
	return track;
}

void Composition::_EndTaking(bool keep)
{
	if (fTaking.empty())
		return;
	if (keep) {
		{
			// A render of the donor's on another thread reads its tracks' owner.
			PAutoLocker renderLocker(&fTrackDonor->fRenderLock);
			for (Track* track : fTaking) {
				(void)fTrackDonor->fTracks.RemoveItem(track);
				track->SetComposition(this);
			}
			fTrackDonor->fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
		}
		for (Track* track : fTaking)
			track->ForgetAnchorLines();
		{
			// Only now, when the read is whole: a failed one leaves the donor's tracks as
			// they were.
			PAutoLocker renderLocker(&fRenderLock);
			for (PlacementPatch& patch : fPatching)
				patch.fTrack->ApplyPlacementPatch(&patch);
		}
		fPatchedTracks = (int32)fPatching.size();
		fTakenTracks = (int32)fTaking.size() - fPatchedTracks;
		fPatching.clear();
	} else {
		// The donor still owns them.
		PAutoLocker renderLocker(&fRenderLock);
		for (Track* track : fTaking)
			(void)fTracks.RemoveItem(track);
		fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
		fPatching.clear();
	}
	fTaking.clear();
}

status_t Composition::_ReadChunks(ChunkStream* stream)
{
	int32 outerEnd = 0;
	if (!NextChunkIs(stream, kCompositionTag, &outerEnd))
		return P_ERROR;
	// A file cut short (its size says more than is there) is refused: loading what is left
	// would let the next save replace the whole with the part.
	int32 header = (stream->Position() + 3) & ~3;
	uint32 declared = (uint32)stream->Buffer()[header] | ((uint32)stream->Buffer()[header + 1] << 8)
		| ((uint32)stream->Buffer()[header + 2] << 16)
		| ((uint32)stream->Buffer()[header + 3] << 24);
	if (declared > (uint32)(stream->Limit() - header))
		return P_ERROR;

	fName[0] = '\0';
	fComposer[0] = '\0';
	{
		PAutoLocker renderLocker(&fRenderLock);
		_DeleteTracks();
		InvalidateStructure();
	}

	char tag[4];
	int32 size = 0;
	const uint8* payload = stream->OpenChunk(tag, &size);
	// Everything is read from the payload alone, so no damaged size inside can reach beyond it.
	ChunkStream body(payload, size);
	SkipChunkBytes(stream, outerEnd);

	int32 version = body.ReadInt32();
	if (version != 1 && version != kCompositionFileVersion)
		return P_ERROR;
	body.ReadString(fName);
	body.ReadString(fComposer);
	for (int32 i = 0; i < 6; i++)
		(void)body.ReadInt32();
	fNextTrackID = body.ReadInt32();
	if (fNextTrackID < 0)
		fNextTrackID = 0;
	if (version >= 2) {
		fNoteShading = body.ReadInt32();
		fChordNotes = body.ReadInt32();
		fPhraseShading = body.ReadInt32();
		fPhraseNames = body.ReadInt32();
		fNoteColouring = body.ReadInt32();
		fGroupTrackOverwrite = body.ReadInt32();
		fShowNoteParameters = body.ReadInt32();
		(void)body.ReadInt32();
		(void)body.ReadInt32();
	}

	// The tree is read into a fresh root and takes the old one's place only when it is whole.
	SongStructure scratch;
	// The chunk starts at the next 4-byte boundary.
	const int32 structureAt = (body.Position() + 3) & ~3;
	if (scratch.RootUnit()->ReadChunk(&body) != P_OK)
		return P_ERROR;
	const int32 structureSize = body.Position() - structureAt;
	// A damaged length would overflow the layout: no song is longer than its end tick.
	int64 songLength = ResolvedLength(scratch.RootUnit(), 0);
	if (songLength < 0 || songLength > kSongEndTick || !HasSaneTempi(scratch.RootUnit())
		|| HoldsSelfReference(scratch.RootUnit()))
		return P_ERROR;
	{
		PAutoLocker renderLocker(&fRenderLock);
		ExchangeRootUnits(&scratch);
		RootUnit()->SetOwnerAndDepth(this, 0);
		InvalidateStructure();
		UpdateStructure();
	}

	const bool taking = fTrackDonor != nullptr
		&& _MayTakeTracks(body.Buffer() + structureAt, structureSize, body, body.Position());
	int32 chunkEnd = 0;
	while (NextChunkIs(&body, kTrackTag, &chunkEnd)) {
		Track* same = taking
			? _TrackToTake(body.Buffer() + body.Position(), chunkEnd - body.Position())
			: nullptr;
		if (taking && same == nullptr)
			same = _TrackToPatch(body.Buffer() + body.Position(), chunkEnd - body.Position());
		if (same != nullptr) {
			char sameTag[4];
			int32 sameSize = 0;
			(void)body.ReadChunk(sameTag, &sameSize);
			SkipChunkBytes(&body, chunkEnd);
			WillChange();
			if (same->ID() >= fNextTrackID)
				fNextTrackID = same->ID() + 1;
			PAutoLocker renderLocker(&fRenderLock);
			fTracks.AddItem(same);
			fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
			fTaking.push_back(same);
			continue;
		}
		Track* track = new Track(-1, nullptr, this, false);
		track->SetDetachedInstances(fDetachedInstances);
		status_t status = track->ReadChunk(&body);
		track->SetDetachedInstances(nullptr);
		if (status != P_OK) {
			delete track;
			return P_ERROR;
		}
		SkipChunkBytes(&body, chunkEnd);
		(void)AppendTrack(track);
	}

	if (body.Limit() - body.Position() < 4) {
		AlignStream(stream);
		return P_OK;
	}
	if (fGlobalEnvelope.ReadChunk(&body) != P_OK) {
		// Something other than the envelope ends the composition here.
		AlignStream(stream);
		return P_OK;
	}

	CompositionPluginHost* host = GetCompositionPluginHost();
	if (host != nullptr) {
		for (int32 i = 0;; i++) {
			const Composition* owner = nullptr;
			VstInstance* instance = host->GetInstanceAt(i, &owner, nullptr);
			if (instance == nullptr)
				break;
			if (owner == this)
				host->SetRestored(instance, false);
		}
	}
	while (NextChunkIs(&body, kPluginTag, &chunkEnd)) {
		if (_ReadPluginState(&body, chunkEnd) != P_OK)
			return P_ERROR;
	}
	if (host != nullptr) {
		host->AddRefInstancesOfComposition(this);
		host->CompositionLoadedHook(this);
	}
	AlignStream(stream);
	return P_OK;
}

status_t Composition::_ReadPluginState(ChunkStream* stream, int32 end)
{
	char tag[4];
	int32 size = 0;
	const uint8* payload = stream->OpenChunk(tag, &size);
	ChunkStream chunk(payload, size);
	SkipChunkBytes(stream, end);

	int32 version = chunk.ReadInt32();
	if (version != 1 && version != kPluginChunkVersion)
		return P_ERROR;
	int32 handle = version >= 2 ? chunk.ReadInt32() : 0;
	int32 userID = chunk.ReadInt32();
	char name[kPluginNameSize];
	chunk.ReadString(name);
	float gain = 0.0f;
	chunk.ReadFloat(&gain);
	int32 stateSize = 0;
	const uint8* state = chunk.ReadChunk(tag, &stateSize);
	if (state == nullptr || !ChunkStream::SameTag(tag, kStateTag)) {
		state = nullptr;
		stateSize = 0;
	}

	CompositionPluginHost* host = GetCompositionPluginHost();
	if (host == nullptr)
		return P_OK;
	if (version == 1) {
		// Such files name instances the tracks already created while they were read.
		if (name[0] == '\0')
			return P_OK;
		for (int32 i = 0;; i++) {
			const Composition* owner = nullptr;
			int32 liveUser = 0;
			VstInstance* instance = host->GetInstanceAt(i, &owner, &liveUser);
			if (instance == nullptr)
				return P_OK;
			const char* fileName = host->InstanceFileName(instance);
			if (owner == this && liveUser == userID && !host->IsRestored(instance)
				&& fileName != nullptr && strcmp(fileName, name) == 0) {
				host->SetState(instance, state, stateSize);
				host->SetOutputGain(instance, gain);
				host->SetRestored(instance, true);
				return P_OK;
			}
		}
	}

	if (!IsBarePluginName(name))
		return P_OK;  // skipped like a plug-in that cannot be instantiated
	VstInstance* instance = host->CreateInstance(name, this, -1);
	if (instance == nullptr)
		return P_OK;
	host->SetRememberedHandle(instance, handle);
	host->SetState(instance, state, stateSize);
	host->SetOutputGain(instance, gain);
	return P_OK;
}
