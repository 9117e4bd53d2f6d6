// The receiving side of drag and drop from other programs on X11 (the XDND protocol, version 5):
// a window announces itself, follows a drag over it, fetches the dragged data (file URI lists)
// and hands the drop on as a '_DRP' message. The program's own drags never travel this way.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "framework/PPoint.h"
#include "framework/PTypes.h"

class PMessage;

// Called on the thread that handles the window's X events.
class UIXdndListener {
public:
	virtual ~UIXdndListener() = default;
	// The drag is over the window at where (window coordinates); dragMessage is null until the
	// data has arrived. The message stays the target's.
	virtual void XdndMoved(PPoint where, const PMessage* dragMessage) = 0;
	virtual void XdndLeft() = 0;
	// The drop: the message ('_DRP' with "file" strings, or 'UNKN') with "drop_point" added.
	// The listener takes it.
	virtual void XdndDropped(PMessage* message) = 0;
};

class UIXdndTarget {
public:
	static constexpr long kVersion = 5;
	// Largest dragged data read, in bytes.
	static constexpr long kMaxDataBytes = 4 * 1024 * 1024;

	// Marks the window XdndAware. The display and window must outlive the target.
	UIXdndTarget(Display* display, Window window, UIXdndListener* listener);
	~UIXdndTarget();

	UIXdndTarget(const UIXdndTarget&) = delete;
	UIXdndTarget& operator=(const UIXdndTarget&) = delete;

	// True when the event was part of a drag (and has been handled).
	bool HandleEvent(const XEvent& event);
	bool IsDragging() const { return fSource != None; }

private:
	void _Enter(const XClientMessageEvent& message);
	void _Position(const XClientMessageEvent& message);
	void _Leave();
	void _Drop(const XClientMessageEvent& message);
	void _DataArrived(const XSelectionEvent& event);
	void _Deliver();
	void _Reset();
	void _Send(Window to, Atom type, long l1, long l2, long l3, long l4);
	PPoint _ToWindow(int32 rootX, int32 rootY);

	Display* fDisplay;
	Window fWindow;
	UIXdndListener* fListener;
	Atom fAware, fEnter, fPosition, fStatus, fLeave, fDropAtom, fFinished, fSelection, fTypeList,
		fActionCopy, fUriList, fProperty;

	Window fSource = None;
	long fSourceVersion = 0;
	bool fAccepts = false;
	bool fRequested = false;
	bool fDropPending = false;
	PPoint fLastPoint;
	std::unique_ptr<PMessage> fDragMessage;
};
