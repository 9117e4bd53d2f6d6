// The X11 window's class and the helpers its files share (PlatWindowX11.cpp and its facets
// PlatWindowX11Events, -Input, -Geometry and -Draw.cpp); nothing else includes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "PlatWindow.h"
#include "PlatXdnd.h"

// The last X error code any connection reported; errors never end the process.
extern std::atomic<int> gX11LastError;

namespace {

inline uint32_t ButtonsFromState(unsigned int state)
{
	uint32_t buttons = 0;
	if (state & Button1Mask)
		buttons |= kPlatButtonLeft;
	if (state & Button3Mask)
		buttons |= kPlatButtonRight;
	if (state & Button2Mask)
		buttons |= kPlatButtonMiddle;
	return buttons;
}

}  // namespace

class PlatWindowX11 : public PlatWindow, private PlatXdndListener {
public:
	explicit PlatWindowX11(const char* displayName) :
		fDisplayName(displayName != nullptr ? displayName : "")
	{
	}
	~PlatWindowX11() override { Close(); }

	int32_t Open(const PlatWindowSetup& setup, PlatWindowProc* proc,
		const char* threadName) override;
	void Start() override;
	void Close() override;
	bool IsWindowThread() const override { return std::this_thread::get_id() == fThreadId; }
	void DeliverCloseRequests() override;
	bool WaitForInput(int32_t microseconds) override;

	uint32_t* AllocateBackBuffer(int32_t width, int32_t height, int32_t* stride) override;
	void CopyToScreen(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
	void CopyRectsToScreen(const int32_t* edges, int32_t count) override;
	void InvalidateNative(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
	void PaintNow() override;
	void Sync() override;

	void Show(bool activate) override;
	void Hide() override;
	bool IsVisible() const override { return fVisible.load(); }
	bool IsActive() const override { return fActive.load(); }
	bool IsMinimized() const override { return fMinimized.load(); }
	void Activate() override;
	void Restore() override { Show(true); }
	void MoveClientTo(int32_t x, int32_t y) override;
	void ResizeClientTo(int32_t width, int32_t height) override;
	bool GetClientGeometry(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const override;
	void SetTitle(const char* title) override;
	void GetTitle(char* buffer, size_t size) const override;
	void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
		int32_t maxHeight) override;
	void SetUserChanges(bool move, bool width, bool height) override;

	void GetPointer(int32_t* clientX, int32_t* clientY, uint32_t* buttons) const override;
	uint32_t ModifierKeys() const override;
	bool IsKeyDown(int32_t key) const override;
	void SetCursorShape(int32_t shape) override;
	void SetPictureCursor(const PlatCursor* cursor) override;
	void PostUserEvent(int32_t code) override;
	void AnswerIdleRequest(int32_t code) override;

	Display* NativeDisplay() const { return fDisplay; }
	Window NativeWindow() const { return fWindow; }

private:
	void _Thread(PlatWindowSetup setup, std::string title, std::string className);
	bool _Create(const PlatWindowSetup& setup, const std::string& title,
		const std::string& className);
	void _Destroy();
	void _Queue(std::function<void()> work);
	void _Wake() const;
	void _UnlockDisplay() const;
	void _RunRequests();
	// The window thread's handling of one X event, a step for each group of events.
	void _HandleEvent(XEvent& event);
	void _PointerEvent(XEvent& event);
	void _KeyboardEvent(XEvent& event);
	void _ClientMessage(const XClientMessageEvent& message);
	void _WindowStateEvent(const XEvent& event);
	void _ConfigureOrExpose(const XEvent& event);
	void _KeyEvent(XKeyEvent& key, bool down);
	void _Deliver(const PlatEvent& event);
	// Tells the owner of the client size (window thread).
	void _ReportSize(int32_t width, int32_t height);
	void _PaintPending();
	void _ApplyHints();
	// The client size the screen's work area leaves beside the manager's frame.
	void _WorkAreaForClient(int32_t* width, int32_t* height);
	// Once the manager has framed the window: a frame that leaves the work area moves into it,
	// and a client taller or wider than the area leaves gets smaller where the user may resize.
	void _KeepOnScreen();
	void _FreeImage();
	void _StateChanged();
	// Window thread: the requester reads the number from the window's property.
	void _PublishIdleAnswer(int32_t code) const;
	// Window thread, in a loop that keeps it from its events: answers the idle requests the loop
	// has caught up with, and takes the new ones from the queue. Without pointer readings since
	// the last call (a popup menu's loop) every one is answered.
	void _ServeLoopIdleRequests(bool pointerLoop) const;
	// Files dropped from other programs (XDND), on the window thread.
	void XdndMoved(int32_t x, int32_t y, const std::vector<std::string>* paths) override;
	void XdndLeft() override;
	void XdndDropped(int32_t x, int32_t y, const std::vector<std::string>& paths) override;

	std::string fDisplayName;
	std::unique_ptr<PlatXdndTarget> fXdnd;
	Display* fDisplay = nullptr;
	Window fWindow = 0;
	Window fRoot = 0;
	GC fGC = nullptr;
	XIM fIM = nullptr;
	XIC fIC = nullptr;
	Atom fDeleteAtom = 0;
	// The client messages of idle requests, and the property that answers them; the newest
	// request answered there (window thread).
	Atom fIdleAtom = 0;
	mutable int32_t fIdleAnswerShown = 0;
	// Idle requests that a loop on the window thread took from the queue (a press that follows
	// the pointer, a popup menu; see _ServeLoopIdleRequests), with the pointer readings and the
	// DeliverCloseRequests calls counted, all on the window thread.
	struct LoopIdleRequest {
		int32_t code;
		int32_t readings;
	};
	mutable std::vector<LoopIdleRequest> fLoopIdleRequests;
	mutable int32_t fPointerReadings = 0;
	mutable int32_t fReadingsInEvent = 0;
	// The events queued at the window thread's last pointer reading in an event: a wait for
	// input ends once more have come. -1 before the event's first reading.
	mutable int32_t fQueuedAtReading = -1;
	// Set while an X event is handled: a loop runs inside one (requests and paints run outside).
	bool fHandlingEvent = false;
	mutable int32_t fReadingsAtLastDelivery = -1;
	Cursor fCursors[kPlatCursorShapes] = {};
	// The drag picture shown in place of the shape cursor, 0 for none; shape changes wait.
	std::atomic<Cursor> fPictureCursor{0};
	PlatWindowProc* fProc = nullptr;
	char fThreadName[16] = {};
	std::thread fThread;
	std::thread::id fThreadId;
	int fWakePipe[2] = {-1, -1};
	// Held by _Wake around its write (the pipe does not block), and by Close with fMutex, after
	// it, around closing the pipe: the other writers hold fMutex. A leaf lock.
	mutable std::mutex fWakeLock;

	mutable std::mutex fMutex;
	std::condition_variable fCondition;
	std::deque<std::function<void()>> fRequests;
	bool fStarted = false;
	bool fStop = false;
	bool fEnded = true;
	int32_t fOpenResult = 1;  // 1 while the thread is still making the window
	PlatUpdateArea fUpdate;   // under fMutex
	bool fPaintQueued = false;

	// Geometry as last known; written by the window thread and by requests.
	int32_t fX = 0, fY = 0, fWidth = 0, fHeight = 0;
	int32_t fReportedWidth = -1, fReportedHeight = -1;
	int32_t fReportedX = INT32_MIN, fReportedY = INT32_MIN;
	int32_t fMinWidth = -1, fMinHeight = -1, fMaxWidth = -1, fMaxHeight = -1;
	bool fUserMove = true, fUserWidth = true, fUserHeight = true;
	std::atomic<bool> fVisible{false};
	std::atomic<bool> fActive{false};
	std::atomic<bool> fMinimized{false};
	bool fMaximized = false;
	Atom fWMStateAtom = 0;
	Atom fNetStateAtom = 0;
	Atom fFrameExtentsAtom = 0;
	bool fKeptOnScreen = false;
	Atom fMaximizedAtoms[2] = {};
	bool fMapped = false;
	char fTitle[1024] = {};

	// Back buffer.
	XImage* fImage = nullptr;
	XShmSegmentInfo fShm = {};
	bool fUseShm = false;
	bool fImageIsShm = false;
	int32_t fBufferWidth = 0, fBufferHeight = 0;

	// Double clicks.
	unsigned int fLastButton = 0;
	Time fLastPressTime = 0;
};
