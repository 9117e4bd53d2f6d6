// Keeps the tests that move the X pointer from running at the same time on one server: the
// lock is the ownership of a selection, taken atomically under a short server grab.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

class XInputLock {
public:
	// Waits up to a minute for the lock; Held() tells whether it was taken.
	explicit XInputLock(Display* display)
		: fDisplay(display)
	{
		if (fDisplay == nullptr)
			return;
		fSelection = XInternAtom(fDisplay, "MELVANTA_TEST_POINTER_LOCK", False);
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
		for (int i = 0; i < 1200 && !fHeld; i++) {
			XGrabServer(fDisplay);
			if (XGetSelectionOwner(fDisplay, fSelection) == None) {
				XSetSelectionOwner(fDisplay, fSelection, fWindow, CurrentTime);
				fHeld = XGetSelectionOwner(fDisplay, fSelection) == fWindow;
			}
			XUngrabServer(fDisplay);
			XSync(fDisplay, False);
			if (!fHeld)
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
	}
	~XInputLock()
	{
		if (fDisplay == nullptr)
			return;
		// Destroying the owner window gives the selection up.
		XDestroyWindow(fDisplay, fWindow);
		XSync(fDisplay, False);
	}
	XInputLock(const XInputLock&) = delete;
	XInputLock& operator=(const XInputLock&) = delete;

	bool Held() const { return fHeld; }

private:
	Display* fDisplay;
	Atom fSelection = None;
	Window fWindow = 0;
	bool fHeld = false;
};
