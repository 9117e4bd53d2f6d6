// A test's X server driven through XTest: pointer moves, button clicks and keys. Each action
// returns once the window it watches and an open popup menu have handled it and show it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/PPoint.h"
#include "platform/PlatWindowX11.h"
#include "support/Wait.h"
#include "support/X11Idle.h"
#include "ui/core/UIWindow.h"

struct XServer {
	explicit XServer(const char* name) : display(XOpenDisplay(name)) {}
	~XServer()
	{
		if (display != nullptr)
			XCloseDisplay(display);
	}
	XServer(const XServer&) = delete;
	XServer& operator=(const XServer&) = delete;

	// The window whose idle the actions wait for; null for none.
	void Watch(UIWindow* window) { watched = window; }
	// Shows the window and watches it; true once the server shows it and it has painted.
	testing::AssertionResult Show(UIWindow* window)
	{
		window->Show();
		return WaitShown(window);
	}
	// Watches a window shown by other means; true once the server shows it and it has painted.
	testing::AssertionResult WaitShown(UIWindow* window)
	{
		Watch(window);
		void* connection = nullptr;
		unsigned long id = 0;
		if (!PlatX11WindowHandles(window->NativeWindow(), &connection, &id))
			return testing::AssertionFailure() << "the window is not on the X server";
		testing::AssertionResult mapped = WaitUntil([&] {
			XWindowAttributes attributes;
			return XGetWindowAttributes(display, (Window)id, &attributes)
				&& attributes.map_state == IsViewable;
		});
		if (!mapped)
			return mapped << ": the window was not mapped";
		return Idle(window);
	}

	void MoveTo(PPoint p)
	{
		XTestFakeMotionEvent(display, -1, (int)p.x, (int)p.y, 0);
		Settle();
	}
	void Button(unsigned int button)
	{
		XTestFakeButtonEvent(display, button, True, 0);
		XTestFakeButtonEvent(display, button, False, 0);
		Settle();
	}
	// A press and a release apart, for drags.
	void Down(unsigned int button)
	{
		XTestFakeButtonEvent(display, button, True, 0);
		Settle();
	}
	void Up(unsigned int button)
	{
		XTestFakeButtonEvent(display, button, False, 0);
		Settle();
	}
	// A move, then a press and its release at once: a press that opens a menu finds the
	// pointer free for the menu's grab.
	void Click(PPoint p, unsigned int button = 1)
	{
		MoveTo(p);
		Button(button);
	}
	void Key(KeySym sym)
	{
		const KeyCode code = XKeysymToKeycode(display, sym);
		XTestFakeKeyEvent(display, code, True, 0);
		XTestFakeKeyEvent(display, code, False, 0);
		Settle();
	}

	// Waits until the window has handled what it was sent so far and shows it.
	testing::AssertionResult Idle(UIWindow* window)
	{
		void* connection = nullptr;
		unsigned long id = 0;
		if (!PlatX11WindowHandles(window->NativeWindow(), &connection, &id))
			return testing::AssertionFailure() << "the window is not on the X server";
		return WaitForX11WindowIdle(display, (Window)id);
	}

	// Waits until the open menu and then the watched window have handled the input so far:
	// what a menu chose reaches the window after the menu is done.
	void Settle()
	{
		EXPECT_TRUE(WaitForX11MenuIdle(display));
		if (watched != nullptr) {
			EXPECT_TRUE(Idle(watched));
		}
	}

	Display* display;
	UIWindow* watched = nullptr;
};
