// The X11 window's events on its thread: each X event turned into window events, a step for
// each group (pointer, keys, client messages, the window's state, its place and the areas to
// paint), the files dropped from other programs, the close and idle requests a loop on the
// window thread lets through, and the answers to idle requests.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "PlatWindowX11Private.h"

namespace {

// Milliseconds within which a second press of the same button is a double click.
constexpr Time kDoubleClickTime = 400;

uint32_t ButtonBit(unsigned int button)
{
	switch (button) {
		case Button1:
			return kPlatButtonLeft;
		case Button2:
			return kPlatButtonMiddle;
		case Button3:
			return kPlatButtonRight;
		default:
			return 0;
	}
}

// Paths one a line into text; paths holding a line break, and those beyond its room, stay out.
void PathLines(const std::vector<std::string>& paths, char* text, size_t size)
{
	size_t used = 0;
	for (const std::string& path : paths) {
		if (path.empty() || path.find('\n') != std::string::npos)
			continue;
		const size_t needed = path.size() + (used > 0 ? 1 : 0);
		if (used + needed >= size)
			break;
		if (used > 0)
			text[used++] = '\n';
		memcpy(text + used, path.data(), path.size());
		used += path.size();
	}
	text[used] = '\0';
}

}  // namespace

void PlatWindowX11::_HandleEvent(XEvent& event)
{
	if (fXdnd != nullptr && fXdnd->HandleEvent(event))
		return;
	switch (event.type) {
		case ButtonPress:
		case ButtonRelease:
		case MotionNotify:
		case LeaveNotify:
			_PointerEvent(event);
			break;
		case KeyPress:
		case KeyRelease:
		case MappingNotify:
			_KeyboardEvent(event);
			break;
		case ClientMessage:
			_ClientMessage(event.xclient);
			break;
		case FocusIn:
		case FocusOut:
		case PropertyNotify:
		case MapNotify:
		case UnmapNotify:
			_WindowStateEvent(event);
			break;
		case Expose:
		case ConfigureNotify:
			_ConfigureOrExpose(event);
			break;
		default:
			break;
	}
}

// Presses, releases, the wheel, moves (the queued ones taken together) and leaving the window.
void PlatWindowX11::_PointerEvent(XEvent& event)
{
	PlatEvent out;
	switch (event.type) {
		case ButtonPress: {
			unsigned int button = event.xbutton.button;
			if (button == Button4 || button == Button5) {
				out.type = kPlatEventWheel;
				out.x = event.xbutton.x_root;
				out.y = event.xbutton.y_root;
				out.delta = button == Button4 ? 120 : -120;
			} else if (ButtonBit(button) != 0) {
				out.type = kPlatEventMouseDown;
				out.x = event.xbutton.x;
				out.y = event.xbutton.y;
				out.buttons = ButtonsFromState(event.xbutton.state) | ButtonBit(button);
				out.clicks =
					button == fLastButton && event.xbutton.time - fLastPressTime < kDoubleClickTime
					? 2
					: 1;
				fLastButton = out.clicks == 2 ? 0 : button;
				fLastPressTime = event.xbutton.time;
			} else {
				break;
			}
			if (event.xbutton.state & ShiftMask)
				out.modifiers |= kPlatModShift;
			if (event.xbutton.state & ControlMask)
				out.modifiers |= kPlatModControl;
			_Deliver(out);
			break;
		}
		case ButtonRelease:
			if (ButtonBit(event.xbutton.button) == 0)
				break;
			out.type = kPlatEventMouseUp;
			out.x = event.xbutton.x;
			out.y = event.xbutton.y;
			_Deliver(out);
			break;
		case MotionNotify: {
			XEvent next;
			XLockDisplay(fDisplay);
			while (XCheckTypedWindowEvent(fDisplay, fWindow, MotionNotify, &next))
				event = next;
			_UnlockDisplay();
			out.type = kPlatEventMouseMoved;
			out.x = event.xmotion.x;
			out.y = event.xmotion.y;
			out.buttons = ButtonsFromState(event.xmotion.state);
			_Deliver(out);
			break;
		}
		case LeaveNotify:
			if (event.xcrossing.mode == NotifyNormal
				&& ButtonsFromState(event.xcrossing.state) == 0) {
				out.type = kPlatEventMouseMoved;
				out.x = -8192;
				out.y = -8192;
				_Deliver(out);
			}
			break;
		default:
			break;
	}
}

// Presses and releases of keys (a repeat's release left out), and a new keyboard mapping.
void PlatWindowX11::_KeyboardEvent(XEvent& event)
{
	switch (event.type) {
		case KeyPress:
			_KeyEvent(event.xkey, true);
			break;
		case KeyRelease: {
			// A release followed at once by a press of the same key is the keyboard's repeat.
			XLockDisplay(fDisplay);
			bool repeat = false;
			if (XEventsQueued(fDisplay, QueuedAfterReading) > 0) {
				XEvent next;
				XPeekEvent(fDisplay, &next);
				repeat = next.type == KeyPress && next.xkey.keycode == event.xkey.keycode
					&& next.xkey.time == event.xkey.time;
			}
			_UnlockDisplay();
			if (!repeat)
				_KeyEvent(event.xkey, false);
			break;
		}
		case MappingNotify:
			// Another client changed the keyboard: key codes must be looked up anew.
			XLockDisplay(fDisplay);
			XRefreshKeyboardMapping(&event.xmapping);
			_UnlockDisplay();
			break;
		default:
			break;
	}
}

// An idle request, or the manager's request to close the window.
void PlatWindowX11::_ClientMessage(const XClientMessageEvent& message)
{
	PlatEvent out;
	if (message.message_type == fIdleAtom) {
		out.type = kPlatEventIdleRequest;
		out.code = (int32_t)message.data.l[0];
		_Deliver(out);
	} else if ((Atom)message.data.l[0] == fDeleteAtom) {
		out.type = kPlatEventClose;
		_Deliver(out);
	}
}

// The focus, the manager's state and frame, and whether the window is mapped.
void PlatWindowX11::_WindowStateEvent(const XEvent& event)
{
	PlatEvent out;
	switch (event.type) {
		case FocusIn:
		case FocusOut:
			if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
				break;
			fActive.store(event.type == FocusIn);
			if (fIC != nullptr) {
				if (event.type == FocusIn)
					XSetICFocus(fIC);
				else
					XUnsetICFocus(fIC);
			}
			out.type = kPlatEventActivated;
			out.active = event.type == FocusIn ? 1 : 0;
			_Deliver(out);
			break;
		case PropertyNotify:
			if (event.xproperty.atom == fWMStateAtom || event.xproperty.atom == fNetStateAtom)
				_StateChanged();
			// The manager's frame is known now: the smallest size is cut to what it leaves.
			if (event.xproperty.atom == fFrameExtentsAtom) {
				XLockDisplay(fDisplay);
				_ApplyHints();
				if (!fKeptOnScreen) {
					fKeptOnScreen = true;
					_KeepOnScreen();
				}
				XUnlockDisplay(fDisplay);
			}
			break;
		case MapNotify:
			fMapped = true;
			break;
		case UnmapNotify:
			fMapped = false;
			break;
		default:
			break;
	}
}

// An area to paint again, or the window's new place and size.
void PlatWindowX11::_ConfigureOrExpose(const XEvent& event)
{
	if (event.type == Expose) {
		InvalidateNative(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
			event.xexpose.y + event.xexpose.height);
		return;
	}
	if (event.type != ConfigureNotify)
		return;
	int x = 0, y = 0;
	Window child;
	XLockDisplay(fDisplay);
	XTranslateCoordinates(fDisplay, fWindow, fRoot, 0, 0, &x, &y, &child);
	_UnlockDisplay();
	const int32_t width = event.xconfigure.width;
	const int32_t height = event.xconfigure.height;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fX = x;
		fY = y;
		fWidth = width;
		fHeight = height;
	}
	if (width != fReportedWidth || height != fReportedHeight)
		_ReportSize(width, height);
	if (x != fReportedX || y != fReportedY) {
		fReportedX = x;
		fReportedY = y;
		PlatEvent moved;
		moved.type = kPlatEventMoved;
		moved.x = x;
		moved.y = y;
		_Deliver(moved);
	}
}

void PlatWindowX11::XdndMoved(int32_t x, int32_t y, const std::vector<std::string>* paths)
{
	PlatEvent out;
	out.type = kPlatEventDragMoved;
	out.x = x;
	out.y = y;
	out.buttons = kPlatButtonLeft;
	if (paths != nullptr) {
		out.active = 1;
		PathLines(*paths, out.text, sizeof(out.text));
	}
	_Deliver(out);
}

void PlatWindowX11::XdndLeft()
{
	PlatEvent out;
	out.type = kPlatEventDragLeft;
	_Deliver(out);
}

void PlatWindowX11::XdndDropped(int32_t x, int32_t y, const std::vector<std::string>& paths)
{
	PlatEvent out;
	out.type = kPlatEventDrop;
	out.x = x;
	out.y = y;
	PathLines(paths, out.text, sizeof(out.text));
	_Deliver(out);
}

void PlatWindowX11::DeliverCloseRequests()
{
	if (!IsWindowThread() || fDisplay == nullptr)
		return;
	if (fHandlingEvent)
		_ServeLoopIdleRequests(false);
	auto isCloseRequest = [](Display*, XEvent* event, XPointer argument) -> Bool {
		const PlatWindowX11* window = reinterpret_cast<const PlatWindowX11*>(argument);
		return event->type == ClientMessage && event->xclient.window == window->fWindow
			&& event->xclient.message_type != window->fIdleAtom
			&& (Atom)event->xclient.data.l[0] == window->fDeleteAtom;
	};
	for (;;) {
		XEvent event;
		XLockDisplay(fDisplay);
		const Bool found = XCheckIfEvent(fDisplay, &event, isCloseRequest, (XPointer)this);
		_UnlockDisplay();
		if (!found)
			return;
		PlatEvent out;
		out.type = kPlatEventClose;
		_Deliver(out);
	}
}

void PlatWindowX11::_ServeLoopIdleRequests(bool pointerLoop) const
{
	// A request is answered once the loop has read the pointer after it came, and has done with
	// that reading what it does (it reads again, or lets the close requests through).
	const bool readsPointer = pointerLoop || fPointerReadings != fReadingsAtLastDelivery;
	if (!pointerLoop)
		fReadingsAtLastDelivery = fPointerReadings;
	size_t kept = 0;
	for (const LoopIdleRequest& request : fLoopIdleRequests) {
		if (!readsPointer || fPointerReadings > request.readings)
			_PublishIdleAnswer(request.code);
		else
			fLoopIdleRequests[kept++] = request;
	}
	fLoopIdleRequests.resize(kept);
	auto isIdleRequest = [](Display*, XEvent* event, XPointer argument) -> Bool {
		const PlatWindowX11* window = reinterpret_cast<const PlatWindowX11*>(argument);
		return event->type == ClientMessage && event->xclient.window == window->fWindow
			&& event->xclient.message_type == window->fIdleAtom;
	};
	for (;;) {
		XEvent event;
		XLockDisplay(fDisplay);
		const Bool found = XCheckIfEvent(fDisplay, &event, isIdleRequest, (XPointer)this);
		XUnlockDisplay(fDisplay);
		if (!found)
			return;
		fLoopIdleRequests.push_back({(int32_t)event.xclient.data.l[0], fPointerReadings});
	}
}

void PlatWindowX11::PostUserEvent(int32_t code)
{
	_Queue([this, code] {
		PlatEvent event;
		event.type = kPlatEventUser;
		event.code = code;
		_Deliver(event);
	});
}

void PlatWindowX11::AnswerIdleRequest(int32_t code)
{
	// Behind the paint that InvalidateNative queued, so that the answer follows the picture.
	_Queue([this, code] {
		_PaintPending();
		_PublishIdleAnswer(code);
	});
}

void PlatWindowX11::_PublishIdleAnswer(int32_t code) const
{
	if (code <= fIdleAnswerShown)
		return;
	fIdleAnswerShown = code;
	const long value = code;
	XLockDisplay(fDisplay);
	XChangeProperty(fDisplay, fWindow, fIdleAtom, XA_CARDINAL, 32, PropModeReplace,
		(const unsigned char*)&value, 1);
	XFlush(fDisplay);
	XUnlockDisplay(fDisplay);
}
