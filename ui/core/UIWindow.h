// The top-level window: a looper that owns a native window served by a window thread of its
// own, a 32-bit back bitmap, the element tree, the floating layers above it and the dirty rect.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PLooper.h"
#include "framework/PPoint.h"
#include "framework/PRect.h"
#include "graphics/PBitmap.h"
#include "platform/PlatWindow.h"

#include "UIDragData.h"
#include "UIInputEvent.h"
#include "UIInvalidate.h"

class PMessage;
class PPreferenceFile;
class UIElement;
class EditBoxRequest;
struct UILayer;
class UIWindow;

// Window flags (the constructor's flag word).
enum : uint32 {
	UI_WINDOW_MOVABLE = 0x1,
	UI_WINDOW_MAXIMIZE_BOX = 0x4,
	UI_WINDOW_MINIMIZE_BOX = 0x8,
	UI_WINDOW_RESIZE_WIDTH = 0x10,
	UI_WINDOW_RESIZE_HEIGHT = 0x20,
	UI_WINDOW_CLOSE_HIDES = 0x10000,
	UI_WINDOW_KEEP_IN_SCREEN = 0x40000,
	UI_WINDOW_EXACT_BACK_BITMAP = 0x100000,
	UI_WINDOW_MAIN = 0x200000,
	UI_WINDOW_REPORT_MOVES = 0x4000000,
	UI_WINDOW_TOOL_POPUP = 0x8000000,
	UI_WINDOW_PASS_MOVE_REQUESTS = 0x20000000,
	UI_WINDOW_PASS_RESIZE_REQUESTS = 0x40000000,
};

// Messages the window posts to its own looper, and requests it handles.
constexpr uint32 UI_MSG_ACTIVATED = FourCC('_', 'A', 'C', 'T');  // bool "active"
constexpr uint32 UI_MSG_ZOOM = FourCC('_', 'W', 'Z', 'M');
constexpr uint32 UI_MSG_MINIMIZE = FourCC('_', 'W', 'M', 'N');
constexpr uint32 UI_MSG_KEY_DOWN = FourCC('_', 'K', 'Y', 'D');  // int32 "key", "modifiers"
constexpr uint32 UI_MSG_KEY_UP = FourCC('_', 'K', 'Y', 'U');
constexpr uint32 UI_MSG_MODIFIERS_CHANGED = FourCC('_', 'M', 'C', 'H');  // int32 "modifiers"
// Files dropped from outside come as the drag data's files message: point "drop_point", "file"s.
constexpr uint32 UI_MSG_FILES_DROPPED = kDropFilesWhat;
constexpr uint32 UI_MSG_WINDOW_MOVED = FourCC('_', 'W', 'M', 'V');    // point "position"
constexpr uint32 UI_MSG_WINDOW_RESIZED = FourCC('_', 'W', 'R', 'S');  // int32 "width", "height"
constexpr uint32 UI_MSG_RESIZE_REQUEST = FourCC('r', 'W', 'R', 'S');
constexpr uint32 UI_MSG_MOVE_REQUEST = FourCC('r', 'W', 'M', 'V');
constexpr uint32 UI_MSG_LAYER_MOVED = FourCC('l', 'a', 'y', 'M');  // pointer "layer"
constexpr uint32 UI_MSG_CALC_LIMITS = FourCC('c', 'a', 'l', 'c');
constexpr uint32 UI_MSG_IDLE_REQUEST = FourCC('i', 'd', 'l', 'e');  // int32 "code", "round"

// Key codes of '_KYD' and '_KYU' besides the character codes.
enum : int32 {
	UI_KEY_HOME = 1,
	UI_KEY_END = 4,
	UI_KEY_INSERT = 5,
	UI_KEY_BACKSPACE = 8,
	UI_KEY_TAB = 9,
	UI_KEY_ENTER = 10,
	UI_KEY_PAGE_UP = 11,
	UI_KEY_PAGE_DOWN = 12,
	UI_KEY_ESCAPE = 27,
	UI_KEY_LEFT = 28,
	UI_KEY_RIGHT = 29,
	UI_KEY_UP = 30,
	UI_KEY_DOWN = 31,
	UI_KEY_DELETE = 127,
	UI_KEY_F1 = 0x1001,
	UI_KEY_PRINT = 0x100D,
	UI_KEY_SCROLL_LOCK = 0x100E,
	UI_KEY_PAUSE = 0x100F,
};

// Native key (PlatKey numbering) to the key code the application sees.
int32 TranslateVirtualKey(int32 virtualKey);
// The keyboard's modifier bits now (PlatWindow's kPlatMod* bits).
uint32 GetModifierKeys();
// Sets the hover time stamp of the help tips to 0.
void CancelHelpHover();
// True while a "MouseDown" thread runs a press; the press handlers may clear it early.
bool IsMouseDownThreadRunning();
void ClearMouseDownThreadFlag();
// Questions to the user, on the calling thread until answered (through the installed ask
// service; without one the cautious answer comes back at once). AskOkCancel: 0 OK, 1 otherwise;
// AskYesNo: 0 Yes, 1 otherwise; AskYesNoCancel: 0 Yes, 1 No, 2 otherwise.
int32 AskOkCancel(UIWindow* window, const char* title, const char* text);
int32 AskYesNo(UIWindow* window, const char* title, const char* text);
int32 AskYesNoCancel(UIWindow* window, const char* title, const char* text);
// The hover time stamp: milliseconds of the last mouse move, 0 for none.
uint32 HelpHoverTimeStamp();

// Services that other parts of the toolkit install (theme, animations, help tips, edit boxes,
// drag and drop). Every hook may be null; the window then does without.
struct UIWindowServices {
	void (*windowCreated)(UIWindow* window);   // constructing thread, end of construction
	void (*windowQuitting)(UIWindow* window);  // before the window's threads stop
	void (*windowDeleting)(UIWindow* window);  // first thing in the destructor
	void (*hideHelpTip)(UIWindow* window, bool now);
	bool (*helpTipVisible)(UIWindow* window, PPoint* shownAt);
	void (*showHelpText)(UIWindow* window, const char* text, PPoint point);
	void (*closeEditBox)(UIWindow* window, EditBoxRequest* request);
	void (*removeAnimationsFor)(UIWindow* window, UILayer* layer);
	uint32 (*resolveColor)(const UIWindow* window, uint32 code, uint32 reference);
	PMessage* (*dragMessage)(UIWindow* window);  // the drag over the window, or null
	// Window thread, before a key becomes a message; true keeps it from the looper (an open
	// edit box takes its keys and their text this way).
	bool (*keyEvent)(UIWindow* window, const PlatEvent& event);
	// Blocking questions: buttons 0 OK/Cancel, 1 Yes/No, 2 Yes/No/Cancel; the answer's index.
	int32 (*ask)(UIWindow* window, int32 buttons, const char* title, const char* text);
	// Window thread: the first look at every native event (an open edit box takes the keys and
	// the presses inside it); true when the service consumed the event.
	bool (*windowEvent)(UIWindow* window, const PlatEvent& event);
};
void UISetWindowServices(const UIWindowServices& services);
// Where each service keeps its per-window state (UIWindow::ServiceSlot).
enum : int32 {
	UI_SLOT_THEME = 0,
	UI_SLOT_ANIMATIONS = 1,
	UI_SLOT_HELP = 2,
	UI_SLOT_DRAG = 3,
	UI_SLOT_EDIT_BOX = 4,
};
const UIWindowServices& UIGetWindowServices();
// Makes the root element every new window starts with (a plain white element without it).
void UISetRootFactory(UIElement* (*factory)(PRect frame));

// Threads: the looper thread runs MessageReceived and the application's handlers under the
// looper lock; the window thread ("window creator") runs WindowEvent: painting, mouse dispatch
// and size handling; other threads call the public operations. The hierarchy lock "ViewHier"
// (LockHierarchy) guards the tree, layout, invalidation, painting and the layers; it is
// re-entrant and taken before the animation lock and the font locks. Operations below say when
// they take it; "any thread" operations take what they need themselves.
class UIWindow : public PLooper, private PlatWindowProc {
public:
	static constexpr int32 kServiceSlots = 8;
	static constexpr int32 kTitleSize = 1024;

	// Constructing thread; waits until the window thread has made the native window or failed
	// (InitCheck then says so, and the window must only be deleted).
	UIWindow(PRect frame, const char* name, const char* title, int32 look, uint32 flags,
		PPreferenceFile* settings = nullptr);
	~UIWindow() override;

	status_t InitCheck() const { return fInitStatus; }

	// Looper operations.
	// Any thread: ends the window thread, the "MouseDown" threads and the looper, then deletes
	// the window. From the looper thread the ending and deleting finish on a thread of their own.
	void Quit() override;
	// First-time sizing and layout, then the looper thread. Any thread.
	int32 Run() override;
	// The looper lock; false once the window stopped running.
	bool Lock() override;
	void Unlock() override;
	// The looper lock only when it is free or the calling thread holds it already; never waits.
	// False once the window stopped running.
	bool TryLock();
	bool IsLockedByCurrentThread();
	// Looper thread: the window's own messages, then the looper's dispatch.
	virtual void MessageReceived(PMessage* message, bool flag);
	void DispatchMessage(PMessage* message, bool flag) override;
	virtual void Show();
	virtual void Hide();

	// Native window (any thread).
	void Activate();
	void Restore();
	bool IsHidden() const;
	bool IsMinimized() const;
	bool IsActive() const;
	const char* Title();
	// Any thread: the window thread sets the native title (the text is copied).
	void SetTitle(const char* title);
	void PostToWindowThread(const char* title) { SetTitle(title); }
	uint32 Tag() const { return fTag; }
	UIWindow* SetTag(uint32 tag);
	int32 Look() const { return fLook; }
	uint32 Flags() const { return fFlags; }
	bool IsRunning() const { return fRunningFlag.load(); }
	PlatWindow* NativeWindow() const { return fNative.get(); }

	// Back bitmap. CreateBackBuffer only grows it; it takes the hierarchy lock.
	void CreateBackBuffer(int32 width, int32 height);
	PBitmap* BackView() const { return fBackView.get(); }
	void GetBackBufferSize(int32* width, int32* height) const;
	status_t PixelsAt(PRect rect, uint32** pixel, int32* stride, bool skip);
	void PixelRange(uint8** begin, uint8** end);

	// Hierarchy lock; false once the window stopped running.
	bool LockHierarchy();
	// The same lock also while the window stops, when a paint may still be under way: for a
	// thread that takes its own part (a layer) out of the window as the window closes.
	bool LockHierarchyWhileStopping();
	// The hierarchy lock only when it is free or the calling thread holds it already; never
	// waits. False once the window stopped running.
	bool TryLockHierarchy();
	void UnlockHierarchy();
	bool IsHierarchyLockedByCurrentThread();
	// Whether the calling thread is the window thread (the native window's).
	bool IsWindowThread() const;
	// Whether the calling thread may change what the window's elements draw: the window thread,
	// a thread that holds the hierarchy lock, or any once the window stopped running (the lock
	// is refused then). What the debug checks of element changes ask.
	bool MayChangeElements();
	// Whether the calling thread holds the looper lock (a handler that waits for a dialog lets
	// go of it meanwhile).
	bool IsLockedByCurrentThread() const
	{
		return LooperLock() != nullptr && LooperLock()->IsLockedByCurrentThread();
	}

	// Element tree (hierarchy lock taken inside where needed).
	UIElement* RootElement() const { return fRoot; }
	void SetRootElement(UIElement* root, bool moveChildren, bool deleteOld);
	// Measures and lays the tree out again. Mode 1 lays the root out in the client area as it
	// stands. Mode 0 (what content changes ask for) measures the root without its subtree, then
	// lays it out in the client area once the window's size was chosen (HasChosenSize), or else
	// sizes the window to the root's preferred size; any other mode measures the whole tree and
	// sizes the window to it. The window's size is cut to the screen and kept above the root's
	// minimum.
	void Relayout(int32 mode);
	void EnableUpdates(bool enable, bool forceRelayout, bool redraw);
	int32 UpdateCounter() const { return fUpdateCounter; }
	UIWindow* SetDefaultInsets(float left, float top, float right, float bottom);
	void GetDefaultInsets(float* left, float* top, float* right, float* bottom) const;
	bool HasElement(const UIElement* element);
	static bool IsInSubtree(const UIElement* element, const UIElement* subtreeRoot);
	UIElement* FindElement(const char* name, UIElement* start = nullptr);
	UIElement* ChildAt(int32 index) const;
	int32 CountChildren() const;
	// Paints element and its visible subtree into bitmap within clip; hierarchy lock held.
	void DrawTree(UIElement* element, PRect clip, PBitmap* bitmap);
	// A clip for the children of the next clipping element drawn (child null: all of them).
	void SetChildClip(PRect rect, UIElement* child);
	// The frame the first run gives the window instead of its root's preferred size.
	void SetScreenFrame(PRect screenRect);

	// Observers of presses and moves elsewhere; changed by the elements that own them.
	void AddObserver(UIElement* element, bool presses, bool moves);
	void RemoveObserver(UIElement* element);
	// Every occurrence; elements call it when they are deleted.
	void RemoveObserverEverywhere(UIElement* element);

	// Press and hover targets (window thread; hierarchy lock held by tree operations).
	UIElement* PressedElement() const { return fPressed; }
	UIElement* HoveredElement() const { return fHovered; }
	void ClearTargets();
	// Clears both targets when either is element or lies below it.
	void ClearTargetsIn(const UIElement* element);

	// Mouse dispatch (window thread). A release (also one that leaves the client area) reaches
	// the pressed element under "ViewHier", which it holds for the whole of the element's
	// MouseUp.
	void DispatchMouseDown(int32 x, int32 y, uint32 modifiers, uint32 clicks, uint32 buttons);
	void DispatchMouseUp(int32 x, int32 y);
	void DispatchMouseMoved(int32 x, int32 y, uint32 buttons);
	// The next move dispatch runs even at the last point (a drag message came or went there).
	void ForgetMousePosition() { fLastMouseX = fLastMouseY = INT32_MIN; }
	void DispatchMouseWheel(int32 screenX, int32 screenY, uint32 modifiers, float delta);
	// The pointer in client coordinates and the buttons held (1 left, 2 right, 4 middle), read
	// live. Any thread, no lock.
	PPoint GetMouse(PPoint* position, UIMouseButton* buttons);
	// How many close requests the window has had (a modal mouse loop, which keeps the looper
	// from the quit request, ends when the count moves). Any thread.
	uint32 CloseRequestCount() const { return fCloseRequests.load(); }
	// Work that a closing window waits for: "MouseDown" threads, open edit boxes and menus.
	void BeginPendingWork();
	void EndPendingWork();
	int32 CountPendingWork();
	void SetOpenEditBox(EditBoxRequest* request);
	EditBoxRequest* OpenEditBox() const { return fOpenEditBox.load(); }

	// Idle requests: a test that drove the window asks to be told once what its input set going
	// is done (the native window brings the request with its number, above 0). Any thread: the
	// answer goes out through the native window once the looper has handled what was posted
	// before (and what those handlers posted in turn), a press let go meanwhile has posted what
	// it posts, and the window thread has painted what was invalidated.
	void PostIdleRequest(int32 code);
	// Around a loop that waits for the user on one of the window's threads (a popup menu, an
	// alert, an edit box): the window is idle while it waits there, so idle requests are
	// answered without waiting for that loop to end. Begin returns what End is given back, on
	// the same thread.
	int32 BeginModalLoop();
	void EndModalLoop(int32 loop);
	// A modal window shown over this one (a question box, a file panel) until it is set back to
	// the one it answers (null for none): while it is, the user's presses, wheel turns and drops
	// here only raise it, and the keys typed here go to it. Any thread.
	UIWindow* SetModalWindow(UIWindow* modal);
	// "MouseDown" threads, from their start on the window thread to their end.
	void BeginPressThread();
	void EndPressThread();

	// Invalidation and compositing, as mode says. Any thread; hierarchy lock taken inside.
	void InvalidateRect(PRect rect, UIInvalidate mode, UIElement* element);
	// Composites each of count rects at once and then copies them all to the screen together:
	// the immediate invalidation of each, in one exchange with the display.
	void InvalidateRects(const PRect* rects, int32 count);
	void InvalidateAll();
	// Window thread, size handling: no lock, no update check.
	void AddDirtyRect(PRect rect);
	// Paints pending native update areas before it returns; the caller must not hold the
	// hierarchy lock when it is not the window thread.
	void UpdateNow();
	// Hierarchy lock held.
	void Composite(PRect rect);
	PRect DirtyRect() const { return fDirtyRect; }

	// Geometry (client coordinates). Any thread; none waits for the window thread.
	PRect ClientRect() const;
	PRect ScreenClientRect() const;
	void MoveTo(PPoint screenPoint);
	// Both choose the window's size: later relayouts of content changes keep it.
	void ResizeTo(float width, float height);
	void ResizeClientTo(float width, float height);
	// Whether the user (a resize, a zoom) or the program (ResizeTo, ResizeClientTo,
	// SetScreenFrame, a stored frame) chose the window's size.
	bool HasChosenSize() const { return fSizeChosen.load(); }
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
	PPoint ConvertToScreen(PPoint point);
	PRect ConvertToScreen(PRect rect);
	PPoint ConvertFromScreen(PPoint point);
	PRect ConvertFromScreen(PRect rect);
	// Window thread.
	void ClientResized(int32 width, int32 height, bool layOut);
	void PostMoved(int32 x, int32 y);

	// Layers (hierarchy lock taken inside unless said otherwise).
	UILayer* AddLayer(UIElement* element, PPoint position, float alpha, uint32 anchor,
		bool sizeToPreferred, uint32 pageMask, bool modal, bool clickThrough, bool movable,
		bool resizable, bool dismissOnOutsidePress);
	// The removals and the queries below take no lock of their own: callers on other threads
	// hold the hierarchy lock (and take the animation lock, if any, only inside it).
	void RemoveLayer(UILayer* layer, bool deleteElement);
	void RemoveLayerAt(int32 index, bool deleteElement);
	void RemoveLayerOf(UIElement* element, bool deleteElement);
	UILayer* LayerAt(int32 index) const;
	int32 CountLayers() const;
	bool HasLayer(const UILayer* layer) const;
	UILayer* FindLayer(const UIElement* element) const;
	UIElement* GetLayerInfo(const UILayer* layer, PPoint* position, float* alpha, PBitmap** buffer,
		bool* modal) const;
	bool LayerFlag(const UILayer* layer) const;
	uint32 PageMask() const { return fPageMask; }
	void SetPageMask(uint32 mask);
	bool IsInLayer(const UIElement* element) const;
	UIElement* FindElementInLayers(const char* name) const;
	// The control of the topmost panel that has the keyboard focus: Tab and Shift+Tab move it
	// between the panel's controls, which shows it with a ring, and Space or Return press it.
	// Null when none has it (a press of the mouse takes it away). Hierarchy lock held.
	UIElement* KeyFocus() const;
	// Floating panels (movable layers) lie in the panel area: the client area less the strip the
	// window keeps at its foot for itself (its status line).
	void SetPanelAreaReserve(float bottom) { fPanelReserve = bottom; }
	PRect PanelArea();
	// Where a floating panel with frame goes: moved, and made smaller where it is larger, into
	// the panel area; one that runs past the area's foot is made shorter first (down to self's
	// least height) and moved up only for the rest, so that it stays below what it was asked to
	// open under; with avoidOthers, where the area has room, off the frames of the other
	// panels the page shows, so that their buttons stay in sight (else where it covers least of
	// them). self is the panel's element, left out of the others. Hierarchy lock held.
	PRect PlaceFloatingPanel(PRect frame, const UIElement* self, bool avoidOthers);
	// Closes the topmost popup the page shows (a modal layer that a press outside it closes),
	// deleting its element, as Escape does before the window's handlers see the key. False when
	// there is none. Takes the hierarchy lock.
	bool DismissTopPopup();
	// Hierarchy lock held.
	void RenderLayer(int32 index);
	// The opacity at which what is drawing now is laid over the window: 1 for the tree, a
	// layer's own while it renders (at least kLeastReadOpacity). Hierarchy lock held.
	static constexpr float kLeastReadOpacity = 0.5f;
	float DrawingOpacity() const { return fDrawingOpacity; }
	// The element under the point. With press, the floating panel pressed comes in front of the
	// other panels (never of a popup or a modal layer), and a press on its body may drag it until
	// the button is let go, on the calling thread.
	UIElement* FindElementAt(PPoint point, bool hover, bool press);
	void MoveLayerTo(UILayer* layer, PPoint position);
	void ResizeLayerTo(UILayer* layer, float width, float height);

	// Colours: a plain colour comes back unchanged unless a theme service resolves it. The theme
	// itself, animations, help tips, drags and edit boxes are services of their own; the window
	// only calls their hooks and keeps their state in its slots.
	uint32 ResolveColor(uint32 code, uint32 reference = 0) const;

	// Storage for the toolkit's services (UI_SLOT_*); not owned, released by their own
	// windowDeleting hook.
	void* ServiceSlot(int32 index) const;
	void SetServiceSlot(int32 index, void* data);
	// The element whose help was shown last (the help request does not repeat it).
	UIElement* HelpElement() const { return fHelpElement; }

protected:
	// PlatWindowProc: the window procedure, on the window thread.
	void WindowEvent(const PlatEvent& event) override;

private:
	friend struct UIWindowCloser;

	void _CreateNativeWindow(PRect frame, const char* name, const char* title);
	void _PaintEvent(const PlatEvent& event);
	void _KeyEvent(const PlatEvent& event);
	// Hands the user's input to the modal window over this one; false when there is none or
	// the event is not the user's input.
	bool _InputForModal(const PlatEvent& event);
	void _HelpRequest();
	// Tab, Shift+Tab, Space and Return for the keyboard focus; false when the key is not
	// taken for it and goes to the window's handlers.
	bool _KeyFocusKey(const PlatEvent& event);
	// Moves the focus (null for none) and repaints where its ring was and is. Hierarchy lock
	// held.
	void _SetKeyFocus(UILayer* layer, UIElement* element);
	// The ring around the focused control of this layer, over the layer's paint.
	void _DrawKeyFocus(UILayer* layer);
	void _StopThreads(bool waitForLooper);
	void _TreeSearch(UIElement* element, PPoint point, bool hover, bool press, int32 depth,
		UIElement** best, int32* bestDepth, bool visible);
	void _DragLayer(UILayer* layer);
	// The movable layer at the index goes in front of the movable layers above it, below the
	// popups and modal layers; invalidates what changed. Hierarchy lock held.
	void _BringPanelForward(int32 index);
	// Ends the press of the pressed element, if it is still in the window.
	void _ReleasePressed(PPoint point);
	// The native client area at the root's size: a fit that chooses no size.
	void _FitClientTo(float width, float height);
	// Fills the back bitmap's pixels that a client area grown from the old size takes in with the
	// theme's base colour: nothing was drawn there at this size, and a pixel that no element
	// paints (a ring border's right-hand corner) would show what the bitmap held, black where it
	// never held anything (hierarchy lock held). Returns the area filled.
	PRect _FillBackBeyond(int32 oldWidth, int32 oldHeight, int32 width, int32 height);
	void _ResizeNative(float width, float height);
	static void _LinkSubtree(UIElement* element, UIWindow* window);
	void _BlendBackdrop(const UILayer* layer, int32 sourceX, int32 sourceY, int32 width,
		int32 height, uint32* destination);
	static bool _CalcHandler(void* cookie, PMessage* message);
	// Looper thread: one round of an idle request.
	static bool _IdleRound(void* cookie, PMessage* message);
	void _AnswerIdleRequest(PMessage* request);
	// Any thread reading the pointer: answers the request a held press was given (see
	// PostIdleRequest) once the press has read it twice since.
	void _AnswerHeldIdleRequest(uint32 reads);
	void _ClientGeometry(int32* x, int32* y, int32* width, int32* height, bool* valid) const;

	// Native window and back bitmap.
	std::unique_ptr<PlatWindow> fNative;
	status_t fInitStatus;
	uint32* fPixels;
	int32 fByteSize;
	int32 fAllocatedWidth;
	int32 fAllocatedHeight;
	int32 fBackStride;
	char fTitle[kTitleSize];
	std::unique_ptr<PBitmap> fBackView;
	uint32 fTag;
	std::atomic<bool> fProgrammaticMove;
	std::atomic<bool> fProgrammaticClientResize;
	std::atomic<bool> fSizeChosen;
	// The client size the last fit asked for: its own size report chooses nothing.
	std::atomic<int32> fFitWidth, fFitHeight;

	// Window object.
	PList fMovedObservers;
	PList fDownObservers;
	std::atomic<bool> fRunningFlag;
	uint32 fFlags;
	int32 fLook;
	PPreferenceFile* fSettings;
	PLocker fHierarchyLock;
	UIElement* fRoot;
	PPoint fScreenPosition;
	float fScreenWidth, fScreenHeight;
	PRect fFrame;
	std::atomic<int32> fUpdateCounter;
	bool fRelayoutPending;
	int32 fPendingRelayoutMode;
	float fDefaultInsets[4];
	PList fLayers;
	uint32 fPageMask;
	// The keyboard focus and the layer it lies in, compared but never followed until both are
	// found in the window (under the hierarchy lock); a press made from the keyboard keeps it.
	UILayer* fKeyFocusLayer = nullptr;
	UIElement* fKeyFocus = nullptr;
	bool fKeyPressing = false;
	// Tab, Space and Return (bits 1, 2 and 4) pressed for the focus and not yet released.
	uint32 fKeysTakenForFocus = 0;
	float fDrawingOpacity = 1;
	float fPanelReserve = 0;
	PRect fChildClip;
	UIElement* fChildClipElement;
	// Atomic: the window thread reads them from its first event on, while the constructing
	// thread fills them in.
	std::atomic<void*> fServiceSlots[kServiceSlots];
	UIElement* fHelpElement;
	// Set by the thread that runs the box, taken by the window thread's next press.
	std::atomic<EditBoxRequest*> fOpenEditBox;

	// Mouse dispatch. The window thread sets the targets; a thread that removes an element
	// clears them (ClearTargetsIn, under the hierarchy lock) while the window thread reads them.
	std::atomic<UIElement*> fPressed;
	std::atomic<UIElement*> fHovered;
	PPoint fLastPressPoint;
	int32 fLastMouseX, fLastMouseY;
	std::mutex fPendingMutex;
	std::condition_variable fPendingCondition;
	// The modal window over this one, under fModalMutex: it leaves the window before it goes.
	mutable std::mutex fModalMutex;
	UIWindow* fModalWindow = nullptr;
	int32 fPendingWork;
	// Idle requests, under fPendingMutex: the "MouseDown" threads running, those of them in a
	// modal loop and how many ended, the modal loops of the looper thread, the request last
	// posted to the looper and one that waits for a press to end (0 for none).
	int32 fPressThreads = 0;
	int32 fPressModalLoops = 0;
	int32 fPressEnds = 0;
	int32 fLooperModalLoops = 0;
	int32 fIdlePosted = 0;
	int32 fIdleDeferred = 0;
	// The request a press held by the user answers once it has followed the pointer (0 for
	// none), and the pointer readings then; the readings so far.
	std::atomic<int32> fHeldIdleRequest{0};
	uint32 fHeldIdleReads = 0;
	std::atomic<uint32> fPointerReads{0};

	// Invalidation.
	PRect fDirtyRect;
	bool fCompositeNeeded;

	// Geometry.
	std::atomic<int32> fClientWidth, fClientHeight;
	float fMaxWidth, fMaxHeight, fMinWidth, fMinHeight;
	bool fLooperStarted;
	std::atomic<bool> fQuitStarted;
	std::atomic<uint32> fCloseRequests{0};
};

// Marks a loop that waits for the user on the calling thread for a scope (see BeginModalLoop);
// a null window marks nothing.
class UIModalLoop {
public:
	explicit UIModalLoop(UIWindow* window) :
		fWindow(window),
		fLoop(window != nullptr ? window->BeginModalLoop() : 0)
	{
	}
	~UIModalLoop()
	{
		if (fWindow != nullptr)
			fWindow->EndModalLoop(fLoop);
	}
	UIModalLoop(const UIModalLoop&) = delete;
	UIModalLoop& operator=(const UIModalLoop&) = delete;

private:
	UIWindow* fWindow;
	int32 fLoop;
};

// Holds a window's hierarchy lock for a scope, when there is a window and it still runs: a
// thread other than the window's own changes what the window paints only so.
class UIHierarchyLocker {
public:
	explicit UIHierarchyLocker(UIWindow* window) :
		fWindow(window != nullptr && window->LockHierarchy() ? window : nullptr)
	{
	}
	~UIHierarchyLocker()
	{
		if (fWindow != nullptr)
			fWindow->UnlockHierarchy();
	}
	UIHierarchyLocker(const UIHierarchyLocker&) = delete;
	UIHierarchyLocker& operator=(const UIHierarchyLocker&) = delete;

	bool IsLocked() const { return fWindow != nullptr; }

private:
	UIWindow* fWindow;
};
