// A test's X server driven through XTest: pointer moves, button clicks and keys, each given time
// to reach the windows before the next.
#pragma once

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/PPoint.h"

struct XServer {
	explicit XServer(const char* name) : display(XOpenDisplay(name)) {}
	~XServer()
	{
		if (display != nullptr)
			XCloseDisplay(display);
	}
	void MoveTo(PPoint p)
	{
		XTestFakeMotionEvent(display, -1, (int)p.x, (int)p.y, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(120));
	}
	void Button(unsigned int button)
	{
		XTestFakeButtonEvent(display, button, True, 0);
		XTestFakeButtonEvent(display, button, False, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
	}
	// A press and a release apart, for drags.
	void Down(unsigned int button)
	{
		XTestFakeButtonEvent(display, button, True, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
	}
	void Up(unsigned int button)
	{
		XTestFakeButtonEvent(display, button, False, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
	}
	void Click(PPoint p)
	{
		MoveTo(p);
		Button(1);
	}
	void Key(KeySym sym)
	{
		const KeyCode code = XKeysymToKeycode(display, sym);
		XTestFakeKeyEvent(display, code, True, 0);
		XTestFakeKeyEvent(display, code, False, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(80));
	}
	Display* display;
};
