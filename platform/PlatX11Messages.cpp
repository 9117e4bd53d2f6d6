// Small X11 message builders shared by the drag and drop and clipboard code.
#include "PlatX11Messages.h"

#include <cstring>

// Builds the messages that the drag and drop and selection code send. One function fills a zeroed
// client message and sends it to a window at once; the other only prepares a selection answer,
// copying the request's identifying fields, and leaves it to the caller to set the property and
// send it.
void PlatX11SendClientMessage(Display* display, Window to, Atom type, Window from, long l1, long l2,
	long l3, long l4)
{
	XEvent event;
	memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.display = display;
	event.xclient.window = to;
	event.xclient.message_type = type;
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)from;
	event.xclient.data.l[1] = l1;
	event.xclient.data.l[2] = l2;
	event.xclient.data.l[3] = l3;
	event.xclient.data.l[4] = l4;
	XSendEvent(display, to, False, NoEventMask, &event);
}

XEvent PlatX11SelectionReply(const XSelectionRequestEvent& request)
{
	XEvent reply;
	memset(&reply, 0, sizeof(reply));
	reply.xselection.type = SelectionNotify;
	reply.xselection.requestor = request.requestor;
	reply.xselection.selection = request.selection;
	reply.xselection.target = request.target;
	reply.xselection.time = request.time;
	reply.xselection.property = None;
	return reply;
}
