// A loaded shared library and the lookup of its exported symbols.
#pragma once

#include "PTypes.h"

class PSharedLibrary {
public:
	PSharedLibrary() : fHandle(nullptr), fResident(false) {}
	// The path may use '\' or '/'.
	explicit PSharedLibrary(const char* path);
	~PSharedLibrary();

	PSharedLibrary(const PSharedLibrary&) = delete;
	PSharedLibrary& operator=(const PSharedLibrary&) = delete;

	// 0, or -1 when the loader refuses (the handle is then null). Unloads a loaded one first.
	// A resident library is never unloaded (plug-ins: code of theirs may still run, in threads
	// they started, after they were closed): Unload only lets go of it.
	status_t Load(const char* path, bool resident = false);
	void Unload();
	bool IsLoaded() const { return fHandle != nullptr; }
	// Null when nothing is loaded or the library has no such export.
	void* FindSymbol(const char* name) const;

private:
	void* fHandle;
	bool fResident;
};
