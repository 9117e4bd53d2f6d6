// Chunk-tree insertion, layout and header writing shared by the WAV and AIFF files.
#include "SoundChunks.h"

#include <cstring>
#include <new>

#include "FileHelpers.h"

// Keeps the chunks of a sound file as a flat list in file order, where parent pointers and depths
// express the nesting. Parsing appends records at their real offsets, while AddChunk inserts one
// and runs Layout, which recomputes positions and container sizes and marks each header that
// changed. WriteHeaders later puts the marked headers and held data into the file. The root at
// index 0 stands for the whole file and has no header of its own, so records without a parent are
// not written.
ChunkTree::ChunkTree(bool bigEndian, bool formContainers) :
	fList(AVList::kDefaultCapacity),
	fBigEndian(bigEndian),
	fFormContainers(formContainers)
{
}

ChunkTree::~ChunkTree()
{
	MakeEmpty();
}

void ChunkTree::MakeEmpty()
{
	for (int32 i = 0; i < fList.CountItems(); i++)
		delete (SoundChunk*)fList.ItemAtFast(i);
	fList.MakeEmpty();
}

bool ChunkTree::IsContainerTag(uint32 tag) const
{
	return tag == kTagList || tag == kTagRiff || (fFormContainers && tag == kTagForm);
}

uint8* ChunkTree::AllocateData(SoundChunk* chunk, uint32 size)
{
	if (chunk == nullptr)
		return nullptr;
	// The extra byte stays zero after the contents, which lets a text be used as a C string even
	// when the file stored no terminator. The cast comes first so that the addition is done in
	// size_t.
	chunk->data.reset(new (std::nothrow) uint8[(size_t)size + 1]);
	chunk->dataSize = chunk->data ? size : 0;
	if (!chunk->data)
		return nullptr;
	memset(chunk->data.get(), 0, (size_t)size + 1);
	return chunk->data.get();
}

SoundChunk* ChunkTree::AddChunk(uint32 tag, uint32 formType, uint32 size, SoundChunk* parent,
	const void* data, uint32 dataSize, SoundChunk* before)
{
	SoundChunk* chunk = new (std::nothrow) SoundChunk;
	if (chunk == nullptr)
		return nullptr;
	chunk->tag = tag;
	chunk->formType = formType;
	chunk->size = size;
	chunk->parent = parent;
	// The depth is the number of ancestors; the search below and _LayoutContainer rely on it to
	// find where a subtree ends.
	for (SoundChunk* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent)
		chunk->depth++;
	if (data != nullptr) {
		if (AllocateData(chunk, dataSize) == nullptr) {
			delete chunk;
			return nullptr;
		}
		memcpy(chunk->data.get(), data, dataSize);
	}

	// The new chunk follows every existing descendant of its parent, so the list stays in file
	// order: stop at the first chunk above the parent's children once one of them was passed.
	int32 count = fList.CountItems();
	int32 at = -1;
	bool passedChild = false;
	for (int32 i = 0; i < count; i++) {
		SoundChunk* item = ChunkAt(i);
		// With a given chunk to precede, only that chunk decides the place; if it is not in the
		// list, the new one goes to the end.
		if (before != nullptr) {
			if (item == before) {
				at = i;
				break;
			}
			continue;
		}
		if (parent != nullptr && item->parent == parent)
			passedChild = true;
		else if (passedChild && item->depth < chunk->depth) {
			at = i;
			break;
		}
	}
	if (at < 0) {
		// A parent without children gets its first one directly behind itself. Otherwise no later
		// chunk of lesser depth was found, so the end of the list is the right place.
		if (before == nullptr && parent != nullptr && !passedChild && fList.HasItem(parent))
			at = fList.IndexOf(parent) + 1;
		else
			at = count;
	}
	if (!fList.AddItemAt(chunk, at)) {
		delete chunk;
		return nullptr;
	}
	Layout();
	return chunk;
}

SoundChunk* ChunkTree::AppendReadChunk(uint32 tag, uint32 formType, uint32 size, int64 offset,
	SoundChunk* parent)
{
	SoundChunk* chunk = new (std::nothrow) SoundChunk;
	if (chunk == nullptr)
		return nullptr;
	chunk->tag = tag;
	chunk->formType = formType;
	chunk->size = size;
	chunk->offset = offset;
	chunk->parent = parent;
	chunk->declaredSize = size;
	chunk->depth = parent != nullptr ? parent->depth + 1 : 0;
	if (!fList.AddItem(chunk)) {
		delete chunk;
		return nullptr;
	}
	return chunk;
}

static uint32 EvenSize(uint32 size)
{
	// Chunks start at even positions, so a size of 7 takes 8 bytes. The largest value is kept as
	// it is, because adding 1 would wrap it to 0.
	return size == 0xFFFFFFFF ? size : size + (size & 1);
}

// Lays out the children of the container at index; returns the bytes of the children with their
// headers, and sets next to the index after the container's last descendant.
int64 ChunkTree::_LayoutContainer(int32 index, int32* next)
{
	SoundChunk* container = ChunkAt(index);
	// Offsets point at data, not headers: 4 bytes of form type and the first child's 8-byte header
	// lie between the container's offset and the child's data.
	int64 running = container->offset + 12;
	int32 i = index + 1;
	int32 count = fList.CountItems();
	while (i < count) {
		SoundChunk* child = ChunkAt(i);
		if (child->depth <= container->depth)
			break;
		if (child->offset != running) {
			child->offset = running;
			child->headerDirty = true;
		}
		if (IsContainerTag(child->tag)) {
			// The recursive call moves i past the whole subtree, so grandchildren are not laid out
			// again as children.
			int64 inner = _LayoutContainer(i, &i);
			// The size of a container counts its form type but not its own header. With plain
			// children of 16 and 100 bytes, inner is 24 + 108 = 132 and the size 136.
			uint32 size = (uint32)(4 + inner);
			if (child->size != size) {
				child->size = size;
				child->headerDirty = true;
			}
			running += 12 + inner;
		} else {
			running += 8 + (int64)EvenSize(child->size);
			i++;
		}
	}
	*next = i;
	return running - (container->offset + 12);
}

void ChunkTree::Layout()
{
	SoundChunk* root = ChunkAt(0);
	if (root == nullptr)
		return;
	// The root has neither header nor form type, so -4 makes the first child's data start at -4 +
	// 12 = 8, just behind a header at position 0. The offset is put back to 0 afterwards.
	root->offset = -4;
	int32 next = 0;
	root->size = (uint32)_LayoutContainer(0, &next);
	root->offset = 0;
}

uint32 ChunkTree::TotalSize() const
{
	SoundChunk* root = ChunkAt(0);
	return root != nullptr ? root->size : 0;
}

int32 ChunkTree::IndexOfTag(uint32 tag) const
{
	for (int32 i = 0; i < fList.CountItems(); i++) {
		if (ChunkAt(i)->tag == tag)
			return i;
	}
	return -1;
}

void ChunkTree::MarkAllHeadersDirty()
{
	for (int32 i = 0; i < fList.CountItems(); i++) {
		SoundChunk* chunk = ChunkAt(i);
		if (chunk->parent != nullptr)
			chunk->headerDirty = true;
	}
}

void ChunkTree::_PutSize(uint8* bytes, uint32 size) const
{
	if (fBigEndian)
		WriteBigEndian32(bytes, size);
	else
		WriteLittleEndian32(bytes, size);
}

status_t ChunkTree::_WriteHeader(int32 handle, const SoundChunk* chunk)
{
	uint8 header[12];
	// Tags are packed with the first character in the low byte, so little-endian order writes them
	// as readable text in both formats; only the size follows the byte order of the file.
	WriteLittleEndian32(header, chunk->tag);
	_PutSize(header + 4, chunk->size);
	int64 length = 8;
	if (chunk->formType != 0) {
		WriteLittleEndian32(header + 8, chunk->formType);
		length = 12;
	}
	if (chunk->offset < 8 || FileSeek(handle, chunk->offset - 8, 0) < 0)
		return P_ERROR;
	return FileWrite(handle, header, length) == length ? P_OK : P_ERROR;
}

status_t ChunkTree::WriteHeaders(int32 handle)
{
	status_t result = P_OK;
	for (int32 i = 0; i < fList.CountItems(); i++) {
		SoundChunk* chunk = ChunkAt(i);
		if (chunk->parent == nullptr || (!chunk->headerDirty && !chunk->dataDirty))
			continue;
		// The header write leaves the file position at the chunk's data, so held data follow
		// without another seek. A failure is remembered, but the remaining chunks are still
		// written.
		if (_WriteHeader(handle, chunk) != P_OK)
			result = P_ERROR;
		else if (chunk->dataDirty && chunk->data && chunk->dataSize > 0
			&& FileWrite(handle, chunk->data.get(), chunk->dataSize) != (int64)chunk->dataSize) {
			result = P_ERROR;
		}
		chunk->headerDirty = false;
		chunk->dataDirty = false;
	}
	return result;
}

int64 ChunkTree::ReadChunkData(int32 handle, int32 index, void* buffer) const
{
	SoundChunk* chunk = ChunkAt(index);
	if (chunk == nullptr || buffer == nullptr || FileSeek(handle, chunk->offset, 0) < 0)
		return -1;
	return FileRead(handle, buffer, chunk->size);
}

status_t ChunkTree::WriteChunk(int32 handle, int32 index, const void* data)
{
	SoundChunk* chunk = ChunkAt(index);
	if (chunk == nullptr || chunk->offset < 8 || FileSeek(handle, chunk->offset - 8, 0) < 0)
		return P_ERROR;
	uint8 header[8];
	WriteLittleEndian32(header, chunk->tag);
	_PutSize(header + 4, chunk->size);
	if (FileWrite(handle, header, 8) != 8)
		return P_ERROR;
	if (data != nullptr && chunk->size > 0 && FileWrite(handle, data, chunk->size) != chunk->size)
		return P_ERROR;
	chunk->headerDirty = false;
	return P_OK;
}
