// Loading shared libraries and looking up their exported symbols.
#pragma once

// The path is in the system's own form ('/'); null when the library cannot be loaded. A resident
// library stays loaded for the rest of the process, whoever closes it: foreign code may have
// started threads in it, or depend on state no second load could rebuild.
void* PlatLibraryOpen(const char* path, bool resident = false);
void* PlatLibrarySymbol(void* library, const char* name);
void PlatLibraryClose(void* library);
