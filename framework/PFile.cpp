// File-system entries over the platform's file calls: open modes, reading and writing, folder
// listings with wildcard patterns, and removal that never leaves the folder it was given.
#include "PFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PlatFile.h"

#include "PStringUtils.h"

// Opens a path as a regular file or a folder and keeps the outcome in a status, a kind and a
// native handle that the other methods test before they act. SetTo drops the previous state,
// stores the path with forward slashes and hands it to _Open; SetToEntry and _Reopen end up there
// too. Transfers pass _FileCheck, which turns folders away, while a listing starts in
// GetFirstEntry and runs on through _ListNext until it is exhausted. Renaming, moving and removing
// let go of the open file or listing before they touch the entry.
void PathToSlashes(char* text)
{
	if (text == nullptr)
		return;
	for (; *text != '\0'; text++) {
		if (*text == '\\')
			*text = '/';
	}
}

bool PathMatchesPattern(const char* name, const char* pattern)
{
	if (name == nullptr || pattern == nullptr)
		return false;
	const char* tested = pattern;
	if (pattern[0] == '*' && pattern[1] == '.')
		tested = pattern + 2;
	else if (pattern[0] == '*')
		tested = pattern + 1;
	// With "*.wav" and "Kick.WAV" the tested text is "wav", so the last 3 of 8 characters are
	// compared and match. A bare "*" leaves an empty suffix, which fits every name.
	size_t nameLength = std::strlen(name);
	size_t testedLength = std::strlen(tested);
	if (nameLength < testedLength)
		return false;
	return CompareNoCase(name + nameLength - testedLength, tested) == 0;
}

// Folds only a to z, independent of the locale; bytes outside ASCII must match exactly.
static char FoldCase(char c)
{
	return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

bool PathMatchesWildcard(const char* name, const char* pattern)
{
	if (name == nullptr || pattern == nullptr)
		return false;
	// Taken literally, "*.*" would demand a dot; this shortcut lets a name such as "README"
	// through as well.
	if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0)
		return true;
	// Greedy matching that backs up to the last star on a mismatch.
	const char* starPattern = nullptr;
	const char* starName = nullptr;
	while (*name != '\0') {
		// The star is tested before the literal comparison, so a '*' in the pattern stays a
		// wildcard even when the name holds a '*' at that place.
		if (*pattern == '*') {
			starPattern = ++pattern;
			starName = name;
		} else if (*pattern == '?' || (*pattern != '\0' && FoldCase(*pattern) == FoldCase(*name))) {
			pattern++;
			name++;
		} else if (starPattern != nullptr) {
			// Lets the last star swallow one more character and tries again. For "aab" against
			// "*ab" the first try fails at the second 'a'; the retry from there matches "ab".
			pattern = starPattern;
			name = ++starName;
		} else {
			return false;
		}
	}
	// Stars left over at the end match an empty run, so "kick*" accepts "kick"; any other leftover
	// means the name was too short.
	while (*pattern == '*')
		pattern++;
	return *pattern == '\0';
}

// The text must not be null. The extra byte carries the terminating NUL along.
static std::unique_ptr<char[]> CopyText(const char* text)
{
	size_t length = std::strlen(text);
	std::unique_ptr<char[]> copy(new char[length + 1]);
	std::memcpy(copy.get(), text, length + 1);
	return copy;
}

// A name that addresses exactly one entry of a folder in the program's path form: no separator
// of either form, not empty, not "." or "..".
static bool IsOneComponent(const char* name)
{
	if (name == nullptr || name[0] == '\0' || std::strcmp(name, ".") == 0
		|| std::strcmp(name, "..") == 0)
		return false;
	return std::strpbrk(name, "\\/") == nullptr;
}

// Empties a folder given in the system's form, joining each listed name as the one component it
// is: the program's '\' form is never used here, so no byte of a name can step out of the folder.
static void RemoveSystemContents(const std::string& folder, int depth)
{
	// The names are taken first: removing entries while the listing runs may skip others.
	std::vector<std::string> names;
	{
		// The inner block ends the listing's life before any entry is removed or a subfolder
		// entered, so nested levels do not pile up open listings.
		PlatDirectory listing;
		if (!listing.Open(folder.c_str()))
			return;
		std::string name;
		bool isDirectory = false;
		while (listing.Next(&name, &isDirectory)) {
			if (name != "." && name != "..")
				names.push_back(name);
		}
	}
	for (const std::string& name : names) {
		std::string path = folder;
		path.append("/").append(name);
		// A link is removed itself: following it could empty a folder outside this one. Pipes,
		// sockets and devices hold no data of ours and are not opened either.
		PlatEntryKind kind = PlatLinkKindOf(path.c_str());
		if (kind == kPlatDirectoryEntry) {
			// Bounds the recursion, and with it the stack, on very deep trees. A folder below the
			// limit is not emptied first.
			if (depth < P_PATH_LENGTH)
				RemoveSystemContents(path, depth + 1);
			(void)PlatRemoveDirectory(path.c_str());
			continue;
		}
		if (kind == kPlatFileEntry) {
			// A file another writer holds stays, as it would through PFile::Remove.
			int fd = -1;
			if (PlatOpenFile(path.c_str(), kPlatReadWrite, kPlatMustExist, &fd) != kPlatOpened)
				continue;
			PlatCloseFile(fd);
		}
		(void)PlatRemoveFile(path.c_str());
	}
}

// Runs transfer with the file at position, then puts the file back where it was.
template <typename Transfer>
static int32 TransferAt(int fd, int64 position, Transfer transfer)
{
	// The position is read before the move; when it cannot be read, the transfer still runs but
	// nothing is restored afterwards.
	int64 saved = PlatSeekFile(fd, 0, 1);
	int32 result = P_ERROR;
	if (PlatSeekFile(fd, position, 0) >= 0)
		result = transfer();
	if (saved >= 0)
		PlatSeekFile(fd, saved, 0);
	return result;
}

PFile::PFile()
{
	_Init();
}

PFile::PFile(const char* path, uint32 mode)
{
	_Init();
	(void)SetTo(path, mode);
}

PFile::PFile(const char* folder, const char* leaf, uint32 mode)
{
	_Init();
	(void)SetToEntry(folder, leaf, mode);
}

// Defined here because unique_ptr needs the complete PlatDirectory to delete it, and the header
// only declares that class.
PFile::~PFile()
{
	Unset();
}

void PFile::_Init()
{
	fStatus = P_ERROR;
	// The handle object is made once and kept for the entry's whole life; closing only sets its fd
	// back to -1, so later code may read fHandle->fd without a null test.
	fHandle = std::make_unique<PFileHandle>();
	fOpen = false;
	fExists = false;
	fKind = kFile;
}

status_t PFile::SetTo(const char* path, uint32 mode)
{
	// Frees the old path before the new one is copied, so path must not point into this entry's
	// own Path().
	Unset();
	fStatus = P_ERROR;
	fOpen = false;
	fExists = false;
	fKind = kFile;
	if (path == nullptr)
		return fStatus;
	fPath = CopyText(path);
	PathToSlashes(fPath.get());
	return _Open(fPath.get(), mode);
}

status_t PFile::SetToEntry(const char* folder, const char* leaf, uint32 mode)
{
	// A null folder leaves the entry unopened, and a null leaf opens the folder path itself.
	if (folder == nullptr || leaf == nullptr)
		return SetTo(folder, mode);
	std::string joined = std::string(folder) + "/" + leaf;
	return SetTo(joined.c_str(), mode);
}

status_t PFile::_Open(const char* path, uint32 mode)
{
	PlatFileAccess access = kPlatRead;
	// Creating or truncating implies read-write access, whatever the low bits say: P_FILE_WRITE
	// with P_FILE_TRUNCATE opens for both, P_FILE_WRITE alone for writing only.
	if ((mode & (P_FILE_READ_WRITE | P_FILE_CREATE | P_FILE_TRUNCATE)) != 0)
		access = kPlatReadWrite;
	else if ((mode & P_FILE_WRITE) != 0)
		access = kPlatWrite;
	PlatFileCreation creation = kPlatMustExist;
	// Create wins when both bits are set, so a missing file is then made instead of reported.
	if ((mode & P_FILE_CREATE) != 0)
		creation = kPlatCreateOrTruncate;
	else if ((mode & P_FILE_TRUNCATE) != 0)
		creation = kPlatMustExistTruncate;

	int fd = -1;
	switch (PlatOpenFile(PlatToSystemPath(path).c_str(), access, creation, &fd)) {
		case kPlatOpened:
			fHandle->fd = fd;
			fOpen = true;
			fExists = true;
			fKind = kFile;
			fStatus = P_OK;
			break;
		// A folder counts as open with status P_OK but has no native handle: fd stays -1 and only
		// the kind and path are used.
		case kPlatIsDirectory:
			fOpen = true;
			fExists = true;
			fKind = kDirectory;
			fStatus = P_OK;
			break;
		case kPlatNotFound:
		// A refused open gives the same status as a missing path and leaves fExists false, so
		// callers cannot tell the two apart here.
		case kPlatRefused:
			fStatus = P_NOT_FOUND;
			break;
	}
	return fStatus;
}

void PFile::_CloseHandle()
{
	if (fHandle && fHandle->fd >= 0) {
		PlatCloseFile(fHandle->fd);
		fHandle->fd = -1;
	}
	fOpen = false;
}

// Status, kind and existence keep their old values; the cleared path, the fd of -1 and fOpen are
// what stop later calls.
void PFile::Unset()
{
	_CloseHandle();
	_EndListing();
	fPath.reset();
}

const char* PFile::Leaf() const
{
	if (!fPath)
		return "";
	const char* slash = std::strrchr(fPath.get(), '/');
	return slash != nullptr ? slash + 1 : fPath.get();
}

status_t PFile::_FileCheck() const
{
	// The kind comes first because an opened folder has status P_OK and would otherwise be
	// reported as P_NOT_FOUND for its missing fd.
	if (fKind == kDirectory)
		return P_IS_A_DIRECTORY;
	if (fStatus != P_OK)
		return fStatus;
	if (fHandle->fd < 0)
		return P_NOT_FOUND;
	return P_OK;
}

int32 PFile::Read(void* buffer, int32 size)
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	if (size < 0 || (buffer == nullptr && size > 0))
		return P_ERROR;
	return (int32)PlatReadFile(fHandle->fd, buffer, (size_t)size);
}

int32 PFile::ReadAt(int64 position, void* buffer, int32 size)
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	// The check above keeps TransferAt from seeking on an fd of -1. Read is virtual, so a
	// subclass's override does the transfer, and it validates buffer and size.
	return TransferAt(fHandle->fd, position, [&] { return Read(buffer, size); });
}

int32 PFile::Write(const void* buffer, int32 size)
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	if (size < 0 || (buffer == nullptr && size > 0))
		return P_ERROR;
	return (int32)PlatWriteFile(fHandle->fd, buffer, (size_t)size);
}

int32 PFile::WriteAt(int64 position, const void* buffer, int32 size)
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	return TransferAt(fHandle->fd, position, [&] { return Write(buffer, size); });
}

int64 PFile::Seek(int64 offset, int32 whence)
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	return PlatSeekFile(fHandle->fd, offset, whence == 0 ? 0 : whence == 1 ? 1 : 2);
}

int64 PFile::Position()
{
	return Seek(0, 1);
}

int64 PFile::GetSize()
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	return PlatFileSize(fHandle->fd);
}

void PFile::SetSize()
{
	if (_FileCheck() != P_OK)
		return;
	// Cuts or extends nothing when the position cannot be read.
	int64 position = PlatSeekFile(fHandle->fd, 0, 1);
	if (position >= 0)
		PlatTruncateFile(fHandle->fd, position);
}

status_t PFile::Sync()
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	return PlatSyncFile(fHandle->fd) ? P_OK : P_ERROR;
}

status_t PFile::ReadAll(void** buffer, int64* size)
{
	status_t check = _FileCheck();
	if (check != P_OK)
		return check;
	if (buffer == nullptr)
		return P_OK;
	int64 fileSize = PlatFileSize(fHandle->fd);
	// The upper limit also keeps the size within the int32 that Read takes.
	if (fileSize < 1 || fileSize > P_READ_ALL_LIMIT)
		return P_ERROR;
	void* data = std::malloc((size_t)fileSize);
	if (data == nullptr)
		return P_ERROR;
	int32 count = Read(data, (int32)fileSize);
	// A failed read hands out nothing.
	if (count < 0) {
		std::free(data);
		return P_ERROR;
	}
	*buffer = data;
	// The count actually read is reported, which is smaller than the file when the position was
	// not at the start.
	if (size != nullptr)
		*size = count;
	return P_OK;
}

void PFile::_EndListing()
{
	fListing.reset();
	fPattern.reset();
}

status_t PFile::GetFirstEntry(char* name, const char* pattern, bool* isDirectory)
{
	// The kind survives Unset, so fOpen and fPath are tested too.
	if (name == nullptr || fKind != kDirectory || !fOpen || !fPath)
		return P_ERROR;
	_EndListing();

	// A pattern may name a subfolder before its last separator.
	std::string folder(fPath.get());
	const char* leafPattern = "*";
	if (pattern != nullptr) {
		const char* separator = nullptr;
		for (const char* c = pattern; *c != '\0'; c++) {
			if (*c == '\\' || *c == '/')
				separator = c;
		}
		if (separator != nullptr) {
			folder += "/";
			folder.append(pattern, (size_t)(separator - pattern));
			leafPattern = separator + 1;
		} else {
			leafPattern = pattern;
		}
	}
	fPattern = CopyText(leafPattern);
	fListing = std::make_unique<PlatDirectory>();
	if (!fListing->Open(PlatToSystemPath(folder.c_str()).c_str())) {
		_EndListing();
		return P_ERROR;
	}
	return _ListNext(name, isDirectory);
}

status_t PFile::GetNextEntry(char* name, bool* isDirectory)
{
	if (name == nullptr || !fListing)
		return P_ERROR;
	return _ListNext(name, isDirectory);
}

status_t PFile::_ListNext(char* name, bool* isDirectory)
{
	std::string entry;
	bool folder = false;
	while (fListing->Next(&entry, &folder)) {
		// A name holding a '\' cannot be addressed as one entry (paths take it for a '/'): it is
		// skipped.
		if (entry == "." || entry == ".." || entry.find('\\') != std::string::npos)
			continue;
		// Longer names are passed over, so the copy into the caller's P_FILE_NAME_SIZE buffer is
		// never cut short.
		if (entry.size() > (size_t)P_PATH_LENGTH
			|| !PathMatchesWildcard(entry.c_str(), fPattern.get()))
			continue;
		StrCopy(name, entry.c_str(), P_FILE_NAME_SIZE);
		if (isDirectory != nullptr)
			*isDirectory = folder;
		return P_OK;
	}
	// Dropping the listing at its end makes further GetNextEntry calls return P_ERROR until
	// GetFirstEntry starts a new one.
	_EndListing();
	return P_ERROR;
}

status_t PFile::CreateFileIn(const char* name, PFile* out)
{
	if (fKind != kDirectory)
		return P_NOT_A_DIRECTORY;
	if (fStatus != P_OK)
		return fStatus;
	if (!IsOneComponent(name) || !fPath)
		return P_ERROR;
	// Without out, the new file is opened on this local entry and closed again when it goes out of
	// scope. An existing file of that name is emptied.
	PFile temporary;
	PFile* target = out != nullptr ? out : &temporary;
	return target->SetToEntry(fPath.get(), name, P_FILE_CREATE | P_FILE_READ_WRITE) == P_OK
		? P_OK
		: P_ERROR;
}

status_t PFile::CreateDirectoryIn(const char* name, PFile* out)
{
	if (fKind != kDirectory)
		return P_NOT_A_DIRECTORY;
	if (fStatus != P_OK)
		return fStatus;
	if (!IsOneComponent(name) || !fPath)
		return P_ERROR;
	std::string path = std::string(fPath.get()) + "/" + name;
	if (!PlatMakeDirectory(PlatToSystemPath(path.c_str()).c_str()))
		return P_ERROR;
	PFile temporary;
	PFile* target = out != nullptr ? out : &temporary;
	// No create flag here: the folder exists by now and is only opened, which sets the kind to
	// kDirectory.
	return target->SetTo(path.c_str(), P_FILE_READ_WRITE) == P_OK ? P_OK : P_ERROR;
}

status_t PFile::Remove()
{
	// Only a path is needed, not a successful open, so an entry whose open failed can still be
	// removed. The path stays afterwards, and Path and Leaf go on answering.
	if (!fPath)
		return P_ERROR;
	std::string path = PlatToSystemPath(fPath.get());
	bool removed;
	if (fKind == kDirectory) {
		_EndListing();
		removed = PlatRemoveDirectory(path.c_str());
	} else {
		_CloseHandle();
		removed = PlatRemoveFile(path.c_str());
	}
	if (!removed)
		return P_ERROR;
	fExists = false;
	return P_OK;
}

status_t PFile::RemoveContents(const char* folder)
{
	if (folder != nullptr) {
		// Opens the named folder as a temporary entry and runs the null case on it, so a path that
		// is no folder ends in P_ERROR.
		PFile entry(folder, P_FILE_READ_WRITE);
		return entry.RemoveContents(nullptr);
	}
	if (fKind != kDirectory || fStatus != P_OK || !fPath)
		return P_ERROR;

	RemoveSystemContents(PlatToSystemPath(fPath.get()), 0);
	// P_OK means the folder was walked, not that it is empty; entries that could not be removed
	// are not reported.
	return P_OK;
}

status_t PFile::_Reopen(const char* path)
{
	// SetTo frees fPath early, so the copy keeps the text alive even if path pointed into it.
	std::string copy(path);
	return SetTo(copy.c_str(), P_FILE_READ_WRITE) == P_OK ? P_OK : P_ERROR;
}

status_t PFile::Rename(const char* leaf)
{
	if (!fPath || leaf == nullptr)
		return P_ERROR;
	_CloseHandle();
	_EndListing();

	std::string path(fPath.get());
	size_t slash = path.rfind('/');
	// Keeps everything up to and including the last '/': "a/b.txt" renamed to "c.txt" gives
	// "a/c.txt", and a path without '/' becomes the leaf alone.
	std::string renamed =
		(slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + leaf;
	PathToSlashes(renamed.data());
	if (!PlatRename(PlatToSystemPath(path.c_str()).c_str(),
			PlatToSystemPath(renamed.c_str()).c_str()))
		return P_ERROR;
	return _Reopen(renamed.c_str());
}

status_t PFile::MoveTo(const char* folder)
{
	if (!fPath || folder == nullptr)
		return P_ERROR;
	_CloseHandle();
	_EndListing();

	std::string target(folder);
	PathToSlashes(target.data());
	// One trailing slash is dropped before one is added, so "dir" and "dir/" both give "dir/leaf",
	// and "/" gives "/leaf".
	if (!target.empty() && target.back() == '/')
		target.pop_back();
	target += "/";
	target += Leaf();
	std::string path(fPath.get());
	if (!PlatRename(PlatToSystemPath(path.c_str()).c_str(),
			PlatToSystemPath(target.c_str()).c_str()))
		return P_ERROR;
	return _Reopen(target.c_str());
}
