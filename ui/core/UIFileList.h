// The listing model of the file panels: one folder's entries, folders first, sorted by name,
// hidden entries left out and files matched against the chosen filter's patterns. Names are
// kept as the system's bytes.
#pragma once

#include <string>
#include <vector>

#include "framework/PTypes.h"

struct UIFileEntry {
	std::string name;
	bool isFolder = false;
};

class UIFileList {
public:
	// A folder with more entries shows only this many.
	static constexpr size_t kMaxEntries = 20000;

	// folder is a system path ('/'). patterns holds ';'-separated wildcards ("*.sf2;*.sf3");
	// null or empty shows every file. foldersOnly leaves files out. P_NOT_A_DIRECTORY when the
	// folder cannot be listed; the list is then empty.
	[[nodiscard]] status_t Read(const char* folder, const char* patterns, bool foldersOnly);

	int32 CountItems() const { return (int32)fEntries.size(); }
	const UIFileEntry* ItemAt(int32 index) const;
	// Index of the entry of that name, -1 when it is not listed.
	int32 IndexOf(const char* name) const;

	// True when the name matches one of the ';'-separated patterns (case-blind wildcards).
	static bool Matches(const char* name, const char* patterns);

private:
	std::vector<UIFileEntry> fEntries;
	bool fCut = false;
};

// Paths ('/') of the file panels.
// The parent folder of a path; the path itself when it has no '\' (or is a root like "\").
std::string ParentFolder(const char* path);
// folder + '/' + name, without doubling a '/' at the end of folder.
std::string JoinPath(const char* folder, const char* name);
