// Files, folders and paths over POSIX calls.
#include "PlatFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatTime.h"

// Null gives an empty path. The result is a new string, so `a\b/c` comes back as `a/b/c` and the
// caller's text is untouched.
std::string PlatToSystemPath(const char* path)
{
	std::string result(path != nullptr ? path : "");
	for (char& c : result) {
		if (c == '\\')
			c = '/';
	}
	return result;
}

// Judges by looking at the path again, not by the error number. stat follows links, so a link to a
// folder counts as a folder; anything else that exists was refused. lstat then catches a link
// whose target cannot be reached.
static PlatOpenResult ClassifyFailure(const char* path, int error)
{
	struct stat info;
	if (stat(path, &info) == 0) {
		if (S_ISDIR(info.st_mode))
			return kPlatIsDirectory;
		return kPlatRefused;
	}
	(void)error;
	// A link that names nothing (or loops) is there all the same: it is no missing file.
	if (lstat(path, &info) == 0)
		return kPlatRefused;
	return kPlatNotFound;
}

// Opens, checks, locks and only then empties the file; each failure after open closes the handle.
// *fd stays -1 unless the result is kPlatOpened. The caller then owns the descriptor, and closing
// it also drops the sharing lock.
PlatOpenResult PlatOpenFile(const char* path, PlatFileAccess access, PlatFileCreation creation,
	int* fd)
{
	*fd = -1;
	int flags = O_CLOEXEC;
	switch (access) {
		case kPlatRead:
			flags |= O_RDONLY;
			break;
		case kPlatWrite:
			flags |= O_WRONLY;
			break;
		case kPlatReadWrite:
			flags |= O_RDWR;
			break;
	}
	if (creation == kPlatCreateOrTruncate)
		flags |= O_CREAT;
	// Emptying waits until the sharing lock is held, so that a refused open changes nothing.
	// Opening without waiting keeps a pipe or a device from blocking here; the file is then
	// checked to be a regular one.
	int handle = open(path, flags | O_NONBLOCK, 0666);
	if (handle < 0)
		return ClassifyFailure(path, errno);

	struct stat info;
	if (fstat(handle, &info) != 0) {
		close(handle);
		return kPlatRefused;
	}
	// A folder opened for reading gets this far, because open accepts it; opened for writing it
	// fails in open, and ClassifyFailure gives the same answer.
	if (S_ISDIR(info.st_mode)) {
		close(handle);
		return kPlatIsDirectory;
	}
	if (!S_ISREG(info.st_mode)) {
		close(handle);
		return kPlatRefused;
	}
	// Takes O_NONBLOCK off again and keeps the other status flags, so that later reads and writes
	// behave as on an ordinary descriptor.
	int status = fcntl(handle, F_GETFL);
	if (status < 0 || fcntl(handle, F_SETFL, status & ~O_NONBLOCK) != 0) {
		close(handle);
		return kPlatRefused;
	}
	// Readers share the file; a writer holds it alone.
	int lock = (access == kPlatRead ? LOCK_SH : LOCK_EX) | LOCK_NB;
	// LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to this open, so
	// a second open in the same process conflicts too.
	if (flock(handle, lock) != 0) {
		close(handle);
		return kPlatRefused;
	}
	// Every mode but kPlatMustExist empties the file. ftruncate needs a descriptor open for
	// writing, so kPlatRead combined with such a mode ends as refused.
	if (creation != kPlatMustExist && ftruncate(handle, 0) != 0) {
		close(handle);
		return kPlatRefused;
	}
	*fd = handle;
	return kPlatOpened;
}

void PlatCloseFile(int fd)
{
	if (fd >= 0)
		close(fd);
}

// Repeats short reads until the buffer is full or the file ends, so a result below size means end
// of file. An error gives -1 even when some bytes had already arrived, and the file position has
// then moved.
int64_t PlatReadFile(int fd, void* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t count = read(fd, (char*)buffer + done, size - done);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return -1;
		}
		if (count == 0)
			break;
		done += (size_t)count;
	}
	return (int64_t)done;
}

// Gives either the full size or -1, never a partial count, though part of the data may have been
// written before a failure. A write that accepts nothing counts as failure, or the loop would not
// end.
int64_t PlatWriteFile(int fd, const void* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t count = write(fd, (const char*)buffer + done, size - done);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return -1;
		}
		if (count == 0)
			return -1;
		done += (size_t)count;
	}
	return (int64_t)done;
}

// Whence 0 counts from the start, 1 from the current position, and any other value from the end.
// The result is the new position from the start: offset -10 with whence 2 in a 100-byte file gives
// 90.
int64_t PlatSeekFile(int fd, int64_t offset, int whence)
{
	int systemWhence = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
	off_t result = lseek(fd, (off_t)offset, systemWhence);
	return result < 0 ? -1 : (int64_t)result;
}

int64_t PlatFileSize(int fd)
{
	struct stat info;
	if (fstat(fd, &info) != 0)
		return -1;
	return (int64_t)info.st_size;
}

// Can grow a file as well as cut it; the added bytes read as zero. The file position does not
// move.
bool PlatTruncateFile(int fd, int64_t size)
{
	return ftruncate(fd, (off_t)size) == 0;
}

bool PlatSyncFile(int fd)
{
	return fsync(fd) == 0;
}

// A link kind can only come from an lstat result, since stat has already followed the link.
static PlatEntryKind KindOf(const struct stat& info)
{
	if (S_ISREG(info.st_mode))
		return kPlatFileEntry;
	if (S_ISDIR(info.st_mode))
		return kPlatDirectoryEntry;
	if (S_ISLNK(info.st_mode))
		return kPlatLinkEntry;
	return kPlatOtherEntry;
}

// Follows links, so a link that names nothing is kPlatNoEntry here, while PlatLinkKindOf reports
// it as a link.
PlatEntryKind PlatEntryKindOf(const char* path)
{
	struct stat info;
	if (stat(path, &info) != 0)
		return kPlatNoEntry;
	return KindOf(info);
}

// Answers only for regular files, reached through links if need be. Either output may be null, and
// neither is written when the result is false.
bool PlatFileStamp(const char* path, int64_t* size, int64_t* modified)
{
	struct stat info;
	if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	if (size != nullptr)
		*size = (int64_t)info.st_size;
	// Nanoseconds since the epoch: 2 seconds and 5 nanoseconds give 2000000005. The cast comes
	// first so that the product is computed in 64 bits.
	if (modified != nullptr)
		*modified = (int64_t)info.st_mtim.tv_sec * 1000000000 + (int64_t)info.st_mtim.tv_nsec;
	return true;
}

PlatEntryKind PlatLinkKindOf(const char* path)
{
	struct stat info;
	if (lstat(path, &info) != 0)
		return kPlatNoEntry;
	return KindOf(info);
}

// Makes one level only: a missing parent or an existing entry gives false.
bool PlatMakeDirectory(const char* path)
{
	return mkdir(path, 0777) == 0;
}

bool PlatRemoveFile(const char* path)
{
	return unlink(path) == 0;
}

bool PlatRemoveDirectory(const char* path)
{
	return rmdir(path) == 0;
}

bool PlatRename(const char* from, const char* to)
{
	return rename(from, to) == 0;
}

// `/a/b` gives `/a`, `/a` gives `/` and a bare `a` gives `.`, so the result can always be opened
// as a folder.
static std::string FolderOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Flushes the folder entry of a file just renamed into place.
static void SyncFolderOf(const std::string& path)
{
	// A rename changes the folder, not the file, so the file's own fsync does not cover it.
	// Failure is ignored, because the rename has already taken effect.
	int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder >= 0) {
		(void)fsync(folder);
		close(folder);
	}
}

// Finds the path that a new file must be renamed onto. A missing path comes back unchanged, so
// that it can be created; an empty result means refusal.
std::string PlatReplacementTarget(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return std::string();
	struct stat entry;
	if (lstat(path, &entry) != 0 || !S_ISLNK(entry.st_mode))
		return std::string(path);
	// Written through, as editors do: replacing the link itself would cut it from the file it
	// names. A link that names no regular file (none, a folder, a loop) is refused rather than
	// taken for a missing file.
	std::string resolved = PlatRealPath(path);
	struct stat named;
	if (resolved.empty() || stat(resolved.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
		return std::string();
	return resolved;
}

// On success the replacement owns an open descriptor and a temporary file, and must end in
// PlatCommitReplacement or PlatAbandonReplacement. It must be initialised on entry, since whatever
// it still holds is abandoned first.
bool PlatBeginReplacement(const char* path, PlatReplacement* replacement)
{
	if (path == nullptr || path[0] == '\0' || replacement == nullptr)
		return false;
	PlatAbandonReplacement(replacement);
	const std::string target = PlatReplacementTarget(path);
	if (target.empty())
		return false;
	(void)PlatRemoveStaleReplacementsOnce(FolderOf(target).c_str());
	struct stat old;
	bool keepMode = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
	static std::atomic<uint32_t> sCounter{0};
	// A taken name leads to another try, with the counter moved on; any error but EEXIST or EINTR
	// ends the attempt.
	for (int attempt = 0; attempt < 100; attempt++) {
		// A name nobody can have prepared: exclusive creation fails on any entry, a link included.
		uint64_t mix = (uint64_t)PlatMonotonicMicroseconds() * 0x9E3779B97F4A7C15ull
			^ ((uint64_t)getpid() << 32) ^ sCounter.fetch_add(1);
		char suffix[32];
		// Folds higher bits into the low 32, which print as exactly eight digits, the form
		// PlatIsReplacementName looks for.
		snprintf(suffix, sizeof(suffix), ".%08x.tmp", (unsigned)(mix ^ (mix >> 29)));
		// Beside the target, so that the final rename stays within one folder.
		std::string temporary = target + suffix;
		int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		if (fd < 0) {
			if (errno == EEXIST || errno == EINTR)
				continue;
			return false;
		}
		// Shared, so that readers of the renamed file are not refused; a cleaner that finds it
		// left behind takes it only once this writer is gone.
		(void)flock(fd, LOCK_SH | LOCK_NB);
		// The mode given to open is narrowed by the umask; fchmod is not, so the old file's
		// permissions carry over exactly.
		if (keepMode)
			(void)fchmod(fd, old.st_mode & 07777);
		replacement->fd = fd;
		replacement->temporary = temporary;
		replacement->target = target;
		return true;
	}
	return false;
}

// Flushes the contents before the rename, so that the target's name does not come to stand for
// unwritten data after a crash. Success or failure, the replacement is left empty and its
// descriptor closed.
bool PlatCommitReplacement(PlatReplacement* replacement)
{
	if (replacement == nullptr || replacement->fd < 0)
		return false;
	bool ok = fsync(replacement->fd) == 0;
	// Renamed while still open, so that the writer's lock keeps it from a cleaner until it has
	// its name. Whatever is in the way (a folder) stays; rename never follows a link at the
	// target.
	bool renamed = ok && rename(replacement->temporary.c_str(), replacement->target.c_str()) == 0;
	if (!renamed)
		unlink(replacement->temporary.c_str());
	// close stands first in the test so that it runs even when the rename failed.
	ok = close(replacement->fd) == 0 && renamed;
	replacement->fd = -1;
	if (renamed)
		SyncFolderOf(replacement->target);
	replacement->temporary.clear();
	replacement->target.clear();
	return ok;
}

// Flushes only the folder of the new name; the contents need PlatSyncFile beforehand.
bool PlatRenameDurably(const char* from, const char* to)
{
	if (rename(from, to) != 0)
		return false;
	SyncFolderOf(to);
	return true;
}

// Clears all it releases, so a repeated call, or one after a commit, finds nothing to do.
void PlatAbandonReplacement(PlatReplacement* replacement)
{
	if (replacement == nullptr)
		return;
	if (replacement->fd >= 0) {
		close(replacement->fd);
		replacement->fd = -1;
	}
	if (!replacement->temporary.empty())
		unlink(replacement->temporary.c_str());
	replacement->temporary.clear();
	replacement->target.clear();
}

// Readers of the path see the old contents or the new, never a mixture. Null data is accepted with
// size 0 and gives an empty file.
bool PlatReplaceFile(const char* path, const void* data, size_t size)
{
	if (path == nullptr || path[0] == '\0' || (data == nullptr && size > 0))
		return false;
	PlatReplacement replacement;
	if (!PlatBeginReplacement(path, &replacement))
		return false;
	if (size > 0 && PlatWriteFile(replacement.fd, data, size) != (int64_t)size) {
		PlatAbandonReplacement(&replacement);
		return false;
	}
	return PlatCommitReplacement(&replacement);
}

// The suffix of a replacement's new file: '.', eight lowercase hex digits, ".tmp".
static constexpr size_t kReplacementSuffixLength = 1 + 8 + 4;

// `song.txt.0012abcd.tmp` yields `song.txt`. A name must be longer than the 13-character suffix,
// so the replaced name is never empty.
bool PlatIsReplacementName(const char* name, std::string* replaced)
{
	if (name == nullptr)
		return false;
	const size_t length = strlen(name);
	if (length <= kReplacementSuffixLength)
		return false;
	const char* suffix = name + length - kReplacementSuffixLength;
	if (suffix[0] != '.' || strcmp(suffix + 9, ".tmp") != 0)
		return false;
	for (int i = 1; i <= 8; i++) {
		const char c = suffix[i];
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
			return false;
	}
	if (replaced != nullptr)
		replaced->assign(name, length - kReplacementSuffixLength);
	return true;
}

int PlatRemoveStaleReplacements(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return 0;
	// New files lie beside the file a link names, so the link is resolved first; if that is
	// refused, the path itself is used.
	std::string target = PlatReplacementTarget(path);
	if (target.empty())
		target = path;
	const size_t slash = target.rfind('/');
	const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
	return PlatRemoveStaleReplacementsIn(FolderOf(target).c_str(),
		[&leaf](const std::string& replaced) { return replaced == leaf; });
}

// The predicate gets the name without its suffix. Returns how many files were removed.
int PlatRemoveStaleReplacementsIn(const char* folder,
	const std::function<bool(const std::string& leaf)>& accepts)
{
	PlatDirectory listing;
	if (folder == nullptr || !listing.Open(folder))
		return 0;
	int removed = 0;
	std::string name;
	bool isDirectory = false;
	while (listing.Next(&name, &isDirectory)) {
		std::string replaced;
		if (isDirectory || !PlatIsReplacementName(name.c_str(), &replaced) || !accepts(replaced))
			continue;
		const std::string entry = std::string(folder) + "/" + name;
		// Never through a link, never anything but a regular file, never one a writer holds.
		int fd = open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
			continue;
		struct stat info;
		// The writer's shared lock makes this exclusive request fail while its descriptor is open;
		// the system drops that lock when the writer's process ends.
		if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0
			&& unlink(entry.c_str()) == 0)
			removed++;
		close(fd);
	}
	return removed;
}

// Once per process for each spelling of the folder. The lock covers only the set, so a second
// caller may return while the first is still sweeping.
int PlatRemoveStaleReplacementsOnce(const char* folder)
{
	if (folder == nullptr || folder[0] == '\0')
		return 0;
	static std::mutex sSweptLock;
	static std::set<std::string> sSwept;
	{
		std::lock_guard<std::mutex> hold(sSweptLock);
		if (!sSwept.insert(folder).second)
			return 0;
	}
	return PlatRemoveStaleReplacementsIn(folder, [](const std::string&) { return true; });
}

namespace {

std::mutex sPrivateFolderLock;
std::string sPrivateFolder;

}  // namespace

// Made on first use and remembered. If it cannot be made the result is empty, and the next call
// tries again.
std::string PlatPrivateFolder()
{
	std::lock_guard<std::mutex> lock(sPrivateFolderLock);
	if (!sPrivateFolder.empty())
		return sPrivateFolder;
	const char* base = getenv("TMPDIR");
	// A relative TMPDIR is ignored, since its meaning would change with the working directory.
	std::string pattern = base != nullptr && base[0] == '/' ? base : "/tmp";
	if (pattern.size() > 1 && pattern.back() == '/')
		pattern.pop_back();
	pattern += "/melvanta-XXXXXX";
	// mkdtemp makes the folder with mode 0700 under a name nobody had.
	if (mkdtemp(pattern.data()) != nullptr)
		sPrivateFolder = pattern;
	return sPrivateFolder;
}

// Removes files directly inside, then the folder itself. The name is forgotten either way, so a
// later PlatPrivateFolder makes a new one.
void PlatRemovePrivateFolder()
{
	std::lock_guard<std::mutex> lock(sPrivateFolderLock);
	if (sPrivateFolder.empty())
		return;
	PlatDirectory listing;
	if (listing.Open(sPrivateFolder.c_str())) {
		std::string name;
		bool isDirectory = false;
		const std::string folder = sPrivateFolder + "/";
		while (listing.Next(&name, &isDirectory)) {
			if (name != "." && name != "..")
				(void)unlink((folder + name).c_str());
		}
	}
	(void)rmdir(sPrivateFolder.c_str());
	sPrivateFolder.clear();
}

std::string PlatRealPath(const char* path)
{
	// With a null buffer realpath allocates the result, which must be freed here. It fails when a
	// part of the path does not exist.
	char* resolved = realpath(path, nullptr);
	if (resolved == nullptr)
		return std::string();
	std::string result(resolved);
	free(resolved);
	return result;
}

std::string PlatExecutablePath()
{
	char buffer[PATH_MAX + 1];
	ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
	if (length <= 0)
		return std::string();
	// readlink adds no terminator, so the length has to be passed.
	return std::string(buffer, (size_t)length);
}

bool PlatMakeSymbolicLink(const char* target, const char* path)
{
	return symlink(target, path) == 0;
}

PlatDirectory::PlatDirectory() : fDir(nullptr)
{
}

PlatDirectory::~PlatDirectory()
{
	Close();
}

bool PlatDirectory::Open(const char* path)
{
	Close();
	fDir = opendir(path);
	if (fDir == nullptr)
		return false;
	// Next needs the path to look up entries whose kind the listing does not tell.
	fPath = path;
	return true;
}

void PlatDirectory::Close()
{
	if (fDir != nullptr)
		closedir((DIR*)fDir);
	fDir = nullptr;
}

// Gives entries in no set order, `.` and `..` included. False means the end or a failed read;
// errno was cleared before readdir, so it is nonzero only after a failure.
bool PlatDirectory::Next(std::string* name, bool* isDirectory)
{
	if (fDir == nullptr)
		return false;
	errno = 0;
	dirent* entry = readdir((DIR*)fDir);
	if (entry == nullptr)
		return false;
	*name = entry->d_name;
	if (entry->d_type == DT_DIR) {
		*isDirectory = true;
	} else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
		// Some file systems leave the type unknown, and a link tells nothing of its target, so the
		// entry is looked up: a link to a folder counts as a folder.
		std::string full = fPath + "/" + entry->d_name;
		*isDirectory = PlatEntryKindOf(full.c_str()) == kPlatDirectoryEntry;
	} else {
		*isDirectory = false;
	}
	return true;
}
