// A small XDND source of the tests' own: on a display connection of its own it offers a file
// URI list and drags it onto a window at a point, answering the target's data request.
#pragma once

#include <chrono>
#include <cstring>
#include <string>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "XdndTestMessage.h"

class XdndTestSource {
public:
	explicit XdndTestSource(const char* display) : fDisplay(XOpenDisplay(display))
	{
		if (fDisplay == nullptr)
			return;
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
		fSelection = XInternAtom(fDisplay, "XdndSelection", False);
		fUriList = XInternAtom(fDisplay, "text/uri-list", False);
	}
	~XdndTestSource()
	{
		if (fDisplay != nullptr) {
			XDestroyWindow(fDisplay, fWindow);
			XCloseDisplay(fDisplay);
		}
	}

	bool IsValid() const { return fDisplay != nullptr; }

	// Drags uriList over target to (x, y) of the target window and stops there, neither leaving
	// nor dropping. True once the target has answered the position.
	bool DragOver(Window target, int x, int y, const std::string& uriList)
	{
		fData = uriList;
		XSetSelectionOwner(fDisplay, fSelection, fWindow, CurrentTime);
		int rootX = 0, rootY = 0;
		Window child = None;
		XTranslateCoordinates(fDisplay, target, DefaultRootWindow(fDisplay), x, y, &rootX, &rootY,
			&child);
		Send(target, "XdndEnter", 5L << 24, (long)fUriList, 0, 0);
		Send(target, "XdndPosition", 0, ((long)rootX << 16) | rootY, CurrentTime,
			(long)XInternAtom(fDisplay, "XdndActionCopy", False));
		return WaitFor("XdndStatus", nullptr);
	}

	// Drags uriList onto target at (x, y) of the target window and drops it. True once the
	// target has finished; accepted tells what it answered.
	bool DragAndDrop(Window target, int x, int y, const std::string& uriList, bool* accepted)
	{
		if (!DragOver(target, x, y, uriList))
			return false;
		Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
		long finished[5] = {};
		if (!WaitFor("XdndFinished", finished))
			return false;
		*accepted = (finished[1] & 1) != 0;
		return true;
	}

private:
	void Send(Window to, const char* type, long l1, long l2, long l3, long l4)
	{
		SendXdndTestMessage(fDisplay, fWindow, to, type, l1, l2, l3, l4);
	}

	// Serves data requests while waiting for a client message of that type; bounded so that a
	// broken target fails the test instead of hanging it.
	bool WaitFor(const char* type, long* data)
	{
		const Atom wanted = XInternAtom(fDisplay, type, False);
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (std::chrono::steady_clock::now() < deadline) {
			if (XPending(fDisplay) == 0) {
				pollfd fd = {ConnectionNumber(fDisplay), POLLIN, 0};
				poll(&fd, 1, 50);
				continue;
			}
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (event.type == SelectionRequest) {
				const XSelectionRequestEvent& request = event.xselectionrequest;
				XEvent reply;
				memset(&reply, 0, sizeof(reply));
				reply.xselection.type = SelectionNotify;
				reply.xselection.requestor = request.requestor;
				reply.xselection.selection = request.selection;
				reply.xselection.target = request.target;
				reply.xselection.time = request.time;
				reply.xselection.property = None;
				if (request.target == fUriList) {
					XChangeProperty(fDisplay, request.requestor, request.property, fUriList, 8,
						PropModeReplace, (const unsigned char*)fData.data(), (int)fData.size());
					reply.xselection.property = request.property;
				}
				XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
				XFlush(fDisplay);
			} else if (event.type == ClientMessage && event.xclient.message_type == wanted) {
				if (data != nullptr)
					for (int i = 0; i < 5; i++)
						data[i] = event.xclient.data.l[i];
				return true;
			}
		}
		return false;
	}

	Display* fDisplay;
	Window fWindow = None;
	Atom fSelection = None;
	Atom fUriList = None;
	std::string fData;
};
