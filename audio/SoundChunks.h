// The chunk records of a RIFF or IFF sound file and the tree they form: insertion in file
// order, layout of offsets and sizes, and writing headers and held data back to the file.
#pragma once

#include <memory>

#include "framework/PTypes.h"

#include "AVList.h"
#include "ByteOrder.h"

// Tags used by both formats and the root pseudo-chunk.
constexpr uint32 kTagFile = PackTag("FILE");
constexpr uint32 kTagList = PackTag("LIST");
constexpr uint32 kTagRiff = PackTag("RIFF");
constexpr uint32 kTagForm = PackTag("FORM");
constexpr uint32 kTagInfo = PackTag("INFO");
constexpr uint32 kTagJunk = PackTag("JUNK");

struct SoundChunk {
	uint32 tag = 0;       // packed, first character in the low byte
	uint32 formType = 0;  // containers only
	// Data bytes without the 8-byte header; for a container its form type and children.
	uint32 size = 0;
	// File position of the data (of the form type for a container); the header is 8 bytes before.
	int64 offset = 0;
	SoundChunk* parent = nullptr;
	bool headerDirty = false;
	int32 depth = 0;
	bool dataDirty = false;
	// Contents held in memory, dataSize bytes followed by one zero byte (so texts always end).
	std::unique_ptr<uint8[]> data;
	uint32 dataSize = 0;
	// For a chunk read from a file, its size before an odd size was rounded up to even: the pad
	// byte after odd sample data is no sample.
	uint32 declaredSize = 0;
};

class ChunkTree {
public:
	// Containers nested deeper than this are read as plain chunks.
	static constexpr int32 kMaxDepth = 16;

	// bigEndian: sizes in the file are big-endian (IFF). formContainers: "FORM" chunks are
	// containers too, besides "LIST" and "RIFF".
	ChunkTree(bool bigEndian, bool formContainers);
	~ChunkTree();

	ChunkTree(const ChunkTree&) = delete;
	ChunkTree& operator=(const ChunkTree&) = delete;

	// Deletes every record.
	void MakeEmpty();

	// Adds a record under parent (none for the root) after all existing descendants of the
	// parent, or before the given chunk, copies data (dataSize bytes, may be none) and lays the
	// tree out again. Null when no memory is left.
	SoundChunk* AddChunk(uint32 tag, uint32 formType, uint32 size, SoundChunk* parent,
		const void* data = nullptr, uint32 dataSize = 0, SoundChunk* before = nullptr);
	// Appends a record read from a file at its real offset, without layout.
	SoundChunk* AppendReadChunk(uint32 tag, uint32 formType, uint32 size, int64 offset,
		SoundChunk* parent);
	// A buffer of size bytes (and the closing zero) held by the chunk; null without memory.
	uint8* AllocateData(SoundChunk* chunk, uint32 size);

	// Recomputes every offset and container size from the plain chunks' sizes.
	void Layout();
	// Writes every dirty header (and dirty held data) after the root; 0 or -1 when a write fails.
	status_t WriteHeaders(int32 handle);
	// Reads the chunk's data (its size in bytes) into buffer; the bytes read or -1.
	int64 ReadChunkData(int32 handle, int32 index, void* buffer) const;
	// Writes tag, size and the given data (size bytes) at the chunk's header.
	status_t WriteChunk(int32 handle, int32 index, const void* data);

	// Queries.
	bool IsContainerTag(uint32 tag) const;
	int32 IndexOfTag(uint32 tag) const;
	int32 IndexOf(const SoundChunk* chunk) const { return fList.IndexOf(chunk); }
	// The root's size: the bytes of the whole file as laid out; 0 for an empty tree.
	uint32 TotalSize() const;
	int32 CountChunks() const { return fList.CountItems(); }
	SoundChunk* ChunkAt(int32 index) const { return (SoundChunk*)fList.ItemAt(index); }
	void MarkAllHeadersDirty();

private:
	int64 _LayoutContainer(int32 index, int32* next);
	void _PutSize(uint8* bytes, uint32 size) const;
	status_t _WriteHeader(int32 handle, const SoundChunk* chunk);

	AVList fList;
	bool fBigEndian;
	bool fFormContainers;
};
