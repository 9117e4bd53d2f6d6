// Shared libraries through the dynamic loader.
#include "PlatLibrary.h"

#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>

void* PlatLibraryOpen(const char* path, bool resident)
{
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	// A named file must be a regular one: the loader would wait forever on a pipe.
	struct stat info;
	if (strchr(path, '/') != nullptr && (stat(path, &info) != 0 || !S_ISREG(info.st_mode)))
		return nullptr;
	return dlopen(path, RTLD_NOW | RTLD_LOCAL | (resident ? RTLD_NODELETE : 0));
}

void* PlatLibrarySymbol(void* library, const char* name)
{
	if (library == nullptr || name == nullptr)
		return nullptr;
	return dlsym(library, name);
}

void PlatLibraryClose(void* library)
{
	if (library != nullptr)
		dlclose(library);
}
