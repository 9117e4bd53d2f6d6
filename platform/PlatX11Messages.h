// Small X11 message builders shared by the drag and drop and clipboard code.
#pragma once

#include <X11/Xlib.h>

// Sends a 32-bit client message of the type to the window, naming from as its first word.
void PlatX11SendClientMessage(Display* display, Window to, Atom type, Window from, long l1, long l2,
	long l3, long l4);

// The SelectionNotify answering the request, refused (no property) until the caller sets one.
XEvent PlatX11SelectionReply(const XSelectionRequestEvent& request);
