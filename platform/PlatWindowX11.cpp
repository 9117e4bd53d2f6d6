// The X11 native window.
#include "PlatWindowX11.h"

PlatWindow* PlatWindowX11Create(const char*)
{
	return nullptr;
}

bool PlatX11ScreenSize(const char*, int32_t*, int32_t*)
{
	return false;
}
