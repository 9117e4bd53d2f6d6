// The sending side of drag and drop to other programs on X11 (the XDND protocol, versions 3 to
// 5): files the program drags out of its own windows are offered as a text/uri-list to the
// XdndAware window under the pointer. The program's own drags never travel this way.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <X11/Xlib.h>

// Files dragged out of the program: the drag loop calls these from one thread, in this order:
// Begin, any number of Move and Leave, then Drop or Cancel.
class PlatDragOut {
public:
	virtual ~PlatDragOut() = default;
	// Offers the uri-list for the coming drag; false when it cannot be offered.
	virtual bool Begin(const std::string& uriList) = 0;
	// The pointer is at this screen point, outside the program's own windows.
	virtual void Move(int32_t screenX, int32_t screenY) = 0;
	// The pointer went back over the program's own windows.
	virtual void Leave() = 0;
	// The button came up outside the program's windows; true when another program took the
	// files. Ends the drag.
	virtual bool Drop() = 0;
	// Ends the drag without a drop.
	virtual void Cancel() = 0;
};

// What the protocol sends, as the state below decides it.
class PlatXdndSourceLink {
public:
	virtual ~PlatXdndSourceLink() = default;
	// The XdndAware window at the screen point and the version it announces; None without one.
	virtual Window TargetAt(int32_t screenX, int32_t screenY, long* version) = 0;
	virtual void SendEnter(Window target, long version) = 0;
	virtual void SendPosition(Window target, int32_t screenX, int32_t screenY) = 0;
	virtual void SendLeave(Window target) = 0;
	virtual void SendDrop(Window target) = 0;
};

// The source's side of one drag: which target is under the pointer, a position at a time (the
// next waits for the target's status), the drop to a target that accepted, a leave otherwise.
class PlatXdndSourceState {
public:
	static constexpr long kMinVersion = 3;
	static constexpr long kVersion = 5;

	explicit PlatXdndSourceState(PlatXdndSourceLink* link) : fLink(link) {}

	void Move(int32_t screenX, int32_t screenY);
	void StatusArrived(Window from, bool accepts);
	// Leaves the target under the pointer; the drag goes on.
	void LeaveTarget();
	// The button came up: a drop to a target that accepted, a leave to one that did not; a drop
	// waits for the status of the last position. True when the target's finish is to be waited for.
	bool Release();
	void FinishedArrived(Window from, bool accepted);
	// Ends the drag as it stands: a target that was not sent the drop is left; one that was,
	// and never finished, is sent nothing more.
	void GiveUp();

	bool IsDone() const { return fDone; }
	bool Accepted() const { return fAccepted; }
	Window Target() const { return fTarget; }

private:
	void _DropOrLeave();

	PlatXdndSourceLink* fLink;
	Window fTarget = None;
	long fVersion = 0;
	bool fWaitingStatus = false;
	bool fAccepts = false;
	bool fMovePending = false;
	int32_t fPendingX = 0, fPendingY = 0;
	bool fReleased = false;
	bool fDropSent = false;
	bool fDone = false;
	bool fAccepted = false;
};

// The X11 source: a display connection and a small window of its own that owns XdndSelection
// during a drag and answers the target's request for the uri-list.
class PlatXdndSource : public PlatDragOut, private PlatXdndSourceLink {
public:
	// How long a drop waits for the target's status and finish.
	static constexpr int32_t kFinishMilliseconds = 3000;
	// Windows searched below the root for the XdndAware one.
	static constexpr int32_t kMaxDepth = 32;
	// Events handled in one pass over the connection.
	static constexpr int32_t kMaxEventsPerPump = 256;

	// Null display name: the DISPLAY variable. InitCheck tells whether the display opened.
	explicit PlatXdndSource(const char* displayName);
	~PlatXdndSource() override;

	PlatXdndSource(const PlatXdndSource&) = delete;
	PlatXdndSource& operator=(const PlatXdndSource&) = delete;

	bool InitCheck() const { return fDisplay != nullptr; }

	bool Begin(const std::string& uriList) override;
	void Move(int32_t screenX, int32_t screenY) override;
	void Leave() override;
	bool Drop() override;
	void Cancel() override;

private:
	Window TargetAt(int32_t screenX, int32_t screenY, long* version) override;
	void SendEnter(Window target, long version) override;
	void SendPosition(Window target, int32_t screenX, int32_t screenY) override;
	void SendLeave(Window target) override;
	void SendDrop(Window target) override;

	void _Send(Window to, Atom type, long l1, long l2, long l3, long l4);
	// Handles what has arrived; with waitMilliseconds, waits that long for something first.
	void _Pump(int32_t waitMilliseconds);
	void _Answer(const XSelectionRequestEvent& request);
	void _End();

	Display* fDisplay = nullptr;
	Window fWindow = None;
	Atom fAware = None, fEnter = None, fPosition = None, fStatus = None, fLeave = None,
		 fDropAtom = None, fFinished = None, fSelection = None, fActionCopy = None, fUriList = None,
		 fTargets = None;
	std::mutex fLock;
	PlatXdndSourceState fState;
	std::string fData;
	bool fActive = false;
};
