// Loading shared libraries and looking up their exported symbols.
#pragma once

// The path is in the system's own form ('/'); null when the library cannot be loaded.
void* PlatLibraryOpen(const char* path);
void* PlatLibrarySymbol(void* library, const char* name);
void PlatLibraryClose(void* library);
