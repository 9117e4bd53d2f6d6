// The CLIPBOARD selection served and read on a display connection of its own.
#include "UIX11Clipboard.h"

#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include "platform/PlatX11Messages.h"

// Runs an X11 clipboard on a private display connection, with one thread that both serves this
// program's text and fetches other programs' text. SetText and GetText never touch the display:
// they set flags under fLock and wake the thread, which acts on them in _Serve. A read travels
// back through fReadText, fReadOk and fReadDone, announced on fChanged. Once the thread starts, it
// alone uses the connection until the destructor has joined it.
UIX11Clipboard::UIX11Clipboard(const char* displayName)
{
	fDisplay = XOpenDisplay(displayName);
	if (fDisplay == nullptr)
		return;
	fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
	fClipboard = XInternAtom(fDisplay, "CLIPBOARD", False);
	fUtf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	fTargets = XInternAtom(fDisplay, "TARGETS", False);
	fProperty = XInternAtom(fDisplay, "MELVANTA_CLIPBOARD", False);
	XSelectInput(fDisplay, fWindow, PropertyChangeMask);
	XFlush(fDisplay);
	// Without a pipe both ends stay -1, and _Serve polls in 10 ms steps instead of sleeping until
	// woken.
	if (pipe2(fWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
		fWakePipe[0] = fWakePipe[1] = -1;
	fThread = std::thread([this] { _Serve(); });
}

UIX11Clipboard::~UIX11Clipboard()
{
	if (fDisplay == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(fLock);
		fQuit = true;
	}
	_Wake();
	// The join must come before the pipe and display are closed, since the thread uses both until
	// it sees fQuit.
	fThread.join();
	for (int& fd : fWakePipe) {
		if (fd >= 0)
			close(fd);
	}
	XDestroyWindow(fDisplay, fWindow);
	XCloseDisplay(fDisplay);
}

void UIX11Clipboard::_Wake()
{
	if (fWakePipe[1] >= 0) {
		const char byte = 1;
		(void)!write(fWakePipe[1], &byte, 1);
	}
}

void UIX11Clipboard::SetText(const std::string& text)
{
	if (fDisplay == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(fLock);
		fText = text;
		fOwnRequested = true;
	}
	_Wake();
}

bool UIX11Clipboard::GetText(std::string* text)
{
	if (fDisplay == nullptr || text == nullptr)
		return false;
	std::unique_lock<std::mutex> hold(fLock);
	// The thread has not yet claimed the selection for the latest SetText, so asking the server
	// now could return the previous owner's text.
	if (fOwnRequested) {
		*text = fText;
		return true;
	}
	fReadRequested = true;
	fReadDone = false;
	_Wake();
	// Waiting releases fLock, which _Serve needs to see the request and store the result.
	const bool answered = fChanged.wait_for(hold, std::chrono::milliseconds(kAnswerMilliseconds),
		[this] { return fReadDone; });
	fReadRequested = false;
	if (!answered || !fReadOk)
		return false;
	*text = fReadText;
	return true;
}

void UIX11Clipboard::_Answer(const XSelectionRequestEvent& request)
{
	XEvent reply = PlatX11SelectionReply(request);
	// Older clients may send no property; by X convention the target atom then names it.
	const Atom property = request.property != None ? request.property : request.target;
	std::string text;
	bool owner;
	{
		// Copies the state so that the X calls below run without holding fLock.
		std::lock_guard<std::mutex> hold(fLock);
		text = fText;
		owner = fOwner;
	}
	if (owner && request.selection == fClipboard) {
		if (request.target == fTargets) {
			const Atom targets[] = {fTargets, fUtf8, XA_STRING};
			XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
				(const unsigned char*)targets, 3);
			reply.xselection.property = property;
		} else if (request.target == fUtf8 || request.target == XA_STRING) {
			XChangeProperty(fDisplay, request.requestor, property, request.target, 8,
				PropModeReplace, (const unsigned char*)text.data(), (int)text.size());
			reply.xselection.property = property;
		}
	}
	XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
}

void UIX11Clipboard::_Serve()
{
	bool reading = false;
	for (;;) {
		{
			std::unique_lock<std::mutex> hold(fLock);
			if (fQuit)
				return;
			if (fOwnRequested) {
				fOwnRequested = false;
				XSetSelectionOwner(fDisplay, fClipboard, fWindow, CurrentTime);
				// XSetSelectionOwner returns no useful result, so ownership is confirmed by asking
				// the server.
				fOwner = XGetSelectionOwner(fDisplay, fClipboard) == fWindow;
			}
			// Starts one conversion per request: reading blocks a second while an answer is due,
			// and fReadDone blocks one before the waiting caller wakes.
			if (fReadRequested && !reading && !fReadDone) {
				// The server knows who owns the clipboard now; our own flag may lag behind.
				fOwner = XGetSelectionOwner(fDisplay, fClipboard) == fWindow;
				if (fOwner) {
					fReadText = fText;
					fReadOk = true;
					fReadDone = true;
					fChanged.notify_all();
				} else {
					reading = true;
					XConvertSelection(fDisplay, fClipboard, fUtf8, fProperty, fWindow, CurrentTime);
				}
			}
			// A caller that timed out has withdrawn its request, so the next GetText can start a
			// new conversion.
			if (!fReadRequested)
				reading = false;
		}
		XFlush(fDisplay);
		// Events already queued inside Xlib would not make the socket readable, so poll is reached
		// only when none are pending.
		if (XPending(fDisplay) == 0) {
			// Asleep until the server sends or the editor asks (SetText, GetText, the end).
			pollfd fds[2] = {{ConnectionNumber(fDisplay), POLLIN, 0}, {fWakePipe[0], POLLIN, 0}};
			const bool waking = fWakePipe[0] >= 0;
			(void)poll(fds, waking ? 2 : 1, waking ? -1 : 10);
			if (waking && (fds[1].revents & POLLIN) != 0) {
				char buffer[64];
				// Empties the non-blocking pipe, so several wakes cost one pass through the loop.
				while (read(fWakePipe[0], buffer, sizeof(buffer)) > 0) {
				}
			}
			continue;
		}
		XEvent event;
		XNextEvent(fDisplay, &event);
		if (event.type == SelectionRequest)
			_Answer(event.xselectionrequest);
		else if (event.type == SelectionClear && event.xselectionclear.selection == fClipboard) {
			std::lock_guard<std::mutex> hold(fLock);
			fOwner = false;
		} else if (event.type == SelectionNotify && event.xselection.requestor == fWindow) {
			std::string text;
			bool ok = false;
			if (event.xselection.property != None) {
				Atom type = None;
				int format = 0;
				unsigned long count = 0, after = 0;
				unsigned char* data = nullptr;
				// The length counts 32-bit units: 1048576 / 4 = 262144 units, or 1 MiB. Longer
				// text leaves after above zero and fails the read rather than being cut short.
				if (XGetWindowProperty(fDisplay, fWindow, event.xselection.property, 0,
						kMaxTextBytes / 4, True, AnyPropertyType, &type, &format, &count, &after,
						&data)
						== Success
					&& data != nullptr && format == 8 && after == 0) {
					text.assign((const char*)data, strnlen((const char*)data, count));
					ok = true;
				}
				if (data != nullptr)
					XFree(data);
			}
			std::lock_guard<std::mutex> hold(fLock);
			reading = false;
			// An answer arriving after the caller gave up is dropped.
			if (fReadRequested) {
				fReadText = text;
				fReadOk = ok;
				fReadDone = true;
				fChanged.notify_all();
			}
		}
	}
}
