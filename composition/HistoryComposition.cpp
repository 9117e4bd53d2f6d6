// The history's side of the composition: storing a composition as a version and reading a
// version back into one.
#include "History.h"

#include <cstring>
#include <memory>
#include <new>

#include "music/ChunkStream.h"
#include "music/RecordFile.h"

#include "Composition.h"

status_t History::StoreComposition(const char* description, Composition* composition)
{
	if (!fEnabled || composition == nullptr)
		return -1;
	ChunkStream stream;
	// Growing a large stream step by step would copy it over and over.
	if (fLastStoreSize > 0)
		stream.Reserve(fLastStoreSize + fLastStoreSize / 8);
	(void)composition->WriteChunks(&stream);
	int32 size = stream.Position();
	if (size <= 0 || stream.Buffer() == nullptr)
		return -1;
	fLastStoreSize = size;
	std::unique_ptr<uint8[]> data(new (std::nothrow) uint8[size]);
	if (!data)
		return -1;
	memcpy(data.get(), stream.Buffer(), (size_t)size);
	RecordFile::Scramble(data.get(), size);
	uint8* bytes = data.get();
	return _AddVersion(description, bytes, size, &data);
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
