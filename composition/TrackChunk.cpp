// The "trak" chunk: a track's header, its placements, envelopes, controller lanes and its own
// phrase envelope.
#include "Track.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/PFile.h"
#include "generators/GeneratorServices.h"
#include "music/ChunkStream.h"
#include "music/Database.h"
#include "music/InstrumentDB.h"
#include "music/SoundSourceServices.h"
#include "phrases/MIDIController.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatDebug.h"

#include "Composition.h"
#include "TrackOwner.h"

namespace {

constexpr int32 kFirstTrackVersion = 1;
constexpr int32 kGroupSize = 256;
constexpr int64 kStateFileLimit = 0x400000;
// A chunk's size and tag.
constexpr int32 kChunkHeadSize = 8;
// Where a placement's chunk holds its own length, after its head, version, position and
// length.
constexpr int32 kCustomLengthAt = 20;

uint32 ReadLE32(const uint8* bytes)
{
	return (uint32)bytes[0] | ((uint32)bytes[1] << 8) | ((uint32)bytes[2] << 16)
		| ((uint32)bytes[3] << 24);
}

// Flag bits of the header
enum {
	kFlagMuted = 0x1,
	kFlagColouring0 = 0x2,
	kFlagColouring1 = 0x4,
	kFlagRecordAutomation = 0x8,
	kFlagInputArmed = 0x10,
	kFlagGroupTrack = 0x20,
	kFlagChannelAssigned = 0x40,
	kFlagGroupDisplay = 0x100,
	kFlagVelocityRecord = 0x200,
	kFlagChordNotesHidden = 0x400,
	kFlagChordNotesFixed = 0x800,
	kFlagShading0Clear = 0x1000,
	kFlagShading1Clear = 0x2000,
	kFlagPhraseShading0Clear = 0x4000,
	kFlagPhraseShading1Clear = 0x8000,
	kFlagNames0Clear = 0x10000,
	kFlagNames1Clear = 0x20000,
	kFlagNoteParameters = 0x40000,
	kFlagEnvelopeHidden = 0x80000,
};

const char* const kAudioGroup = "File";
const char* const kAudioName = "Audio";
const char* const kNoGroup = "Group";

void TopGroup(const Instrument& instrument, char* out, size_t size)
{
	const char* path = instrument.fRecord != nullptr ? instrument.fRecord->fGroupPath : kNoGroup;
	size_t length = 0;
	while (path[length] != '\0' && path[length] != '/' && length + 1 < size)
		length++;
	memcpy(out, path, length);
	out[length] = '\0';
}

bool NextTagIs(ChunkStream* stream, const char* tag)
{
	if (stream->Position() >= stream->Limit() - 3)
		return false;
	char found[4];
	int32 size;
	return stream->PeekChunk(found, &size) != nullptr && ChunkStream::SameTag(found, tag);
}

void ReleaseDetached(const DetachedInstance& detached)
{
	if (detached.fInstance != nullptr && GetPluginHostService() != nullptr)
		GetPluginHostService()->ReleaseInstance(detached.fInstance);
	if (detached.fSoundFontId >= 0 && GetSoundFontService() != nullptr)
		GetSoundFontService()->UnloadFont(detached.fSoundFontId);
}

// The placements' chunks that open a track's body, each as where it starts and ends, and
// where what follows them starts. False where the bytes are not a run of chunks.
bool SplitPlacementChunks(const uint8* body, int32 size, std::vector<std::pair<int32, int32>>* runs,
	int32* restAt)
{
	ChunkStream stream(body, size);
	while (NextTagIs(&stream, "phrs")) {
		const int32 begin = stream.Position();
		char tag[4];
		int32 payload = 0;
		if (stream.ReadChunk(tag, &payload) == nullptr || stream.Position() <= begin)
			return false;
		runs->emplace_back(begin, stream.Position());
	}
	*restAt = std::min((stream.Position() + 3) & ~3, size);
	return true;
}

}  // namespace

status_t Track::WriteChunk(ChunkStream* stream, bool keepImage, int32* imageAt,
	const TrackImageMark* inPlace)
{
	if (stream == nullptr)
		return P_ERROR;
	const int32 start = _WriteHead(stream);
	if (!keepImage) {
		_WriteChunkBody(stream);
	} else {
		KeepImage();
		const int32 at = stream->Position();
		if (imageAt != nullptr)
			*imageAt = at;
		const int32 size = (int32)fImage.size();
		const bool inPlaceNow = inPlace != nullptr && fImageSerial != 0
			&& inPlace->serial == fImageSerial && inPlace->imageAt == at
			&& inPlace->imageSize == size;
		if (size > 0 && inPlaceNow && stream->AdvanceOverKept(size)) {
			// A debug build checks that the bytes left in place are the kept ones.
			P_VERIFY(memcmp(stream->Buffer() + at, fImage.data(), (size_t)size) == 0);
		} else if (size > 0)
			stream->Write(fImage.data(), size);
	}

	stream->EndChunk(start);
	return P_OK;
}

void Track::KeepImage()
{
	// Taken before the write: a change made meanwhile (a render on another thread) leaves the
	// bytes kept at an older serial, written anew next time.
	const uint64 serial = ContentSerial();
	if (fImageSerial != 0 && fImageSerial == serial)
		return;
	// The last image's placement chunks are copied for the placements that are still as they
	// were when it was written, unless a change since may have touched placements without
	// their knowing (a change begun before that image was written is in it). A track with
	// copies writes every chunk anew, as a copy's chunk names its original; a morpher or a
	// second pass always is, as what it stores follows its neighbours.
	bool copying = fImageSerial != 0 && !fPlacementImages.empty()
		&& fPlacementsStaleAt.load(std::memory_order_acquire) <= fImageSerial;
	for (int32 i = 0; i < fPhrases.CountItems() && copying; i++)
		copying = PhraseAt(i)->GetLinkedOriginal() == nullptr;
	std::unordered_map<const PlacedPhrase*, size_t> written;
	if (copying) {
		written.reserve(fPlacementImages.size());
		for (size_t i = 0; i < fPlacementImages.size(); i++)
			written.emplace(fPlacementImages[i].placement, i);
	}
	constexpr uint32 kFollowsOthers = kPhraseMorpher | kPhraseSecondPass;

	ChunkStream body;
	if (fImage.size() > 0)
		body.Reserve((int32)fImage.size());
	std::vector<PlacementImage> images;
	images.reserve((size_t)fPhrases.CountItems());
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		const PlacedPhrase* placement = PhraseAt(i);
		const uint64 stored = placement->StoreSerial();
		const int32 at = body.Position();
		const auto found = copying ? written.find(placement) : written.end();
		const PlacementImage* before =
			found != written.end() ? &fPlacementImages[found->second] : nullptr;
		if (before != nullptr && before->storeSerial == stored
			&& (placement->GetPhrase()->Flags() & kFollowsOthers) == 0)
			body.Write(fImage.data() + before->at, before->size);
		else
			PhraseAt(i)->WriteChunk(&body);
		images.push_back({placement, stored, at, body.Position() - at});
	}
	_WriteTrackWideChunks(&body);
	const bool made = body.Buffer() != nullptr || body.Position() == 0;
	fImage.assign(body.Buffer(), body.Buffer() + body.Position());
	fImageSerial = made ? serial : 0;
	if (made)
		fPlacementImages.swap(images);
	else
		fPlacementImages.clear();
#ifndef NDEBUG
	// A debug build checks the copied chunks against a write of every placement.
	if (made && copying) {
		ChunkStream whole;
		_WriteChunkBody(&whole);
		P_VERIFY(whole.Position() == (int32)fImage.size()
			&& memcmp(whole.Buffer(), fImage.data(), fImage.size()) == 0);
	}
#endif
}

int32 Track::_WriteHead(ChunkStream* stream)
{
	const int32 start = stream->Position();
	stream->BeginChunk("trak", nullptr, 0);

	uint32 flags = 0;
	// Solo is a way of listening, not part of the song: while a track is solo the song is
	// written with the mutes of before the solo, so that a version read back (an undo, a redo,
	// a recovery) sounds as its headers show and a later solo saves the user's own mutes.
	if (_InSoloMode() ? fSavedMute : fMuted)
		flags |= kFlagMuted;
	if (fNoteColouring & 1)
		flags |= kFlagColouring0;
	if (fNoteColouring & 2)
		flags |= kFlagColouring1;
	if (fRecordAutomation)
		flags |= kFlagRecordAutomation;
	if (fInputArmed)
		flags |= kFlagInputArmed;
	if (fInGroupTrack)
		flags |= kFlagGroupTrack;
	if (fChannelAssigned)
		flags |= kFlagChannelAssigned;
	if (fGroupDisplay)
		flags |= kFlagGroupDisplay;
	if (fVelocityLane != nullptr && (fVelocityLane->fDefinition.fFlags & kParamRecordArmed) != 0)
		flags |= kFlagVelocityRecord;
	if (!fChordNotesShown)
		flags |= kFlagChordNotesHidden;
	if (!fChordNotesEditable)
		flags |= kFlagChordNotesFixed;
	if ((fNoteShading & 1) == 0)
		flags |= kFlagShading0Clear;
	if ((fNoteShading & 2) == 0)
		flags |= kFlagShading1Clear;
	if ((fPhraseShading & 1) == 0)
		flags |= kFlagPhraseShading0Clear;
	if ((fPhraseShading & 2) == 0)
		flags |= kFlagPhraseShading1Clear;
	if ((fPhraseNames & 1) == 0)
		flags |= kFlagNames0Clear;
	if ((fPhraseNames & 2) == 0)
		flags |= kFlagNames1Clear;
	if (fShowNoteParameters)
		flags |= kFlagNoteParameters;
	if (!fShowPhraseEnvelope)
		flags |= kFlagEnvelopeHidden;

	stream->WriteInt32(kTrackChunkVersion);
	stream->WriteInt32(fID);
	stream->WriteInt32(fChannel);
	stream->WriteInt32(fHeight);
	stream->WriteInt32((int32)(fColour & 0xFFFFFF));
	stream->WriteInt32((int32)flags);
	stream->WriteInt32(fKind);
	stream->WriteString(fName);

	bool audio = fKind == kTrackKindAudio || fInstrument.fKind == kInstrumentKindAudio;
	if (audio) {
		stream->WriteString(kAudioGroup);
		stream->WriteString(kAudioName);
		stream->WriteInt32(kInstrumentKindAudio);
		stream->WriteInt32(0);
	} else if (!fUnresolvedGroup.empty()) {
		stream->WriteString(fUnresolvedGroup.c_str());
		stream->WriteString(fUnresolvedName.c_str());
		stream->WriteInt32(kInstrumentKindVST);
		stream->WriteInt32(0);
	} else {
		char group[kGroupSize];
		TopGroup(fInstrument, group, sizeof(group));
		stream->WriteString(group);
		stream->WriteString(fInstrument.fName);
		stream->WriteInt32(fInstrument.fKind);
		// The number this write gives the instance, shared by every track using it and by its
		// "vsti" chunk; never an address, which would differ from run to run.
		stream->WriteInt32(fInstrument.fKind == kInstrumentKindVST && fOwner != nullptr
				? fOwner->InstanceFileHandle(fInstrument.fVstInstance)
				: 0);
	}
	if (!audio) {
		stream->WriteInt32(fControllerSet);
		stream->WriteInt32(fControllerGroup);
		stream->WriteInt32(fArticulation);
		stream->WriteInt32(fLastSentArticulation);
		stream->WriteInt32(fVelocityLane != nullptr ? fVelocityLane->fDefinition.fLaneHeight : 0);
		stream->WriteInt32(fInstrument.fNote);
		stream->WriteInt32(0);
		stream->WriteInt32(0);
	}

	// The body's first chunk would start at the next 4-byte boundary: the kept bytes start
	// there, so that they are the same wherever the head ends.
	static const uint8 kPadding[4] = {0, 0, 0, 0};
	stream->Write(kPadding, ((stream->Position() + 3) & ~3) - stream->Position());
	return start;
}

bool Track::WritesAs(const uint8* chunk, int32 size, uint64 imageSerial)
{
	if (chunk == nullptr || size < kChunkHeadSize || !HoldsCurrentImage())
		return false;
	ChunkStream head;
	(void)_WriteHead(&head);
	const int32 headSize = head.Position();
	const int32 written = headSize + (int32)fImage.size();
	const int32 total = (written + 3) & ~3;
	if (head.Buffer() == nullptr || total > size || ReadLE32(chunk) != (uint32)total)
		return false;
	// The head's own size field is written when its chunk ends: only the tag and what follows
	// it are compared.
	const bool sameImage = imageSerial != 0 && imageSerial == fImageSerial;
	if (memcmp(chunk + 4, head.Buffer() + 4, (size_t)headSize - 4) != 0
		|| (!sameImage && !fImage.empty()
			&& memcmp(chunk + headSize, fImage.data(), fImage.size()) != 0))
		return false;
	for (int32 i = written; i < total; i++) {
		if (chunk[i] != 0)
			return false;
	}
	return true;
}

bool Track::PlanPlacementPatch(const uint8* chunk, int32 size, PlacementPatch* patch)
{
	if (chunk == nullptr || patch == nullptr || size < kChunkHeadSize)
		return false;
	patch->fIncoming.clear();
	// Copies find their originals by identity over the whole list when it is read.
	const PlacementSpans* spans = _Spans();
	if (spans == nullptr || spans->CountOfKind(PlacementSpans::kLinked) > 0)
		return false;
	ChunkStream head;
	(void)_WriteHead(&head);
	const int32 headSize = head.Position();
	const uint32 total = ReadLE32(chunk);
	if (head.Buffer() == nullptr || headSize < kChunkHeadSize || total > (uint32)size
		|| total < (uint32)headSize
		|| memcmp(chunk + 4, head.Buffer() + 4, (size_t)headSize - 4) != 0)
		return false;
	// The bytes compared are the ones the next store would keep (an undo leaves the placements
	// it read to be regenerated, which writes them anew). Made only for a track the cheap
	// checks above let through.
	KeepImage();
	if (fImageSerial == 0)
		return false;

	// Both bodies: the placements, then the envelopes and lanes, which must be the same.
	const uint8* kept = fImage.data();
	const uint8* body = chunk + headSize;
	const int32 bodySize = (int32)total - headSize;
	std::vector<std::pair<int32, int32>> mine;
	std::vector<std::pair<int32, int32>> theirs;
	int32 myRest = 0;
	int32 theirRest = 0;
	if (!SplitPlacementChunks(kept, (int32)fImage.size(), &mine, &myRest)
		|| !SplitPlacementChunks(body, bodySize, &theirs, &theirRest)
		|| (int32)mine.size() != fPhrases.CountItems())
		return false;
	const int32 restSize = (int32)fImage.size() - myRest;
	const int32 restEnd = theirRest + restSize;
	if (restSize < 0 || restEnd > bodySize || ((headSize + restEnd + 3) & ~3) != (int32)total
		|| memcmp(body + theirRest, kept + myRest, (size_t)restSize) != 0)
		return false;
	for (int32 i = restEnd; i < bodySize; i++) {
		if (body[i] != 0)
			return false;
	}

	// What differs is the run between the placements both open and end with. A render gives a
	// placement without a length of its own its phrase's as its own, which a read takes back:
	// either way it has none.
	auto same = [&](size_t a, size_t b) {
		const int32 length = mine[a].second - mine[a].first;
		if (length != theirs[b].second - theirs[b].first || length < kCustomLengthAt + 4)
			return false;
		const uint8* one = kept + mine[a].first;
		const uint8* other = body + theirs[b].first;
		const uint32 ownLength = ReadLE32(one + kCustomLengthAt - 4);
		const uint32 mineCustom = ReadLE32(one + kCustomLengthAt);
		const uint32 theirCustom = ReadLE32(other + kCustomLengthAt);
		return memcmp(one, other, kCustomLengthAt) == 0
			&& (mineCustom == theirCustom || (mineCustom == 0 && theirCustom == ownLength)
				|| (theirCustom == 0 && mineCustom == ownLength))
			&& memcmp(one + kCustomLengthAt + 4, other + kCustomLengthAt + 4,
				   (size_t)length - kCustomLengthAt - 4)
			== 0;
	};
	size_t prefix = 0;
	while (prefix < mine.size() && prefix < theirs.size() && same(prefix, prefix))
		prefix++;
	size_t suffix = 0;
	while (suffix < mine.size() - prefix && suffix < theirs.size() - prefix
		&& same(mine.size() - 1 - suffix, theirs.size() - 1 - suffix))
		suffix++;
	for (size_t i = prefix; i < theirs.size() - suffix; i++) {
		ChunkStream one(body + theirs[i].first, theirs[i].second - theirs[i].first);
		std::unique_ptr<PlacedPhrase> placement(new (std::nothrow) PlacedPhrase());
		if (placement == nullptr || placement->ReadChunk(&one) != P_OK
			|| placement->GetSavedLinkIdentity() != 0) {
			patch->fIncoming.clear();
			return false;
		}
		patch->fIncoming.push_back(std::move(placement));
	}
	patch->fAt = (int32)prefix;
	patch->fCount = (int32)(mine.size() - prefix - suffix);
	return true;
}

bool Track::IsRebuiltByItsChunk() const
{
	if (fBorrowed || fSolo || fInstrument.fKind == kInstrumentKindVST
		|| fInstrument.fVstInstance != nullptr || !fUnresolvedGroup.empty()
		|| fID == kMetronomeTrackID)
		return false;
	if (fKind == kTrackKindAudio || fInstrument.fKind == kInstrumentKindAudio)
		return true;
	// A read takes the instrument the database now holds under the track's names; without a
	// database the track keeps the blank one it was made with.
	const Instrument blank;
	const Instrument* found = &blank;
	if (gInstrumentDB != nullptr) {
		char group[kGroupSize];
		TopGroup(fInstrument, group, sizeof(group));
		found = gInstrumentDB->FindInstrument(group, fInstrument.fName);
		if (found == nullptr)
			found = gInstrumentDB->FindInstrument(group, nullptr);
		if (found == nullptr)
			found = gInstrumentDB->GetDefaultInstrument();
	}
	return found != nullptr && found->fKind == fInstrument.fKind
		&& found->fProgram == fInstrument.fProgram && found->fBankMSB == fInstrument.fBankMSB
		&& found->fBankLSB == fInstrument.fBankLSB && found->fBankSelect == fInstrument.fBankSelect
		&& found->fSourceIndex == fInstrument.fSourceIndex
		&& found->fChunkChannel == fInstrument.fChunkChannel
		&& strcmp(found->fName, fInstrument.fName) == 0
		&& strcmp(found->fFileName, fInstrument.fFileName) == 0
		&& strcmp(found->fChunkFile, fInstrument.fChunkFile) == 0;
}

void Track::ForgetAnchorLines()
{
	// A large song's tracks are taken at every undo: a walk over placements none of which was
	// ever anchored is left out.
	if (!fMayHoldAnchors)
		return;
	for (int32 i = 0; i < fPhrases.CountItems(); i++)
		PhraseAt(i)->ForgetAnchorLine();
	fMayHoldAnchors = false;
}

void Track::_WriteChunkBody(ChunkStream* stream)
{
	for (int32 i = 0; i < fPhrases.CountItems(); i++)
		PhraseAt(i)->WriteChunk(stream);
	_WriteTrackWideChunks(stream);
}

void Track::_WriteTrackWideChunks(ChunkStream* stream)
{
	for (int32 i = 0; i < fEnvelopes.CountItems(); i++)
		EnvelopeAt(i)->WriteChunk(stream);
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++)
		ControllerLaneAt(i)->WriteChunk(stream);
	if (fHasOwnPhraseEnvelope) {
		// Written as a "ctrl" chunk under its own tag.
		ChunkStream envelope;
		fPhraseEnvelope.WriteChunk(&envelope);
		constexpr int32 kHeader = 8;
		if (envelope.Position() >= kHeader) {
			stream->BeginChunk("ctrp", envelope.Buffer() + kHeader, envelope.Position() - kHeader);
		}
	}
}

status_t Track::ReadChunk(ChunkStream* stream)
{
	if (stream == nullptr)
		return P_ERROR;
	char tag[4];
	int32 size;
	if (stream->PeekChunk(tag, &size) == nullptr || !ChunkStream::SameTag(tag, "trak"))
		return P_ERROR;
	const uint8* payload = stream->ReadChunk(tag, &size);
	if (payload == nullptr)
		return P_ERROR;
	ChunkStream chunk(payload, size);
	int32 version = chunk.ReadInt32();
	if (version < kFirstTrackVersion || version > kTrackChunkVersion)
		return P_ERROR;

	fID = chunk.ReadInt32();
	int32 storedChannel = chunk.ReadInt32();
	fChannel = (uint8)storedChannel;
	fHeight = chunk.ReadInt32();
	fColour = ((uint32)chunk.ReadInt32() & 0xFFFFFF) | 0xFF000000u;
	uint32 flags = (uint32)chunk.ReadInt32();
	fMuted = (flags & kFlagMuted) != 0;
	fNoteColouring = ((flags & kFlagColouring0) ? 1 : 0) | ((flags & kFlagColouring1) ? 2 : 0);
	fRecordAutomation = (flags & kFlagRecordAutomation) != 0;
	fInputArmed = (flags & kFlagInputArmed) != 0;
	fInGroupTrack = (flags & kFlagGroupTrack) != 0;
	fChannelAssigned = (flags & kFlagChannelAssigned) != 0;
	fGroupDisplay = (flags & kFlagGroupDisplay) != 0;
	fChordNotesShown = (flags & kFlagChordNotesHidden) == 0;
	fChordNotesEditable = (flags & kFlagChordNotesFixed) == 0;
	fNoteShading = ((flags & kFlagShading0Clear) ? 0 : 1) | ((flags & kFlagShading1Clear) ? 0 : 2);
	if (fNoteShading == 3)
		fNoteShading = 2;
	fPhraseShading =
		((flags & kFlagPhraseShading0Clear) ? 0 : 1) | ((flags & kFlagPhraseShading1Clear) ? 0 : 2);
	if (fPhraseShading > 2)
		fPhraseShading = 1;
	fPhraseNames = ((flags & kFlagNames0Clear) ? 0 : 1) | ((flags & kFlagNames1Clear) ? 0 : 2);
	if (fPhraseNames > 2)
		fPhraseNames = 1;
	fShowNoteParameters = (flags & kFlagNoteParameters) != 0;
	fShowPhraseEnvelope = (flags & kFlagEnvelopeHidden) == 0;
	if (fVelocityLane != nullptr) {
		if (flags & kFlagVelocityRecord)
			fVelocityLane->fDefinition.fFlags |= kParamRecordArmed;
		else
			fVelocityLane->fDefinition.fFlags &= ~(uint32)kParamRecordArmed;
	}
	fKind = chunk.ReadInt32();
	chunk.ReadString(fName);

	DetachedInstance detached = {fID, nullptr, -1};
	bool hasDetached = false;
	if (fDetachedInstances != nullptr) {
		for (int32 i = 0; i < fDetachedInstances->CountItems(); i++) {
			DetachedInstance* entry = static_cast<DetachedInstance*>(fDetachedInstances->ItemAt(i));
			if (entry != nullptr && entry->fTrackID == fID) {
				detached = *entry;
				fDetachedInstances->RemoveItemAt(i);
				delete entry;
				hasDetached = true;
				break;
			}
		}
	}

	_ReadHeader(&chunk, version, storedChannel, &detached, hasDetached);

	// Sub-chunks, each a run of one tag in a fixed order.
	while (NextTagIs(&chunk, "phrs")) {
		PlacedPhrase* placement = new PlacedPhrase();
		if (placement->ReadChunk(&chunk) != P_OK) {
			delete placement;
			return P_ERROR;
		}
		AppendPhrase(placement);
	}
	RestorePlacementLinks(fPhrases);

	_DeleteEnvelopes();
	while (NextTagIs(&chunk, "ctrl")) {
		// A variation this program does not know is stepped over.
		Modificator* envelope = ReadOrSkipModificatorChunk(&chunk);
		if (envelope != nullptr)
			fEnvelopes.AddItem(envelope);
	}

	_ForgetOutput();
	_DeleteControllerLanes();
	while (NextTagIs(&chunk, "mctr")) {
		MIDIController* lane = new MIDIController();
		if (lane->ReadChunk(&chunk) == P_OK)
			_AdoptLane(lane);
		else
			delete lane;
	}
	_NameLanesAfterControllerSet();

	fHasOwnPhraseEnvelope = 0;
	if (NextTagIs(&chunk, "ctrp")) {
		int32 envelopeSize;
		const uint8* envelopeData = chunk.ReadChunk(tag, &envelopeSize);
		if (envelopeData != nullptr) {
			ChunkStream asControl;
			asControl.BeginChunk("ctrl", envelopeData, envelopeSize);
			ChunkStream reader(asControl.Buffer(), asControl.Position());
			if (fPhraseEnvelope.ReadChunk(&reader) == P_OK)
				fHasOwnPhraseEnvelope = 1;
		}
	}

	RequestSortAndValidate(true);
	InvalidateAll();
	if (fInputArmed && GetTrackServices() != nullptr)
		GetTrackServices()->SetMidiInputTarget(this, &fInstrument);
	return P_OK;
}

void Track::_ReadHeader(ChunkStream* chunk, int32 version, int32 storedChannel,
	DetachedInstance* detached, bool hasDetached)
{
	char group[kGroupSize];
	char name[kInstrumentNameSize];
	chunk->ReadString(group);
	chunk->ReadString(name);
	int32 instrumentKind = kInstrumentKindMIDI;
	int32 handle = 0;
	int32 percussionNote = -1;
	bool hasPercussionNote = false;
	if (version >= 2) {
		instrumentKind = chunk->ReadInt32();
		handle = chunk->ReadInt32();
		if (instrumentKind != kInstrumentKindAudio) {
			if (version >= 3) {
				fControllerSet = chunk->ReadInt32();
				fControllerGroup = chunk->ReadInt32();
				fArticulation = chunk->ReadInt32();
				fLastSentArticulation = chunk->ReadInt32();
			}
			if (version >= 4) {
				int32 laneHeight = chunk->ReadInt32();
				if (fVelocityLane != nullptr)
					fVelocityLane->fDefinition.fLaneHeight = laneHeight;
				percussionNote = chunk->ReadInt32();
				hasPercussionNote = true;
				chunk->ReadInt32();
				chunk->ReadInt32();
			}
		}
	}

	const Instrument* found = nullptr;
	bool isDefault = false;
	if (gInstrumentDB != nullptr) {
		found = gInstrumentDB->FindInstrument(group, name);
		if (found == nullptr)
			found = gInstrumentDB->FindInstrument(group, nullptr);
		if (found == nullptr) {
			found = gInstrumentDB->GetDefaultInstrument();
			isDefault = true;
		}
	}
	// A plug-in the database does not know (yet) stays the track's choice.
	fUnresolvedGroup.clear();
	fUnresolvedName.clear();
	if (isDefault && instrumentKind == kInstrumentKindVST && group[0] != '\0') {
		fUnresolvedGroup = group;
		fUnresolvedName = name;
	}
	if (hasDetached && isDefault) {
		// The instance belonged to an instrument that is gone; nobody else will release it.
		ReleaseDetached(*detached);
		hasDetached = false;
	}

	if (!hasDetached) {
		if (version >= 2) {
			fChannel = (uint8)storedChannel;
			AttachInstrumentForLoad(found);
		} else
			SetInstrument(found);
		fChannel = (uint8)storedChannel;
		fStoredInstanceHandle = handle;
	} else {
		fChannel = (uint8)storedChannel;
		fStoredInstanceHandle = handle;
		fInstrument.SetChannelPointer(&fChannel);
		if (found != nullptr) {
			fInstrument.Unload();
			fInstrument = *found;
			fInstrument.fVstInstance = detached->fInstance;
			fInstrument.fSoundFontId = -1;
			fInstrument.SetChannelPointer(&fChannel);
			if (fName[0] == '\0')
				snprintf(fName, sizeof(fName), "%s", found->fName);
			_RestoreDetachedSource(detached);
		} else
			ReleaseDetached(*detached);
	}

	// Older files kept no percussion note of their own: the record's stays.
	if (hasPercussionNote)
		fInstrument.fNote = percussionNote;
}

void Track::_RestoreDetachedSource(const DetachedInstance* detached)
{
	PluginHostService* host = GetPluginHostService();
	int32 channel = fChannel > 0 ? fChannel - 1 : 0;
	if (fInstrument.fKind == kInstrumentKindVST && fInstrument.fVstInstance != nullptr
		&& host != nullptr) {
		if (fInstrument.fChunkFile[0] != '\0') {
			// A name that leads out of the instrument folder leaves the plug-in as it is.
			std::string statePath;
			if (!fInstrument.StateFilePath(&statePath))
				return;
			PFile file(statePath.c_str(), P_FILE_READ);
			int64 fileSize = file.InitCheck() == P_OK ? file.GetSize() : -1;
			void* data = nullptr;
			int64 readSize = 0;
			if (fileSize > 0 && fileSize <= kStateFileLimit
				&& file.ReadAll(&data, &readSize) == P_OK) {
				// A state the plug-in refuses leaves it in its default state.
				if (readSize > 0)
					(void)host->SetState(fInstrument.fVstInstance, data, (size_t)readSize);
				free(data);
			}
		} else {
			if (fInstrument.fBankSelect) {
				host->SendBankProgram(fInstrument.fVstInstance, fInstrument.fProgram,
					fInstrument.fBankMSB, fInstrument.fBankLSB, channel);
			} else
				host->SetProgram(fInstrument.fVstInstance, fInstrument.fProgram);
		}
	} else if (fInstrument.fKind == kInstrumentKindSoundFont) {
		fInstrument.fVstInstance = nullptr;
		fInstrument.fSoundFontId = detached->fSoundFontId;
		SoundFontService* soundFonts = GetSoundFontService();
		if (soundFonts != nullptr && fInstrument.fSoundFontId >= 0) {
			soundFonts->SelectProgram(fInstrument.fSoundFontId, fInstrument.fProgram,
				fInstrument.fBankMSB, channel);
		}
	} else if (detached->fInstance != nullptr && fInstrument.fKind != kInstrumentKindVST) {
		// The record no longer names a plug-in: give the instance back.
		fInstrument.fVstInstance = nullptr;
		if (host != nullptr)
			host->ReleaseInstance(detached->fInstance);
	}
}
