// The native top-level window behind the toolkit's windows: one window thread per window that
// turns native events into calls of a window procedure, a back buffer of 32-bit pixels, copies
// from it to the screen, geometry, pointer and keyboard state. Two backends: X11 and headless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatInput.h"

// Native keys, numbered as the toolkit's key translation expects them (letters and digits are
// their upper-case character codes).
enum PlatKey : int32_t {
	kPlatKeyBack = 8,
	kPlatKeyTab = 9,
	kPlatKeyReturn = 13,
	kPlatKeyShift = 16,
	kPlatKeyControl = 17,
	kPlatKeyAlt = 18,
	kPlatKeyPause = 19,
	kPlatKeyCapsLock = 20,
	kPlatKeyEscape = 27,
	kPlatKeySpace = 32,
	kPlatKeyPageUp = 33,
	kPlatKeyPageDown = 34,
	kPlatKeyEnd = 35,
	kPlatKeyHome = 36,
	kPlatKeyLeft = 37,
	kPlatKeyUp = 38,
	kPlatKeyRight = 39,
	kPlatKeyDown = 40,
	kPlatKeyPrint = 42,
	kPlatKeySnapshot = 44,
	kPlatKeyInsert = 45,
	kPlatKeyDelete = 46,
	kPlatKeyLeftSuper = 91,
	kPlatKeyRightSuper = 92,
	kPlatKeyMenu = 93,
	kPlatKeyPad0 = 96,
	kPlatKeyMultiply = 106,
	kPlatKeyAdd = 107,
	kPlatKeySubtract = 109,
	kPlatKeyDecimal = 110,
	kPlatKeyDivide = 111,
	kPlatKeyF1 = 112,
	kPlatKeyF12 = 123,
	kPlatKeyNumLock = 144,
	kPlatKeyScrollLock = 145,
};

enum PlatEventType : int32_t {
	kPlatEventPaint = 1,   // rect: the native update area to copy from the back buffer
	kPlatEventMouseDown,   // x, y client; buttons held; clicks 1 or 2; modifiers 1, 2
	kPlatEventMouseUp,     // x, y client
	kPlatEventMouseMoved,  // x, y client; buttons held
	kPlatEventWheel,       // x, y screen; modifiers; delta in native units (120 a notch)
	kPlatEventKeyDown,     // key (PlatKey); text: the characters typed, UTF-8
	kPlatEventKeyUp,       // key
	kPlatEventClose,       // the user asked to close the window
	kPlatEventResized,     // width, height: the new client size
	kPlatEventMoved,       // x, y: the client area's new screen position
	kPlatEventActivated,   // active 1 or 0
	kPlatEventDrop,        // x, y client; text: the dropped files' paths, one per line
	kPlatEventUser,        // code: a message number handed to PlatWindow::PostUserEvent
	kPlatEventMinimized,   // active 1 when the window was minimized, 0 when it came back
	kPlatEventZoomed,      // active 1 when the window was maximized, 0 when it came back
	// Another program drags over the window: x, y client; active 1 once its data has arrived,
	// then text: the dragged files' paths, one per line (empty when it brings no file).
	kPlatEventDragMoved,
	kPlatEventDragLeft,  // that drag left the window or was given up
	// A request to be told once the window is idle (a test waiting for what its input did):
	// code, the request's number, which the window hands back through AnswerIdleRequest. The
	// numbers rise; the answer to an older one, done after a newer one's, is not shown.
	kPlatEventIdleRequest,
};

struct PlatEvent {
	static constexpr size_t kTextSize = 4096;

	int32_t type = 0;
	int32_t x = 0, y = 0;
	int32_t width = 0, height = 0;
	uint32_t buttons = 0;
	int32_t clicks = 0;
	uint32_t modifiers = 0;
	int32_t key = 0;
	bool system = false;  // a key that came with Alt held (the system key variant)
	int32_t delta = 0;
	int32_t active = 0;
	int32_t code = 0;
	char text[kTextSize] = {};
};

// The area a window has still to paint: the union of the rectangles invalidated since its last
// paint, in client pixels, right and bottom exclusive. Both backends keep one under their own
// mutex.
class PlatUpdateArea {
public:
	// Adds the rectangle to the area; an empty rectangle adds nothing.
	void Include(int32_t left, int32_t top, int32_t right, int32_t bottom);
	bool IsEmpty() const { return fRight < fLeft || fBottom < fTop; }
	// Makes event the paint of the area and empties the area; false (the event untouched) when
	// there is nothing to paint.
	bool TakePaint(PlatEvent* event);

private:
	int32_t fLeft = 0, fTop = 0, fRight = -1, fBottom = -1;
};

// The toolkit's side: runs on the window thread, one event at a time.
class PlatWindowProc {
public:
	virtual ~PlatWindowProc() = default;
	virtual void WindowEvent(const PlatEvent& event) = 0;
};

// How a native window is to look (the toolkit's looks and flags, decoded).
struct PlatWindowSetup {
	int32_t x = 0, y = 0, width = 0, height = 0;  // client area, screen coordinates
	const char* title = "";
	const char* className = "";
	bool decorated = true;  // caption and border
	bool resizable = false;
	bool toolWindow = false;  // _NET_WM tool window
	bool popup = false;       // no activation, above others
	bool noTaskbar = false;
	bool mainWindow = false;
	void* parent = nullptr;  // another PlatWindow, or null
};

// Cursor shapes of PlatWindow::SetCursorShape: 0 arrow, 1 west-east, 2 north-south, 3 size-all,
// 4 pencil, 5 wait, 6 open hand.
constexpr int32_t kPlatCursorShapes = 7;

// A cursor made from a picture: 0xAARRGGBB pixels with straight alpha, rows top first, and the
// hot spot inside it. On X11 it is a native cursor as well.
class PlatCursor {
public:
	static constexpr int32_t kMaxSide = 512;

	// The picture is copied; the hot spot is moved inside it. Callers check Width() > 0.
	PlatCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY);
	virtual ~PlatCursor() = default;
	PlatCursor(const PlatCursor&) = delete;
	PlatCursor& operator=(const PlatCursor&) = delete;

	int32_t Width() const { return fWidth; }
	int32_t Height() const { return fHeight; }
	int32_t HotX() const { return fHotX; }
	int32_t HotY() const { return fHotY; }
	const uint32_t* Pixels() const { return fPixels.data(); }
	// 0 outside the picture.
	uint32_t PixelAt(int32_t x, int32_t y) const;
	// The native cursor (an X cursor id), 0 where the backend has none.
	virtual unsigned long NativeHandle() const { return 0; }

protected:
	int32_t fWidth = 0, fHeight = 0, fHotX = 0, fHotY = 0;
	std::vector<uint32_t> fPixels;
};

// A cursor of the current backend from width x height pixels (copied); the hot spot is moved
// inside the picture. Null for a picture that is empty or larger than kMaxSide on a side.
PlatCursor* PlatCreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
	int32_t hotY);

class PlatWindow {
public:
	virtual ~PlatWindow() = default;

	// Creates the native window on a new window thread named threadName and waits until that
	// thread has made it or failed; 0, or -1 when the window could not be made (the thread has
	// then ended). Events reach proc on the window thread once Start has been called.
	virtual int32_t Open(const PlatWindowSetup& setup, PlatWindowProc* proc,
		const char* threadName) = 0;
	// Lets events reach the window procedure.
	virtual void Start() = 0;
	// Ends the window thread and waits for it (not from the window thread itself: then it only
	// asks); the native window goes with it.
	virtual void Close() = 0;
	virtual bool IsWindowThread() const = 0;
	// Window thread, while a modal loop of its own (a popup menu) keeps the thread from its
	// events: delivers the close requests that wait for the window now, and leaves the other
	// events queued. Does nothing on another thread.
	virtual void DeliverCloseRequests() {}
	// Window thread, while a loop inside one of its events follows a held press: waits up to
	// the time given, and less once the server has sent an event since the pointer was last
	// read (a release, a motion), so that the loop reads it at once. False where the window
	// cannot tell (another thread, no event under way, a backend without a server): then it has
	// not waited, and the caller waits the whole time itself.
	virtual bool WaitForInput(int32_t microseconds)
	{
		(void)microseconds;
		return false;
	}

	// Back buffer: pixels for at least width x height, rows of stride bytes; null on failure.
	// The old buffer goes; no copy may run meanwhile.
	virtual uint32_t* AllocateBackBuffer(int32_t width, int32_t height, int32_t* stride) = 0;
	// Copies a rectangle of the back buffer to the same place on the screen; once it returns, the
	// screen no longer reads the buffer, which may be drawn into again. Any thread.
	virtual void CopyToScreen(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
	// The same for count rectangles, four edges each (left, top, right, bottom), in one exchange
	// with the display where there is one. Any thread.
	virtual void CopyRectsToScreen(const int32_t* edges, int32_t count)
	{
		for (int32_t i = 0; i < count; i++)
			CopyToScreen(edges[4 * i], edges[4 * i + 1], edges[4 * i + 2], edges[4 * i + 3]);
	}
	// Adds to the native update area; the window thread then gets a paint event. Any thread.
	virtual void InvalidateNative(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
	// Paints the pending update area on the window thread before it returns; from the window
	// thread it paints at once. A caller must not hold a lock that painting takes.
	virtual void PaintNow() = 0;
	// Returns once the display has carried out every copy asked for so far.
	virtual void Sync() {}

	// Geometry. Requests are queued to the window thread and never wait for it.
	virtual void Show(bool activate) = 0;
	virtual void Hide() = 0;
	virtual bool IsVisible() const = 0;
	virtual bool IsActive() const = 0;
	virtual bool IsMinimized() const = 0;
	virtual void Activate() = 0;
	virtual void Restore() = 0;
	virtual void MoveClientTo(int32_t x, int32_t y) = 0;
	virtual void ResizeClientTo(int32_t width, int32_t height) = 0;
	// The client area's screen position and size as last known; false without a native window.
	virtual bool GetClientGeometry(int32_t* x, int32_t* y, int32_t* width,
		int32_t* height) const = 0;
	virtual void SetTitle(const char* title) = 0;
	virtual void GetTitle(char* buffer, size_t size) const = 0;
	virtual void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
		int32_t maxHeight) = 0;
	// Whether the user may move the window and change its width and height.
	virtual void SetUserChanges(bool move, bool width, bool height) = 0;

	// Input state, read live from any thread.
	virtual void GetPointer(int32_t* clientX, int32_t* clientY, uint32_t* buttons) const = 0;
	virtual uint32_t ModifierKeys() const = 0;
	// Whether the key is held now (the keys a drag watches: Escape).
	virtual bool IsKeyDown(int32_t key) const
	{
		(void)key;
		return false;
	}
	virtual void SetCursorShape(int32_t shape) = 0;
	// Shows the cursor over the window, and wherever the pointer goes while a button pressed in
	// the window is held, until null brings back the shape cursor. Takes effect at once, from any
	// thread; the cursor must stay alive while shown.
	virtual void SetPictureCursor(const PlatCursor* cursor) { (void)cursor; }
	// Queues an event of type kPlatEventUser with this code to the window thread.
	virtual void PostUserEvent(int32_t code) = 0;
	// Any thread: answers the idle request of that number once the window thread has painted
	// the update area pending now. On X11 the window's _MELVANTA_IDLE property then holds the
	// number, for the client that asked.
	virtual void AnswerIdleRequest(int32_t code) { (void)code; }
};

enum PlatWindowBackend : int32_t {
	kPlatWindowHeadless = 0,
	kPlatWindowX11 = 1
};

// The backend new windows get, and for X11 the display name (null: $DISPLAY). Set before the
// first window opens; the first X11 use calls XInitThreads. Without a call windows are
// headless, whatever the environment names: the program names its display, and a test that
// wants an X server names the one it was given, never the desktop's.
void PlatWindowSetBackend(PlatWindowBackend backend, const char* displayName);
PlatWindowBackend PlatWindowCurrentBackend();
// With the X11 backend chosen: true, and the display name given with it (empty: $DISPLAY).
bool PlatWindowX11Display(std::string* displayName);
// Puts the program's X error handler back, which records errors and never ends the process,
// when foreign code in the process (a plug-in's toolkit, which ends the process on an error it
// did not expect) replaced it; true when it had been replaced. Any thread.
bool PlatKeepXErrorHandler();
PlatWindow* PlatWindowCreate();

// The primary screen's size (headless: PlatWindowSetHeadlessScreen, 1920 x 1080 at first).
void PlatScreenSize(int32_t* width, int32_t* height);
void PlatWindowSetHeadlessScreen(int32_t width, int32_t height);
// Shows the cursor shape in every open window and keeps it for those that open later.
void PlatSetCursorShape(int32_t shape);
int32_t PlatCurrentCursorShape();

// For the backends: the open windows that cursor changes reach.
void PlatWindowRegister(PlatWindow* window);
void PlatWindowUnregister(PlatWindow* window);
// The keyboard's modifier bits, read through the first open window (0 without one).
uint32_t PlatModifierKeys();
