// Whole-file reading and writing for the small binary files beside the databases.
#include "WholeFile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/PFile.h"
#include "platform/PlatFile.h"

// Loads a file into one malloc buffer or replaces its content in one call, answering with the byte
// count or -1. Both loaders share one body, this one passing the default limit. The name cleaners
// edit the caller's string in place and do not touch the disk.
int32 LoadWholeFile(const char* path, void** out)
{
	return LoadWholeFile(path, out, kWholeFileLimit);
}

int32 LoadWholeFile(const char* path, void** out, int32 limit)
{
	if (out == nullptr)
		return -1;
	*out = nullptr;
	if (path == nullptr)
		return -1;

	PFile file(path, P_FILE_READ);
	if (file.InitCheck() != P_OK || !file.IsFile())
		return -1;
	int64 size = file.GetSize();
	// Since limit is an int32, a size that passes also fits the int32 casts below.
	if (size < 0 || size > limit)
		return -1;
	if (size == 0)
		return 0;

	void* buffer = malloc((size_t)size);
	if (buffer == nullptr)
		return -1;
	int32 read = file.ReadAt(0, buffer, (int32)size);
	// A short read counts as failure; out is still null here.
	if (read != (int32)size) {
		free(buffer);
		return -1;
	}
	*out = buffer;
	return read;
}

int32 SaveWholeFile(const char* path, const void* data, int32 size)
{
	if (path == nullptr || size < 0 || (data == nullptr && size > 0))
		return -1;
	return PlatReplaceFile(PlatToSystemPath(path).c_str(), data, (size_t)size) ? size : -1;
}

void SanitizeFileName(char* path)
{
	if (path == nullptr)
		return;
	for (char* c = path; *c != '\0'; c++) {
		if (strchr("><\"|?*", *c) != nullptr)
			*c = '_';
	}
}

void SanitizeFileNamePart(char* name)
{
	if (name == nullptr)
		return;
	SanitizeFileName(name);
	for (char* c = name; *c != '\0'; c++) {
		// Without the uint8 cast, bytes above 127 would be negative where char is signed and would
		// be replaced as control characters.
		if (*c == '/' || *c == '\\' || *c == ':' || (uint8)*c < 32 || *c == 127)
			*c = '_';
	}
	// Runs after the separators are replaced: "..\x" becomes ".._x", then "_._x".
	if (name[0] == '.')
		name[0] = '_';
}

bool WholeFileExists(const char* path)
{
	if (path == nullptr)
		return false;
	return PlatEntryKindOf(PlatToSystemPath(path).c_str()) == kPlatFileEntry;
}
