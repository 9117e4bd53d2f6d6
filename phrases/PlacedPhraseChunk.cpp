// The "phrs" chunk of a placed phrase: its settings as 32-bit words, the source and edit copies
// as nested "pdef" chunks and one "ctrl" chunk per attached variation. Versions 1 to 4 are read.
#include "PlacedPhrase.h"

#include <algorithm>

#include <atomic>
#include <climits>

#include "music/ChunkStream.h"
#include "music/ModificatorDB.h"

#include "Modificator.h"

namespace {

constexpr int32 kFirstVersion = 1;
constexpr int32 kCountsVersion = 2;
constexpr int32 kLinkWordsVersion = 2;
constexpr int32 kCurrentVersion = 4;
constexpr int32 kWordSize = 4;
// Variation names are read into this many bytes; longer ones are cut (and so never found).
constexpr int32 kStoredNameSize = 4096;

// Identities handed to placements that were never read; kept above every identity read, so
// that a new placement never takes the identity of one that came from a stream.
std::atomic<int32> sLastIdentity{0};

int32 Remaining(const ChunkStream& chunk)
{
	return chunk.Limit() - chunk.Position();
}

// The next chunk's tag when at least a word of the payload remains.
bool PeekTag(ChunkStream* chunk, char* tag)
{
	if (Remaining(*chunk) < kWordSize)
		return false;
	int32 size;
	return chunk->PeekChunk(tag, &size) != nullptr;
}

void PeekModificatorName(ChunkStream* chunk, char* name, int32 size)
{
	char tag[4];
	int32 payloadSize;
	name[0] = '\0';
	const uint8* payload = chunk->PeekChunk(tag, &payloadSize);
	if (payload == nullptr)
		return;
	ChunkStream reader(payload, payloadSize);
	reader.ReadInt32();
	reader.ReadString(name, size);
}

void SkipChunk(ChunkStream* chunk)
{
	char tag[4];
	int32 size;
	chunk->ReadChunk(tag, &size);
}

// Skips stored words that this reader has no use for; a damaged count stops at the payload end.
void SkipWords(ChunkStream* chunk, int32 count)
{
	int32 available = Remaining(*chunk) / kWordSize;
	if (count > available)
		count = available;
	for (int32 i = 0; i < count; i++)
		chunk->ReadInt32();
}

// Reads a nested chunk with reader; a reader that refuses it without moving on is stepped over,
// so that the run of nested chunks never stays on one chunk.
template <typename Reader>
void ReadOrSkip(ChunkStream* chunk, Reader reader)
{
	int32 before = chunk->Position();
	if (reader() != P_OK && chunk->Position() == before)
		SkipChunk(chunk);
}

void RaiseLastIdentity(int32 identity)
{
	int32 last = sLastIdentity.load();
	while (identity > last && !sLastIdentity.compare_exchange_weak(last, identity)) {
	}
}

}  // namespace

int32 PlacedPhrase::_StreamIdentity()
{
	if (fSavedIdentity != 0)
		return fSavedIdentity;
	if (fStreamIdentity == 0) {
		// Identities are positive (0 means "unlinked"); a file may have raised the counter to
		// the top of the range, from where it starts again at 1 instead of overflowing.
		int32 last = sLastIdentity.load();
		int32 identity;
		do {
			identity = last > 0 && last < INT32_MAX ? last + 1 : 1;
		} while (!sLastIdentity.compare_exchange_weak(last, identity));
		fStreamIdentity = identity;
	}
	return fStreamIdentity;
}

status_t PlacedPhrase::WriteChunk(ChunkStream* stream)
{
	int32 start = stream->Position();
	stream->BeginChunk("phrs", nullptr, 0);
	stream->WriteInt32(kCurrentVersion);
	stream->WriteInt32(fPosition);
	stream->WriteInt32(fLength);
	stream->WriteInt32(fCustomLength);
	stream->WriteInt32(fResizeMode);
	stream->WriteInt32(fTransposeAmount);
	stream->WriteInt32(fTransposeMode);
	stream->WriteInt32(_StreamIdentity());
	stream->WriteInt32(fLink != nullptr ? fLink->_StreamIdentity() : 0);
	stream->WriteInt32(fLinkKind != 0 ? 1 : 0);
	stream->WriteInt32(fLink1);
	stream->WriteInt32(fLink2);
	stream->WriteInt32(fLink3);
	stream->WriteInt32(fLinkIndex);
	stream->WriteInt32(fRelativeMode);
	stream->WriteInt32(fMagnetMode);
	stream->WriteInt32(fSavedTranspose);
	stream->WriteInt32(0);
	if (fLink == nullptr) {
		fSource.WriteChunk(stream);
		fEdit.WriteChunk(stream);
	}
	for (int32 i = 0; i < fVariations.CountItems(); i++)
		((Modificator*)fVariations.ItemAt(i))->WriteChunk(stream);
	stream->EndChunk(start);
	return P_OK;
}

status_t PlacedPhrase::ReadChunk(ChunkStream* stream)
{
	char tag[4];
	int32 size;
	if (stream->PeekChunk(tag, &size) == nullptr || !ChunkStream::SameTag(tag, "phrs"))
		return P_ERROR;
	// The whole chunk is taken, so the stream stands after it whatever its payload holds.
	const uint8* payload = stream->ReadChunk(tag, &size);
	ChunkStream chunk(payload, size);
	int32 version = chunk.ReadInt32();
	if (version < kFirstVersion || version > kCurrentVersion)
		return P_ERROR;

	// Bounded to what a song can be, so that no fitting or rendering runs away on them.
	fPosition = std::clamp(chunk.ReadInt32(), -kMaxPlacementTicks, kMaxPlacementTicks);
	fLength = std::clamp(chunk.ReadInt32(), 0, kMaxPlacementTicks);
	fCustomLength = std::clamp(chunk.ReadInt32(), 0, kMaxPlacementTicks);
	if (fCustomLength == fLength)
		fCustomLength = 0;
	fResizeMode = chunk.ReadInt32();
	fTransposeAmount = chunk.ReadInt32();
	fTransposeMode = chunk.ReadInt32();
	int32 countA = 0;
	int32 countB = 0;
	if (version <= kCountsVersion) {
		countA = chunk.ReadInt32();
		countB = chunk.ReadInt32();
	}
	fSavedIdentity = chunk.ReadInt32();
	fSavedLinkIdentity = chunk.ReadInt32();
	fLinkKind = chunk.ReadInt32() != 0 ? kLinkRepeat : kLinkGhost;
	RaiseLastIdentity(fSavedIdentity);
	if (version <= kCountsVersion)
		chunk.ReadInt32();
	if (version >= kLinkWordsVersion) {
		fLink1 = chunk.ReadInt32();
		fLink2 = chunk.ReadInt32();
		fLink3 = chunk.ReadInt32();
		fLinkIndex = chunk.ReadInt32();
	}
	if (version == kCurrentVersion) {
		fRelativeMode = chunk.ReadInt32();
		fMagnetMode = chunk.ReadInt32();
		fSavedTranspose = chunk.ReadInt32();
		chunk.ReadInt32();
	}
	if (version <= kCountsVersion) {
		SkipWords(&chunk, countA);
		SkipWords(&chunk, countB);
	}

	status_t result = P_OK;
	_ReadNested(&chunk, &result);
	return result;
}

void PlacedPhrase::_ReadNested(ChunkStream* chunk, status_t* result)
{
	char tag[4];
	bool hasSource = PeekTag(chunk, tag) && ChunkStream::SameTag(tag, "pdef");
	if (!hasSource && fSavedLinkIdentity == 0) {
		*result = P_ERROR;
		return;
	}
	// A phrase that cannot be read (its generator is unknown here) leaves that copy empty; the
	// rest of the placement still loads.
	if (hasSource)
		ReadOrSkip(chunk, [&] { return fSource.ReadChunk(chunk); });
	if (PeekTag(chunk, tag) && ChunkStream::SameTag(tag, "pdef"))
		ReadOrSkip(chunk, [&] { return fEdit.ReadChunk(chunk); });

	char name[kStoredNameSize];
	while (PeekTag(chunk, tag) && ChunkStream::SameTag(tag, "ctrl")) {
		PeekModificatorName(chunk, name, kStoredNameSize);
		Modificator* definition = nullptr;
		if (gModificatorDB == nullptr || gModificatorDB->FindModificator(name, &definition) != P_OK
			|| definition == nullptr) {
			SkipChunk(chunk);
			continue;
		}
		Modificator* clone = AddVariation(*definition, -1);
		ReadOrSkip(chunk, [&] { return clone->ReadChunk(chunk); });
	}
}
