// The X11 native window: Xlib with one display connection per window thread, the back buffer
// shown through MIT-SHM where the server offers it and XPutImage otherwise.
#pragma once

#include <cstdint>

#include "PlatWindow.h"

// XInitThreads and an error handler that records X errors instead of ending the process; once,
// before the first connection of the process (every function here calls it).
void PlatX11Init();
// A window for the named display (null: $DISPLAY); XInitThreads runs before the first one.
PlatWindow* PlatWindowX11Create(const char* displayName);
// The default screen's size; false when the display cannot be opened.
bool PlatX11ScreenSize(const char* displayName, int32_t* width, int32_t* height);
// A cursor with a native X cursor made through the Render extension on a connection kept for
// the process; without the extension it has no native cursor (NativeHandle 0).
PlatCursor* PlatX11CreateCursor(const char* displayName, const uint32_t* pixels, int32_t width,
	int32_t height, int32_t hotX, int32_t hotY);
// The X display connection and window id behind an X11 window (for tests and screen captures);
// false for a window of another backend.
bool PlatX11WindowHandles(PlatWindow* window, void** display, unsigned long* nativeWindow);
