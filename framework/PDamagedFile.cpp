// Keeping damaged files aside by copy or move, and the process's notes of them.
#include "PDamagedFile.h"

#include <mutex>

#include "platform/PlatFile.h"

#include "PFile.h"

namespace {

// Names tried beside the damaged file before giving up.
constexpr int32 kMaxKeptNames = 100;

std::mutex sNotesLock;
std::vector<PDamagedFileNote> sNotes;

// The whole regular file (no link followed at its name); false when it cannot be read whole.
bool ReadRegularFile(const std::string& path, std::string* bytes)
{
	if (PlatLinkKindOf(path.c_str()) != kPlatFileEntry)
		return false;
	int fd = -1;
	if (PlatOpenFile(path.c_str(), kPlatRead, kPlatMustExist, &fd) != kPlatOpened)
		return false;
	const int64_t size = PlatFileSize(fd);
	bool ok = size >= 0 && size <= P_READ_ALL_LIMIT;
	if (ok) {
		bytes->resize((size_t)size);
		ok = PlatReadFile(fd, bytes->data(), (size_t)size) == size;
	}
	PlatCloseFile(fd);
	return ok;
}

std::string KeptName(const std::string& path, int32 n)
{
	std::string name = path + kDamagedFileSuffix;
	if (n > 1)
		name += std::to_string(n);
	return name;
}

}  // namespace

status_t PKeepDamagedFile(const char* path, bool move, std::string* keptAt)
{
	if (path == nullptr || path[0] == '\0' || keptAt == nullptr)
		return P_BAD_VALUE;
	const std::string source = PlatToSystemPath(path);
	if (PlatLinkKindOf(source.c_str()) != kPlatFileEntry)
		return P_ERROR;
	// A file that cannot be read can still be moved, under a name nothing holds.
	std::string bytes;
	const bool read = ReadRegularFile(source, &bytes);
	if (!read && !move)
		return P_ERROR;
	for (int32 n = 1; n <= kMaxKeptNames; n++) {
		const std::string candidate = KeptName(source, n);
		const PlatEntryKind kind = PlatLinkKindOf(candidate.c_str());
		if (kind != kPlatNoEntry) {
			// Only a kept file of the same bytes is taken again; anything else at the name
			// (an earlier damage, a link, a folder) stays as it is.
			std::string earlier;
			if (!read || kind != kPlatFileEntry || !ReadRegularFile(candidate, &earlier)
				|| earlier != bytes)
				continue;
			if (move && !PlatRemoveFile(source.c_str()))
				return P_ERROR;
			*keptAt = candidate;
			return P_OK;
		}
		const bool kept = move ? PlatRenameDurably(source.c_str(), candidate.c_str())
							   : PlatReplaceFile(candidate.c_str(), bytes.data(), bytes.size());
		if (!kept)
			return P_ERROR;
		*keptAt = candidate;
		return P_OK;
	}
	return P_ERROR;
}

void PNoteDamagedFile(const char* path, const char* keptAt)
{
	if (path == nullptr || path[0] == '\0')
		return;
	std::lock_guard<std::mutex> lock(sNotesLock);
	for (const PDamagedFileNote& note : sNotes) {
		if (note.path == path)
			return;
	}
	sNotes.push_back({path, keptAt != nullptr ? keptAt : ""});
}

std::vector<PDamagedFileNote> PTakeDamagedFileNotes()
{
	std::lock_guard<std::mutex> lock(sNotesLock);
	std::vector<PDamagedFileNote> notes;
	notes.swap(sNotes);
	return notes;
}
