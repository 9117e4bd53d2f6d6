// The receiving side of drag and drop from other programs on X11 (the XDND protocol, version 5):
// a window announces itself, follows a drag over it, fetches the dragged data (file URI lists)
// and hands the dropped paths on. The program's own drags never travel this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>

// Called on the thread that handles the window's X events.
class PlatXdndListener {
public:
	virtual ~PlatXdndListener() = default;
	// The drag is over the window at (x, y), window coordinates; paths is null until the data
	// has arrived, then the dragged files' system paths (empty when it brought none).
	virtual void XdndMoved(int32_t x, int32_t y, const std::vector<std::string>* paths) = 0;
	virtual void XdndLeft() = 0;
	// The drop at (x, y) with the files' system paths, empty for data that held no file.
	virtual void XdndDropped(int32_t x, int32_t y, const std::vector<std::string>& paths) = 0;
};

class PlatXdndTarget {
public:
	static constexpr long kVersion = 5;
	// Largest dragged data read, in bytes.
	static constexpr long kMaxDataBytes = 4 * 1024 * 1024;

	// Marks the window XdndAware. The display and window must outlive the target.
	PlatXdndTarget(Display* display, Window window, PlatXdndListener* listener);
	~PlatXdndTarget();

	PlatXdndTarget(const PlatXdndTarget&) = delete;
	PlatXdndTarget& operator=(const PlatXdndTarget&) = delete;

	// True when the event was part of a drag (and has been handled).
	bool HandleEvent(const XEvent& event);

private:
	void _Enter(const XClientMessageEvent& message);
	void _Position(const XClientMessageEvent& message);
	void _Leave();
	void _Drop(const XClientMessageEvent& message);
	void _DataArrived(const XSelectionEvent& event);
	void _Deliver();
	void _Reset();
	void _Send(Window to, Atom type, long l1, long l2, long l3, long l4);
	void _ToWindow(int32_t rootX, int32_t rootY);

	Display* fDisplay;
	Window fWindow;
	PlatXdndListener* fListener;
	Atom fAware, fEnter, fPosition, fStatus, fLeave, fDropAtom, fFinished, fSelection, fTypeList,
		fActionCopy, fUriList, fProperty;

	Window fSource = None;
	long fSourceVersion = 0;
	bool fAccepts = false;
	bool fRequested = false;
	bool fDropPending = false;
	int32_t fLastX = 0, fLastY = 0;
	bool fHasData = false;
	std::vector<std::string> fPaths;
};
