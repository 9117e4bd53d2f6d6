// Waits for windows on the X server to be idle. A request goes through the connection that sent
// the test's input, so the server has delivered that input before it, and the window answers in
// its _MELVANTA_IDLE property once it has handled what came before and painted it (the program's
// windows and its popup menus do; see UIWindow::PostIdleRequest). Needs an X error handler that
// does not end the process, since a window may go while it is asked.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

// Before Xlib, whose macros (None, Bool) would break it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/Wait.h"

// The top-level windows of the screen, bottom first; those named name when given.
inline std::vector<Window> X11TopLevelWindows(Display* display, const char* name = nullptr)
{
	std::vector<Window> found;
	Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, root, &root, &parent, &children, &count))
		return found;
	for (unsigned int i = 0; i < count; i++) {
		if (name != nullptr) {
			char* title = nullptr;
			const bool named = XFetchName(display, children[i], &title) && title != nullptr
				&& strcmp(title, name) == 0;
			if (title != nullptr)
				XFree(title);
			XWindowAttributes attributes;
			if (!named || !XGetWindowAttributes(display, children[i], &attributes)
				|| attributes.map_state != IsViewable)
				continue;
		}
		found.push_back(children[i]);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

// Whether the window is still on the screen: a top-level window, or one a window manager framed.
inline bool X11WindowExists(Display* display, Window window)
{
	for (Window top : X11TopLevelWindows(display)) {
		if (top == window)
			return true;
		Window root = 0, parent = 0, *children = nullptr;
		unsigned int count = 0;
		bool framed = false;
		if (XQueryTree(display, top, &root, &parent, &children, &count)) {
			for (unsigned int i = 0; i < count && !framed; i++)
				framed = children[i] == window;
		}
		if (children != nullptr)
			XFree(children);
		if (framed)
			return true;
	}
	return false;
}

// The number the window answered last, 0 when none or the window cannot be read.
inline long X11IdleAnswer(Display* display, Window window, Atom idle)
{
	Atom type = None;
	int format = 0;
	unsigned long items = 0, after = 0;
	unsigned char* data = nullptr;
	long answer = 0;
	if (XGetWindowProperty(display, window, idle, 0, 1, False, XA_CARDINAL, &type, &format, &items,
			&after, &data)
			== Success
		&& data != nullptr && format == 32 && items == 1)
		answer = *(const long*)data;
	if (data != nullptr)
		XFree(data);
	return answer;
}

// Sends the window an idle request and waits for its answer. A window that goes meanwhile has
// nothing left to do when goneIsIdle (a menu that closed), and fails the wait otherwise.
inline testing::AssertionResult WaitForX11WindowIdle(Display* display, Window window,
	int32_t milliseconds = kWaitDeadlineMs, bool goneIsIdle = false)
{
	// Unique in the process, so that no answer to an earlier request passes for this one.
	static std::atomic<long> sLastCode{0};
	const long code = ++sLastCode;
	const Atom idle = XInternAtom(display, "_MELVANTA_IDLE", False);
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = idle;
	event.xclient.format = 32;
	event.xclient.data.l[0] = code;
	XSendEvent(display, window, False, NoEventMask, &event);
	XSync(display, False);
	bool gone = false;
	testing::AssertionResult answered = WaitUntil(
		[&] {
			if (X11IdleAnswer(display, window, idle) == code)
				return true;
			gone = !X11WindowExists(display, window);
			return gone;
		},
		milliseconds);
	if (gone && !goneIsIdle)
		return testing::AssertionFailure() << "window " << window << " went before it was idle";
	if (!answered)
		answered << ": window " << window << " did not answer its idle request " << code;
	return answered;
}

// The popup menu windows on the screen, bottom first.
inline std::vector<Window> X11MenuWindows(Display* display)
{
	return X11TopLevelWindows(display, "Melvanta menu");
}

// Waits until the open popup menu (if any) has handled the input so far and shows it.
inline testing::AssertionResult WaitForX11MenuIdle(Display* display,
	int32_t milliseconds = kWaitDeadlineMs)
{
	XSync(display, False);
	const std::vector<Window> menus = X11MenuWindows(display);
	if (menus.empty())
		return testing::AssertionSuccess();
	return WaitForX11WindowIdle(display, menus.back(), milliseconds, true);
}

// Waits until a popup menu is on the screen and reads its input (its grab is taken by then).
inline testing::AssertionResult WaitForX11MenuOpen(Display* display,
	int32_t milliseconds = kWaitDeadlineMs)
{
	testing::AssertionResult shown =
		WaitUntil([&] { return !X11MenuWindows(display).empty(); }, milliseconds);
	if (!shown)
		return shown << ": no popup menu opened";
	return WaitForX11WindowIdle(display, X11MenuWindows(display).back(), milliseconds);
}
