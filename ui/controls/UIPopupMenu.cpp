// Shows popup menus as our own X11 popup windows, or runs queued choices headlessly.
#include "UIPopupMenu.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "graphics/PBitmap.h"
#include "platform/PlatTime.h"
#include "platform/PlatWindow.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "UIMenuTracker.h"
#include "UIString.h"

namespace {

// Runs one popup menu at a time from Track, which blocks until a choice or a cancel. A queued
// script is played by _RunScript, otherwise _RunX11 opens its own display connection, grabs the
// input and loops over events. Both feed positions and keys to a UIMenuTracker, which decides what
// is open and chosen, while X11Popups makes the windows match it. The mutex guards the queue and
// the display settings; the atomics let other threads see the open menu and ask for its end.
std::mutex sLock;
std::deque<std::string> sChoices;
std::string sDisplayName;
bool sHaveDisplayName = false;
bool sHeadless = false;
std::atomic<const PMenu*> sOpenMenu{nullptr};
// The looper the open menu was opened for, null for none.
std::atomic<const PLooper*> sOpenOwner{nullptr};
// Set by Close and CloseMenusOf and read once per turn of the loop in _RunX11, which then cancels
// the tracker. A scripted run does not look at it.
std::atomic<bool> sCloseRequested{false};

// A release this soon after opening, without a press in the menu or a move, belongs to the
// press that opened it.
constexpr int64 kOpeningRelease = 300000;
// The longest wait for an event, so close requests and the scrolling of a resting pointer are
// served even when the X server sends nothing.
constexpr int32 kPollMilliseconds = 20;

UIPopupMenu* Presenter()
{
	static UIPopupMenu sPresenter;
	return &sPresenter;
}

int32 KeyCodeFor(KeySym sym)
{
	switch (sym) {
		case XK_Up:
		case XK_KP_Up:
			return UIMenuTracker::kKeyUp;
		case XK_Down:
		case XK_KP_Down:
			return UIMenuTracker::kKeyDown;
		case XK_Left:
		case XK_KP_Left:
			return UIMenuTracker::kKeyLeft;
		case XK_Right:
		case XK_KP_Right:
			return UIMenuTracker::kKeyRight;
		case XK_Home:
			return UIMenuTracker::kKeyHome;
		case XK_End:
			return UIMenuTracker::kKeyEnd;
		case XK_Page_Up:
		case XK_KP_Page_Up:
			return UIMenuTracker::kKeyPageUp;
		case XK_Page_Down:
		case XK_KP_Page_Down:
			return UIMenuTracker::kKeyPageDown;
		case XK_Escape:
			return UIMenuTracker::kKeyEscape;
		case XK_Return:
		case XK_KP_Enter:
			return UIMenuTracker::kKeyEnter;
		case XK_space:
			return UIMenuTracker::kKeySpace;
		default:
			// Zero means a key the menu does not answer; the event loop drops it.
			return 0;
	}
}

PPoint Centre(PRect r)
{
	return PPoint(std::floor((r.left + r.right) * 0.5f), std::floor((r.top + r.bottom) * 0.5f));
}

// One popup window per shown level.
struct LevelWindow {
	Window window = 0;
	PRect frame;
	const PMenu* menu = nullptr;
	// Neither an item index nor the -1 for no highlight, so the first Sync after _Push paints the
	// window.
	int32 highlighted = -2;
	float scroll = -1;
};

class X11Popups {
public:
	explicit X11Popups(Display* display) : fDisplay(display) {}
	// Needs the display still open, which is why _RunX11 keeps this object in an inner block that
	// ends before XCloseDisplay.
	~X11Popups()
	{
		while (!fWindows.empty())
			_Pop();
	}

	// Makes the windows match the tracker's levels: surplus ones go, those whose menu or position
	// changed are replaced, missing ones are added, and a new highlight or scroll is repainted.
	void Sync(const UIMenuTracker& tracker)
	{
		while ((int32)fWindows.size() > tracker.CountLevels())
			_Pop();
		for (int32 i = 0; i < tracker.CountLevels(); i++) {
			const UIMenuTracker::Level& level = tracker.LevelAt(i);
			if (i < (int32)fWindows.size()
				&& (fWindows[(size_t)i].menu != level.menu
					|| fWindows[(size_t)i].frame.left != level.frame.left
					|| fWindows[(size_t)i].frame.top != level.frame.top)) {
				// The windows form a stack, so replacing level i also removes those above it;
				// later turns of the loop push them again.
				while ((int32)fWindows.size() > i)
					_Pop();
			}
			if (i >= (int32)fWindows.size())
				_Push(level);
			if (fWindows[(size_t)i].highlighted != level.highlighted
				|| fWindows[(size_t)i].scroll != level.scroll)
				Paint(i, level);
		}
		XFlush(fDisplay);
	}

	void Paint(int32 index, const UIMenuTracker::Level& level)
	{
		LevelWindow& w = fWindows[(size_t)index];
		// Noted before the size check, so a level with an empty frame is not tried again at each
		// Sync.
		w.highlighted = level.highlighted;
		w.scroll = level.scroll;
		const int32 width = level.frame.IntegerWidth();
		const int32 height = level.frame.IntegerHeight();
		if (width < 1 || height < 1)
			return;
		std::vector<uint32> pixels((size_t)width * height, 0);
		PBitmap bitmap(PRect(0, 0, (float)width, (float)height), 4, pixels.data());
		UIMenuTracker::DrawLevel(&bitmap, level);
		// The image borrows the vector's memory, one uint32 per pixel and width * 4 bytes per row.
		XImage* image = XCreateImage(fDisplay, DefaultVisual(fDisplay, DefaultScreen(fDisplay)),
			(unsigned)DefaultDepth(fDisplay, DefaultScreen(fDisplay)), ZPixmap, 0,
			(char*)pixels.data(), (unsigned)width, (unsigned)height, 32, width * 4);
		if (image == nullptr)
			return;
		GC gc = XCreateGC(fDisplay, w.window, 0, nullptr);
		XPutImage(fDisplay, w.window, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height);
		XFreeGC(fDisplay, gc);
		// XDestroyImage would otherwise free the pixels, which belong to the vector.
		image->data = nullptr;
		XDestroyImage(image);
	}

	void Repaint(Window window, const UIMenuTracker& tracker)
	{
		for (size_t i = 0; i < fWindows.size() && (int32)i < tracker.CountLevels(); i++) {
			if (fWindows[i].window == window)
				Paint((int32)i, tracker.LevelAt((int32)i));
		}
	}

	Window First() const { return fWindows.empty() ? 0 : fWindows.front().window; }

private:
	void _Push(const UIMenuTracker::Level& level)
	{
		XSetWindowAttributes attributes;
		// Keeps the window manager from placing or framing the popup.
		attributes.override_redirect = True;
		attributes.background_pixel = 0xF2F2F2;
		attributes.event_mask =
			ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
		const int32 screen = DefaultScreen(fDisplay);
		LevelWindow w;
		w.menu = level.menu;
		w.frame = level.frame;
		w.window = XCreateWindow(fDisplay, RootWindow(fDisplay, screen), (int)level.frame.left,
			(int)level.frame.top, (unsigned)std::max(1, level.frame.IntegerWidth()),
			(unsigned)std::max(1, level.frame.IntegerHeight()), 0, CopyFromParent, InputOutput,
			CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
		XStoreName(fDisplay, w.window, "Melvanta menu");
		XMapRaised(fDisplay, w.window);
		fWindows.push_back(w);
	}

	void _Pop()
	{
		XDestroyWindow(fDisplay, fWindows.back().window);
		fWindows.pop_back();
	}

	Display* fDisplay;
	std::vector<LevelWindow> fWindows;
};

// Tries up to 50 times with 10 ms between, about half a second in all, because a pointer grab
// fails while another client holds the pointer or the window is not yet viewable. The pointer grab
// alone decides the result.
bool Grab(Display* display, Window window)
{
	for (int32 attempt = 0; attempt < 50; attempt++) {
		const int pointer = XGrabPointer(display, window, True,
			ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
			None, None, CurrentTime);
		if (pointer == GrabSuccess) {
			XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
			return true;
		}
		XSync(display, False);
		struct timespec pause = {0, 10000000};
		nanosleep(&pause, nullptr);
	}
	return false;
}

}  // namespace

void UIPopupMenu::Install()
{
	// A presenter that is already set stays, so calling this again changes nothing.
	if (MenuPresenter() == nullptr)
		SetMenuPresenter(Presenter());
}

UIPopupMenu* UIPopupMenu::Get()
{
	return Presenter();
}

namespace {

// Help in a window's status text: the label shows the help text and lays itself out anew.
void ShowStatusHelp(UIElement* element, const char* text)
{
	// Elements of another type are left alone.
	if (UIString* label = dynamic_cast<UIString*>(element))
		label->SetText(text, true);
}

}  // namespace

int32 UIControlsInit()
{
	UIPopupMenu::Install();
	SetHelpStatusSetter(ShowStatusHelp);
	return 0;
}

void UIPopupMenu::QueueChoice(const char* path)
{
	std::lock_guard<std::mutex> lock(sLock);
	sChoices.push_back(path != nullptr ? path : "");
}

void UIPopupMenu::ClearChoices()
{
	std::lock_guard<std::mutex> lock(sLock);
	sChoices.clear();
}

int32 UIPopupMenu::CountQueuedChoices()
{
	std::lock_guard<std::mutex> lock(sLock);
	return (int32)sChoices.size();
}

void UIPopupMenu::SetDisplayName(const char* name)
{
	std::lock_guard<std::mutex> lock(sLock);
	// The string cannot hold null, so the flag records whether a name was given; without one
	// _RunX11 asks the window backend for its display.
	sHaveDisplayName = name != nullptr;
	sDisplayName = name != nullptr ? name : "";
}

void UIPopupMenu::SetHeadless(bool headless)
{
	std::lock_guard<std::mutex> lock(sLock);
	sHeadless = headless;
}

const PMenu* UIPopupMenu::OpenMenu()
{
	return sOpenMenu.load();
}

bool UIPopupMenu::ItemFrame(const PMenu* menu, const PMenuItem* item, PRect* frame)
{
	const int32 index = menu != nullptr ? menu->IndexOf(item) : -1;
	if (index < 0)
		return false;
	std::vector<PRect> items;
	UIMenuTracker::LayOut(menu, nullptr, nullptr, &items);
	if (items.empty() || (size_t)index >= items.size())
		return false;
	// Frames are given relative to the first item: with the first item at top 4 and this one at
	// top 44, the result has top 40. The layout is fresh, so the scrolling of an open menu does
	// not enter.
	const PRect first = items.front();
	const PRect r = items[(size_t)index];
	*frame =
		PRect(r.left - first.left, r.top - first.top, r.right - first.left, r.bottom - first.top);
	return true;
}

void UIPopupMenu::Close(const PMenu* menu)
{
	// Matches the menu given to Track; a pointer to one of its open submenus asks for nothing.
	if (menu != nullptr && sOpenMenu.load() == menu)
		sCloseRequested.store(true);
}

void UIPopupMenu::CloseMenusOf(const PLooper* window)
{
	if (sOpenMenu.load() == nullptr)
		return;
	const PLooper* owner = sOpenOwner.load();
	// A menu opened without an owner is ended by a request for any window.
	if (owner == nullptr || owner == window)
		sCloseRequested.store(true);
}

PMenuItem* UIPopupMenu::Track(PMenu* menu, PPoint where, PLooper* window)
{
	if (menu == nullptr)
		return nullptr;
	std::string path;
	bool scripted = false;
	{
		// The lock ends with this block. Held longer, it would stall QueueChoice while the menu is
		// open, and _RunX11 would deadlock on taking the same mutex.
		std::lock_guard<std::mutex> lock(sLock);
		if (!sChoices.empty()) {
			path = sChoices.front();
			sChoices.pop_front();
			scripted = true;
		}
	}
	// The order matters: Close accepts a request once sOpenMenu is set, so clearing the flag after
	// that could lose one. The owner is stored before the menu because CloseMenusOf reads them the
	// other way round.
	sCloseRequested.store(false);
	sOpenOwner.store(window);
	sOpenMenu.store(menu);
	PMenuItem* chosen;
	{
		UIModalLoop waiting(dynamic_cast<UIWindow*>(window));
		chosen = scripted ? _RunScript(menu, where, path.c_str()) : _RunX11(menu, where, window);
	}
	sOpenMenu.store(nullptr);
	sOpenOwner.store(nullptr);
	return chosen;
}

PMenuItem* UIPopupMenu::_RunScript(PMenu* menu, PPoint where, const char* path)
{
	UIMenuTracker tracker(menu, where, PRect());
	std::string rest(path);
	int32 level = 0;
	while (!tracker.IsDone()) {
		// For "View>Zoom" the first turn takes "View" and leaves "Zoom" for level 1; there no '>'
		// is found, so the whole rest is the item to choose.
		const size_t cut = rest.find('>');
		const std::string label = rest.substr(0, cut);
		// Refers into the tracker's vector of levels, so it must not be used after MouseMoved,
		// which may open a submenu and move the vector's memory.
		const UIMenuTracker::Level& shown = tracker.LevelAt(level);
		PMenuItem* item = label.empty() ? nullptr : shown.menu->FindItem(label.c_str());
		if (item == nullptr) {
			tracker.KeyDown(UIMenuTracker::kKeyEscape);
			// One Escape need not end the tracker when submenus are open, so it is repeated until
			// the tracker is done.
			while (!tracker.IsDone())
				tracker.KeyDown(UIMenuTracker::kKeyEscape);
			break;
		}
		(void)tracker.Reveal(level, shown.menu->IndexOf(item));
		// Read after Reveal, which may scroll the menu and so shift the item's rectangle.
		const PPoint at = Centre(shown.items[(size_t)shown.menu->IndexOf(item)]);
		tracker.MouseMoved(at);
		if (cut == std::string::npos) {
			tracker.MouseUp(at);
			// The release chose nothing, so the run ends without a choice instead of waiting for
			// more input.
			if (!tracker.IsDone())
				tracker.Cancel();
			break;
		}
		// Hovering opened no submenu, so the rest of the path has nowhere to go.
		if (tracker.CountLevels() <= level + 1) {
			tracker.Cancel();
			break;
		}
		rest = rest.substr(cut + 1);
		level++;
	}
	return tracker.Chosen();
}

PMenuItem* UIPopupMenu::_RunX11(PMenu* menu, PPoint where, PLooper* window)
{
	std::string name;
	bool haveName;
	{
		std::lock_guard<std::mutex> lock(sLock);
		if (sHeadless)
			return nullptr;
		name = sDisplayName;
		haveName = sHaveDisplayName;
	}
	// Menus open where the windows do: without a display named to the menus or to the windows,
	// none, so that a headless run never reaches for the desktop's.
	if (!haveName && !PlatWindowX11Display(&name))
		return nullptr;
	// A connection of its own keeps the menu's events apart from those of the application's
	// windows.
	Display* display = XOpenDisplay(!name.empty() ? name.c_str() : nullptr);
	if (display == nullptr)
		return nullptr;
	const int32 screen = DefaultScreen(display);
	const PRect area(0, 0, (float)DisplayWidth(display, screen),
		(float)DisplayHeight(display, screen));
	UIMenuTracker tracker(menu, where, area);
	// A menu opened on its window's own thread keeps that thread from the window's events; the
	// window's close requests still reach it, and end the menu.
	UIWindow* owner = dynamic_cast<UIWindow*>(window);
	PlatWindow* ownerNative = owner != nullptr ? owner->NativeWindow() : nullptr;
	// Close requests are delivered from the loop below only when this thread is the window's own.
	if (ownerNative != nullptr && !ownerNative->IsWindowThread())
		ownerNative = nullptr;
	PMenuItem* chosen = nullptr;
	{
		X11Popups popups(display);
		popups.Sync(tracker);
		// Lets the server handle the new windows before the grab, which needs a viewable one.
		XSync(display, False);
		if (!Grab(display, popups.First()))
			tracker.Cancel();
		const int64 opened = PlatMonotonicMicroseconds();
		bool pressedInside = false;
		bool moved = false;
		// A test's idle request to a menu window (see UIWindow::PostIdleRequest), answered in
		// that window's property once the events before it show.
		const Atom idleAtom = XInternAtom(display, "_MELVANTA_IDLE", False);
		PPoint pointer(-1, -1);
		while (!tracker.IsDone()) {
			Window idleWindow = None;
			// Xlib takes property data of format 32 as an array of long, even where long has 64
			// bits.
			long idleCode = 0;
			if (ownerNative != nullptr)
				ownerNative->DeliverCloseRequests();
			if (sCloseRequested.load()) {
				tracker.Cancel();
				break;
			}
			// Xlib may already hold events it has read from the socket, and poll would not see
			// those. The second check is needed because poll also returns on a timeout.
			if (XPending(display) == 0) {
				struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
				poll(&fd, 1, kPollMilliseconds);
				if (XPending(display) == 0) {
					// A pointer resting on a long menu's scroll band scrolls it on.
					if (tracker.Tick(pointer))
						popups.Sync(tracker);
					continue;
				}
			}
			XEvent event;
			XNextEvent(display, &event);
			switch (event.type) {
				case Expose:
					popups.Repaint(event.xexpose.window, tracker);
					break;
				case MotionNotify: {
					const PPoint at((float)event.xmotion.x_root, (float)event.xmotion.y_root);
					pointer = at;
					// Counts as a move when it changed what is shown, so a slight jitter during
					// the opening click does not.
					if (tracker.MouseMoved(at))
						moved = true;
					break;
				}
				case ButtonPress: {
					// X reports the wheel as presses of buttons 4 (up) and 5 (down).
					if (event.xbutton.button == 4 || event.xbutton.button == 5) {
						tracker.Wheel(PPoint((float)event.xbutton.x_root,
										  (float)event.xbutton.y_root),
							event.xbutton.button == 5 ? 1 : -1);
						break;
					}
					if (event.xbutton.button > 3)
						break;
					const PPoint at((float)event.xbutton.x_root, (float)event.xbutton.y_root);
					tracker.MouseDown(at);
					pressedInside = true;
					break;
				}
				case ButtonRelease: {
					if (event.xbutton.button > 3)
						break;
					const bool fresh = PlatMonotonicMicroseconds() - opened < kOpeningRelease;
					// After a press any release counts. Without one, a move and 300 ms are both
					// needed: a drag released at 500 ms reaches the tracker, while one released at
					// 150 ms, or a plain click, leaves the menu open.
					if (!pressedInside && (!moved || fresh))
						break;
					tracker.MouseUp(
						PPoint((float)event.xbutton.x_root, (float)event.xbutton.y_root));
					break;
				}
				case KeyPress: {
					// Index 0 gives the unshifted symbol, so Shift does not change the key.
					const int32 key = KeyCodeFor(XLookupKeysym(&event.xkey, 0));
					if (key != 0)
						tracker.KeyDown(key);
					break;
				}
				case ClientMessage:
					if (event.xclient.message_type == idleAtom) {
						idleWindow = event.xclient.window;
						idleCode = event.xclient.data.l[0];
					}
					break;
				default:
					break;
			}
			if (!tracker.IsDone())
				popups.Sync(tracker);
			if (idleWindow != None) {
				XChangeProperty(display, idleWindow, idleAtom, XA_CARDINAL, 32, PropModeReplace,
					(const unsigned char*)&idleCode, 1);
				XFlush(display);
			}
		}
		XUngrabKeyboard(display, CurrentTime);
		XUngrabPointer(display, CurrentTime);
		chosen = tracker.Chosen();
	}
	XSync(display, False);
	XCloseDisplay(display);
	return chosen;
}
