// Tests on the X server take turns: real input through XTest moves its one pointer and keyboard,
// and some tests count the server's windows. The turn is an X selection owned by a window of the
// test holding it; a waiting test makes no window, taking the turn is made atomic with a short
// server grab, and a test that ends or dies gives it back with its connection.
#pragma once

#include <chrono>
#include <thread>

#include <X11/Xlib.h>

class X11InputLock {
public:
	explicit X11InputLock(const char* displayName) : fDisplay(XOpenDisplay(displayName))
	{
		if (fDisplay == nullptr)
			return;
		fTurn = XInternAtom(fDisplay, "MELVANTA_TEST_X11_TURN", False);
		// Bounded so that a stuck holder fails the waiting test instead of hanging it.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(200);
		while (std::chrono::steady_clock::now() < deadline) {
			XGrabServer(fDisplay);
			const bool free = XGetSelectionOwner(fDisplay, fTurn) == None;
			if (free) {
				fWindow =
					XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
				XSetSelectionOwner(fDisplay, fTurn, fWindow, CurrentTime);
			}
			XUngrabServer(fDisplay);
			XSync(fDisplay, False);
			if (free && XGetSelectionOwner(fDisplay, fTurn) == fWindow) {
				fHeld = true;
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}
	~X11InputLock()
	{
		if (fDisplay == nullptr)
			return;
		if (fWindow != None)
			XDestroyWindow(fDisplay, fWindow);
		XCloseDisplay(fDisplay);
	}
	X11InputLock(const X11InputLock&) = delete;
	X11InputLock& operator=(const X11InputLock&) = delete;

	bool IsHeld() const { return fHeld; }

private:
	Display* fDisplay;
	Window fWindow = None;
	Atom fTurn = None;
	bool fHeld = false;
};
