// The X11 native window's life: the process's X set-up and error handler, opening and closing,
// the window thread that waits on its display connection and on a wake-up pipe, hands each X
// event to its handling (PlatWindowX11Events.cpp) and carries out requests queued by other
// threads, and the making and freeing of the window and its resources.
#include "PlatWindowX11.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>

#include "PlatWindowX11Private.h"
#include "PlatXdnd.h"

std::atomic<int> gX11LastError(0);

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

int RecordError(Display*, XErrorEvent* error)
{
	gX11LastError.store(error->error_code);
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

const unsigned int kCursorGlyphs[kPlatCursorShapes] = {XC_left_ptr, XC_sb_h_double_arrow,
	XC_sb_v_double_arrow, XC_fleur, XC_pencil, XC_watch, XC_hand2};

}  // namespace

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
			fQueuedAtReading = -1;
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

void PlatX11Init()
{
	InitX11();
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
