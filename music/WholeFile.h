// Whole-file reading and writing for the small binary files beside the databases (plug-in states).
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// Files larger than this are refused by LoadWholeFile.
constexpr int32 kWholeFileLimit = 0x400000;

// Reads the whole file into a new buffer that the caller releases with free(). The number of
// bytes read (0 for an empty file, with no buffer), or -1 when the file cannot be opened, is
// larger than kWholeFileLimit or no memory is left; out is null on failure.
int32 LoadWholeFile(const char* path, void** out);
// The same with a limit of the caller's (plug-in states can be far larger than the small files
// the default limit is meant for).
int32 LoadWholeFile(const char* path, void** out, int32 limit);
// Writes the data as the whole content of the file: into a temporary file beside it, then
// renamed over it, so that a failed write leaves the old file as it was. The number of bytes
// written, or -1 when the file cannot be created.
int32 SaveWholeFile(const char* path, const void* data, int32 size);
// In place: each of > < " | ? * becomes an underscore.
void SanitizeFileName(char* path);
// In place, for a name that is joined to a folder: besides the characters above, '/', '\',
// ':', control characters and a leading '.' become underscores, so that the name can neither
// leave the folder nor hide itself there.
void SanitizeFileNamePart(char* name);
// True when a regular file exists at the path.
bool WholeFileExists(const char* path);
