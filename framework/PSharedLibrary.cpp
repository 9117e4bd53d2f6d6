// A loaded shared library over the platform loader.
#include "PSharedLibrary.h"

#include "platform/PlatFile.h"
#include "platform/PlatLibrary.h"

PSharedLibrary::PSharedLibrary(const char* path) : fHandle(nullptr), fResident(false)
{
	(void)Load(path);
}

PSharedLibrary::~PSharedLibrary()
{
	Unload();
}

status_t PSharedLibrary::Load(const char* path, bool resident)
{
	Unload();
	if (path == nullptr)
		return P_ERROR;
	fHandle = PlatLibraryOpen(PlatToSystemPath(path).c_str(), resident);
	fResident = resident;
	return fHandle != nullptr ? P_OK : P_ERROR;
}

void PSharedLibrary::Unload()
{
	if (!fResident)
		PlatLibraryClose(fHandle);
	fHandle = nullptr;
	fResident = false;
}

void* PSharedLibrary::FindSymbol(const char* name) const
{
	return PlatLibrarySymbol(fHandle, name);
}
