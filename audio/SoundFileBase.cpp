// Opening, parsing, frame reading and writing, and finishing shared by the WAV and AIFF files.
#include "SoundFileBase.h"

#include <cstring>
#include <vector>

#include "platform/PlatFile.h"

#include "FileHelpers.h"

// Sample bytes a file may take, leaving room below 4 GB for headers and texts.
static constexpr int64 kMaxSampleBytes = 0xFFFFFFFFLL - 0x1000000LL;

// Carries a WAV or AIFF file from opening to closing. SetTo finishes the previous file, clears the
// state and then either parses an existing file into fChunks or starts a temporary one.
// WriteFrames needs a format first; it reserves zeroed header space and appends samples behind it.
// _Close writes the real headers over that space and moves the temporary file to its final name. A
// failed write sets fWriteFailed, which makes the close discard the file.
SoundFileBase::SoundFileBase(bool bigEndian) :
	fHandle(-1),
	fMode(kSoundFileRead),
	fChunks(bigEndian, bigEndian),
	fHasFormat(false),
	fStatus(P_OK),
	fHeaderReserved(false),
	fReadFrame(0),
	fFramesWritten(0),
	fBytesWritten(0),
	fRoot(nullptr),
	fInfoList(nullptr),
	fJunk(nullptr),
	fBigEndian(bigEndian),
	fWriteFailed(false),
	fClosedKept(false),
	fTopAccepted(false),
	fFileSize(0)
{
}

SoundFileBase::~SoundFileBase()
{
	// Subclasses have closed the file already; this only covers a missed call.
	if (fHandle >= 0) {
		// Nothing is finished on this path, so a created file is dropped instead of taking the
		// place of its name.
		FileClose(fHandle);
		if (fMode == kSoundFileCreate)
			DeleteFile(fTemporaryPath.c_str());
	}
}

status_t SoundFileBase::Close()
{
	return _Close() ? P_OK : P_ERROR;
}

bool SoundFileBase::_Close()
{
	// A repeated close repeats the earlier outcome: for a created file, whether it took its name;
	// for other modes, success.
	if (fHandle < 0)
		return fMode != kSoundFileCreate || fClosedKept;
	bool keep = false;
	if (fMode == kSoundFileCreate && fHasFormat && _SampleStart() >= 0 && !fWriteFailed) {
		// A file closed before any frames were written has no header space yet, so it is reserved
		// now.
		keep = fHeaderReserved || _ReserveHeader() == P_OK;
		if (keep) {
			_Finish();
			// The header space holds only zeros, so every header must be written, including those
			// whose layout did not change since they were last marked.
			fChunks.MarkAllHeadersDirty();
			keep = fChunks.WriteHeaders(fHandle) == P_OK;
		}
		// Odd sample data are followed by a pad byte, as the chunk rules of both formats want.
		if (keep && (fBytesWritten & 1) != 0) {
			uint8 pad = 0;
			keep = FileSeek(fHandle, _SampleStart() + fBytesWritten, 0) >= 0
				&& FileWrite(fHandle, &pad, 1) == 1;
		}
		// The contents are synced before the replacement below, so that the old file is not given
		// up for data that have not reached the disk.
		keep = keep && PlatSyncFile(fHandle);
	}
	FileClose(fHandle);
	fHandle = -1;
	if (fMode == kSoundFileCreate) {
		// Without a finished file the temporary one goes, and a file of that name stays as it was.
		if (!keep || !ReplaceFileWith(fPath.c_str(), fTemporaryPath.c_str())) {
			DeleteFile(fTemporaryPath.c_str());
			keep = false;
		}
		fClosedKept = keep;
	}
	return fMode != kSoundFileCreate || keep;
}

status_t SoundFileBase::_AddTextChunk(uint32 tag, const char* text, SoundChunk* parent)
{
	size_t length = strlen(text);
	if (length > (size_t)kSoundInfoMaxLength)
		length = kSoundInfoMaxLength;
	// Rounds up to an even size with at least one closing zero: 3 characters take 4 bytes, 4
	// characters take 6, and an empty text takes 2.
	uint32 size = (uint32)((length + 2) & ~(size_t)1);
	std::vector<uint8> data(size, 0);
	memcpy(data.data(), text, length);
	SoundChunk* chunk = fChunks.AddChunk(tag, 0, size, parent, data.data(), size);
	if (chunk == nullptr)
		return P_ERROR;
	chunk->headerDirty = true;
	chunk->dataDirty = true;
	return P_OK;
}

const char* SoundFileBase::_FindText(uint32 tag) const
{
	for (int32 i = 0; i < fChunks.CountChunks(); i++) {
		SoundChunk* chunk = fChunks.ChunkAt(i);
		// The root and containers are passed over, since a text is a plain chunk. The first match
		// decides, even if it holds no data and the result is null. The pointer belongs to the
		// chunk and ends with it.
		if (chunk->tag == tag && chunk->parent != nullptr && chunk->formType == 0)
			return _TextOf(chunk);
	}
	return nullptr;
}

const char* SoundFileBase::_TextOf(const SoundChunk* chunk)
{
	return chunk->data ? (const char*)chunk->data.get() : nullptr;
}

status_t SoundFileBase::SetTo(const char* path, int32 mode)
{
	// This must come before the resets: finishing a created file still needs the old mode, paths,
	// chunks and byte count.
	_Close();
	fChunks.MakeEmpty();
	_ForgetChunks();
	// These point at records that MakeEmpty has just deleted.
	fRoot = nullptr;
	fInfoList = nullptr;
	fJunk = nullptr;
	fFormat = SoundFormat();
	fHasFormat = false;
	fHeaderReserved = false;
	fReadFrame = 0;
	fFramesWritten = 0;
	fBytesWritten = 0;
	fWriteFailed = false;
	fClosedKept = false;
	fFileSize = 0;
	fTopAccepted = false;
	fMode = (mode == kSoundFileCreate || mode == kSoundFileReadWrite) ? mode : kSoundFileRead;
	fPath = path != nullptr ? path : "";
	fTemporaryPath.clear();
	if (path == nullptr || path[0] == '\0') {
		fStatus = kSoundFileCannotOpen;
		return fStatus;
	}

	if (fMode == kSoundFileCreate) {
		fHandle = FileCreateReplacement(path, &fTemporaryPath);
		fStatus = fHandle >= 0 ? P_OK : kSoundFileCannotOpen;
		return fStatus;
	}

	fHandle = FileOpen(path, fMode == kSoundFileReadWrite ? kFileReadWrite : 0);
	if (fHandle < 0) {
		fStatus = kSoundFileCannotOpen;
		return fStatus;
	}
	fStatus = P_OK;
	_Parse();
	if (fStatus == P_OK)
		_ReadFormat();
	return fStatus;
}

void SoundFileBase::_Parse()
{
	fFileSize = FileSeek(fHandle, 0, 2);
	if (fFileSize < 0)
		fFileSize = 0;
	fRoot = fChunks.AppendReadChunk(kTagFile, kTagFile, 0, 0, nullptr);
	int64 next = 0;
	bool accepted = false;
	if (fRoot != nullptr) {
		// The result is ignored on purpose of the check below: a file cut off in a later chunk is
		// still accepted once its outermost container was, with the chunks found so far.
		_ParseChunk(fRoot, 0, false, &next);
		SoundChunk* top = fChunks.ChunkAt(1);
		accepted = fTopAccepted && top != nullptr;
		if (accepted)
			fRoot->size = (uint32)(top->size + 8);
	}
	if (!accepted)
		fStatus = kSoundFileNotSoundFile;
}

// Reads the chunk whose header is at position and, for a container, its children; next is the
// position after it. False ends the parse: a short read, a chunk running past the end of the file,
// or an outermost container of another format.
bool SoundFileBase::_ParseChunk(SoundChunk* parent, int64 position, bool inInfoList, int64* next)
{
	uint8 header[12];
	if (FileSeek(fHandle, position, 0) < 0 || FileRead(fHandle, header, 8) != 8)
		return false;
	uint32 tag = ReadLittleEndian32(header);
	uint32 declaredSize = fBigEndian ? ReadBigEndian32(header + 4) : ReadLittleEndian32(header + 4);
	// Computed in 64 bits so that rounding up cannot wrap: a declared size of 7 becomes 8, and
	// 0xFFFFFFFF becomes 0x100000000, which is then stored as 0xFFFFFFFF.
	int64 size = (int64)declaredSize + (declaredSize & 1);
	uint32 storedSize = size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (uint32)size;
	int64 dataOffset = position + 8;
	*next = dataOffset + size;

	bool top = parent == fRoot;
	// The outermost chunk is read as a container whatever its tag, and _AcceptTopContainer then
	// decides on it. The depth limit bounds the recursion for deeply nested files.
	if (top || (fChunks.IsContainerTag(tag) && parent->depth < ChunkTree::kMaxDepth)) {
		if (FileRead(fHandle, header + 8, 4) != 4)
			return false;
		uint32 formType = ReadLittleEndian32(header + 8);
		SoundChunk* container =
			fChunks.AppendReadChunk(tag, formType, storedSize, dataOffset, parent);
		if (container == nullptr)
			return false;
		if (top) {
			if (!_AcceptTopContainer(container))
				return false;
			fTopAccepted = true;
		} else {
			if (fInfoList == nullptr && tag == kTagList && formType == kTagInfo)
				fInfoList = container;
			_NoteChunk(container, inInfoList);
		}
		bool childrenInInfoList = tag == kTagList && formType == kTagInfo;
		int64 end = *next;
		int64 child = dataOffset + 4;
		// Fewer than 8 remaining bytes cannot hold a header. Each child moves the position on by
		// at least 8, so even chunks of size 0 cannot stall the loop.
		while (child + 8 <= end) {
			int64 childNext = 0;
			if (!_ParseChunk(container, child, childrenInInfoList, &childNext))
				return false;
			child = childNext;
		}
		return true;
	}

	SoundChunk* chunk = fChunks.AppendReadChunk(tag, 0, storedSize, dataOffset, parent);
	if (chunk == nullptr)
		return false;
	// AppendReadChunk stored the rounded size here; the size from the file replaces it, so that a
	// pad byte can be told from data.
	chunk->declaredSize = declaredSize;
	if (fJunk == nullptr && tag == kTagJunk)
		fJunk = chunk;
	// Checked before the allocation below, so a false size in the header cannot ask for more
	// memory than the file has bytes.
	bool complete = *next <= fFileSize;
	if (complete && _HoldsData(tag, inInfoList)) {
		uint8* data = fChunks.AllocateData(chunk, storedSize);
		if (data == nullptr || FileRead(fHandle, data, storedSize) != (int64)storedSize) {
			chunk->data.reset();
			chunk->dataSize = 0;
			complete = false;
		}
	}
	// An incomplete chunk is noted as well before false stops the parse, so a cut-off chunk is
	// still known.
	_NoteChunk(chunk, inInfoList);
	return complete;
}

status_t SoundFileBase::SetFramePosition(int64 frame)
{
	if (frame < 0)
		return P_ERROR;
	fReadFrame = frame;
	return P_OK;
}

status_t SoundFileBase::ReadFrames(void* buffer, int64* count)
{
	if (count == nullptr)
		return P_ERROR;
	int64 wanted = *count;
	*count = 0;
	if (buffer == nullptr || wanted < 0 || fMode == kSoundFileCreate || fHandle < 0
		|| !fHasFormat) {
		return P_ERROR;
	}
	int64 frameSize = SoundFrameSize(fFormat);
	int64 start = _SampleStart();
	int64 end = _SampleEnd();
	if (frameSize < 1 || start < 0 || end <= start)
		return P_ERROR;
	// Bounds the frame before the multiplication below, which a huge position could overflow. With
	// 400 bytes of 4-byte frames, frame 100 passes here but then has 0 bytes available and fails
	// as well, so reading at the end is an error, not a count of 0.
	if (fReadFrame >= (end - start) / frameSize + 1)
		return P_ERROR;
	int64 position = start + fReadFrame * frameSize;
	int64 available = end - position;
	if (available <= 0)
		return P_ERROR;
	// Comparing by division avoids overflow in wanted x frameSize. With 402 bytes left and 4-byte
	// frames, a request for 200 reads all 402 and counts 100 frames.
	int64 bytes = wanted > available / frameSize ? available : wanted * frameSize;
	if (bytes <= 0 || FileSeek(fHandle, position, 0) < 0)
		return P_ERROR;
	int64 done = FileRead(fHandle, buffer, bytes);
	if (done < frameSize)
		return P_ERROR;
	_SamplesFromFile(buffer, done);
	*count = done / frameSize;
	fReadFrame += *count;
	return P_OK;
}

status_t SoundFileBase::_ReserveHeader()
{
	int64 start = _SampleStart();
	if (start < 0)
		return P_ERROR;
	// Filling everything before the samples lets them go straight to their final place while the
	// sizes in the headers are still unknown.
	std::vector<uint8> zeros((size_t)start, 0);
	if (FileSeek(fHandle, 0, 0) < 0 || FileWrite(fHandle, zeros.data(), start) != start) {
		fWriteFailed = true;
		return P_ERROR;
	}
	fHeaderReserved = true;
	return P_OK;
}

status_t SoundFileBase::WriteFrames(const void* buffer, int64 count)
{
	if (buffer == nullptr || count < 1 || fMode != kSoundFileCreate || fHandle < 0 || !fHasFormat
		|| fWriteFailed) {
		return P_ERROR;
	}
	int64 frameSize = SoundFrameSize(fFormat);
	if (frameSize < 1 || _SampleStart() < 0)
		return P_ERROR;
	// Too many frames are refused without setting fWriteFailed, so what was written before can
	// still be finished. The division keeps the test itself from overflowing.
	if (count > (kMaxSampleBytes - fBytesWritten) / frameSize)
		return P_ERROR;
	if (!fHeaderReserved && _ReserveHeader() != P_OK)
		return P_ERROR;
	int64 bytes = count * frameSize;
	// The position is derived from the bytes already written, not from where the handle stands,
	// and the counters advance only after a full write.
	if (FileSeek(fHandle, _SampleStart() + fBytesWritten, 0) < 0
		|| _WriteSamples(buffer, bytes) != bytes) {
		fWriteFailed = true;
		return P_ERROR;
	}
	fFramesWritten += count;
	fBytesWritten += bytes;
	return P_OK;
}

void SoundFileBase::_SamplesFromFile(void* data, int64 bytes)
{
	(void)data;
	(void)bytes;
}

int64 SoundFileBase::_WriteSamples(const void* buffer, int64 bytes)
{
	// Writes the samples unchanged; WriteFrames takes any result other than the full byte count as
	// a failure.
	return FileWrite(fHandle, buffer, bytes);
}
