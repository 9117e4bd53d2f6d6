// The XDND drag source.
#include "PlatXdndSource.h"

#include <algorithm>
#include <chrono>

#include <poll.h>

#include <X11/Xatom.h>

#include "PlatWindowX11.h"
#include "PlatX11Messages.h"

// #pragma mark - the protocol's state

void PlatXdndSourceState::Move(int32_t screenX, int32_t screenY)
{
	// After the button came up the target is fixed; a late move must not change where the drop
	// goes.
	if (fDone || fReleased)
		return;
	long version = 0;
	Window target = fLink->TargetAt(screenX, screenY, &version);
	// A window that announces a version below 3 is treated like no target, so moving onto it
	// leaves the previous one.
	if (target != None && version < kMinVersion)
		target = None;
	if (target != fTarget) {
		// Leaving also clears the waiting and pending flags, so the new target starts fresh. A
		// late status from the old window no longer matches fTarget and is ignored.
		LeaveTarget();
		if (target == None)
			return;
		fTarget = target;
		// Both sides speak the lower version: a target announcing 4 gets 4, one announcing 6 gets
		// 5.
		fVersion = std::min(version, kVersion);
		fLink->SendEnter(fTarget, fVersion);
		fLink->SendPosition(fTarget, screenX, screenY);
		fWaitingStatus = true;
		return;
	}
	if (fTarget == None)
		return;
	if (fWaitingStatus) {
		// One position at a time: the latest waits for the status of the one before.
		fMovePending = true;
		// Overwrites a point already waiting, so a slow target gets the newest position and not a
		// backlog.
		fPendingX = screenX;
		fPendingY = screenY;
		return;
	}
	fLink->SendPosition(fTarget, screenX, screenY);
	fWaitingStatus = true;
}

void PlatXdndSourceState::StatusArrived(Window from, bool accepts)
{
	if (fDone || from != fTarget || fTarget == None || fDropSent)
		return;
	fAccepts = accepts;
	fWaitingStatus = false;
	// The button came up while this status was outstanding; Release left the decision to this
	// call.
	if (fReleased) {
		_DropOrLeave();
		return;
	}
	if (fMovePending) {
		fMovePending = false;
		fLink->SendPosition(fTarget, fPendingX, fPendingY);
		fWaitingStatus = true;
	}
}

void PlatXdndSourceState::LeaveTarget()
{
	// Without a target nothing is sent and the fields are just cleared, so a repeated call is
	// harmless to the protocol.
	if (fTarget != None && !fDone)
		fLink->SendLeave(fTarget);
	fTarget = None;
	fVersion = 0;
	fWaitingStatus = false;
	fAccepts = false;
	fMovePending = false;
}

bool PlatXdndSourceState::Release()
{
	if (fDone)
		return false;
	fReleased = true;
	fMovePending = false;
	if (fTarget == None) {
		fDone = true;
		return false;
	}
	// While a status is outstanding nothing is decided here: the result is true, and StatusArrived
	// later sends the drop or the leave. With the status known, a refusal sets fDone at once and
	// the result is false.
	if (!fWaitingStatus)
		_DropOrLeave();
	return !fDone;
}

void PlatXdndSourceState::_DropOrLeave()
{
	// A sent drop does not end the drag: fDone waits for FinishedArrived or GiveUp. The target is
	// kept, because the finish is matched against it.
	if (fAccepts) {
		fLink->SendDrop(fTarget);
		fDropSent = true;
		return;
	}
	LeaveTarget();
	fDone = true;
}

void PlatXdndSourceState::FinishedArrived(Window from, bool accepted)
{
	if (fDone || !fDropSent || from != fTarget)
		return;
	// Before version 5 the finish does not say; the drop was taken.
	fAccepted = fVersion >= 5 ? accepted : true;
	fDone = true;
}

void PlatXdndSourceState::GiveUp()
{
	if (fDone)
		return;
	// A target that took the drop but never finished still gets no leave after it.
	if (!fDropSent)
		LeaveTarget();
	// fAccepted is untouched and so still false: a drop without a finish counts as not taken.
	fTarget = None;
	fDone = true;
}

// #pragma mark - the X11 source

namespace {

Atom Intern(Display* display, const char* name)
{
	return XInternAtom(display, name, False);
}

}  // namespace

PlatXdndSource::PlatXdndSource(const char* displayName) : fState(this)
{
	PlatX11Init();
	fDisplay = XOpenDisplay(displayName);
	// Without a display fActive can never become true, since Begin refuses, so the other calls
	// return before touching the connection.
	if (fDisplay == nullptr)
		return;
	// The window is never mapped. It exists to own the selection and to be the address that
	// targets send their status and finish to.
	fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
	fAware = Intern(fDisplay, "XdndAware");
	fEnter = Intern(fDisplay, "XdndEnter");
	fPosition = Intern(fDisplay, "XdndPosition");
	fStatus = Intern(fDisplay, "XdndStatus");
	fLeave = Intern(fDisplay, "XdndLeave");
	fDropAtom = Intern(fDisplay, "XdndDrop");
	fFinished = Intern(fDisplay, "XdndFinished");
	fSelection = Intern(fDisplay, "XdndSelection");
	fActionCopy = Intern(fDisplay, "XdndActionCopy");
	fUriList = Intern(fDisplay, "text/uri-list");
	fTargets = Intern(fDisplay, "TARGETS");
	XFlush(fDisplay);
}

PlatXdndSource::~PlatXdndSource()
{
	if (fDisplay == nullptr)
		return;
	XDestroyWindow(fDisplay, fWindow);
	XCloseDisplay(fDisplay);
}

bool PlatXdndSource::Begin(const std::string& uriList)
{
	std::lock_guard<std::mutex> hold(fLock);
	if (fDisplay == nullptr || uriList.empty())
		return false;
	// A new state drops everything left from the drag before, including its released and done
	// flags.
	fState = PlatXdndSourceState(this);
	fData = uriList;
	XSetSelectionOwner(fDisplay, fSelection, fWindow, CurrentTime);
	// XSetSelectionOwner reports no failure, so the owner is read back to learn whether the claim
	// succeeded.
	fActive = XGetSelectionOwner(fDisplay, fSelection) == fWindow;
	return fActive;
}

void PlatXdndSource::Move(int32_t screenX, int32_t screenY)
{
	// The lock is held through the whole call and is not recursive, so the private methods rely on
	// it and must not take it again.
	std::lock_guard<std::mutex> hold(fLock);
	if (!fActive)
		return;
	// Statuses that have arrived are handled first, so that this move can go out directly instead
	// of being held as pending.
	_Pump(0);
	fState.Move(screenX, screenY);
	XFlush(fDisplay);
}

void PlatXdndSource::Leave()
{
	std::lock_guard<std::mutex> hold(fLock);
	if (!fActive)
		return;
	_Pump(0);
	fState.LeaveTarget();
	XFlush(fDisplay);
}

bool PlatXdndSource::Drop()
{
	std::lock_guard<std::mutex> hold(fLock);
	if (!fActive)
		return false;
	_Pump(0);
	if (fState.Release()) {
		XFlush(fDisplay);
		// Bounded: a target that never answers costs the drop, not the program.
		const auto deadline =
			std::chrono::steady_clock::now() + std::chrono::milliseconds(kFinishMilliseconds);
		// The target usually fetches the list only now, so this loop must keep pumping: _Pump
		// answers its request as well as taking in the status and finish. Waits of up to 20 ms
		// keep the deadline checked.
		while (!fState.IsDone() && std::chrono::steady_clock::now() < deadline)
			_Pump(20);
		fState.GiveUp();
	}
	const bool accepted = fState.Accepted();
	_End();
	return accepted;
}

void PlatXdndSource::Cancel()
{
	std::lock_guard<std::mutex> hold(fLock);
	if (!fActive)
		return;
	_Pump(0);
	fState.GiveUp();
	_End();
}

// Gives up the selection before the list is cleared. Clearing fActive makes _Answer refuse
// requests that come in after the drag.
void PlatXdndSource::_End()
{
	XSetSelectionOwner(fDisplay, fSelection, None, CurrentTime);
	XFlush(fDisplay);
	fData.clear();
	fActive = false;
}

void PlatXdndSource::_Pump(int32_t waitMilliseconds)
{
	// Polls only when Xlib has no event queued: events already read from the socket would not wake
	// the poll. XPending also flushes the output, so the peer has the requests before the wait
	// begins.
	if (XPending(fDisplay) == 0 && waitMilliseconds > 0) {
		pollfd fd = {ConnectionNumber(fDisplay), POLLIN, 0};
		(void)poll(&fd, 1, waitMilliseconds);
	}
	// Bounded, so that a peer that keeps sending cannot hold the drag here.
	for (int32_t handled = 0; handled < kMaxEventsPerPump && XPending(fDisplay) > 0; handled++) {
		XEvent event;
		XNextEvent(fDisplay, &event);
		if (event.type == SelectionRequest) {
			_Answer(event.xselectionrequest);
			continue;
		}
		if (event.type != ClientMessage || event.xclient.format != 32)
			continue;
		const XClientMessageEvent& message = event.xclient;
		// Both answers name the target window in their first word; the state compares it with its
		// own target and ignores strangers.
		const Window from = (Window)message.data.l[0];
		if (message.message_type == fStatus)
			fState.StatusArrived(from, (message.data.l[1] & 1) != 0);
		else if (message.message_type == fFinished)
			fState.FinishedArrived(from, (message.data.l[1] & 1) != 0);
	}
	XFlush(fDisplay);
}

void PlatXdndSource::_Answer(const XSelectionRequestEvent& request)
{
	XEvent reply = PlatX11SelectionReply(request);
	// Older requestors may leave the property out; by the ICCCM convention the target atom then
	// names it.
	const Atom property = request.property != None ? request.property : request.target;
	if (fActive && request.selection == fSelection && request.owner == fWindow) {
		if (request.target == fTargets) {
			const Atom targets[] = {fTargets, fUriList};
			XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
				(const unsigned char*)targets, 2);
			// Setting the property turns the prepared refusal into a success, so it follows the
			// write of the data.
			reply.xselection.property = property;
		} else if (request.target == fUriList) {
			// Exactly the list: its size follows the path, with no block of a fixed size.
			XChangeProperty(fDisplay, request.requestor, property, fUriList, 8, PropModeReplace,
				(const unsigned char*)fData.data(), (int)fData.size());
			reply.xselection.property = property;
		}
	}
	// Sent for refusals too, since a requestor waits for the notification either way.
	XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
}

// Walks down from the root through the child under the point and stops at the first window with an
// XdndAware version. With a window manager's frame around a client, the first pass finds the
// frame, not aware, and the second returns the client window.
Window PlatXdndSource::TargetAt(int32_t screenX, int32_t screenY, long* version)
{
	*version = 0;
	const Window root = DefaultRootWindow(fDisplay);
	Window window = root;
	for (int32_t depth = 0; depth < kMaxDepth; depth++) {
		int x = 0, y = 0;
		Window child = None;
		// The point stays in root coordinates for each step; the call's use here is the child it
		// reports, and None means that the walk has reached the bottom.
		if (!XTranslateCoordinates(fDisplay, root, window, screenX, screenY, &x, &y, &child)
			|| child == None)
			return None;
		window = child;
		Atom type = None;
		int format = 0;
		unsigned long count = 0, after = 0;
		unsigned char* data = nullptr;
		const bool aware = XGetWindowProperty(fDisplay, window, fAware, 0, 1, False, XA_ATOM, &type,
							   &format, &count, &after, &data)
				== Success
			&& data != nullptr && format == 32 && count == 1;
		// Format 32 data comes back as longs, the size of an Atom, so the version is read through
		// that type and before XFree.
		if (aware)
			*version = (long)*(const Atom*)data;
		if (data != nullptr)
			XFree(data);
		if (aware)
			return window;
	}
	return None;
}

void PlatXdndSource::SendEnter(Window target, long version)
{
	// The version goes in the top byte: 5 << 24 is 0x05000000. Bit 0 stays clear, which tells the
	// target that the types are in the message; one is given and the other two places are zero.
	_Send(target, fEnter, version << 24, (long)fUriList, 0, 0);
}

void PlatXdndSource::SendPosition(Window target, int32_t screenX, int32_t screenY)
{
	// Packs x above y: (300, 200) becomes 300 * 65536 + 200 = 19661000. The masks keep the sign
	// bits of a negative y from overwriting x.
	const long packed = ((long)(screenX & 0xFFFF) << 16) | (long)(screenY & 0xFFFF);
	_Send(target, fPosition, 0, packed, CurrentTime, (long)fActionCopy);
}

void PlatXdndSource::SendLeave(Window target)
{
	_Send(target, fLeave, 0, 0, 0, 0);
}

void PlatXdndSource::SendDrop(Window target)
{
	_Send(target, fDropAtom, 0, CurrentTime, 0, 0);
}

// Does not flush; the public methods and _Pump do so once their messages are queued.
void PlatXdndSource::_Send(Window to, Atom type, long l1, long l2, long l3, long l4)
{
	PlatX11SendClientMessage(fDisplay, to, type, fWindow, l1, l2, l3, l4);
}
