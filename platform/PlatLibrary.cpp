// Shared libraries through the dynamic loader.
#include "PlatLibrary.h"

#include <dlfcn.h>

void* PlatLibraryOpen(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	return dlopen(path, RTLD_NOW | RTLD_LOCAL);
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
