// The element: one node of a window's element tree, with its frame in window coordinates, flags,
// sizing and layout settings, owned children, mouse entry points, scrolling values and notices.
#pragma once

#include "framework/PList.h"
#include "framework/PPoint.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"
#include "platform/PlatDebug.h"

#include "UIInputEvent.h"
#include "UIInvalidate.h"

class PBitmap;
class PHandler;
class PMessage;
class UIElement;
class UIWindow;

// Element flags that the element core and the window test; subclasses use further bits.
enum : uint32 {
	UI_FLAG_MOUSE_MOVED = 0x2,  // hit by moves
	UI_FLAG_MOUSE_DOWN = 0x8,   // hit by presses and the wheel
	UI_FLAG_HAS_HELP = 0x10,
	UI_FLAG_DRAWS = 0x40,
	UI_FLAG_CLIPS_CHILDREN = 0x80,
	UI_FLAG_PRESS_THREAD = 0x200,  // presses run on a "MouseDown" thread of their own
	UI_FLAG_PREFER_MAXIMUM = 0x10000,
	UI_FLAG_PREFER_FRAME = 0x20000,
	UI_FLAG_MAX_WIDTH_SMALLEST = 0x1000000,
	UI_FLAG_MAX_HEIGHT_SMALLEST = 0x2000000,
	UI_FLAG_HIDDEN_TAKES_NO_SPACE = 0x4000000,
	UI_FLAG_TAKES_PRESS_ITSELF = 0x8000000,
};

// Layout modes; values above UI_LAYOUT_GRID belong to subclasses that arrange their own children.
enum : int32 {
	UI_LAYOUT_NONE = 0,
	UI_LAYOUT_ROW = 1,
	UI_LAYOUT_COLUMN = 2,
	UI_LAYOUT_GRID = 3
};

// Sizing policies below 0 (a value above 0 is a weight).
constexpr float UI_SIZE_PROPORTIONAL = 0;
constexpr float UI_SIZE_SHRINK_ONLY = -1;
constexpr float UI_SIZE_FIXED = -2;
constexpr float UI_SIZE_TAB_STOP = -3;

// Where a mouse move leaves the pointer, for MouseMoved: still inside the element, just entered
// it, or just left it.
enum class UITransit : int32 {
	kInside = 1,
	kEntered = 2,
	kExited = 3
};

// Notices the element core sends.
constexpr uint32 UI_NOTICE_REMOVED = FourCC('R', 'e', 'm', 'o');
constexpr uint32 UI_NOTICE_HIDE = FourCC('H', 'i', 'd', 'e');
constexpr uint32 UI_NOTICE_SHOW = FourCC('S', 'h', 'o', 'w');

// Mouse callbacks: true means handled, and the element's own operation is not called.
typedef bool (*UIMouseDownCallback)(UIElement* element, const UIMouseEvent& event, void* cookie);
typedef bool (*UIMouseUpCallback)(UIElement* element, const UIMouseEvent& event, void* cookie);
typedef bool (*UIMouseMovedCallback)(UIElement* element, PPoint point, UITransit transit,
	PMessage* dragMessage, void* cookie);

// Whether the calling thread may change what element draws: it is in no window (still being
// built, or taken out), or the thread may change its window's elements (UIWindow::MayChangeElements).
bool UIElementMayChange(const UIElement* element);
// Debug check at the start of a change of what an element draws; compiled out in a release build.
#define UI_VERIFY_MAY_CHANGE(element) P_VERIFY(UIElementMayChange(element))
// True when the window's hierarchy lock is the calling thread's, or when it need not be: there
// is no window, or it does not run.
bool UIHierarchyHeldOrIdle(UIWindow* window);
// Debug check of an operation that expects its caller to hold the window's hierarchy lock.
#define UI_VERIFY_HIERARCHY_LOCKED(window) P_VERIFY(UIHierarchyHeldOrIdle(window))

// Threads: the window's native thread delivers the mouse (Handle* entry points) and paints
// (Draw); the window's looper thread runs message handlers that build and change trees;
// "MouseDown" threads run presses of elements with UI_FLAG_PRESS_THREAD. The window's hierarchy
// lock "ViewHier" guards the tree: AddChild, RemoveChild and RemoveAllChildren take it when the
// element has a window; Layout and CalcSizeLimits expect their caller to hold it; every other
// operation takes no lock, and a thread other than the window's own holds the hierarchy lock
// (UIHierarchyLocker) around changes of what an attached element draws: its geometry,
// visibility, children, texts and state; those changes check it in a debug build
// (UI_VERIFY_MAY_CHANGE). Setters of a control's text (UIButton::SetLabel,
// UIString::SetText, UITextControl::SetText) take it themselves. MouseDown always
// runs with the window's looper lock held; MouseUp, MouseMoved and MouseWheel run without it.
class UIElement {
public:
	static constexpr int32 kNameSize = 32;  // 31 characters and the NUL

	// The frame constructor.
	UIElement(PRect frame, const char* name, uint32 flags, float minWidth, float maxWidth,
		float minHeight, float maxHeight, float sizingPolicy, float crossAlignment);
	// The layout constructor, for containers that the layout sizes: frame (0, 0, 1, 1), flags
	// 0, limits 1 to 4096.
	UIElement(int32 layoutMode, const char* name, float sizingPolicy, float crossAlignment);
	// Disables the element, then deletes its children in order. It neither leaves its parent
	// nor touches the window's targets or observer lists beyond unregistering itself there.
	virtual ~UIElement();

	UIElement(const UIElement&) = delete;
	UIElement& operator=(const UIElement&) = delete;

	// Virtual operations, in slot order.
	virtual void AttachedToWindow();
	// Paints into the window's back bitmap, whose bounds are the clip. Native or compositing
	// thread, hierarchy lock held.
	virtual void Draw(PBitmap* target);
	// Looper lock held (see HandleMouseDown).
	virtual void MouseDown(const UIMouseEvent& event);
	virtual void MouseUp(const UIMouseEvent& event);
	virtual void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage);
	virtual void MouseWheel(const UIMouseEvent& event, float delta);
	virtual void MouseMovedElsewhere(PPoint point);
	virtual void MouseDownElsewhere(const UIMouseEvent& event);
	virtual void CalcPreferredSize();
	// Places the children inside width x height (insets included). Hierarchy lock held by the caller.
	virtual void Layout(float width, float height, bool invalidate);
	// Measures bottom-up: limits and preferred sizes. Hierarchy lock held by the caller.
	virtual void CalcSizeLimits(bool recursive);
	virtual void PrepareHelpText(PPoint point);
	virtual void MoveTo(PPoint point, bool invalidate);
	virtual void ResizeTo(float width, float height, bool invalidate);
	virtual void Hide();
	virtual void Show();
	virtual void Notice(uint32 code);
	virtual void SetEnabled(bool enabled);
	virtual bool ContainsPoint(PPoint point);
	virtual void ScrollTo(PPoint offset);
	// Whether Tab may give the element the keyboard focus and, when it may, where a press made
	// from the keyboard (Space or Return) lands on it, in window coordinates. Hierarchy lock held.
	virtual bool TakesKeyFocus(PPoint* pressAt) const;

	// Tree. AddChild returns this element, or null when child is null or has a parent.
	UIElement* AddChild(UIElement* child, int32 index = -1, bool relayout = false);
	UIElement* AddChildren(UIElement* c1, UIElement* c2 = nullptr, UIElement* c3 = nullptr,
		UIElement* c4 = nullptr, UIElement* c5 = nullptr, UIElement* c6 = nullptr,
		UIElement* c7 = nullptr, UIElement* c8 = nullptr, UIElement* c9 = nullptr,
		UIElement* c10 = nullptr, UIElement* c11 = nullptr, UIElement* c12 = nullptr,
		UIElement* c13 = nullptr, UIElement* c14 = nullptr, UIElement* c15 = nullptr,
		UIElement* c16 = nullptr, UIElement* c17 = nullptr, UIElement* c18 = nullptr);
	// 0, or -1 when child is null or not a child of this element; the caller owns it afterwards.
	int32 RemoveChild(UIElement* child, bool relayout = false);
	void RemoveAllChildren(bool relayout = false);
	UIElement* FindChild(const char* name) const;
	bool HasDescendant(const UIElement* element) const;
	UIElement* ChildAt(int32 index) const
	{
		return static_cast<UIElement*>(fChildren.ItemAt(index));
	}
	int32 CountChildren() const { return fChildren.CountItems(); }
	int32 CountLayoutChildren() const;
	UIElement* Parent() const { return fParent; }
	UIWindow* Window() const { return fWindow; }
	bool IsAttached() const { return fAttached; }

	// Target, name, flags, user data.
	UIElement* SetTarget(PHandler* target);
	PHandler* Target() const;
	const char* Name() const { return fName; }
	UIElement* SetName(const char* name);
	uint32 Flags() const { return fFlags; }
	UIElement* SetFlags(uint32 flags);
	UIElement* SetUserData(void* data);
	void* UserData() const { return fUserData; }
	UIElement* SetUserIndex(int32 index);
	int32 UserIndex() const { return fUserIndex; }

	// Sizing: a negative limit leaves that limit alone; a policy below -3 is not stored.
	UIElement* SetSizing(float minWidth, float maxWidth, float minHeight, float maxHeight,
		float sizingPolicy, float crossAlignment);
	void GetSizing(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight,
		float* sizingPolicy, float* crossAlignment) const;
	void GetDeclaredSizing(float* minWidth, float* maxWidth, float* minHeight,
		float* maxHeight) const;
	// The effective limits alone, for containers that compute them (declared ones unchanged).
	void SetEffectiveSizing(float minWidth, float maxWidth, float minHeight, float maxHeight);
	// Brings measured limits within the declared ones and the preferred size within the limits;
	// what containers do with each child's measure.
	void ClampToDeclaredSizing(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight,
		float* preferredWidth, float* preferredHeight) const;
	UIElement* SetPreferredSize(float width, float height);
	void GetPreferredSize(float* width, float* height) const;
	UIElement* SetInsets(float left, float top, float right, float bottom);
	void GetInsets(float* left, float* top, float* right, float* bottom) const;
	int32 LayoutMode() const { return fLayoutMode; }
	UIElement* SetLayoutMode(int32 mode);
	float Spacing() const { return fSpacing; }
	UIElement* SetSpacing(float spacing);

	// Geometry (window coordinates).
	PRect Frame() const { return fFrame; }
	void CollapseFrameWidth();

	// Invalidation: nothing without a window.
	// With flush the window's pending updates are drawn too.
	void InvalidateRect(PRect rect, UIInvalidate mode, bool flush = false);
	void Invalidate(bool now = false);

	// Visibility and enabling.
	bool IsHidden() const { return fHideCount > 0; }
	int32 HideCount() const { return fHideCount; }
	void SetHideCount(int32 count);
	void AddHideCount(int32 delta);
	bool IsEnabled() const { return fEnabled; }

	// Notices: this element, then every descendant, parents first.
	void SendNotice(uint32 code);

	// Mouse entry points (called by the window; see the class comment for the threads).
	void SetMouseDownHandler(UIMouseDownCallback callback, void* cookie);
	void SetMouseUpHandler(UIMouseUpCallback callback, void* cookie);
	void SetMouseMovedHandler(UIMouseMovedCallback callback, void* cookie);
	UIMouseDownCallback MouseDownHandler() const { return fMouseDownCallback; }
	UIMouseUpCallback MouseUpHandler() const { return fMouseUpCallback; }
	UIMouseMovedCallback MouseMovedHandler() const { return fMouseMovedCallback; }
	// Callback, then MouseDown under the window's looper lock (skipped without window or lock).
	void HandleMouseDown(const UIMouseEvent& event);
	void HandleMouseUp(const UIMouseEvent& event);
	void HandleMouseMoved(PPoint point, UITransit transit, PMessage* dragMessage);
	void HandleMouseWheel(const UIMouseEvent& event, float delta);

	// Help text: a non-empty text is copied and sets UI_FLAG_HAS_HELP.
	UIElement* SetHelpText(const char* text);
	const char* HelpText() const { return fHelpText; }

	// Scrolling: the content rect in content coordinates, the offset, the zoom. The window
	// thread draws them: the setters and ScrollTo take "ViewHier" themselves.
	PRect GetContentRect(float* zoomX, float* zoomY) const;
	PPoint ScrollOffset() const { return fScrollOffset; }
	PRect VisibleContentRect();
	void SetContentRect(PRect content, float zoomX, float zoomY);
	void ClampViewport();
	void SetViewportRect(PRect viewport, float zoomX, float zoomY);
	void ScrollViewportTo(PPoint offset);
	UIElement* SetScrollBars(UIElement* horizontal, UIElement* vertical);
	UIElement* ScrollBar(bool vertical) const
	{
		return vertical ? fVerticalScrollBar : fHorizontalScrollBar;
	}

protected:
	// The effective limits alone, for subclasses that measure themselves (the declared limits
	// stay as they are).
	void SetEffectiveLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
	{
		fMinWidth = minWidth;
		fMaxWidth = maxWidth;
		fMinHeight = minHeight;
		fMaxHeight = maxHeight;
	}

	// Sets the window link of element and its whole subtree, parents first; an element that
	// gets a window for the first time receives AttachedToWindow.
	friend void SetWindowRecursive(UIElement* element, UIWindow* window);
	friend class UIWindow;

private:
	void _CopyName(const char* name);
	// The layout of a row (row set) or column: the children share the main axis, the one they
	// follow each other along, by policy and limits, then take their places.
	void _LayoutRowOrColumn(float width, float height, bool invalidate, bool row);
	// A child's preferred size and limits along the main axis.
	static double _MainPreferred(const UIElement* child, bool row);
	static double _MainMin(const UIElement* child, bool row);
	static double _MainMax(const UIElement* child, bool row);
	// The space the children share (mainLength less what spacing and insets take), their weights
	// and their preferred sizes; every child starts unsettled at its preferred size.
	void _TotalLayoutChildren(double mainLength, double spacing, bool row, double* freeSpace,
		double* weightTotal, double* preferredTotal);
	// Gives the children their extents by policy, preferred sizes and limits, a new sweep after
	// every child that settles (which leaves the totals); returns what the last sweep allotted.
	double _SettleLayoutExtents(bool row, double* freeSpace, double* preferredTotal);
	// Shares the remainder among the unsettled children by weight.
	void _ShareLayoutWeights(bool row, double remainder, double weightTotal);
	// Places the children one after another inside the w x h the insets leave.
	void _PlaceLayoutChildren(double w, double h, double spacing, bool invalidate, bool row);

	PHandler* fTarget;
	UIWindow* fWindow;
	UIElement* fParent;
	uint32 fFlags;
	char fName[kNameSize];
	char* fHelpText;
	int32 fHideCount;
	bool fEnabled;
	bool fAttached;
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	float fPreferredWidth, fPreferredHeight;
	float fSizingPolicy;
	float fCrossAlignment;
	float fDeclaredMinWidth, fDeclaredMaxWidth, fDeclaredMinHeight, fDeclaredMaxHeight;
	float fLayoutExtent;
	bool fLayoutSettled;
	float fInsetLeft, fInsetTop, fInsetRight, fInsetBottom;
	int32 fLayoutMode;
	float fSpacing;
	PRect fFrame;
	PList fChildren;
	UIMouseDownCallback fMouseDownCallback;
	UIMouseUpCallback fMouseUpCallback;
	UIMouseMovedCallback fMouseMovedCallback;
	void* fMouseDownCookie;
	void* fMouseUpCookie;
	void* fMouseMovedCookie;
	PRect fContentRect;
	PPoint fScrollOffset;
	float fZoomX, fZoomY;
	UIElement* fHorizontalScrollBar;
	UIElement* fVerticalScrollBar;
	void* fUserData;
	int32 fUserIndex;
	// Set once the element registered as a press or move observer with its window, so that the
	// destructor unregisters it.
	UIWindow* fObservedWindow;
};

void SetWindowRecursive(UIElement* element, UIWindow* window);
