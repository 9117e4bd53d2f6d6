// The file panels' folder listing.
#include "UIFileList.h"

#include <algorithm>
#include <cstring>

#include <strings.h>

#include "framework/PFile.h"
#include "platform/PlatFile.h"

namespace {

// Longest single pattern looked at; longer ones match nothing.
constexpr size_t kMaxPatternLength = 255;

}  // namespace

bool UIFileList::Matches(const char* name, const char* patterns)
{
	if (name == nullptr)
		return false;
	if (patterns == nullptr || patterns[0] == '\0')
		return true;
	const char* start = patterns;
	for (;;) {
		const char* end = strchr(start, ';');
		const size_t length = end != nullptr ? (size_t)(end - start) : strlen(start);
		if (length > 0 && length <= kMaxPatternLength) {
			char pattern[kMaxPatternLength + 1];
			memcpy(pattern, start, length);
			pattern[length] = '\0';
			// Leading blanks come from texts such as "*.mid; *.midi".
			const char* trimmed = pattern;
			while (*trimmed == ' ')
				trimmed++;
			if (*trimmed != '\0' && PathMatchesWildcard(name, trimmed))
				return true;
		}
		if (end == nullptr)
			return false;
		start = end + 1;
	}
}

status_t UIFileList::Read(const char* folder, const char* patterns, bool foldersOnly)
{
	fEntries.clear();
	fCut = false;
	if (folder == nullptr)
		return P_BAD_VALUE;
	PlatDirectory listing;
	const std::string systemPath = PlatToSystemPath(folder[0] != '\0' ? folder : "/");
	if (!listing.Open(systemPath.c_str()))
		return P_NOT_A_DIRECTORY;
	std::string name;
	bool isFolder = false;
	while (listing.Next(&name, &isFolder)) {
		// Hidden entries (and "." and "..") stay hidden.
		if (name.empty() || name[0] == '.')
			continue;
		if (!isFolder && (foldersOnly || !Matches(name.c_str(), patterns)))
			continue;
		if (fEntries.size() >= kMaxEntries) {
			fCut = true;
			break;
		}
		fEntries.push_back(UIFileEntry{name, isFolder});
	}
	std::sort(fEntries.begin(), fEntries.end(), [](const UIFileEntry& a, const UIFileEntry& b) {
		if (a.isFolder != b.isFolder)
			return a.isFolder;
		const int32 order = strcasecmp(a.name.c_str(), b.name.c_str());
		return order != 0 ? order < 0 : a.name < b.name;
	});
	return P_OK;
}

const UIFileEntry* UIFileList::ItemAt(int32 index) const
{
	if (index < 0 || index >= (int32)fEntries.size())
		return nullptr;
	return &fEntries[(size_t)index];
}

int32 UIFileList::IndexOf(const char* name) const
{
	if (name == nullptr)
		return -1;
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (fEntries[i].name == name)
			return (int32)i;
	}
	return -1;
}

std::string ParentFolder(const char* path)
{
	if (path == nullptr)
		return std::string();
	std::string text(path);
	while (text.size() > 1 && text.back() == '/')
		text.pop_back();
	const size_t cut = text.rfind('/');
	if (cut == std::string::npos)
		return text;
	if (cut == 0)
		return "/";
	return text.substr(0, cut);
}

std::string JoinPath(const char* folder, const char* name)
{
	std::string path(folder != nullptr ? folder : "");
	if (path.empty() || path.back() != '/')
		path.push_back('/');
	path += name != nullptr ? name : "";
	return path;
}
