// The one client message the tests' own XDND peers send: written here rather than taken from
// the program's X11 helpers, so that a fault in those cannot hide in both sides of a test.
#pragma once

#include <cstring>

#include <X11/Xlib.h>

// Sends an XDND message of type from window from to window to, with the four data words after
// the sender.
inline void SendXdndTestMessage(Display* display, Window from, Window to, const char* type, long l1,
	long l2, long l3, long l4)
{
	XEvent event;
	memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.window = to;
	event.xclient.message_type = XInternAtom(display, type, False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)from;
	event.xclient.data.l[1] = l1;
	event.xclient.data.l[2] = l2;
	event.xclient.data.l[3] = l3;
	event.xclient.data.l[4] = l4;
	XSendEvent(display, to, False, NoEventMask, &event);
	XFlush(display);
}
