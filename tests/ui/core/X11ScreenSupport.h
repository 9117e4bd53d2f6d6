// What the X server tests of windows share: the display they were given, a wait for a
// condition, and what the screen shows of a window compared with its back bitmap.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "graphics/CanvasTestSupport.h"
#include "platform/PlatWindowX11.h"
#include "support/Wait.h"
#include "ui/core/UIWindow.h"

// MELVANTA_TEST_DISPLAY, or null when no X server was given.
inline const char* TestDisplay()
{
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	return display != nullptr && display[0] != '\0' ? display : nullptr;
}

inline Window NativeId(UIWindow* window)
{
	void* display = nullptr;
	unsigned long id = 0;
	(void)PlatX11WindowHandles(window->NativeWindow(), &display, &id);
	return (Window)id;
}

// The window's client area as the screen shows it, into a canvas of its size.
inline bool CaptureScreen(Display* display, UIWindow* window, PRect area, Canvas* canvas)
{
	XImage* image = XGetImage(display, NativeId(window), (int)area.left, (int)area.top,
		(unsigned)area.IntegerWidth(), (unsigned)area.IntegerHeight(), AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	for (int32 y = 0; y < area.IntegerHeight(); y++) {
		for (int32 x = 0; x < area.IntegerWidth(); x++)
			canvas->pixels[(size_t)y * canvas->bitmap.Width() + x] =
				0xFF000000 | ((uint32)XGetPixel(image, x, y) & 0xFFFFFF);
	}
	XDestroyImage(image);
	return true;
}

// Pixels of the area whose colour differs between the screen and the back bitmap; -1 without a
// capture.
inline int32 ScreenDifferences(Display* display, UIWindow* window, PRect area)
{
	Canvas screen(area.IntegerWidth(), area.IntegerHeight());
	if (!CaptureScreen(display, window, area, &screen))
		return -1;
	int32 differences = 0;
	if (window->LockHierarchy()) {
		const PBitmap* back = window->BackView();
		for (int32 y = 0; y < area.IntegerHeight(); y++) {
			for (int32 x = 0; x < area.IntegerWidth(); x++) {
				const uint32 drawn = back->GetPixel(area.left + x, area.top + y) & 0xFFFFFF;
				differences += (screen.At(x, y) & 0xFFFFFF) != drawn ? 1 : 0;
			}
		}
		window->UnlockHierarchy();
	}
	return differences;
}
