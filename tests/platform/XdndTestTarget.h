// A small XDND target of the tests' own: a window on a display connection and thread of its own
// that accepts every position, fetches the uri-list at the drop and finishes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "XdndTestMessage.h"

// The constructor shows a window and starts a thread running Serve, which answers a drag source
// until the destructor sets fQuit. An enter message names the source, each position gets a status,
// and a drop requests the data, which arrives later as a SelectionNotify and ends the exchange.
// Once the thread runs, it alone makes calls on the display until the destructor has joined it.
// Tests learn the outcome through the atomic fPositions and the list guarded by fLock.
class XdndTestTarget {
public:
	XdndTestTarget(const char* display, int x, int y, int width, int height) :
		fDisplay(XOpenDisplay(display))
	{
		if (fDisplay == nullptr)
			return;
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), x, y, (unsigned)width,
			(unsigned)height, 0, 0, WhitePixel(fDisplay, DefaultScreen(fDisplay)));
		// Xlib reads format 32 property data as an array of C long, even where long has 64 bits.
		const long version = 5;
		XChangeProperty(fDisplay, fWindow, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
			(const unsigned char*)&version, 1);
		XMapRaised(fDisplay, fWindow);
		// Waits until the server has handled the requests, so a source on another connection finds
		// the window and its property.
		XSync(fDisplay, False);
		fThread = std::thread([this] { Serve(); });
	}
	~XdndTestTarget()
	{
		if (fDisplay == nullptr)
			return;
		// Must come before the join, or Serve would never end. The window and display go last
		// because the thread uses them.
		fQuit = true;
		fThread.join();
		XDestroyWindow(fDisplay, fWindow);
		XCloseDisplay(fDisplay);
	}

	bool IsValid() const { return fDisplay != nullptr; }
	int Positions() const { return fPositions.load(); }

	// The uri-list of the drop, once it has come (bounded).
	bool WaitForDrop(std::string* uriList, int seconds = 10)
	{
		std::unique_lock<std::mutex> hold(fLock);
		// The predicate also catches a drop that came before this call.
		if (!fChanged.wait_for(hold, std::chrono::seconds(seconds), [this] { return fDropped; }))
			return false;
		*uriList = fUriList;
		return true;
	}

private:
	Atom Intern(const char* name) { return XInternAtom(fDisplay, name, False); }

	void Send(Window to, const char* type, long l1, long l2, long l3, long l4)
	{
		SendXdndTestMessage(fDisplay, fWindow, to, type, l1, l2, l3, l4);
	}

	void Serve()
	{
		Window source = None;
		while (!fQuit) {
			// Asks Xlib before polling: events already read into its queue would not wake poll.
			if (XPending(fDisplay) == 0) {
				pollfd fd = {ConnectionNumber(fDisplay), POLLIN, 0};
				poll(&fd, 1, 20);
				continue;
			}
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (event.type == ClientMessage && event.xclient.window == fWindow) {
				const XClientMessageEvent& message = event.xclient;
				if (message.message_type == Intern("XdndEnter")) {
					source = (Window)message.data.l[0];
				} else if (message.message_type == Intern("XdndPosition") && source != None) {
					fPositions++;
					Send(source, "XdndStatus", 1, 0, 0, (long)Intern("XdndActionCopy"));
				} else if (message.message_type == Intern("XdndDrop") && source != None) {
					XConvertSelection(fDisplay, Intern("XdndSelection"), Intern("text/uri-list"),
						Intern("XDND_TEST_TARGET"), fWindow, (Time)message.data.l[2]);
					XFlush(fDisplay);
				}
			} else if (event.type == SelectionNotify && event.xselection.property != None) {
				Atom type = None;
				int format = 0;
				unsigned long count = 0, after = 0;
				unsigned char* data = nullptr;
				std::string list;
				// The length counts 32-bit units, so up to 262144 bytes are read.
				if (XGetWindowProperty(fDisplay, fWindow, event.xselection.property, 0, 65536, True,
						AnyPropertyType, &type, &format, &count, &after, &data)
						== Success
					&& data != nullptr && format == 8)
					list.assign((const char*)data, count);
				if (data != nullptr)
					XFree(data);
				Send(source, "XdndFinished", 1, (long)Intern("XdndActionCopy"), 0, 0);
				std::lock_guard<std::mutex> hold(fLock);
				fUriList = list;
				fDropped = true;
				fChanged.notify_all();
			}
		}
	}

	Display* fDisplay;
	Window fWindow = None;
	std::thread fThread;
	std::atomic<bool> fQuit{false};
	std::atomic<int> fPositions{0};
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fDropped = false;
	std::string fUriList;
};
