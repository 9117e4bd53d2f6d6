// The history's side of the composition: storing a composition as a version and reading a
// version back into one.
#include "History.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "platform/PlatDebug.h"

#include "Composition.h"
#include "HistoryWriter.h"
#include "Track.h"
#include "VersionStream.h"

namespace {

// The size of the time stamp every write of a composition carries (year to second).
constexpr int32 kStampSize = 24;
// What ReadyTemporaryStore makes resident at a call: a millisecond or two of page faults.
constexpr int32 kTouchedAtACall = 2 << 20;

// Where the write's time stamp lies in a composition's plain bytes: after the chunk's head, the
// file version and the name and composer texts. Two writes of one composition differ in nothing
// else.
int32 StampOffset(const uint8* plain, int32 size)
{
	int32 at = 12;
	for (int32 text = 0; text < 2 && at < size; text++) {
		while (at < size && plain[at] != 0)
			at++;
		at++;
	}
	return at;
}

// Whether two plain writes of one size hold the same composition.
bool SameComposition(const uint8* a, const uint8* b, int32 size)
{
	const int32 stamp = StampOffset(a, size);
	if (stamp + kStampSize > size)
		return memcmp(a, b, (size_t)size) == 0;
	const int32 after = stamp + kStampSize;
	return memcmp(a, b, (size_t)stamp) == 0
		&& memcmp(a + after, b + after, (size_t)(size - after)) == 0;
}

// Whether two plain writes of one size hold the same composition, where both list where their
// tracks' kept bytes lie: bytes kept at one serial never change, so a track's bytes that lie at
// the same place in both at the same serial are the same without a look. Only the rest (the
// heads, the structure and what the tracks wrote anew) is compared: an edit's store costs what
// the edit changed.
bool SameCompositionBeside(const uint8* a, const std::vector<TrackImageMark>& aMarks,
	const uint8* b, const std::vector<TrackImageMark>& bMarks, int32 size)
{
	const int32 stamp = StampOffset(a, size);
	if (stamp + kStampSize > size)
		return memcmp(a, b, (size_t)size) == 0;
	// The stretches left out, in order: the stamp, then the shared kept bytes.
	std::vector<std::pair<int32, int32>> skipped;
	skipped.reserve(aMarks.size() + 1);
	skipped.emplace_back(stamp, stamp + kStampSize);
	size_t j = 0;
	for (const TrackImageMark& mark : aMarks) {
		while (j < bMarks.size() && bMarks[j].offset < mark.offset)
			j++;
		if (j == bMarks.size())
			break;
		const TrackImageMark& other = bMarks[j];
		if (other.offset != mark.offset || other.serial != mark.serial || mark.serial == 0
			|| other.imageAt != mark.imageAt || other.imageSize != mark.imageSize
			|| mark.imageAt < skipped.back().second || mark.imageSize < 0
			|| mark.imageAt > size - mark.imageSize)
			continue;
		skipped.emplace_back(mark.imageAt, mark.imageAt + mark.imageSize);
	}
	int32 from = 0;
	for (const auto& [begin, end] : skipped) {
		if (memcmp(a + from, b + from, (size_t)(begin - from)) != 0)
			return false;
		from = end;
	}
	return memcmp(a + from, b + from, (size_t)(size - from)) == 0;
}

// A version's bytes in plain form with the write's time stamp blanked.
std::unique_ptr<uint8[]> Comparable(const uint8* data, int32 size)
{
	std::unique_ptr<uint8[]> plain(new (std::nothrow) uint8[size]);
	if (!plain)
		return plain;
	memcpy(plain.get(), data, (size_t)size);
	if (size > 4 && (plain[4] & 0x80) != 0)
		RecordFile::Scramble(plain.get(), size);
	const int32 at = StampOffset(plain.get(), size);
	if (at + kStampSize <= size)
		memset(plain.get() + at, 0, kStampSize);
	return plain;
}

}  // namespace

status_t History::_WriteVersion(Composition* composition, ChunkStream* stream,
	std::vector<TrackImageMark>* marks, const std::vector<TrackImageMark>* inPlace)
{
	// Growing a large stream step by step would copy it over and over. The room asked for is
	// what an edit's growth takes, less than the streams were made ready with: asking an eighth
	// more than the last version each time would move a stream into fresh memory at the first
	// edit that added a few bytes.
	if (fLastStoreSize > 0)
		stream->Reserve(fLastStoreSize + fLastStoreSize / 64 + ChunkStream::kGrowStep);
	// Each track writes anew only what changed since the last version, and copies its kept
	// bytes only where this stream does not hold them at their place already.
	(void)composition->WriteChunks(stream, true, marks, inPlace);
	const int32 size = stream->Position();
	if (size <= 0 || stream->Buffer() == nullptr) {
		if (marks != nullptr)
			marks->clear();
		return -1;
	}
	fLastStoreSize = size;
#ifndef NDEBUG
	// A debug build checks every version against a write of the whole song: a change a track
	// was not told of would store its bytes from before the change. The plug-ins' states are
	// left out of both, as a plug-in may answer two askings with different bytes.
	ChunkStream kept;
	ChunkStream whole;
	composition->ClearIncludePluginStates();
	(void)composition->WriteChunks(&kept, true);
	composition->ClearIncludePluginStates();
	(void)composition->WriteChunks(&whole);
	P_VERIFY(whole.Position() == kept.Position()
		&& SameComposition(whole.Buffer(), kept.Buffer(), kept.Position()));
#endif
	return 0;
}

std::shared_ptr<VersionStream> History::_WriteIntoSpare(Composition* composition)
{
	// The buffer of the version before the last is written over: a large song's stream is not
	// made in fresh memory at every edit. One the writer still writes a version's file from
	// (a store just after an undo) is left to it, and so is the one temporary versions began
	// from.
	std::shared_ptr<VersionStream> stream = std::move(fSpareStream);
	fSpareStreamID = 0;
	if (stream != nullptr && fWriter != nullptr && !fWriter->IsDoneWith(stream))
		stream.reset();
	if (stream != nullptr && stream == fRememberedStream)
		stream.reset();
	// The remembered one out of the turns, the third takes its place.
	if (stream == nullptr && fThirdStream != nullptr
		&& (fWriter == nullptr || fWriter->IsDoneWith(fThirdStream)))
		stream = std::move(fThirdStream);
	if (stream == nullptr)
		stream.reset(new (std::nothrow) VersionStream);
	if (!stream)
		return stream;
	if (!_WriteInto(stream.get(), composition)) {
		fSpareStream = std::move(stream);
		return nullptr;
	}
	return stream;
}

bool History::_WriteInto(VersionStream* stream, Composition* composition)
{
	// Where its last write put the tracks' kept bytes: those that stay in place are not copied.
	std::vector<TrackImageMark> before;
	before.swap(stream->marks);
	stream->Reset();
	stream->placeOnly = false;
	return _WriteVersion(composition, stream, &stream->marks, &before) == 0;
}

bool History::_IsCurrentVersion(const uint8* plain, int32 size,
	const std::vector<TrackImageMark>* marks)
{
	if (size <= 4)
		return false;
	// The last version stored is kept as written: no file is read for it.
	if (fLastStream != nullptr && !fLastStream->placeOnly && fLastStreamID == CurrentVersionID()) {
		if (fLastStream->Position() != size)
			return false;
		return marks != nullptr
			? SameCompositionBeside(plain, *marks, fLastStream->Buffer(), fLastStream->marks, size)
			: SameComposition(fLastStream->Buffer(), plain, size);
	}
	// The version a move went to is still in the read buffer as the move read it: after a
	// revert of a large song, the first edit's store reads no file and copies nothing.
	if (fReadBufferVersion != 0 && fReadBufferVersion == CurrentVersionID()
		&& fReadBuffer != nullptr)
		return fReadBufferSize == size && SameComposition(fReadBuffer, plain, size);
	uint8* current = nullptr;
	int32 currentSize = 0;
	if (LoadVersionData(CurrentVersionID(), &current, &currentSize) != 0 || currentSize != size)
		return false;
	std::unique_ptr<uint8[]> a = Comparable(current, size);
	std::unique_ptr<uint8[]> b = Comparable(plain, size);
	return a && b && memcmp(a.get(), b.get(), (size_t)size) == 0;
}

status_t History::StoreComposition(const char* description, Composition* composition,
	bool onlyWhenChanged, bool* stored)
{
	if (stored != nullptr)
		*stored = false;
	if (!fEnabled || composition == nullptr)
		return -1;
	P_VERIFY(composition->IsSongLockHeld());
	std::shared_ptr<VersionStream> stream = _WriteIntoSpare(composition);
	if (!stream)
		return -1;
	const int32 size = stream->Position();
	const bool unchanged =
		onlyWhenChanged && _IsCurrentVersion(stream->Buffer(), size, &stream->marks);
	// With a writer of its own, the history hands it the stream itself and posts the version at
	// once: the writer scrambles the bytes into the file, and the store copies the song once.
	const bool handOver = fWriter != nullptr && !fMemoryOnly && fHistoryFolder[0] != '\0';
	std::unique_ptr<uint8[]> data;
	int32 capacity = 0;
	// A temporary version keeps what differs from a stream kept while they last.
	std::unique_ptr<uint8[]> delta;
	int32 deltaSize = 0;
	bool fromDeltaBase = false;
	if (!unchanged && !handOver && fMemoryOnly)
		delta = _DeltaOf(*stream, &deltaSize, &fromDeltaBase);
	if (!unchanged && !handOver && !delta)
		data = _DataBuffer(size, &capacity);
	if (unchanged || (!handOver && !data && !delta)) {
		fSpareStream = std::move(stream);
		return unchanged ? 0 : -1;
	}
	status_t status = -1;
	if (delta) {
		uint8* bytes = delta.get();
		status = _AddVersion(description, bytes, deltaSize, &delta, deltaSize);
		Slot* slot = status == 0 ? _SlotOf(CurrentVersionID()) : nullptr;
		if (slot != nullptr && slot->data == bytes) {
			slot->deltaSize = deltaSize;
			slot->fromDeltaBase = fromDeltaBase;
			slot->entry.size = size;
		}
	} else if (handOver) {
		fPlainToPost = stream;
		status = _AddVersion(description, stream->Buffer(), size, nullptr);
		if (status == 0)
			Flush(false);
		fPlainToPost.reset();
		fPlainSlot = -1;
	} else {
		RecordFile::ScrambleCopy(data.get(), stream->Buffer(), size);
		uint8* bytes = data.get();
		status = _AddVersion(description, bytes, size, &data, capacity);
	}
	if (status == 0) {
		// A new version is the last entry, and so is one that replaced the last (the stream
		// of the one replaced was forgotten when its data went).
		fSpareStreamID = fLastStreamExact ? fLastStreamID : 0;
		fSpareStream = std::move(fLastStream);
		fLastStream = std::move(stream);
		fLastStreamID = fSlots[fCount - 1].entry.id;
		fLastStreamExact = true;
	} else {
		fSpareStream = std::move(stream);
	}
	if (stored != nullptr)
		*stored = status == 0;
	return status;
}

void History::PrepareStores(Composition* composition)
{
	if (!fEnabled || composition == nullptr)
		return;
	P_VERIFY(composition->IsSongLockHeld());
	std::shared_ptr<VersionStream> stream = _WriteIntoSpare(composition);
	if (!stream)
		return;
	// A song that differs from its current version (changed without one), or has none yet,
	// keeps no stream for it: its next store compares with the version's file as before.
	const int32 size = stream->Position();
	if (CountVersions() > 0 && _IsCurrentVersion(stream->Buffer(), size, &stream->marks)) {
		fSpareStreamID = fLastStreamExact ? fLastStreamID : 0;
		fSpareStream = std::move(fLastStream);
		fLastStream = std::move(stream);
		fLastStreamID = CurrentVersionID();
		// The same song, written at another time.
		fLastStreamExact = false;
	} else
		fSpareStream = std::move(stream);
	_ReadyMemoryForStores(size);
}

void History::_ReadyMemoryForStores(int32 size)
{
	// The first edits' versions are written into memory made ready here, after the opening,
	// rather than into fresh pages that each edit of a large song would fault in: the two
	// streams the stores take turns with, one data buffer for the writer and the buffer the
	// first undo reads its version into.
	const int32 room = _RoomFor(size);
	for (std::shared_ptr<VersionStream>* stream : {&fLastStream, &fSpareStream}) {
		if (*stream == nullptr)
			stream->reset(new (std::nothrow) VersionStream);
		// A stream the writer still reads from is not moved.
		if (*stream == nullptr || (fWriter != nullptr && !fWriter->IsDoneWith(*stream)))
			continue;
		VersionStream& ready = **stream;
		// A stream that holds nothing is given the other's bytes and marks, so that the first
		// stores find in place the tracks the first edits leave as they are. (The last stream
		// holds nothing where the opened song is no version of its history.)
		const std::shared_ptr<VersionStream>& other =
			stream == &fSpareStream ? fLastStream : fSpareStream;
		if (ready.Position() == 0 && ready.marks.empty() && other != nullptr
			&& other->Position() > 0 && !other->marks.empty()) {
			ready.Reset();
			ready.marks.clear();
			ready.Reserve(room);
			ready.Write(other->Buffer(), other->Position());
			if (ready.Position() == other->Position())
				ready.marks = other->marks;
			ready.placeOnly = true;
		}
		ready.ReserveResident(room);
	}
	if (fReadBufferCapacity < room) {
		if (uint8* buffer = new (std::nothrow) uint8[room]; buffer != nullptr) {
			memset(buffer, 0, (size_t)room);
			delete[] fReadBuffer;
			fReadBuffer = buffer;
			fReadBufferCapacity = room;
			fReadBufferVersion = 0;
		}
	}
	if (fWriter == nullptr)
		return;
	std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[room]);
	if (buffer == nullptr)
		return;
	memset(buffer.get(), 0, (size_t)room);
	fWriter->GiveBuffer(std::move(buffer), room);
}

std::unique_ptr<uint8[]> History::_DeltaOf(const VersionStream& stream, int32* deltaSize,
	bool* fromDeltaBase) const
{
	// A track's kept bytes worth taking from the base rather than keeping.
	constexpr int32 kLeastTaken = 256;
	*fromDeltaBase = fDeltaBase != nullptr;
	const VersionStream* base = *fromDeltaBase ? fDeltaBase.get() : fRememberedStream.get();
	const int32 size = stream.Position();
	if (base == nullptr || base->marks.empty() || stream.marks.empty() || size <= 0)
		return nullptr;
	// Runs of the version's bytes in order: a length and where in the base they
	// are found, or -1 for bytes of its own.
	std::vector<std::pair<int32, int32>> runs;
	runs.reserve(stream.marks.size() * 2 + 1);
	int32 at = 0;
	int64 own = 0;
	for (const TrackImageMark& mark : stream.marks) {
		if (mark.serial == 0 || mark.imageSize < kLeastTaken || mark.imageAt < at
			|| (int64)mark.imageAt + mark.imageSize > size)
			continue;
		const TrackImageMark* there = nullptr;
		for (const TrackImageMark& earlier : base->marks) {
			if (earlier.serial == mark.serial && earlier.imageSize == mark.imageSize
				&& earlier.imageAt >= 0
				&& (int64)earlier.imageAt + earlier.imageSize <= base->Position()) {
				there = &earlier;
				break;
			}
		}
		if (there == nullptr)
			continue;
		if (mark.imageAt > at) {
			runs.emplace_back(mark.imageAt - at, -1);
			own += mark.imageAt - at;
		}
		runs.emplace_back(mark.imageSize, there->imageAt);
		at = mark.imageAt + mark.imageSize;
	}
	if (at < size) {
		runs.emplace_back(size - at, -1);
		own += size - at;
	}
	const int64 total = 4 + (int64)runs.size() * 8 + own;
	// Kept whole where little would be taken.
	if (total > size / 2)
		return nullptr;
	std::unique_ptr<uint8[]> delta(new (std::nothrow) uint8[(size_t)total]);
	if (!delta)
		return nullptr;
	uint8* out = delta.get();
	const int32 count = (int32)runs.size();
	memcpy(out, &count, 4);
	uint8* bytes = out + 4 + (size_t)count * 8;
	at = 0;
	for (int32 i = 0; i < count; i++) {
		memcpy(out + 4 + (size_t)i * 8, &runs[(size_t)i].first, 4);
		memcpy(out + 8 + (size_t)i * 8, &runs[(size_t)i].second, 4);
		if (runs[(size_t)i].second < 0) {
			memcpy(bytes, stream.Buffer() + at, (size_t)runs[(size_t)i].first);
			bytes += runs[(size_t)i].first;
		}
		at += runs[(size_t)i].first;
	}
	*deltaSize = (int32)total;
#ifndef NDEBUG
	// A debug build checks that the delta gives the version's bytes back.
	{
		Slot check = {};
		check.data = delta.get();
		check.deltaSize = *deltaSize;
		check.fromDeltaBase = *fromDeltaBase;
		check.entry.size = size;
		std::unique_ptr<uint8[]> whole(new uint8[(size_t)size]);
		P_VERIFY(_ExpandDelta(check, whole.get())
			&& memcmp(whole.get(), stream.Buffer(), (size_t)size) == 0);
	}
#endif
	return delta;
}

bool History::_ExpandDelta(const Slot& slot, uint8* out) const
{
	const VersionStream* base = slot.fromDeltaBase ? fDeltaBase.get() : fRememberedStream.get();
	if (base == nullptr || slot.data == nullptr || slot.deltaSize < 4 || slot.entry.size <= 0)
		return false;
	const uint8* delta = slot.data;
	int32 count = 0;
	memcpy(&count, delta, 4);
	if (count < 0 || 4 + (int64)count * 8 > slot.deltaSize)
		return false;
	const uint8* bytes = delta + 4 + (size_t)count * 8;
	const uint8* end = delta + slot.deltaSize;
	int64 at = 0;
	for (int32 i = 0; i < count; i++) {
		int32 length = 0;
		int32 from = 0;
		memcpy(&length, delta + 4 + (size_t)i * 8, 4);
		memcpy(&from, delta + 8 + (size_t)i * 8, 4);
		if (length < 0 || at + length > slot.entry.size)
			return false;
		if (from < 0) {
			if (end - bytes < length)
				return false;
			memcpy(out + at, bytes, (size_t)length);
			bytes += length;
		} else {
			if ((int64)from + length > base->Position())
				return false;
			memcpy(out + at, base->Buffer() + from, (size_t)length);
		}
		at += length;
	}
	return at == slot.entry.size && bytes == end;
}

void History::_ExpandDeltas()
{
	for (int32 i = 1; i < fCount; i++) {
		Slot& slot = fSlots[i];
		if (slot.deltaSize <= 0)
			continue;
		std::unique_ptr<uint8[]> whole(new (std::nothrow) uint8[(size_t)slot.entry.size]);
		const bool expanded = whole != nullptr && _ExpandDelta(slot, whole.get());
		P_VERIFY(expanded);
		delete[] slot.data;
		slot.data = nullptr;
		slot.capacity = 0;
		slot.deltaSize = 0;
		slot.fromDeltaBase = false;
		if (!expanded) {
			// Without its bytes the version reads as one that cannot be loaded.
			slot.entry.size = 0;
			slot.entry.dataReference = 0;
			continue;
		}
		RecordFile::Scramble(whole.get(), slot.entry.size);
		slot.data = whole.release();
		slot.capacity = slot.entry.size;
		slot.entry.dataReference = (uint32)(uintptr_t)slot.data;
	}
}

int32 History::_SizeOfTemporaryWrite(Composition* composition) const
{
	// The tracks' kept bytes now in place of those the stream began with; the rest of the
	// song's write is much the same size.
	int64 size = fRememberedStream->Position();
	for (const TrackImageMark& mark : fRememberedStream->marks)
		size -= mark.imageSize;
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		const Track* track = composition->TrackAt(i);
		if (track != nullptr && track->ID() != kMetronomeTrackID && track->ImageSerial() != 0)
			size += track->ImageSize();
	}
	return (int32)std::clamp<int64>(size, fRememberedStream->Position() / 2, INT32_MAX / 2);
}

bool History::ReadyTemporaryStore(Composition* composition, TemporaryStore which)
{
	if (!fEnabled || composition == nullptr || fRememberedStream == nullptr)
		return true;
	P_VERIFY(composition->IsSongLockHeld());
	if (which == TemporaryStore::kDeltaBase) {
		const VersionStream* spare = fSpareStream.get();
		if (fDeltaBase != nullptr || spare == nullptr || !spare->placeOnly || spare->marks.empty()
			|| spare->Position() <= 0) {
			fDeltaBaseMaking.reset();
			return true;
		}
		// Made only where most of the song's kept bytes are not those the temporary
		// versions began from.
		size_t same = 0;
		for (const TrackImageMark& mark : spare->marks) {
			for (const TrackImageMark& earlier : fRememberedStream->marks)
				same += earlier.serial == mark.serial ? 1 : 0;
		}
		if (same * 2 >= spare->marks.size())
			return true;
		if (fDeltaBaseMaking == nullptr) {
			fDeltaBaseMaking.reset(new (std::nothrow) VersionStream);
			if (fDeltaBaseMaking == nullptr)
				return true;
		}
		if (!fDeltaBaseMaking->TouchRoom(spare->Position(), kTouchedAtACall))
			return false;
		std::shared_ptr<VersionStream> base = std::move(fDeltaBaseMaking);
		base->Write(spare->Buffer(), spare->Position());
		if (base->Position() != spare->Position())
			return true;
		base->marks = spare->marks;
		base->placeOnly = true;
		fDeltaBase = std::move(base);
		return true;
	}
	// The song as it is, written as the next stores write it, so that they find in place
	// every track their edits leave as they are: the spare, unless the stores have taken their
	// turns with it already, and the third. Neither stands for a version.
	const bool third = which == TemporaryStore::kThird;
	std::shared_ptr<VersionStream>& stream = third ? fThirdStream : fSpareStream;
	if (stream != nullptr
		&& (stream == fRememberedStream || (fWriter != nullptr && !fWriter->IsDoneWith(stream))))
		return true;
	const int32 room = _RoomFor(_SizeOfTemporaryWrite(composition));
	if (stream == nullptr) {
		stream.reset(new (std::nothrow) VersionStream);
		if (stream == nullptr)
			return true;
	} else if (stream->Limit() < room && stream->Position() > 0) {
		// Grown as it is, its bytes would go into fresh memory at once; the song's write puts
		// them there anyway.
		stream->Reset();
		stream->marks.clear();
		// Meanwhile it holds no version.
		stream->placeOnly = true;
		if (!third)
			fSpareStreamID = 0;
	}
	// Its memory resident first, a slice at a call: the write then faults in no pages.
	if (!stream->TouchRoom(room, kTouchedAtACall))
		return false;
	if (!third)
		fSpareStreamID = 0;
	if (!_WriteInto(stream.get(), composition))
		stream->marks.clear();
	stream->placeOnly = true;
	stream->ReserveResident(_RoomFor(stream->Position()));
	return true;
}

const ChunkStream* History::_KeptVersion(int32 id) const
{
	if (id <= 0)
		return nullptr;
	if (fLastStream != nullptr && !fLastStream->placeOnly && fLastStreamExact
		&& fLastStreamID == id)
		return fLastStream.get();
	if (fSpareStream != nullptr && !fSpareStream->placeOnly && fSpareStreamID == id)
		return fSpareStream.get();
	return nullptr;
}

void History::_KeepCurrentStream(int32 id)
{
	if (id <= 0 || fSpareStream == nullptr || fSpareStream->placeOnly || fSpareStreamID != id)
		return;
	const int32 lastID = fLastStreamExact ? fLastStreamID : 0;
	std::swap(fLastStream, fSpareStream);
	fLastStreamID = id;
	fLastStreamExact = true;
	fSpareStreamID = lastID;
}

bool History::MatchesCurrentVersion(Composition* composition)
{
	if (!fEnabled || composition == nullptr)
		return false;
	ChunkStream stream;
	return _WriteVersion(composition, &stream, nullptr) == 0
		&& _IsCurrentVersion(stream.Buffer(), stream.Position());
}

status_t History::Undo(Composition* composition)
{
	uint8* data = nullptr;
	int32 size = 0;
	status_t moved = StepBack(&data, &size);
	return _ReadInto(moved, data, size, composition);
}

status_t History::Redo(Composition* composition)
{
	uint8* data = nullptr;
	int32 size = 0;
	status_t moved = StepForward(&data, &size);
	return _ReadInto(moved, data, size, composition);
}

status_t History::GoToVersion(int32 id, Composition* composition)
{
	uint8* data = nullptr;
	int32 size = 0;
	status_t moved = SelectVersion(id, &data, &size);
	return _ReadInto(moved, data, size, composition);
}

status_t History::_ReadInto(status_t moved, uint8* data, int32 size, Composition* composition)
{
	if (moved != 0 || composition == nullptr || data == nullptr)
		return -1;
	// In place: a version read before it was flushed may reach its file plain, which every
	// reader accepts.
	if (size > 4 && (data[4] & 0x80) != 0)
		RecordFile::Scramble(data, size);
	if (data == fReadBuffer) {
		fReadBufferVersion = CurrentVersionID();
		fReadBufferSize = size;
	}
	// Bytes a store kept come with where their tracks' kept bytes lie: a track the read takes
	// over is then compared by its head alone.
	const std::vector<TrackImageMark>* marks = nullptr;
	for (const VersionStream* kept : {fLastStream.get(), fSpareStream.get()}) {
		if (kept != nullptr && kept->Buffer() == data && kept->Position() == size)
			marks = &kept->marks;
	}
	ChunkStream stream(data, size);
	composition->SetTrackImageMarks(marks != nullptr ? data : nullptr, marks);
	const status_t status = composition->ReadChunks(&stream);
	composition->SetTrackImageMarks(nullptr, nullptr);
	return status;
}
