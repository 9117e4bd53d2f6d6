// Thin file calls with 64-bit positions, the first bytes of a file, existence tests, and the
// temporary-file rule of new files. Paths are system paths (a '\' is read as '/'); handles are -1
// when nothing is open. Whole-file load and save and file-name cleaning are in music/WholeFile.h.
#pragma once

#include <string>

#include "framework/PTypes.h"

// FileOpen flags: create always (read and write, no sharing), or open an existing file for
// reading and writing (others may read); without either the file is opened for reading.
constexpr uint32 kFileCreate = 0x100;
constexpr uint32 kFileReadWrite = 0x2;

// Plain wrappers; failures are -1 (or false).
int32 FileOpen(const char* path, uint32 flags);
// origin 0 from the start, 1 from the current position, any other value from the end.
int64 FileSeek(int32 handle, int64 offset, int32 origin);
int64 FileRead(int32 handle, void* buffer, int64 bytes);
int64 FileWrite(int32 handle, const void* buffer, int64 bytes);
void FileClose(int32 handle);
// Makes one folder level.
bool CreateFolder(const char* path);
bool DeleteFile(const char* path);

// The first bytes of a file; the count read or -1.
int64 ReadFileHead(const char* path, void* buffer, int64 bytes);

// A file that can be opened for reading.
bool FileExists(const char* path);
// A file or a folder.
bool FileOrFolderExists(const char* path);
// An existing file that can be opened for writing without sharing.
bool CanWriteFile(const char* path);

// Writing through a temporary file: creates a new file of a fresh name beside path (see
// PlatBeginReplacement) and hands out its name; the rename that puts it in place (replacing an
// existing file) once its handle is closed.
int32 FileCreateReplacement(const char* path, std::string* temporaryPath);
bool ReplaceFileWith(const char* path, const char* temporaryPath);
