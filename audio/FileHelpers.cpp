// File wrappers over the platform's descriptor calls.
#include "FileHelpers.h"

#include "platform/PlatFile.h"

// Puts argument checks and path conversion in front of the platform file calls and reduces their
// failures to -1 or false. An opened handle belongs to the caller, who must pass it to FileClose.
// To replace a file, FileCreateReplacement opens a temporary one, the caller writes and closes it,
// and ReplaceFileWith then moves it into place.
int32 FileOpen(const char* path, uint32 flags)
{
	if (path == nullptr || path[0] == '\0')
		return -1;
	PlatFileAccess access = kPlatRead;
	PlatFileCreation creation = kPlatMustExist;
	// Creation wins when both flags are given, and it empties an existing file.
	if ((flags & kFileCreate) != 0) {
		access = kPlatReadWrite;
		creation = kPlatCreateOrTruncate;
	} else if ((flags & kFileReadWrite) != 0) {
		access = kPlatReadWrite;
	}
	int fd = -1;
	if (PlatOpenFile(PlatToSystemPath(path).c_str(), access, creation, &fd) != kPlatOpened)
		return -1;
	return fd;
}

int64 FileSeek(int32 handle, int64 offset, int32 origin)
{
	if (handle < 0)
		return -1;
	int whence = origin == 0 ? 0 : origin == 1 ? 1 : 2;
	return PlatSeekFile(handle, offset, whence);
}

int64 FileRead(int32 handle, void* buffer, int64 bytes)
{
	// A negative count must be stopped here, because the cast to size_t would make it huge.
	if (handle < 0 || buffer == nullptr || bytes < 0)
		return -1;
	return PlatReadFile(handle, buffer, (size_t)bytes);
}

int64 FileWrite(int32 handle, const void* buffer, int64 bytes)
{
	if (handle < 0 || buffer == nullptr || bytes < 0)
		return -1;
	return PlatWriteFile(handle, buffer, (size_t)bytes);
}

void FileClose(int32 handle)
{
	if (handle >= 0)
		PlatCloseFile(handle);
}

bool CreateFolder(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	return PlatMakeDirectory(PlatToSystemPath(path).c_str());
}

bool DeleteFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	return PlatRemoveFile(PlatToSystemPath(path).c_str());
}

int64 ReadFileHead(const char* path, void* buffer, int64 bytes)
{
	if (buffer == nullptr || bytes < 0)
		return -1;
	int32 handle = FileOpen(path, 0);
	if (handle < 0)
		return -1;
	// A file shorter than the request gives a smaller count, so callers must check it before
	// looking at the buffer.
	int64 done = FileRead(handle, buffer, bytes);
	FileClose(handle);
	return done;
}

bool FileExists(const char* path)
{
	// Existence is tested by opening, so a file that may not be read counts as missing, and so
	// does an empty path.
	int32 handle = FileOpen(path, 0);
	if (handle < 0)
		return false;
	FileClose(handle);
	return true;
}

bool FileOrFolderExists(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	return PlatEntryKindOf(PlatToSystemPath(path).c_str()) != kPlatNoEntry;
}

bool CanWriteFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	int fd = -1;
	// kPlatMustExist keeps the test from creating the file it asks about.
	if (PlatOpenFile(PlatToSystemPath(path).c_str(), kPlatWrite, kPlatMustExist, &fd)
		!= kPlatOpened) {
		return false;
	}
	PlatCloseFile(fd);
	return true;
}

int32 FileCreateReplacement(const char* path, std::string* temporaryPath)
{
	// Cleared before the checks, so a failed call does not leave an earlier name behind.
	temporaryPath->clear();
	if (path == nullptr || path[0] == '\0')
		return -1;
	PlatReplacement replacement;
	if (!PlatBeginReplacement(PlatToSystemPath(path).c_str(), &replacement))
		return -1;
	*temporaryPath = replacement.temporary;
	return replacement.fd;
}

bool ReplaceFileWith(const char* path, const char* temporaryPath)
{
	if (path == nullptr || temporaryPath == nullptr)
		return false;
	// Through a link to the file it names, as the replacement was begun.
	std::string target = PlatReplacementTarget(PlatToSystemPath(path).c_str());
	// An empty target means there is nothing to rename to, and the temporary file stays for the
	// caller to delete.
	return !target.empty()
		&& PlatRenameDurably(PlatToSystemPath(temporaryPath).c_str(), target.c_str());
}
