// The application folder and the shipped data tree.
#include "AppFolder.h"

#include <cstdlib>
#include <vector>

#include "platform/PlatFile.h"

namespace {

// Finds the data tree that holds a "DB" folder and fills a target folder from such a tree. The
// search builds an ordered list of candidates and takes the first that passes the check. Seeding
// makes the target's path first, then walks the source recursively, copying file by file through a
// replacement that is committed only after the whole file was written. A file that cannot be
// copied is left out of the count and the walk goes on.
constexpr size_t kCopyChunk = 65536;

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".". Both "/" and "."
// give themselves, which ends the climb in MakeFolderPath.
std::string FolderOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

bool HoldsDatabases(const std::string& tree)
{
	return PlatEntryKindOf((tree + "/DB").c_str()) == kPlatDirectoryEntry;
}

// Only a regular file is read; the copy replaces nothing (the target did not exist when asked)
// and appears whole or not at all.
bool CopyFile(const std::string& source, const std::string& target)
{
	int in = -1;
	if (PlatOpenFile(source.c_str(), kPlatRead, kPlatMustExist, &in) != kPlatOpened)
		return false;
	PlatReplacement out;
	if (!PlatBeginReplacement(target.c_str(), &out)) {
		PlatCloseFile(in);
		return false;
	}
	std::vector<char> buffer(kCopyChunk);
	bool ok = true;
	for (;;) {
		const int64_t read = PlatReadFile(in, buffer.data(), buffer.size());
		if (read < 0) {
			ok = false;
			break;
		}
		if (read == 0)
			break;
		// A short write counts as a failure, so a truncated copy is never committed.
		if (PlatWriteFile(out.fd, buffer.data(), (size_t)read) != read) {
			ok = false;
			break;
		}
	}
	PlatCloseFile(in);
	if (!ok) {
		PlatAbandonReplacement(&out);
		return false;
	}
	// Another writer may have made the file meanwhile: it stays as it is.
	if (PlatLinkKindOf(target.c_str()) != kPlatNoEntry) {
		PlatAbandonReplacement(&out);
		return false;
	}
	return PlatCommitReplacement(&out);
}

int32 Complete(const std::string& source, const std::string& target, int32 depth)
{
	// The top folder is depth 0, so folders up to eight levels below it are still filled.
	if (depth > kMaxSeedDepth)
		return 0;
	if (PlatLinkKindOf(target.c_str()) == kPlatNoEntry && !PlatMakeDirectory(target.c_str()))
		return -1;
	if (PlatEntryKindOf(target.c_str()) != kPlatDirectoryEntry)
		return -1;
	PlatDirectory directory;
	if (!directory.Open(source.c_str()))
		return 0;
	int32 copied = 0;
	std::string name;
	bool isDirectory = false;
	while (directory.Next(&name, &isDirectory)) {
		if (name == "." || name == "..")
			continue;
		std::string from = source;
		from.append("/").append(name);
		std::string to = target;
		to.append("/").append(name);
		if (isDirectory) {
			// A linked folder is not followed: a link back up would nest copies without end.
			if (PlatLinkKindOf(from.c_str()) == kPlatLinkEntry)
				continue;
			const int32 inner = Complete(from, to, depth + 1);
			// A subfolder that failed returns -1, which must not lower the count.
			if (inner > 0)
				copied += inner;
			continue;
		}
		if (PlatEntryKindOf(from.c_str()) != kPlatFileEntry
			|| PlatLinkKindOf(to.c_str()) != kPlatNoEntry)
			continue;
		if (CopyFile(from, to))
			copied++;
	}
	return copied;
}

}  // namespace

std::string FindShippedDataTree(std::string* looked)
{
	std::vector<std::string> candidates;
	const char* named = getenv(kDataTreeVariable);
	// A named tree is the sole candidate: if it lacks "DB", the folders around the program are not
	// tried.
	if (named != nullptr && named[0] != '\0')
		candidates.push_back(named);
	else {
		const std::string program = PlatExecutablePath();
		if (!program.empty()) {
			std::string folder = FolderOf(program);
			// For "/opt/app/bin/prog" this gives "/opt/app/bin/data", "/opt/app/data" and
			// "/opt/data"; the share candidate is then "/opt/app/share/melvanta".
			for (int32 up = 0; up < 3; up++) {
				candidates.push_back(folder + "/data");
				folder = FolderOf(folder);
			}
			candidates.push_back(FolderOf(FolderOf(program)) + "/share/melvanta");
		}
	}
	for (const std::string& candidate : candidates) {
		if (HoldsDatabases(candidate))
			return candidate;
	}
	// Written only on failure; a successful search leaves the caller's string as it was.
	if (looked != nullptr) {
		looked->clear();
		for (const std::string& candidate : candidates)
			*looked += (looked->empty() ? "" : ", ") + candidate;
	}
	return std::string();
}

bool MakeFolderPath(const std::string& folder)
{
	if (folder.empty())
		return false;
	if (PlatEntryKindOf(folder.c_str()) == kPlatDirectoryEntry)
		return true;
	const std::string parent = FolderOf(folder);
	if (parent != folder && !MakeFolderPath(parent))
		return false;
	// The second check accepts a folder that came into being after the first one, for instance
	// made by another process.
	return PlatMakeDirectory(folder.c_str())
		|| PlatEntryKindOf(folder.c_str()) == kPlatDirectoryEntry;
}

int32 CompleteFolderFrom(const std::string& source, const std::string& target)
{
	if (!MakeFolderPath(target))
		return -1;
	return Complete(source, target, 0);
}
