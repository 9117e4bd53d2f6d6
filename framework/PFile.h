// A file-system entry: a regular file opened for reading or writing, or a folder whose entries
// are listed, created and removed. Paths are the system's, with '/'; a '\' that a path stored by
// an older version still holds is taken for a '/'.
#pragma once

#include <cstddef>
#include <memory>

#include "PTypes.h"

class PlatDirectory;

// Open modes.
constexpr uint32 P_FILE_READ = 0;
constexpr uint32 P_FILE_WRITE = 0x1;
constexpr uint32 P_FILE_READ_WRITE = 0x2;
constexpr uint32 P_FILE_CREATE = 0x100;    // created, or emptied when it exists
constexpr uint32 P_FILE_TRUNCATE = 0x200;  // without P_FILE_CREATE: must exist, is emptied

// Longest path, pattern or entry name, without the NUL; name buffers hold P_FILE_NAME_SIZE.
constexpr int32 P_PATH_LENGTH = 259;
constexpr size_t P_FILE_NAME_SIZE = P_PATH_LENGTH + 1;
// Largest file ReadAll accepts.
constexpr int64 P_READ_ALL_LIMIT = 268435456;

// Turns every '\' of the text into '/', in place.
void PathToSlashes(char* text);
// Case-blind suffix test: "*.ext" tests "ext", "*text" tests "text", anything else the whole
// pattern.
bool PathMatchesPattern(const char* name, const char* pattern);
// Case-blind wildcard match of a whole name: '*' any run, '?' one character; "*.*" matches every
// name.
bool PathMatchesWildcard(const char* name, const char* pattern);

// The native file handle; -1 when nothing is open.
struct PFileHandle {
	int fd = -1;
};

class PFile {
public:
	enum {
		kFile = 0,
		kDirectory = 1
	};

	// An entry that was never opened (status -1).
	PFile();
	PFile(const char* path, uint32 mode);
	PFile(const char* folder, const char* leaf, uint32 mode);
	virtual ~PFile();

	PFile(const PFile&) = delete;
	PFile& operator=(const PFile&) = delete;

	// Setting: closes what is open, then opens the path (a null one leaves the entry unopened).
	status_t SetTo(const char* path, uint32 mode);
	status_t SetToEntry(const char* folder, const char* leaf, uint32 mode);
	void Unset();

	// Queries.
	const char* Path() const { return fPath.get(); }
	const char* Leaf() const;
	status_t InitCheck() const { return fStatus; }
	bool Exists() const { return fExists; }
	bool IsFile() const { return fKind == kFile; }
	bool IsDirectory() const { return fKind == kDirectory; }

	// Regular files only: P_IS_A_DIRECTORY for a folder, the status when the open failed,
	// P_NOT_FOUND when nothing is open. Counts, or -1 when the system call fails.
	virtual int32 Read(void* buffer, int32 size);
	virtual int32 ReadAt(int64 position, void* buffer, int32 size);
	virtual int32 Write(const void* buffer, int32 size);
	virtual int32 WriteAt(int64 position, const void* buffer, int32 size);
	// whence 0 from the start, 1 from the current position, any other from the end.
	virtual int64 Seek(int64 offset, int32 whence);
	virtual int64 Position();
	virtual int64 GetSize();
	// Ends the file at the current position.
	void SetSize();
	// Flushes written data to the disk; 0 or -1 (the status codes above for a non-file).
	status_t Sync();
	// A new buffer (free() it) with the whole file of 1 byte to P_READ_ALL_LIMIT, read from the
	// current position; -1 with nothing allocated otherwise. A null buffer gives 0, nothing read.
	status_t ReadAll(void** buffer, int64* size);
	void SetFileType(const char* type) { (void)type; }

	// Folders only. name holds P_FILE_NAME_SIZE characters; "." and ".." are skipped. The
	// pattern uses '*' and '?' and matches without regard to case; null lists everything.
	status_t GetFirstEntry(char* name, const char* pattern, bool* isDirectory);
	status_t GetNextEntry(char* name, bool* isDirectory);
	// out, when given, is left open on the new entry.
	status_t CreateFileIn(const char* name, PFile* out);
	// -1 when the folder cannot be made, also when it exists already (it stays as it is).
	status_t CreateDirectoryIn(const char* name, PFile* out);
	// A file is closed and deleted; a folder is removed when it is empty.
	status_t Remove();
	// Deletes every entry of the folder (null: this one), emptying subfolders first. A symbolic
	// link is deleted itself, never followed. Entries that cannot be opened read-write stay.
	status_t RemoveContents(const char* folder);
	// A new leaf name in the same folder; the entry is re-opened there.
	status_t Rename(const char* leaf);
	// Into another folder under the same leaf; the entry is re-opened there.
	status_t MoveTo(const char* folder);

private:
	void _Init();
	status_t _Open(const char* path, uint32 mode);
	status_t _FileCheck() const;
	status_t _Reopen(const char* path);
	// Closes the native file, if one is open; the path and any listing stay.
	void _CloseHandle();
	void _EndListing();
	status_t _ListNext(char* name, bool* isDirectory);

	std::unique_ptr<char[]> fPath;
	status_t fStatus;
	std::unique_ptr<PFileHandle> fHandle;
	bool fOpen;
	bool fExists;
	int32 fKind;
	std::unique_ptr<PlatDirectory> fListing;
	std::unique_ptr<char[]> fPattern;
};
