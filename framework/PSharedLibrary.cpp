// A loaded shared library over the platform loader.
#include "PSharedLibrary.h"

#include "platform/PlatFile.h"
#include "platform/PlatLibrary.h"

PSharedLibrary::PSharedLibrary(const char* path) : fHandle(nullptr)
{
	(void)Load(path);
}

PSharedLibrary::~PSharedLibrary()
{
	Unload();
}

status_t PSharedLibrary::Load(const char* path)
{
	Unload();
	if (path == nullptr)
		return P_ERROR;
	fHandle = PlatLibraryOpen(PlatToSystemPath(path).c_str());
	return fHandle != nullptr ? P_OK : P_ERROR;
}

void PSharedLibrary::Unload()
{
	PlatLibraryClose(fHandle);
	fHandle = nullptr;
}

void* PSharedLibrary::FindSymbol(const char* name) const
{
	return PlatLibrarySymbol(fHandle, name);
}
