// The X11 native window: a window thread with its own display connection that waits on the
// connection and on a wake-up pipe, turns X events into window events and carries out requests
// queued by other threads; the back buffer goes to the window through MIT-SHM or XPutImage.
#include "PlatWindowX11.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include "PlatXdnd.h"

namespace {

std::once_flag sInitOnce;

// Xlib keeps the input methods of every display in one list of the process, which opening and
// closing an input method (and closing a display that has one) change without a lock of their
// own; each window's thread opens and closes its own, so they take turns here.
std::mutex& InputMethodLock()
{
	static std::mutex* sLock = new std::mutex;
	return *sLock;
}
// The last X error code any connection reported; errors never end the process.
std::atomic<int> sLastError(0);

int RecordError(Display*, XErrorEvent* error)
{
	sLastError.store(error->error_code);
	return 0;
}

void InitX11()
{
	std::call_once(sInitOnce, [] {
		XInitThreads();
		XSetErrorHandler(RecordError);
	});
}

}  // namespace

bool PlatKeepXErrorHandler()
{
	XErrorHandler previous = XSetErrorHandler(RecordError);
	return previous != RecordError && previous != nullptr;
}

namespace {

// Milliseconds within which a second press of the same button is a double click.
constexpr Time kDoubleClickTime = 400;

int32_t KeyFromKeysym(KeySym keysym)
{
	if (keysym >= XK_a && keysym <= XK_z)
		return (int32_t)('A' + (keysym - XK_a));
	if (keysym >= XK_A && keysym <= XK_Z)
		return (int32_t)keysym;
	if (keysym >= XK_0 && keysym <= XK_9)
		return (int32_t)keysym;
	if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
		return kPlatKeyPad0 + (int32_t)(keysym - XK_KP_0);
	if (keysym >= XK_F1 && keysym <= XK_F12)
		return kPlatKeyF1 + (int32_t)(keysym - XK_F1);
	switch (keysym) {
		case XK_BackSpace:
			return kPlatKeyBack;
		case XK_Tab:
		case XK_ISO_Left_Tab:
			return kPlatKeyTab;
		case XK_Return:
		case XK_KP_Enter:
			return kPlatKeyReturn;
		case XK_Pause:
			return kPlatKeyPause;
		case XK_Escape:
			return kPlatKeyEscape;
		case XK_space:
			return kPlatKeySpace;
		case XK_Prior:
		case XK_KP_Prior:
			return kPlatKeyPageUp;
		case XK_Next:
		case XK_KP_Next:
			return kPlatKeyPageDown;
		case XK_End:
		case XK_KP_End:
			return kPlatKeyEnd;
		case XK_Home:
		case XK_KP_Home:
			return kPlatKeyHome;
		case XK_Left:
		case XK_KP_Left:
			return kPlatKeyLeft;
		case XK_Up:
		case XK_KP_Up:
			return kPlatKeyUp;
		case XK_Right:
		case XK_KP_Right:
			return kPlatKeyRight;
		case XK_Down:
		case XK_KP_Down:
			return kPlatKeyDown;
		case XK_Print:
			return kPlatKeySnapshot;
		case XK_Insert:
		case XK_KP_Insert:
			return kPlatKeyInsert;
		case XK_Delete:
		case XK_KP_Delete:
			return kPlatKeyDelete;
		case XK_KP_Multiply:
			return kPlatKeyMultiply;
		case XK_KP_Add:
			return kPlatKeyAdd;
		case XK_KP_Subtract:
			return kPlatKeySubtract;
		case XK_KP_Decimal:
			return kPlatKeyDecimal;
		case XK_KP_Divide:
			return kPlatKeyDivide;
		case XK_Num_Lock:
			return kPlatKeyNumLock;
		case XK_Scroll_Lock:
			return kPlatKeyScrollLock;
		case XK_Caps_Lock:
			return kPlatKeyCapsLock;
		case XK_Shift_L:
		case XK_Shift_R:
			return kPlatKeyShift;
		case XK_Control_L:
		case XK_Control_R:
			return kPlatKeyControl;
		case XK_Alt_L:
		case XK_Alt_R:
		case XK_Meta_L:
		case XK_Meta_R:
		case XK_ISO_Level3_Shift:
			return kPlatKeyAlt;
		case XK_Super_L:
			return kPlatKeyLeftSuper;
		case XK_Super_R:
			return kPlatKeyRightSuper;
		case XK_Menu:
			return kPlatKeyMenu;
		// Punctuation keys carry the numbers of the keyboard layout the key codes come from.
		case XK_semicolon:
			return 186;
		case XK_equal:
			return 187;
		case XK_comma:
			return 188;
		case XK_minus:
			return 189;
		case XK_period:
			return 190;
		case XK_slash:
			return 191;
		case XK_grave:
			return 192;
		case XK_bracketleft:
			return 219;
		case XK_backslash:
			return 220;
		case XK_bracketright:
			return 221;
		case XK_apostrophe:
			return 222;
		default:
			return 0;
	}
}

uint32_t ButtonsFromState(unsigned int state)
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

const unsigned int kCursorGlyphs[kPlatCursorShapes] = {XC_left_ptr, XC_sb_h_double_arrow,
	XC_sb_v_double_arrow, XC_fleur, XC_pencil, XC_watch, XC_hand2};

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
	void _HandleEvent(XEvent& event);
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

int32_t PlatWindowX11::Open(const PlatWindowSetup& setup, PlatWindowProc* proc,
	const char* threadName)
{
	InitX11();
	if (proc == nullptr)
		return -1;
	if (pipe2(fWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
		return -1;
	fProc = proc;
	snprintf(fThreadName, sizeof(fThreadName), "%s", threadName != nullptr ? threadName : "window");
	snprintf(fTitle, sizeof(fTitle), "%s", setup.title != nullptr ? setup.title : "");
	std::string title = fTitle;
	std::string className = setup.className != nullptr ? setup.className : "";
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fOpenResult = 1;
		fEnded = false;
		fStop = false;
	}
	fThread = std::thread([this, setup, title, className] { _Thread(setup, title, className); });
	fThreadId = fThread.get_id();
	std::unique_lock<std::mutex> lock(fMutex);
	fCondition.wait(lock, [this] { return fOpenResult != 1; });
	if (fOpenResult != 0) {
		lock.unlock();
		fThread.join();
		return -1;
	}
	lock.unlock();
	PlatWindowRegister(this);
	return 0;
}

void PlatWindowX11::Start()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fStarted = true;
	fCondition.notify_all();
	if (fWakePipe[1] >= 0) {
		char byte = 1;
		(void)!write(fWakePipe[1], &byte, 1);
	}
}

void PlatWindowX11::Close()
{
	PlatWindowUnregister(this);
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fStop = true;
		fCondition.notify_all();
	}
	_Wake();
	if (IsWindowThread())
		return;
	if (fThread.joinable())
		fThread.join();
	// Another thread may still be waking the ended thread (a looper answering an idle request):
	// the pipe closes under both locks its writers hold, so none writes to a closed, or reused,
	// descriptor.
	std::lock_guard<std::mutex> lock(fMutex);
	std::lock_guard<std::mutex> wake(fWakeLock);
	for (int& fd : fWakePipe) {
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
}

// A thread other than the window's may read events into Xlib's queue while it waits for a reply;
// the window thread, asleep on the connection, would not see them: it is woken.
void PlatWindowX11::_UnlockDisplay() const
{
	const bool queued = !IsWindowThread() && XEventsQueued(fDisplay, QueuedAlready) > 0;
	XUnlockDisplay(fDisplay);
	if (queued)
		_Wake();
}

void PlatWindowX11::_Wake() const
{
	std::lock_guard<std::mutex> lock(fWakeLock);
	if (fWakePipe[1] >= 0) {
		char byte = 1;
		(void)!write(fWakePipe[1], &byte, 1);
	}
}

void PlatWindowX11::_Queue(std::function<void()> work)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (fEnded)
			return;
		fRequests.push_back(std::move(work));
	}
	_Wake();
}

bool PlatWindowX11::_Create(const PlatWindowSetup& setup, const std::string& title,
	const std::string& className)
{
	fDisplay = XOpenDisplay(fDisplayName.empty() ? nullptr : fDisplayName.c_str());
	if (fDisplay == nullptr)
		return false;
	int screen = DefaultScreen(fDisplay);
	Visual* visual = DefaultVisual(fDisplay, screen);
	if (DefaultDepth(fDisplay, screen) != 24 || visual->red_mask != 0xFF0000
		|| visual->blue_mask != 0xFF) {
		// The back buffer's pixels go to the screen unconverted.
		XCloseDisplay(fDisplay);
		fDisplay = nullptr;
		return false;
	}
	fRoot = RootWindow(fDisplay, screen);
	XSetWindowAttributes attributes = {};
	attributes.background_pixel = WhitePixel(fDisplay, screen);
	attributes.bit_gravity = NorthWestGravity;
	attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
		| KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask | LeaveWindowMask
		| PropertyChangeMask;
	unsigned long mask = CWBackPixel | CWBitGravity | CWEventMask;
	fX = setup.x;
	fY = setup.y;
	fWidth = std::max(1, setup.width);
	fHeight = std::max(1, setup.height);
	fWindow = XCreateWindow(fDisplay, fRoot, fX, fY, (unsigned)fWidth, (unsigned)fHeight, 0,
		CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
	if (fWindow == 0) {
		XCloseDisplay(fDisplay);
		fDisplay = nullptr;
		return false;
	}
	XStoreName(fDisplay, fWindow, title.c_str());
	Atom utf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_NAME", False), utf8, 8,
		PropModeReplace, (const unsigned char*)title.c_str(), (int)title.size());
	XClassHint classHint;
	classHint.res_name = const_cast<char*>(className.c_str());
	classHint.res_class = const_cast<char*>("Melvanta");
	XSetClassHint(fDisplay, fWindow, &classHint);
	fDeleteAtom = XInternAtom(fDisplay, "WM_DELETE_WINDOW", False);
	fIdleAtom = XInternAtom(fDisplay, "_MELVANTA_IDLE", False);
	long pid = (long)getpid();
	XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_PID", False), XA_CARDINAL, 32,
		PropModeReplace, (const unsigned char*)&pid, 1);
	fWMStateAtom = XInternAtom(fDisplay, "WM_STATE", False);
	fNetStateAtom = XInternAtom(fDisplay, "_NET_WM_STATE", False);
	fFrameExtentsAtom = XInternAtom(fDisplay, "_NET_FRAME_EXTENTS", False);
	fMaximizedAtoms[0] = XInternAtom(fDisplay, "_NET_WM_STATE_MAXIMIZED_VERT", False);
	fMaximizedAtoms[1] = XInternAtom(fDisplay, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
	XSetWMProtocols(fDisplay, fWindow, &fDeleteAtom, 1);
	fXdnd.reset(new PlatXdndTarget(fDisplay, fWindow, this));

	Atom typeAtom = XInternAtom(fDisplay, "_NET_WM_WINDOW_TYPE", False);
	Atom type = XInternAtom(fDisplay,
		setup.popup
			? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
			: (setup.toolWindow ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL"),
		False);
	XChangeProperty(fDisplay, fWindow, typeAtom, XA_ATOM, 32, PropModeReplace,
		(const unsigned char*)&type, 1);
	Atom states[3];
	int stateCount = 0;
	if (setup.noTaskbar)
		states[stateCount++] = XInternAtom(fDisplay, "_NET_WM_STATE_SKIP_TASKBAR", False);
	if (setup.popup)
		states[stateCount++] = XInternAtom(fDisplay, "_NET_WM_STATE_ABOVE", False);
	if (stateCount > 0) {
		XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_STATE", False), XA_ATOM,
			32, PropModeReplace, (const unsigned char*)states, stateCount);
	}
	if (setup.popup) {
		XWMHints hints = {};
		hints.flags = InputHint;
		hints.input = False;
		XSetWMHints(fDisplay, fWindow, &hints);
	}
	if (setup.parent != nullptr) {
		auto* parent = static_cast<PlatWindowX11*>(setup.parent);
		if (parent->fWindow != 0)
			XSetTransientForHint(fDisplay, fWindow, parent->fWindow);
	}
	_ApplyHints();

	fGC = XCreateGC(fDisplay, fWindow, 0, nullptr);
	{
		std::lock_guard<std::mutex> inputMethods(InputMethodLock());
		fIM = XOpenIM(fDisplay, nullptr, nullptr, nullptr);
		if (fIM != nullptr) {
			fIC = XCreateIC(fIM, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
				fWindow, XNFocusWindow, fWindow, nullptr);
		}
	}
	int major, minor;
	Bool pixmaps;
	fUseShm = XShmQueryVersion(fDisplay, &major, &minor, &pixmaps)
		&& getenv("MELVANTA_NO_SHM") == nullptr;
	for (int32_t i = 0; i < kPlatCursorShapes; i++)
		fCursors[i] = XCreateFontCursor(fDisplay, kCursorGlyphs[i]);
	XSync(fDisplay, False);
	return true;
}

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
	hints->flags = PPosition | USPosition | PWinGravity;
	hints->x = x;
	hints->y = y;
	hints->win_gravity = StaticGravity;
	int32_t minWidth = fMinWidth, maxWidth = fMaxWidth, minHeight = fMinHeight,
			maxHeight = fMaxHeight;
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
		const long* area = (const long*)data;
		*width = (int32_t)std::min<long>(*width, area[2]);
		*height = (int32_t)std::min<long>(*height, area[3]);
	}
	if (data != nullptr)
		XFree(data);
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
	XTranslateCoordinates(fDisplay, fWindow, fRoot, 0, 0, &x, &y, &child);
	int32_t width = attributes.width, height = attributes.height;
	const long roomWidth = area[2] - extents[0] - extents[1];
	const long roomHeight = area[3] - extents[2] - extents[3];
	if (fUserWidth && width > roomWidth && roomWidth > 0)
		width = (int32_t)roomWidth;
	if (fUserHeight && height > roomHeight && roomHeight > 0)
		height = (int32_t)roomHeight;
	long left = x - extents[0], top = y - extents[2];
	left = std::max(area[0], std::min(left, area[0] + area[2] - (width + extents[0] + extents[1])));
	top = std::max(area[1], std::min(top, area[1] + area[3] - (height + extents[2] + extents[3])));
	const int newX = (int)(left + extents[0]), newY = (int)(top + extents[2]);
	if (newX == x && newY == y && width == attributes.width && height == attributes.height)
		return;
	// The manager places the frame by the client's position under the static gravity.
	XMoveResizeWindow(fDisplay, fWindow, newX, newY, (unsigned)width, (unsigned)height);
	XFlush(fDisplay);
}

void PlatWindowX11::_FreeImage()
{
	if (fImage == nullptr)
		return;
	if (fImageIsShm) {
		XShmDetach(fDisplay, &fShm);
		XSync(fDisplay, False);
		fImage->data = nullptr;
		XDestroyImage(fImage);
		shmdt(fShm.shmaddr);
		fShm = {};
	} else {
		XDestroyImage(fImage);  // frees the pixels too
	}
	fImage = nullptr;
	fImageIsShm = false;
}

void PlatWindowX11::_Destroy()
{
	if (fDisplay == nullptr)
		return;
	fXdnd.reset();
	std::lock_guard<std::mutex> inputMethods(InputMethodLock());
	XLockDisplay(fDisplay);
	_FreeImage();
	for (Cursor& cursor : fCursors) {
		if (cursor != 0)
			XFreeCursor(fDisplay, cursor);
		cursor = 0;
	}
	if (fIC != nullptr)
		XDestroyIC(fIC);
	if (fIM != nullptr)
		XCloseIM(fIM);
	fIC = nullptr;
	fIM = nullptr;
	if (fGC != nullptr)
		XFreeGC(fDisplay, fGC);
	fGC = nullptr;
	if (fWindow != 0)
		XDestroyWindow(fDisplay, fWindow);
	fWindow = 0;
	XSync(fDisplay, False);
	XUnlockDisplay(fDisplay);
	XCloseDisplay(fDisplay);
	fDisplay = nullptr;
}

// The window thread's own copies of what it was opened with.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void PlatWindowX11::_Thread(PlatWindowSetup setup, std::string title, std::string className)
{
	pthread_setname_np(pthread_self(), fThreadName);
	bool created = _Create(setup, title, className);
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fOpenResult = created ? 0 : -1;
		if (!created)
			fEnded = true;
		fCondition.notify_all();
	}
	if (!created)
		return;

	for (;;) {
		{
			std::unique_lock<std::mutex> lock(fMutex);
			if (fStop)
				break;
		}
		_RunRequests();
		bool started;
		{
			std::lock_guard<std::mutex> lock(fMutex);
			started = fStarted;
		}
		XLockDisplay(fDisplay);
		int pending = started ? XPending(fDisplay) : 0;
		_UnlockDisplay();
		if (pending > 0) {
			XEvent event;
			XLockDisplay(fDisplay);
			XNextEvent(fDisplay, &event);
			bool filtered = XFilterEvent(&event, None);
			_UnlockDisplay();
			fReadingsInEvent = 0;
			fHandlingEvent = true;
			if (!filtered)
				_HandleEvent(event);
			fHandlingEvent = false;
			// A loop that ended took these idle requests: sent again, they come after the events
			// that waited meanwhile, and go the window's way.
			for (const LoopIdleRequest& request : fLoopIdleRequests) {
				XEvent again = {};
				again.xclient.type = ClientMessage;
				again.xclient.window = fWindow;
				again.xclient.message_type = fIdleAtom;
				again.xclient.format = 32;
				again.xclient.data.l[0] = request.code;
				XLockDisplay(fDisplay);
				XSendEvent(fDisplay, fWindow, False, NoEventMask, &again);
				XFlush(fDisplay);
				XUnlockDisplay(fDisplay);
			}
			fLoopIdleRequests.clear();
			continue;
		}
		// Once started the thread sleeps until the server sends or someone wakes it (a request,
		// a paint, the stop, events another thread read); before, it leaves the server's events
		// waiting and looks for the start now and then.
		pollfd fds[2] = {{ConnectionNumber(fDisplay), POLLIN, 0}, {fWakePipe[0], POLLIN, 0}};
		(void)poll(fds, started ? 2 : 1, started ? -1 : 10);
		if (fds[1].revents & POLLIN) {
			char buffer[64];
			while (read(fWakePipe[0], buffer, sizeof(buffer)) > 0) {
			}
		}
	}
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fEnded = true;
		fRequests.clear();
		fCondition.notify_all();
	}
	_Destroy();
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

void PlatWindowX11::_RunRequests()
{
	for (;;) {
		std::function<void()> work;
		{
			std::lock_guard<std::mutex> lock(fMutex);
			if (fRequests.empty() || !fStarted)
				return;
			work = std::move(fRequests.front());
			fRequests.pop_front();
		}
		work();
	}
}

void PlatWindowX11::_Deliver(const PlatEvent& event)
{
	if (fProc != nullptr)
		fProc->WindowEvent(event);
}

void PlatWindowX11::_HandleEvent(XEvent& event)
{
	if (fXdnd != nullptr && fXdnd->HandleEvent(event))
		return;
	PlatEvent out;
	switch (event.type) {
		case Expose:
			InvalidateNative(event.xexpose.x, event.xexpose.y,
				event.xexpose.x + event.xexpose.width, event.xexpose.y + event.xexpose.height);
			break;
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
		case ClientMessage:
			if (event.xclient.message_type == fIdleAtom) {
				out.type = kPlatEventIdleRequest;
				out.code = (int32_t)event.xclient.data.l[0];
				_Deliver(out);
			} else if ((Atom)event.xclient.data.l[0] == fDeleteAtom) {
				out.type = kPlatEventClose;
				_Deliver(out);
			}
			break;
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
		case MappingNotify:
			// Another client changed the keyboard: key codes must be looked up anew.
			XLockDisplay(fDisplay);
			XRefreshKeyboardMapping(&event.xmapping);
			_UnlockDisplay();
			break;
		case UnmapNotify:
			fMapped = false;
			break;
		case ConfigureNotify: {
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
			break;
		}
		default:
			break;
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

// The window manager minimized, restored or maximized the window.
void PlatWindowX11::_StateChanged()
{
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
			found += state == fMaximizedAtoms[0] || state == fMaximizedAtoms[1] ? 1 : 0;
		}
		maximized = found == 2;
		XFree(data);
	}
	_UnlockDisplay();
	PlatEvent out;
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

void PlatWindowX11::_KeyEvent(XKeyEvent& key, bool down)
{
	PlatEvent out;
	out.type = down ? kPlatEventKeyDown : kPlatEventKeyUp;
	XLockDisplay(fDisplay);
	KeySym keysym = XLookupKeysym(&key, 0);
	if (down) {
		KeySym typed = 0;
		Status status = 0;
		int length = 0;
		if (fIC != nullptr)
			length =
				Xutf8LookupString(fIC, &key, out.text, (int)sizeof(out.text) - 1, &typed, &status);
		else
			length = XLookupString(&key, out.text, (int)sizeof(out.text) - 1, &typed, nullptr);
		if (length < 0 || status == XBufferOverflow)
			length = 0;
		out.text[length] = '\0';
	}
	_UnlockDisplay();
	out.key = KeyFromKeysym(keysym);
	// A key without a code of its own (an accented letter) still brings its text.
	if (out.key == 0 && out.text[0] == '\0')
		return;
	out.system = (key.state & Mod1Mask) != 0 || out.key == kPlatKeyAlt;
	// The modifiers held when the key was pressed, for those who read the key later.
	out.modifiers = ((key.state & ShiftMask) ? (uint32_t)kPlatModShift : 0u)
		| ((key.state & ControlMask) ? (uint32_t)kPlatModControl : 0u)
		| ((key.state & Mod1Mask) ? (uint32_t)kPlatModAlt : 0u);
	_Deliver(out);
}

// #pragma mark - back buffer and painting

uint32_t* PlatWindowX11::AllocateBackBuffer(int32_t width, int32_t height, int32_t* stride)
{
	if (fDisplay == nullptr || width <= 0 || height <= 0)
		return nullptr;
	XLockDisplay(fDisplay);
	_FreeImage();
	int screen = DefaultScreen(fDisplay);
	Visual* visual = DefaultVisual(fDisplay, screen);
	if (fUseShm) {
		fImage = XShmCreateImage(fDisplay, visual, 24, ZPixmap, nullptr, &fShm, (unsigned)width,
			(unsigned)height);
		if (fImage != nullptr) {
			fShm.shmid = shmget(IPC_PRIVATE, (size_t)fImage->bytes_per_line * (size_t)height,
				IPC_CREAT | 0600);
			if (fShm.shmid >= 0) {
				fShm.shmaddr = fImage->data = (char*)shmat(fShm.shmid, nullptr, 0);
				fShm.readOnly = False;
				sLastError.store(0);
				bool attached = fShm.shmaddr != (char*)-1 && XShmAttach(fDisplay, &fShm);
				XSync(fDisplay, False);
				// Marked for removal at once: the segment goes when both sides detach.
				shmctl(fShm.shmid, IPC_RMID, nullptr);
				if (attached && sLastError.load() == 0) {
					fImageIsShm = true;
				} else {
					if (fShm.shmaddr != (char*)-1)
						shmdt(fShm.shmaddr);
					fUseShm = false;
				}
			} else {
				fUseShm = false;
			}
			if (!fImageIsShm) {
				fImage->data = nullptr;
				XDestroyImage(fImage);
				fImage = nullptr;
				fShm = {};
			}
		} else {
			fUseShm = false;
		}
	}
	if (fImage == nullptr) {
		char* pixels = (char*)calloc((size_t)width * (size_t)height, 4);
		// The image owns the pixels from here on and frees them with itself.
		// NOLINTBEGIN(clang-analyzer-unix.Malloc)
		if (pixels != nullptr) {
			fImage = XCreateImage(fDisplay, visual, 24, ZPixmap, 0, pixels, (unsigned)width,
				(unsigned)height, 32, width * 4);
			if (fImage == nullptr)
				free(pixels);
		}
	}
	uint32_t* result = nullptr;
	// NOLINTEND(clang-analyzer-unix.Malloc)
	if (fImage != nullptr) {
		fBufferWidth = width;
		fBufferHeight = height;
		if (stride != nullptr)
			*stride = fImage->bytes_per_line;
		result = (uint32_t*)fImage->data;
	}
	_UnlockDisplay();
	return result;
}

void PlatWindowX11::CopyToScreen(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	const int32_t edges[4] = {left, top, right, bottom};
	CopyRectsToScreen(edges, 1);
}

void PlatWindowX11::CopyRectsToScreen(const int32_t* edges, int32_t count)
{
	if (fDisplay == nullptr || fImage == nullptr || count <= 0)
		return;
	XLockDisplay(fDisplay);
	bool copied = false;
	for (int32_t i = 0; i < count; i++) {
		const int32_t left = std::max(edges[4 * i], 0);
		const int32_t top = std::max(edges[4 * i + 1], 0);
		const int32_t right = std::min(edges[4 * i + 2], fBufferWidth);
		const int32_t bottom = std::min(edges[4 * i + 3], fBufferHeight);
		if (right <= left || bottom <= top)
			continue;
		copied = true;
		if (fImageIsShm) {
			XShmPutImage(fDisplay, fWindow, fGC, fImage, left, top, left, top,
				(unsigned)(right - left), (unsigned)(bottom - top), False);
		} else {
			// The pixels go into the request itself.
			XPutImage(fDisplay, fWindow, fGC, fImage, left, top, left, top,
				(unsigned)(right - left), (unsigned)(bottom - top));
		}
	}
	if (copied) {
		// The server reads shared pixels when it gets to a request, not when it is sent: the
		// copies are done only once it has answered. A composite that follows at once may draw
		// beyond what they copy (an immediate invalidation copies only its own rectangle), and
		// the server would otherwise show that area half drawn, with nothing to copy it again.
		if (fImageIsShm)
			XSync(fDisplay, False);
		else
			XFlush(fDisplay);
	}
	_UnlockDisplay();
	if (copied && !IsWindowThread())
		_Wake();
}

void PlatWindowX11::Sync()
{
	if (fDisplay == nullptr)
		return;
	XLockDisplay(fDisplay);
	XSync(fDisplay, False);
	_UnlockDisplay();
	if (!IsWindowThread())
		_Wake();
}

void PlatWindowX11::InvalidateNative(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (right <= left || bottom <= top || fEnded)
		return;
	fUpdate.Include(left, top, right, bottom);
	if (!fPaintQueued) {
		fPaintQueued = true;
		fRequests.push_back([this] { _PaintPending(); });
		if (fWakePipe[1] >= 0) {
			char byte = 1;
			(void)!write(fWakePipe[1], &byte, 1);
		}
	}
}

void PlatWindowX11::_PaintPending()
{
	PlatEvent event;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fPaintQueued = false;
		if (!fUpdate.TakePaint(&event))
			return;
	}
	_Deliver(event);
}

void PlatWindowX11::PaintNow()
{
	if (IsWindowThread()) {
		_PaintPending();
		return;
	}
	std::unique_lock<std::mutex> lock(fMutex);
	if (fEnded || !fStarted)
		return;
	bool done = false;
	fRequests.push_front([this, &done] {
		_PaintPending();
		std::lock_guard<std::mutex> inner(fMutex);
		done = true;
		fCondition.notify_all();
	});
	if (fWakePipe[1] >= 0) {
		char byte = 1;
		(void)!write(fWakePipe[1], &byte, 1);
	}
	fCondition.wait(lock, [this, &done] { return done || fEnded; });
}

// #pragma mark - geometry and state

void PlatWindowX11::Show(bool activate)
{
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
		if (fMapped)
			XSetInputFocus(fDisplay, fWindow, RevertToParent, CurrentTime);
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::MoveClientTo(int32_t x, int32_t y)
{
	{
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
	width = std::max(1, width);
	height = std::max(1, height);
	_Queue([this, width, height] {
		bool same;
		XLockDisplay(fDisplay);
		{
			std::lock_guard<std::mutex> lock(fMutex);
			same = fWidth == width && fHeight == height;
			fWidth = width;
			fHeight = height;
		}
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
	fReportedWidth = width;
	fReportedHeight = height;
	PlatEvent out;
	out.type = kPlatEventResized;
	out.width = width;
	out.height = height;
	_Deliver(out);
}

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
	std::string text = title != nullptr ? title : "";
	{
		std::lock_guard<std::mutex> lock(fMutex);
		snprintf(fTitle, sizeof(fTitle), "%s", text.c_str());
	}
	_Queue([this, text] {
		XLockDisplay(fDisplay);
		XStoreName(fDisplay, fWindow, text.c_str());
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
	snprintf(buffer, size, "%s", fTitle);
}

void PlatWindowX11::SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
	int32_t maxHeight)
{
	_Queue([this, minWidth, minHeight, maxWidth, maxHeight] {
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
		fUserWidth = width;
		fUserHeight = height;
		XLockDisplay(fDisplay);
		_ApplyHints();
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::GetPointer(int32_t* clientX, int32_t* clientY, uint32_t* buttons) const
{
	int rootX = 0, rootY = 0, x = 0, y = 0;
	unsigned int mask = 0;
	Window root, child;
	// A second reading while one event is handled is a loop that follows the pointer and keeps
	// the window thread from its events: it answers the idle requests meanwhile.
	const bool windowThread = IsWindowThread();
	if (windowThread && fHandlingEvent && fDisplay != nullptr && fReadingsInEvent++ > 0)
		_ServeLoopIdleRequests(true);
	// Another thread reads while the window is known not to have ended: the window thread marks
	// the end under this lock before it closes the display.
	std::unique_lock<std::mutex> ending(fMutex, std::defer_lock);
	if (!windowThread)
		ending.lock();
	if ((windowThread || !fEnded) && fDisplay != nullptr && fWindow != 0) {
		XLockDisplay(fDisplay);
		XQueryPointer(fDisplay, fWindow, &root, &child, &rootX, &rootY, &x, &y, &mask);
		_UnlockDisplay();
	}
	if (ending.owns_lock())
		ending.unlock();
	if (windowThread)
		fPointerReadings++;
	if (clientX != nullptr)
		*clientX = x;
	if (clientY != nullptr)
		*clientY = y;
	if (buttons != nullptr)
		*buttons = ButtonsFromState(mask);
}

uint32_t PlatWindowX11::ModifierKeys() const
{
	if (fDisplay == nullptr || fWindow == 0)
		return 0;
	char keys[32];
	int rootX, rootY, x, y;
	unsigned int mask = 0;
	Window root, child;
	XLockDisplay(fDisplay);
	XQueryKeymap(fDisplay, keys);
	XQueryPointer(fDisplay, fWindow, &root, &child, &rootX, &rootY, &x, &y, &mask);
	auto down = [&](KeySym keysym) {
		KeyCode code = XKeysymToKeycode(fDisplay, keysym);
		return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
	};
	uint32_t modifiers = 0;
	if (down(XK_Shift_L))
		modifiers |= kPlatModShift | kPlatModLeftShift;
	if (down(XK_Shift_R))
		modifiers |= kPlatModShift | kPlatModRightShift;
	if (down(XK_Control_L))
		modifiers |= kPlatModControl | kPlatModLeftControl;
	if (down(XK_Control_R))
		modifiers |= kPlatModControl | kPlatModRightControl;
	if (down(XK_Alt_L))
		modifiers |= kPlatModAlt | kPlatModLeftAlt;
	if (down(XK_Alt_R) || down(XK_ISO_Level3_Shift))
		modifiers |= kPlatModAlt | kPlatModRightAlt;
	if (down(XK_Super_L))
		modifiers |= kPlatModSuper | kPlatModLeftSuper;
	if (down(XK_Super_R))
		modifiers |= kPlatModSuper | kPlatModRightSuper;
	_UnlockDisplay();
	if (mask & LockMask)
		modifiers |= kPlatModCapsLock;
	if (mask & Mod2Mask)
		modifiers |= kPlatModNumLock;
	return modifiers;
}

bool PlatWindowX11::IsKeyDown(int32_t key) const
{
	if (fDisplay == nullptr || key != kPlatKeyEscape)
		return false;
	char keys[32];
	XLockDisplay(fDisplay);
	XQueryKeymap(fDisplay, keys);
	const KeyCode code = XKeysymToKeycode(fDisplay, XK_Escape);
	_UnlockDisplay();
	return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

void PlatWindowX11::SetCursorShape(int32_t shape)
{
	if (shape < 0 || shape >= kPlatCursorShapes)
		return;
	_Queue([this, shape] {
		XLockDisplay(fDisplay);
		if (fCursors[shape] != 0 && fPictureCursor.load() == 0)
			XDefineCursor(fDisplay, fWindow, fCursors[shape]);
		XFlush(fDisplay);
		_UnlockDisplay();
	});
}

void PlatWindowX11::SetPictureCursor(const PlatCursor* cursor)
{
	if (fDisplay == nullptr || fWindow == 0)
		return;
	const int32_t shape = PlatCurrentCursorShape();
	const Cursor native = cursor != nullptr ? (Cursor)cursor->NativeHandle() : 0;
	XLockDisplay(fDisplay);
	fPictureCursor.store(native);
	if (native != 0)
		XDefineCursor(fDisplay, fWindow, native);
	else if (shape >= 0 && shape < kPlatCursorShapes && fCursors[shape] != 0)
		XDefineCursor(fDisplay, fWindow, fCursors[shape]);
	XFlush(fDisplay);
	_UnlockDisplay();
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

// A picture cursor whose X cursor lives on the process's cursor connection; X resources may be
// used by every connection, so any window can show it.
class PlatX11Cursor : public PlatCursor {
public:
	PlatX11Cursor(Display* display, const uint32_t* pixels, int32_t width, int32_t height,
		int32_t hotX, int32_t hotY) :
		PlatCursor(pixels, width, height, hotX, hotY),
		fDisplay(display)
	{
		if (display == nullptr || fWidth == 0)
			return;
		std::lock_guard<std::mutex> hold(Lock());
		int event = 0, error = 0;
		XRenderPictFormat* format = XRenderQueryExtension(display, &event, &error)
			? XRenderFindStandardFormat(display, PictStandardARGB32)
			: nullptr;
		if (format == nullptr)
			return;
		// Render takes premultiplied pixels.
		std::vector<uint32_t> premultiplied(fPixels.size());
		for (size_t i = 0; i < fPixels.size(); i++) {
			const uint32_t p = fPixels[i];
			const uint32_t a = p >> 24;
			const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
			const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
			const uint32_t b = (p & 0xFF) * a / 255;
			premultiplied[i] = a << 24 | r << 16 | g << 8 | b;
		}
		const Window root = DefaultRootWindow(display);
		Pixmap pixmap = XCreatePixmap(display, root, (unsigned)fWidth, (unsigned)fHeight, 32);
		GC gc = XCreateGC(display, pixmap, 0, nullptr);
		XImage* image = XCreateImage(display, nullptr, 32, ZPixmap, 0, (char*)premultiplied.data(),
			(unsigned)fWidth, (unsigned)fHeight, 32, fWidth * 4);
		if (image != nullptr) {
			XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, (unsigned)fWidth, (unsigned)fHeight);
			image->data = nullptr;  // the vector keeps its pixels
			XDestroyImage(image);
			Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
			fCursor = XRenderCreateCursor(display, picture, (unsigned)fHotX, (unsigned)fHotY);
			XRenderFreePicture(display, picture);
		}
		XFreeGC(display, gc);
		XFreePixmap(display, pixmap);
		XSync(display, False);
	}
	~PlatX11Cursor() override
	{
		if (fCursor == 0)
			return;
		std::lock_guard<std::mutex> hold(Lock());
		XFreeCursor(fDisplay, fCursor);
		XFlush(fDisplay);
	}

	unsigned long NativeHandle() const override { return fCursor; }

	static std::mutex& Lock()
	{
		static std::mutex sLock;
		return sLock;
	}

private:
	Display* fDisplay;
	Cursor fCursor = 0;
};

}  // namespace

void PlatX11Init()
{
	InitX11();
}

PlatCursor* PlatX11CreateCursor(const char* displayName, const uint32_t* pixels, int32_t width,
	int32_t height, int32_t hotX, int32_t hotY)
{
	InitX11();
	// One connection per display name, kept for the process: a cursor lives as long as it.
	static std::map<std::string, Display*> sDisplays;
	Display* display = nullptr;
	{
		std::lock_guard<std::mutex> hold(PlatX11Cursor::Lock());
		const std::string name = displayName != nullptr ? displayName : "";
		auto found = sDisplays.find(name);
		if (found == sDisplays.end())
			found = sDisplays.emplace(name, XOpenDisplay(displayName)).first;
		display = found->second;
	}
	PlatX11Cursor* cursor = new PlatX11Cursor(display, pixels, width, height, hotX, hotY);
	if (cursor->Width() == 0) {
		delete cursor;
		return nullptr;
	}
	return cursor;
}

PlatWindow* PlatWindowX11Create(const char* displayName)
{
	InitX11();
	return new PlatWindowX11(displayName);
}

bool PlatX11ScreenSize(const char* displayName, int32_t* width, int32_t* height)
{
	InitX11();
	static std::mutex sMutex;
	static std::map<std::string, std::pair<int32_t, int32_t>> sSizes;
	std::string name = displayName != nullptr
		? displayName
		: (getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "");
	std::lock_guard<std::mutex> lock(sMutex);
	auto found = sSizes.find(name);
	if (found == sSizes.end()) {
		Display* display = XOpenDisplay(displayName);
		if (display == nullptr)
			return false;
		int screen = DefaultScreen(display);
		found = sSizes
					.emplace(name,
						std::make_pair((int32_t)DisplayWidth(display, screen),
							(int32_t)DisplayHeight(display, screen)))
					.first;
		XCloseDisplay(display);
	}
	*width = found->second.first;
	*height = found->second.second;
	return true;
}

bool PlatX11WindowHandles(PlatWindow* window, void** display, unsigned long* nativeWindow)
{
	auto* x11 = dynamic_cast<PlatWindowX11*>(window);
	if (x11 == nullptr)
		return false;
	*display = x11->NativeDisplay();
	*nativeWindow = x11->NativeWindow();
	return true;
}
