// The history's side of the composition: storing a composition as a version and reading a
// version back into one.
#include "History.h"

#include <cstring>
#include <memory>
#include <new>

#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "platform/PlatDebug.h"

#include "Composition.h"

status_t History::_WriteVersion(Composition* composition, std::unique_ptr<uint8[]>* owned,
	int32* size)
{
	ChunkStream stream;
	// Growing a large stream step by step would copy it over and over.
	if (fLastStoreSize > 0)
		stream.Reserve(fLastStoreSize + fLastStoreSize / 8);
	(void)composition->WriteChunks(&stream);
	*size = stream.Position();
	if (*size <= 0 || stream.Buffer() == nullptr)
		return -1;
	fLastStoreSize = *size;
	owned->reset(new (std::nothrow) uint8[*size]);
	if (!*owned)
		return -1;
	memcpy(owned->get(), stream.Buffer(), (size_t)*size);
	RecordFile::Scramble(owned->get(), *size);
	return 0;
}

namespace {

// The size of the time stamp every write of a composition carries (year to second).
constexpr int32 kStampSize = 24;

// A version's bytes in plain form with the write's time stamp blanked: two writes of one
// composition differ in nothing else. The stamp follows the chunk's head, the file version and
// the name and composer texts.
std::unique_ptr<uint8[]> Comparable(const uint8* data, int32 size)
{
	std::unique_ptr<uint8[]> plain(new (std::nothrow) uint8[size]);
	if (!plain)
		return plain;
	memcpy(plain.get(), data, (size_t)size);
	if (size > 4 && (plain[4] & 0x80) != 0)
		RecordFile::Scramble(plain.get(), size);
	int32 at = 12;
	for (int32 text = 0; text < 2 && at < size; text++) {
		while (at < size && plain[at] != 0)
			at++;
		at++;
	}
	if (at + kStampSize <= size)
		memset(plain.get() + at, 0, kStampSize);
	return plain;
}

}  // namespace

bool History::_IsCurrentVersion(const uint8* data, int32 size)
{
	uint8* current = nullptr;
	int32 currentSize = 0;
	if (LoadVersionData(CurrentVersionID(), &current, &currentSize) != 0 || currentSize != size
		|| size <= 4)
		return false;
	std::unique_ptr<uint8[]> a = Comparable(current, size);
	std::unique_ptr<uint8[]> b = Comparable(data, size);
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
	std::unique_ptr<uint8[]> data;
	int32 size = 0;
	if (_WriteVersion(composition, &data, &size) != 0)
		return -1;
	if (onlyWhenChanged && _IsCurrentVersion(data.get(), size))
		return 0;
	uint8* bytes = data.get();
	const status_t status = _AddVersion(description, bytes, size, &data);
	if (stored != nullptr)
		*stored = status == 0;
	return status;
}

bool History::MatchesCurrentVersion(Composition* composition)
{
	if (!fEnabled || composition == nullptr)
		return false;
	std::unique_ptr<uint8[]> data;
	int32 size = 0;
	return _WriteVersion(composition, &data, &size) == 0 && _IsCurrentVersion(data.get(), size);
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
	ChunkStream stream(data, size);
	return composition->ReadChunks(&stream);
}
