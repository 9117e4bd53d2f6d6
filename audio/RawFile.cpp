// Raw frame files: reading at a frame position and appending whole frames.
#include "RawFile.h"

#include "platform/PlatFile.h"

#include "FileHelpers.h"

// Reads frames at a position it keeps itself, fFrame, and appends frames at the end of the file
// without moving that position. A created file grows under a temporary name until _Close, run by
// SetTo or the destructor, moves it to fPath. SetTo resets everything but the frame size.
RawFile::RawFile(const char* path, int32 mode) :
	fHandle(-1),
	fMode(kRead),
	fStatus(P_OK),
	fFrame(0),
	fFrameSize(1),
	fFileSize(0),
	fWriteFailed(false)
{
	if (path != nullptr)
		fStatus = SetTo(path, mode);
}

RawFile::~RawFile()
{
	_Close();
}

void RawFile::_Close()
{
	if (fHandle < 0)
		return;
	// The sync needs the open handle, so it comes before the close.
	bool synced = fMode != kCreate || PlatSyncFile(fHandle);
	FileClose(fHandle);
	fHandle = -1;
	if (fMode == kCreate) {
		// One failed write or sync is enough to discard the temporary file, and a file already at
		// fPath then stays untouched.
		if (fWriteFailed || !synced || !ReplaceFileWith(fPath.c_str(), fTemporaryPath.c_str()))
			DeleteFile(fTemporaryPath.c_str());
	}
}

status_t RawFile::SetTo(const char* path, int32 mode)
{
	// Must run first: it still needs the mode and paths of the file being closed.
	_Close();
	fMode = mode;
	fFrame = 0;
	fFileSize = 0;
	fWriteFailed = false;
	fPath = path != nullptr ? path : "";
	fTemporaryPath.clear();
	if (path == nullptr || path[0] == '\0') {
		fStatus = P_ERROR;
		return fStatus;
	}
	if (mode == kCreate) {
		fHandle = FileCreateReplacement(path, &fTemporaryPath);
	} else {
		fHandle = FileOpen(path, mode == kReadWrite ? kFileReadWrite : 0);
		if (fHandle >= 0) {
			fFileSize = FileSeek(fHandle, 0, 2);
			if (fFileSize < 0)
				fFileSize = 0;
		}
	}
	fStatus = fHandle >= 0 ? P_OK : P_ERROR;
	return fStatus;
}

status_t RawFile::SetFrameSize(int32 bytes)
{
	if (bytes < 1)
		return P_ERROR;
	fFrameSize = bytes;
	return P_OK;
}

int64 RawFile::SizeBytes() const
{
	if (fMode == kCreate) {
		// The position equals the size here, because a created file is only appended to and
		// ReadFrames refuses it.
		int64 position = FileSeek(fHandle, 0, 1);
		return position > 0 ? position : 0;
	}
	return fFileSize;
}

status_t RawFile::SetFramePosition(int64 frame)
{
	if (frame < 0 || frame > CountFrames())
		return P_ERROR;
	fFrame = frame;
	return P_OK;
}

status_t RawFile::ReadFrames(void* buffer, int64* count)
{
	if (count == nullptr)
		return P_ERROR;
	int64 wanted = *count;
	*count = 0;
	if (buffer == nullptr || wanted < 1 || fHandle < 0 || fMode == kCreate)
		return P_ERROR;
	int64 available = CountFrames() - fFrame;
	if (wanted > available)
		wanted = available;
	if (wanted < 1 || FileSeek(fHandle, fFrame * fFrameSize, 0) < 0)
		return P_ERROR;
	int64 done = FileRead(fHandle, buffer, wanted * fFrameSize);
	// Only whole frames count. With 4-byte frames, 10 bytes read give 2 frames, and the next read
	// seeks back to the start of the third.
	if (done < fFrameSize)
		return P_ERROR;
	*count = done / fFrameSize;
	fFrame += *count;
	return P_OK;
}

status_t RawFile::WriteFrames(const void* buffer, int64 count)
{
	if (buffer == nullptr || count < 1 || fHandle < 0 || fMode == kRead)
		return P_ERROR;
	// The division keeps the product below from overflowing.
	if (count > INT64_MAX / fFrameSize || FileSeek(fHandle, 0, 2) < 0)
		return P_ERROR;
	int64 bytes = count * fFrameSize;
	int64 done = FileWrite(fHandle, buffer, bytes);
	if (done != bytes) {
		fWriteFailed = true;
		return P_ERROR;
	}
	if (fMode == kReadWrite)
		fFileSize += done;
	return P_OK;
}

status_t RawFile::Abort()
{
	if (fStatus != P_OK || fHandle < 0)
		return P_OK;
	FileClose(fHandle);
	// With no handle left, a later _Close returns at once and does not rename the deleted file.
	fHandle = -1;
	DeleteFile(fMode == kCreate ? fTemporaryPath.c_str() : fPath.c_str());
	fStatus = P_ERROR;
	return P_OK;
}
