// The X11 window's place, size and state: the size hints and the work area they keep to, moving
// into the work area once framed, showing, hiding, moving and resizing on request, the title, and
// the manager's minimized and maximized states.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "PlatWindowX11Private.h"

// Builds the size hints afresh from the stored geometry, limits and user settings, so whatever
// changes one of these has to call this again. The callers hold the display lock around it. If the
// hints can't be allocated, the window keeps the ones it had.
void PlatWindowX11::_ApplyHints()
{
	XSizeHints* hints = XAllocSizeHints();
	if (hints == nullptr)
		return;
	// The geometry under the lock its other writers (a move asked from another thread, the
	// server's reports) take; the limits are the window thread's own.
	int32_t x = 0, y = 0, width = 0, height = 0;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		x = fX;
		y = fY;
		width = fWidth;
		height = fHeight;
	}
	// Under static gravity the position names the client's own corner, not the frame's, which
	// matches what fX and fY hold.
	hints->flags = PPosition | USPosition | PWinGravity;
	hints->x = x;
	hints->y = y;
	hints->win_gravity = StaticGravity;
	int32_t minWidth = fMinWidth, maxWidth = fMaxWidth, minHeight = fMinHeight,
			maxHeight = fMaxHeight;
	// A side the user may not change gets equal limits: at width 400 both become 400, whatever
	// fMinWidth and fMaxWidth say. The cut to the work area below skips such a side, or the
	// minimum could fall under the fixed size.
	if (!fUserWidth)
		minWidth = maxWidth = width;
	if (!fUserHeight)
		minHeight = maxHeight = height;
	// A window never asks for more than the screen's work area leaves beside the manager's
	// frame, as the system's tracking sizes are cut to the work area.
	int32_t areaWidth = 0, areaHeight = 0;
	_WorkAreaForClient(&areaWidth, &areaHeight);
	if (fUserWidth && areaWidth > 0)
		minWidth = std::min(minWidth, areaWidth);
	if (fUserHeight && areaHeight > 0)
		minHeight = std::min(minHeight, areaHeight);
	// One flag covers both sides, so a limit on one alone needs a filler for the other: a minimum
	// of 300 by -1 goes out as 300 by 1. A limit of zero or less means none.
	if (minWidth > 0 || minHeight > 0) {
		hints->flags |= PMinSize;
		hints->min_width = std::max(1, minWidth);
		hints->min_height = std::max(1, minHeight);
	}
	if (maxWidth > 0 || maxHeight > 0) {
		hints->flags |= PMaxSize;
		hints->max_width = maxWidth > 0 ? maxWidth : 32767;
		hints->max_height = maxHeight > 0 ? maxHeight : 32767;
	}
	XSetWMNormalHints(fDisplay, fWindow, hints);
	XFree(hints);
}

// Starts from the whole screen, so a missing work area or frame property merely takes nothing off.
// On a 1920 by 1080 screen with a work area 1040 high and frame extents 1, 1, 30, 1 the result is
// 1918 by 1009. A huge frame can make it zero or negative, which _ApplyHints tests for.
void PlatWindowX11::_WorkAreaForClient(int32_t* width, int32_t* height)
{
	const int screen = DefaultScreen(fDisplay);
	*width = DisplayWidth(fDisplay, screen);
	*height = DisplayHeight(fDisplay, screen);
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	const Atom workArea = XInternAtom(fDisplay, "_NET_WORKAREA", False);
	if (XGetWindowProperty(fDisplay, RootWindow(fDisplay, screen), workArea, 0, 4, False,
			XA_CARDINAL, &type, &format, &count, &after, &data)
			== Success
		&& data != nullptr && format == 32 && count >= 4) {
		// Xlib hands out 32-bit property items as an array of long, even where a long has 64 bits.
		const long* area = (const long*)data;
		*width = (int32_t)std::min<long>(*width, area[2]);
		*height = (int32_t)std::min<long>(*height, area[3]);
	}
	if (data != nullptr)
		XFree(data);
	// The first buffer is freed by now; a failed second call must not leave its pointer to be
	// freed again.
	data = nullptr;
	if (XGetWindowProperty(fDisplay, fWindow, fFrameExtentsAtom, 0, 4, False, XA_CARDINAL, &type,
			&format, &count, &after, &data)
			== Success
		&& data != nullptr && format == 32 && count >= 4) {
		const long* extents = (const long*)data;
		*width -= (int32_t)(extents[0] + extents[1]);
		*height -= (int32_t)(extents[2] + extents[3]);
	}
	if (data != nullptr)
		XFree(data);
}

void PlatWindowX11::_KeepOnScreen()
{
	const int screen = DefaultScreen(fDisplay);
	long area[4] = {0, 0, DisplayWidth(fDisplay, screen), DisplayHeight(fDisplay, screen)};
	long extents[4] = {0, 0, 0, 0};
	// Leaves the values alone when the property is missing or short, so the defaults above stand:
	// the whole screen, and no frame.
	auto read = [this](Window window, Atom atom, long* values) {
		Atom type = 0;
		int format = 0;
		unsigned long count = 0, after = 0;
		unsigned char* data = nullptr;
		const bool found = XGetWindowProperty(fDisplay, window, atom, 0, 4, False, XA_CARDINAL,
							   &type, &format, &count, &after, &data)
				== Success
			&& data != nullptr && format == 32 && count >= 4;
		if (found)
			memcpy(values, data, 4 * sizeof(long));
		if (data != nullptr)
			XFree(data);
	};
	read(RootWindow(fDisplay, screen), XInternAtom(fDisplay, "_NET_WORKAREA", False), area);
	read(fWindow, fFrameExtentsAtom, extents);
	int x = 0, y = 0;
	Window child;
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(fDisplay, fWindow, &attributes))
		return;
	// A managed window usually sits inside the manager's frame, so its attributes give a place
	// relative to that frame; the place on the screen has to be translated.
	XTranslateCoordinates(fDisplay, fWindow, fRoot, 0, 0, &x, &y, &child);
	int32_t width = attributes.width, height = attributes.height;
	const long roomWidth = area[2] - extents[0] - extents[1];
	const long roomHeight = area[3] - extents[2] - extents[3];
	if (fUserWidth && width > roomWidth && roomWidth > 0)
		width = (int32_t)roomWidth;
	if (fUserHeight && height > roomHeight && roomHeight > 0)
		height = (int32_t)roomHeight;
	long left = x - extents[0], top = y - extents[2];
	// The outer maximum wins, so a frame too large for the area keeps its left and top edges in
	// view. For an area 1920 wide from 0, borders of 1 and a client 800 wide at x 1500, left goes
	// from 1499 to 1118 and the client lands at 1119.
	left = std::max(area[0], std::min(left, area[0] + area[2] - (width + extents[0] + extents[1])));
	top = std::max(area[1], std::min(top, area[1] + area[3] - (height + extents[2] + extents[3])));
	const int newX = (int)(left + extents[0]), newY = (int)(top + extents[2]);
	if (newX == x && newY == y && width == attributes.width && height == attributes.height)
		return;
	// The manager places the frame by the client's position under the static gravity.
	XMoveResizeWindow(fDisplay, fWindow, newX, newY, (unsigned)width, (unsigned)height);
	XFlush(fDisplay);
}

// The window manager minimized, restored or maximized the window.
void PlatWindowX11::_StateChanged()
{
	// A property that is missing or can't be read counts as not minimized or not maximized.
	bool minimized = false;
	bool maximized = false;
	Atom type;
	int format;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	XLockDisplay(fDisplay);
	if (XGetWindowProperty(fDisplay, fWindow, fWMStateAtom, 0, 2, False, AnyPropertyType, &type,
			&format, &count, &after, &data)
			== Success
		&& data != nullptr) {
		minimized = format == 32 && count >= 1 && ((long*)data)[0] == IconicState;
		XFree(data);
	}
	data = nullptr;
	if (XGetWindowProperty(fDisplay, fWindow, fNetStateAtom, 0, 32, False, XA_ATOM, &type, &format,
			&count, &after, &data)
			== Success
		&& data != nullptr) {
		int found = 0;
		for (unsigned long i = 0; i < count && format == 32; i++) {
			Atom state = ((Atom*)data)[i];
			// Both atoms must be present: a window maximized in one direction only does not count
			// as maximized.
			found += state == fMaximizedAtoms[0] || state == fMaximizedAtoms[1] ? 1 : 0;
		}
		maximized = found == 2;
		XFree(data);
	}
	_UnlockDisplay();
	PlatEvent out;
	// The properties also change for other reasons, so an event goes out only when the value
	// differs from the last one known. One call can deliver both events.
	if (minimized != fMinimized.load()) {
		fMinimized.store(minimized);
		out.type = kPlatEventMinimized;
		out.active = minimized ? 1 : 0;
		_Deliver(out);
	}
	if (maximized != fMaximized) {
		fMaximized = maximized;
		out.type = kPlatEventZoomed;
		out.active = maximized ? 1 : 0;
		_Deliver(out);
	}
}

void PlatWindowX11::Show(bool activate)
{
	// Set at once on the calling thread, so IsVisible tells what was last asked for, not whether
	// the server has mapped the window yet.
	fVisible.store(true);
	_Queue([this, activate] {
		XLockDisplay(fDisplay);
		XMapRaised(fDisplay, fWindow);
		if (activate)
			XSetInputFocus(fDisplay, fWindow, RevertToParent, CurrentTime);
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::Hide()
{
	fVisible.store(false);
	_Queue([this] {
		XLockDisplay(fDisplay);
		XUnmapWindow(fDisplay, fWindow);
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::Activate()
{
	_Queue([this] {
		XLockDisplay(fDisplay);
		XRaiseWindow(fDisplay, fWindow);
		// The server refuses the focus to a window that isn't viewable, so this waits for fMapped,
		// which MapNotify sets.
		if (fMapped)
			XSetInputFocus(fDisplay, fWindow, RevertToParent, CurrentTime);
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::MoveClientTo(int32_t x, int32_t y)
{
	{
		// Stored before the request runs, so GetClientGeometry gives the new place at once. The
		// next ConfigureNotify overwrites it with where the window really is, and the moved event
		// comes from there.
		std::lock_guard<std::mutex> lock(fMutex);
		fX = x;
		fY = y;
	}
	_Queue([this, x, y] {
		XLockDisplay(fDisplay);
		XMoveWindow(fDisplay, fWindow, x, y);
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::ResizeClientTo(int32_t width, int32_t height)
{
	// X rejects a window with a zero side.
	width = std::max(1, width);
	height = std::max(1, height);
	_Queue([this, width, height] {
		bool same;
		XLockDisplay(fDisplay);
		{
			std::lock_guard<std::mutex> lock(fMutex);
			// Compared before the new size is stored. If 800 by 600 is asked for twice before the
			// server answers, the second request already finds it here and reports it itself.
			same = fWidth == width && fHeight == height;
			fWidth = width;
			fHeight = height;
		}
		// Comes after the size is stored and before the resize: for a side the user may not
		// change, the hints must already allow the new size when the manager sees the request.
		_ApplyHints();
		XResizeWindow(fDisplay, fWindow, (unsigned)width, (unsigned)height);
		XFlush(fDisplay);
		_UnlockDisplay();
		// A window already at this size (or asked for it already) gets no new size from the
		// server, so the answer to this request is given here, as a headless window gives it: its
		// owner takes the next size report for its request's.
		if (same)
			_ReportSize(width, height);
	});
}

void PlatWindowX11::_ReportSize(int32_t width, int32_t height)
{
	// Remembered so that a ConfigureNotify with this same size, such as one for a mere move, does
	// not report it again.
	fReportedWidth = width;
	fReportedHeight = height;
	PlatEvent out;
	out.type = kPlatEventResized;
	out.width = width;
	out.height = height;
	_Deliver(out);
}

// Reads all four values under one lock, so they belong together. Null pointers are skipped, and
// after the window has ended the outputs stay untouched.
bool PlatWindowX11::GetClientGeometry(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fEnded)
		return false;
	if (x != nullptr)
		*x = fX;
	if (y != nullptr)
		*y = fY;
	if (width != nullptr)
		*width = fWidth;
	if (height != nullptr)
		*height = fHeight;
	return true;
}

void PlatWindowX11::SetTitle(const char* title)
{
	// A copy, since the queued work may run after the caller's string is gone. Null gives an empty
	// title.
	std::string text = title != nullptr ? title : "";
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// GetTitle reads this copy, cut to 1023 bytes; the window itself gets the whole text.
		snprintf(fTitle, sizeof(fTitle), "%s", text.c_str());
	}
	_Queue([this, text] {
		XLockDisplay(fDisplay);
		XStoreName(fDisplay, fWindow, text.c_str());
		// XStoreName sets the older WM_NAME property, which is not marked as UTF-8; this one
		// carries the encoding for managers that know it.
		XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_NAME", False),
			XInternAtom(fDisplay, "UTF8_STRING", False), 8, PropModeReplace,
			(const unsigned char*)text.c_str(), (int)text.size());
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::GetTitle(char* buffer, size_t size) const
{
	if (buffer == nullptr || size == 0)
		return;
	std::lock_guard<std::mutex> lock(fMutex);
	// Cuts the title to fit and ends it with a null: a buffer of 8 gets seven bytes.
	snprintf(buffer, size, "%s", fTitle);
}

void PlatWindowX11::SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
	int32_t maxHeight)
{
	_Queue([this, minWidth, minHeight, maxWidth, maxHeight] {
		// Written in the queued work, as the limits are read without fMutex in _ApplyHints. New
		// limits change only the hints; no resize is asked for here.
		fMinWidth = minWidth;
		fMinHeight = minHeight;
		fMaxWidth = maxWidth;
		fMaxHeight = maxHeight;
		XLockDisplay(fDisplay);
		_ApplyHints();
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::SetUserChanges(bool move, bool width, bool height)
{
	_Queue([this, move, width, height] {
		fUserMove = move;
		// Turning a side off pins it at its current size through the hints; turning it on again
		// brings back the stored limits.
		fUserWidth = width;
		fUserHeight = height;
		XLockDisplay(fDisplay);
		_ApplyHints();
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}
