// Files, folders and paths of the host file system. Paths passed here are already in the system's
// form ('/'); PlatToSystemPath makes that form of a path the program was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The program's paths are the system's; a '\' that a path stored by an older version still holds
// is a separator, and becomes '/'.
std::string PlatToSystemPath(const char* path);

enum PlatFileAccess {
	kPlatRead,
	kPlatWrite,
	kPlatReadWrite
};
enum PlatFileCreation {
	kPlatMustExist,
	kPlatCreateOrTruncate,
	kPlatMustExistTruncate,
};

enum PlatOpenResult {
	kPlatOpened,
	kPlatIsDirectory,  // the path names a folder; no descriptor is open
	kPlatNotFound,
	kPlatRefused,  // it exists but cannot be opened so (rights, another writer holds it)
};

// Opens a regular file; anything else (a pipe, a device) is refused without waiting on it. Other openers may read it at the same time, but only one opener (and no
// reader beside it) may hold it with write access: a conflicting open is refused, before anything
// is emptied.
PlatOpenResult PlatOpenFile(const char* path, PlatFileAccess access, PlatFileCreation creation,
	int* fd);
void PlatCloseFile(int fd);
// Both fill or drain the whole size unless the file ends or the call fails; -1 on failure.
int64_t PlatReadFile(int fd, void* buffer, size_t size);
int64_t PlatWriteFile(int fd, const void* buffer, size_t size);
// whence 0 from the start, 1 from the current position, 2 from the end; -1 on failure.
int64_t PlatSeekFile(int fd, int64_t offset, int whence);
int64_t PlatFileSize(int fd);
bool PlatTruncateFile(int fd, int64_t size);
bool PlatSyncFile(int fd);

enum PlatEntryKind {
	kPlatNoEntry,
	kPlatFileEntry,
	kPlatDirectoryEntry,
	kPlatLinkEntry,
	kPlatOtherEntry
};
// Follows symbolic links.
PlatEntryKind PlatEntryKindOf(const char* path);
// The size and the time of the last change (nanoseconds since the epoch) of a regular file,
// following links; false for anything else.
bool PlatFileStamp(const char* path, int64_t* size, int64_t* modified);
// Does not follow a final symbolic link: a link is kPlatLinkEntry.
PlatEntryKind PlatLinkKindOf(const char* path);

bool PlatMakeDirectory(const char* path);
bool PlatRemoveFile(const char* path);
bool PlatRemoveDirectory(const char* path);
bool PlatRename(const char* from, const char* to);
// The file a replacement of path replaces: path itself, or, when path is a symbolic link, the
// regular file its links name (the link stays and leads to the new file). Empty when path is a
// link that names no regular file (none, a folder, a loop): such a link is refused, never taken
// for a missing file.
std::string PlatReplacementTarget(const char* path);
// A new file being written beside the one it will replace (PlatReplacementTarget): a fresh name
// of its own in the same folder, created exclusively and never through a link, with the
// permission bits of the file it replaces, held under a lock of its writer until it is renamed.
// Open for reading and writing. False for a path that names nothing to replace.
struct PlatReplacement {
	int fd = -1;
	std::string temporary;
	std::string target;
};
bool PlatBeginReplacement(const char* path, PlatReplacement* replacement);
// Flushes the new file to disk, closes it, renames it over the target and flushes the folder, so
// the old file stays whole until the new one is complete. False, with the new file removed and the
// old one untouched, when any step fails. The replacement is empty afterwards.
bool PlatCommitReplacement(PlatReplacement* replacement);
// Renames from over to and flushes the folder that holds them.
bool PlatRenameDurably(const char* from, const char* to);
// Closes and removes the new file; the old one stays as it was.
void PlatAbandonReplacement(PlatReplacement* replacement);
// Replaces the file at path by one holding exactly data, through one replacement as above.
bool PlatReplaceFile(const char* path, const void* data, size_t size);
// Whether a leaf name is that of a replacement's new file ("<leaf>.<8 hex digits>.tmp"); the
// leaf of the file it was to replace goes to replaced when given.
bool PlatIsReplacementName(const char* name, std::string* replaced = nullptr);
// Removes the new files that replacements of path left beside its target when their writer
// ended before it was done (a kill during a save): only regular files whose names follow that
// pattern for this file, and only those no live writer holds (the writer keeps a lock on its
// new file until it is renamed). Returns how many were removed.
int PlatRemoveStaleReplacements(const char* path);
// The same in one folder for every file whose leaf the filter accepts (a file being made for the
// first time has a new file but no old one yet).
int PlatRemoveStaleReplacementsIn(const char* folder,
	const std::function<bool(const std::string& leaf)>& accepts);
// The same for every file of the folder, once a process for each folder: a replacement begun in
// a folder calls it first, so that what a killed writer left there goes at the next write into
// it; the start calls it for the folders the user writes into. Returns how many were removed.
int PlatRemoveStaleReplacementsOnce(const char* folder);
// A folder of this process's own for the files it hands to other programs (a track dragged out
// as a MIDI file): made on the first call with mkdtemp under $TMPDIR, else /tmp, so that only
// this user may enter it and no entry in it can have been prepared by anybody else. Empty when
// it cannot be made. Any thread.
std::string PlatPrivateFolder();
// Removes that folder and the files in it (at the program's end); the next PlatPrivateFolder
// makes a new one.
void PlatRemovePrivateFolder();
// The canonical absolute path; empty when the path does not resolve.
std::string PlatRealPath(const char* path);
// The path of the running program (from /proc/self/exe); empty when unknown.
std::string PlatExecutablePath();
bool PlatMakeSymbolicLink(const char* target, const char* path);

// One folder listing; entries come in the system's order, "." and ".." included.
class PlatDirectory {
public:
	PlatDirectory();
	~PlatDirectory();

	PlatDirectory(const PlatDirectory&) = delete;
	PlatDirectory& operator=(const PlatDirectory&) = delete;

	bool Open(const char* path);
	void Close();
	bool IsOpen() const { return fDir != nullptr; }
	// The next entry's name; isDirectory tells whether it is a folder, following links.
	// False at the end of the listing.
	bool Next(std::string* name, bool* isDirectory);

private:
	void* fDir;
	std::string fPath;
};
