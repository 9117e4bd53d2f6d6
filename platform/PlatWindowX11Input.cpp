// The X11 window's keyboard and pointer: key symbols turned into the program's key codes, the
// key events with their typed text (through the input method where there is one), and the
// readings of the pointer, the modifiers and the keys held down.
#include <chrono>
#include <mutex>

#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "PlatWindowX11Private.h"

namespace {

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

}  // namespace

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
		if (windowThread && fHandlingEvent)
			fQueuedAtReading = XEventsQueued(fDisplay, QueuedAlready);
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

bool PlatWindowX11::WaitForInput(int32_t microseconds)
{
	if (!IsWindowThread() || !fHandlingEvent || fDisplay == nullptr || fQueuedAtReading < 0)
		return false;
	using Clock = std::chrono::steady_clock;
	const Clock::time_point end = Clock::now() + std::chrono::microseconds(microseconds);
	for (;;) {
		// A search that takes nothing reads what the connection holds into the queue (Xlib
		// reads it only while the queue is empty otherwise).
		auto none = [](Display*, XEvent*, XPointer) -> Bool { return False; };
		XEvent unused;
		XLockDisplay(fDisplay);
		(void)XCheckIfEvent(fDisplay, &unused, none, nullptr);
		const int32_t queued = XEventsQueued(fDisplay, QueuedAlready);
		XUnlockDisplay(fDisplay);
		if (queued > fQueuedAtReading)
			return true;
		// The loop may have taken some of the queued events meanwhile (its close and idle
		// requests): what comes next counts from here.
		fQueuedAtReading = queued;
		const auto left =
			std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
		if (left <= 0)
			return true;
		// Another thread that read events into the queue says so through the wake pipe.
		const timespec wait = {(time_t)(left / 1000000000), (long)(left % 1000000000)};
		pollfd fds[2] = {{ConnectionNumber(fDisplay), POLLIN, 0}, {fWakePipe[0], POLLIN, 0}};
		(void)ppoll(fds, fWakePipe[0] >= 0 ? 2 : 1, &wait, nullptr);
		if ((fds[1].revents & POLLIN) != 0) {
			char buffer[64];
			while (read(fWakePipe[0], buffer, sizeof(buffer)) > 0) {
			}
		}
	}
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
