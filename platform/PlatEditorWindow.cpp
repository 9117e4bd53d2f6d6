// Editor windows over Xlib, one display connection per window so that the threads serving
// different editors never share one.
#include "PlatEditorWindow.h"

#include <mutex>
#include <string>

#include <string.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "PlatWindow.h"

namespace {

// Creates and drives top-level X11 windows, each on its own display connection. Create reads the
// shared display name and owner window under a lock, opens the connection and hands it to the new
// object, which closes it on destruction. The caller has to run ProcessEvents regularly: it
// empties the event queue and reports a close request, but leaves the window open for the caller
// to deal with.
constexpr int32_t kMaxSide = 16384;

std::mutex sDisplayNameLock;
char sDisplayName[256];
unsigned long sOwnerWindow = 0;

}  // namespace

// Affects only windows created afterwards; existing ones keep their owner hint.
void PlatEditorWindow::SetOwnerWindow(uintptr_t window)
{
	std::lock_guard<std::mutex> lock(sDisplayNameLock);
	sOwnerWindow = (unsigned long)window;
}

void PlatEditorWindow::SetDisplayName(const char* name)
{
	std::lock_guard<std::mutex> lock(sDisplayNameLock);
	if (name == nullptr)
		sDisplayName[0] = '\0';
	else {
		// strncpy adds no terminator when the name fills the buffer, so the last byte is set by
		// hand.
		strncpy(sDisplayName, name, sizeof(sDisplayName) - 1);
		sDisplayName[sizeof(sDisplayName) - 1] = '\0';
	}
}

PlatEditorWindow* PlatEditorWindow::Create(const char* title, int32_t width, int32_t height)
{
	char name[sizeof(sDisplayName)];
	unsigned long owner = 0;
	{
		// Both values are copied out so the lock is not held while XOpenDisplay connects, which
		// can take time.
		std::lock_guard<std::mutex> lock(sDisplayNameLock);
		memcpy(name, sDisplayName, sizeof(name));
		owner = sOwnerWindow;
	}
	// Without a display of its own, the windows' X server; none when windows are headless.
	std::string windowsDisplay;
	if (name[0] == '\0' && !PlatWindowX11Display(&windowsDisplay))
		return nullptr;
	// A null name makes Xlib fall back to the DISPLAY environment variable.
	const char* opened = name[0] != '\0' ? name
		: !windowsDisplay.empty()        ? windowsDisplay.c_str()
										 : nullptr;
	Display* display = XOpenDisplay(opened);
	if (display == nullptr)
		return nullptr;
	// A plug-in's window may go away under ours; such errors must not end the program.
	(void)PlatKeepXErrorHandler();
	if (width < 1)
		width = 1;
	if (height < 1)
		height = 1;
	int screen = DefaultScreen(display);
	XSetWindowAttributes attributes;
	memset(&attributes, 0, sizeof(attributes));
	attributes.event_mask = StructureNotifyMask;
	Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, (unsigned)width,
		(unsigned)height, 0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attributes);
	if (window == 0) {
		XCloseDisplay(display);
		return nullptr;
	}
	// Named as the program's windows are: "vstieditor" of class "Melvanta".
	char instanceName[] = "vstieditor";
	char className[] = "Melvanta";
	XClassHint classHint = {instanceName, className};
	XSetClassHint(display, window, &classHint);
	// Xlib reads format 32 property data as an array of long, even where long has 64 bits, so a
	// plain int would not do.
	const long pid = (long)getpid();
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
		PropModeReplace, (const unsigned char*)&pid, 1);
	Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
	// Opting into this protocol makes the window manager send a message when the user closes the
	// window, instead of cutting the connection.
	XSetWMProtocols(display, window, &deleteAtom, 1);
	if (owner != 0)
		XSetTransientForHint(display, window, (Window)owner);
	PlatEditorWindow* editor = new PlatEditorWindow(display, window, deleteAtom);
	editor->SetTitle(title);
	// Waits until the server has handled the requests, so the window exists for other connections
	// before its id is passed on.
	XSync(display, False);
	return editor;
}

PlatEditorWindow::PlatEditorWindow(_XDisplay* display, unsigned long window,
	unsigned long deleteAtom) :
	fDisplay(display),
	fWindow(window),
	fDeleteAtom(deleteAtom),
	fShown(false)
{
}

PlatEditorWindow::~PlatEditorWindow()
{
	// The window goes first, because destroying it needs the connection that the next call closes.
	XDestroyWindow(fDisplay, fWindow);
	XCloseDisplay(fDisplay);
}

void PlatEditorWindow::Show()
{
	XMapWindow(fDisplay, fWindow);
	// Xlib buffers requests; without the flush the window might not appear until a later call
	// sends them.
	XFlush(fDisplay);
	fShown = true;
}

void PlatEditorWindow::Hide()
{
	XUnmapWindow(fDisplay, fWindow);
	XFlush(fDisplay);
	fShown = false;
}

void PlatEditorWindow::Raise()
{
	XMapRaised(fDisplay, fWindow);
	XFlush(fDisplay);
	fShown = true;
}

// Sets the title twice: the older WM_NAME through XStoreName, and _NET_WM_NAME marked as UTF-8 for
// window managers that prefer it. Null becomes an empty title.
void PlatEditorWindow::SetTitle(const char* title)
{
	const char* text = title != nullptr ? title : "";
	XStoreName(fDisplay, fWindow, text);
	Atom utf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	Atom netName = XInternAtom(fDisplay, "_NET_WM_NAME", False);
	XChangeProperty(fDisplay, fWindow, netName, utf8, 8, PropModeReplace,
		reinterpret_cast<const unsigned char*>(text), (int)strlen(text));
	XFlush(fDisplay);
}

bool PlatEditorWindow::GetTitle(char* buffer, int32_t size)
{
	if (buffer == nullptr || size < 1)
		return false;
	char* name = nullptr;
	// Reads WM_NAME back from the server. The string belongs to Xlib and is released with XFree
	// after the copy, which is cut to size - 1 bytes.
	if (XFetchName(fDisplay, fWindow, &name) == 0 || name == nullptr)
		return false;
	strncpy(buffer, name, (size_t)size - 1);
	buffer[size - 1] = '\0';
	XFree(name);
	return true;
}

bool PlatEditorWindow::GetClientSize(int32_t* width, int32_t* height)
{
	XWindowAttributes attributes;
	if (XGetWindowAttributes(fDisplay, fWindow, &attributes) == 0)
		return false;
	*width = attributes.width;
	*height = attributes.height;
	return true;
}

bool PlatEditorWindow::GetOuterSize(int32_t* width, int32_t* height)
{
	XWindowAttributes attributes;
	if (XGetWindowAttributes(fDisplay, fWindow, &attributes) == 0)
		return false;
	// The frame belongs to the window manager; the window itself has only its border.
	*width = attributes.width + 2 * attributes.border_width;
	*height = attributes.height + 2 * attributes.border_width;
	return true;
}

void PlatEditorWindow::ResizeClient(int32_t width, int32_t height)
{
	// The size comes from a plug-in: nothing below a pixel, nothing past any screen.
	if (width < 1 || height < 1)
		return;
	// Oversized sides are limited one by one, while a side below 1 drops the whole request: 20000
	// by 300 becomes 16384 by 300, but 0 by 300 changes nothing.
	if (width > kMaxSide)
		width = kMaxSide;
	if (height > kMaxSide)
		height = kMaxSide;
	XResizeWindow(fDisplay, fWindow, (unsigned)width, (unsigned)height);
	XSync(fDisplay, False);
}

bool PlatEditorWindow::ProcessEvents()
{
	bool closeRequested = false;
	// XPending keeps this from blocking, as XNextEvent would wait on an empty queue. Events other
	// than the close message are taken out and discarded.
	while (XPending(fDisplay) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
		if (event.type == ClientMessage && (unsigned long)event.xclient.data.l[0] == fDeleteAtom)
			closeRequested = true;
	}
	return closeRequested;
}

void PlatEditorWindow::Sync()
{
	// False keeps events that arrive meanwhile in the queue, so a close request is still there for
	// ProcessEvents.
	XSync(fDisplay, False);
}
