// The element: construction, the tree, geometry, invalidation, hide counts and notices.
#include "UIElement.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "framework/PStringUtils.h"

#include "UIWindow.h"

// Keeps a tree of elements whose frames share one coordinate system, so moving an element moves
// its whole subtree. AddChild gives a child its insets, hide count and window before it measures
// it; it and the removals hold the window's hierarchy lock while the tree changes and invalidate
// after letting it go. A parent owns its children: the destructor and RemoveAllChildren delete
// them, while RemoveChild hands the child back to the caller. Hiding is a count passed down the
// tree, and invalidation does nothing for an element without a window.
UIElement::UIElement(PRect frame, const char* name, uint32 flags, float minWidth, float maxWidth,
	float minHeight, float maxHeight, float sizingPolicy, float crossAlignment) :
	fTarget(nullptr),
	fWindow(nullptr),
	fParent(nullptr),
	fFlags(flags),
	fHelpText(nullptr),
	fHideCount(0),
	fEnabled(true),
	fAttached(false),
	fMinWidth(minWidth),
	fMaxWidth(maxWidth),
	fMinHeight(minHeight),
	fMaxHeight(maxHeight),
	fPreferredWidth(1),
	fPreferredHeight(1),
	fSizingPolicy(sizingPolicy),
	fCrossAlignment(crossAlignment),
	fDeclaredMinWidth(minWidth),
	fDeclaredMaxWidth(maxWidth),
	fDeclaredMinHeight(minHeight),
	fDeclaredMaxHeight(maxHeight),
	fLayoutExtent(0),
	fLayoutSettled(false),
	fInsetLeft(0),
	fInsetTop(0),
	fInsetRight(0),
	fInsetBottom(0),
	fLayoutMode(UI_LAYOUT_NONE),
	fSpacing(8),
	fFrame(frame),
	fMouseDownCallback(nullptr),
	fMouseUpCallback(nullptr),
	fMouseMovedCallback(nullptr),
	fMouseDownCookie(nullptr),
	fMouseUpCookie(nullptr),
	fMouseMovedCookie(nullptr),
	fContentRect(),
	fScrollOffset(0, 0),
	fZoomX(1),
	fZoomY(1),
	fHorizontalScrollBar(nullptr),
	fVerticalScrollBar(nullptr),
	fUserData(nullptr),
	fUserIndex(0),
	fObservedWindow(nullptr)
{
	_CopyName(name);
}

// A container starts at 1 x 1 and may grow to 4096 in both directions. Its flags are 0, so without
// UI_FLAG_DRAWS, MoveTo and ResizeTo do not invalidate it.
UIElement::UIElement(int32 layoutMode, const char* name, float sizingPolicy, float crossAlignment) :
	UIElement(PRect(0, 0, 1, 1), name, 0, 1, 4096, 1, 4096, sizingPolicy, crossAlignment)
{
	fLayoutMode = layoutMode;
}

UIElement::~UIElement()
{
	fEnabled = false;
	// Done before anything is torn down, so that the window does not call back into a
	// half-destroyed observer.
	if (fObservedWindow != nullptr)
		fObservedWindow->RemoveObserverEverywhere(this);
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		UIElement* child = ChildAt(i);
		// The child is detached before it is deleted, and the list is emptied after the loop so
		// that the indices hold meanwhile.
		child->fParent = nullptr;
		delete child;
	}
	fChildren.MakeEmpty();
	delete[] fHelpText;
}

void UIElement::_CopyName(const char* name)
{
	StrCopy(fName, name != nullptr ? name : "");
}

// #pragma mark - virtual operations with empty bases

void UIElement::AttachedToWindow()
{
}
bool UIElement::TakesKeyFocus(PPoint*) const
{
	return false;
}
void UIElement::Draw(PBitmap*)
{
}
void UIElement::MouseDown(const UIMouseEvent&)
{
}
void UIElement::MouseUp(const UIMouseEvent&)
{
}
void UIElement::MouseMoved(PPoint, UITransit, PMessage*)
{
}
void UIElement::MouseWheel(const UIMouseEvent&, float)
{
}
void UIElement::MouseMovedElsewhere(PPoint)
{
}
void UIElement::MouseDownElsewhere(const UIMouseEvent&)
{
}
void UIElement::PrepareHelpText(PPoint)
{
}
void UIElement::Notice(uint32)
{
}

// The frame wins when both preference flags are set; without either the minimum size is preferred.
void UIElement::CalcPreferredSize()
{
	if (fFlags & UI_FLAG_PREFER_FRAME) {
		fPreferredWidth = fFrame.Width();
		fPreferredHeight = fFrame.Height();
	} else if (fFlags & UI_FLAG_PREFER_MAXIMUM) {
		fPreferredWidth = fMaxWidth;
		fPreferredHeight = fMaxHeight;
	} else {
		fPreferredWidth = fMinWidth;
		fPreferredHeight = fMinHeight;
	}
}

bool UIElement::ContainsPoint(PPoint point)
{
	return fFrame.Contains(point);
}

// #pragma mark - tree

UIElement* UIElement::AddChild(UIElement* child, int32 index, bool relayout)
{
	// An element that already has a parent is refused, since two parents would both delete it. On
	// null the caller still owns the child.
	if (child == nullptr || child->fParent != nullptr || child == this)
		return nullptr;
	UIWindow* window = fWindow;
	bool locked = window != nullptr && window->LockHierarchy();

	// With three children, index 2 inserts before the last one, while 3 or -1 appends.
	if (index < 0 || index >= fChildren.CountItems())
		fChildren.AddItem(child);
	else
		fChildren.AddItemAt(child, index);

	if (window != nullptr) {
		// The window gets the child's own fields to fill, so insets set before AddChild may not
		// survive it; the child's descendants are not touched.
		window->GetDefaultInsets(&child->fInsetLeft, &child->fInsetTop, &child->fInsetRight,
			&child->fInsetBottom);
	}
	// Replaces the child's count with the parent's and shifts its descendants by the difference. A
	// child hidden once and then added to a visible parent ends at 0, while a descendant hidden on
	// its own keeps that extra count.
	child->SetHideCount(fHideCount);
	// AttachedToWindow runs in here, before fParent is set: the child can reach its window by
	// then, but Target() does not get past the child yet.
	SetWindowRecursive(child, window);
	child->fParent = this;

	if (window != nullptr && !window->IsHidden()) {
		child->CalcSizeLimits(true);
		// Read after CalcSizeLimits, which may have changed the preferred size.
		float w = child->fPreferredWidth;
		float h = child->fPreferredHeight;
		child->ResizeTo(w, h, true);
		child->Layout(w, h, false);
		if (relayout)
			window->Relayout(0);
	}
	if (locked)
		window->UnlockHierarchy();
	child->Invalidate(false);
	return this;
}

UIElement* UIElement::AddChildren(UIElement* c1, UIElement* c2, UIElement* c3, UIElement* c4,
	UIElement* c5, UIElement* c6, UIElement* c7, UIElement* c8, UIElement* c9, UIElement* c10,
	UIElement* c11, UIElement* c12, UIElement* c13, UIElement* c14, UIElement* c15, UIElement* c16,
	UIElement* c17, UIElement* c18)
{
	UIElement* children[] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16,
		c17, c18};
	// Null slots are skipped, and so is a child that AddChild refuses. No relayout happens here;
	// the caller asks for one when the tree is complete.
	for (UIElement* child : children) {
		if (child != nullptr)
			(void)AddChild(child, -1, false);
	}
	return this;
}

int32 UIElement::RemoveChild(UIElement* child, bool relayout)
{
	if (child == nullptr)
		return -1;
	UIWindow* window = fWindow;
	bool locked = window != nullptr && window->LockHierarchy();
	if (!fChildren.HasItem(child)) {
		if (locked)
			window->UnlockHierarchy();
		return -1;
	}
	// Comes before the removal, while the child's subtree is still linked to the window.
	if (window != nullptr)
		window->ClearTargetsIn(child);
	fChildren.RemoveItem(child);
	// Kept for the redraw below, which goes through the parent because the child no longer has a
	// window to invalidate.
	PRect covered = child->fFrame;
	child->fParent = nullptr;
	child->fWindow = nullptr;
	// The removed element no longer has a parent or a window when this notice arrives, so a
	// handler must not rely on them.
	child->SendNotice(UI_NOTICE_REMOVED);
	if (relayout && window != nullptr && !window->IsHidden())
		window->Relayout(0);
	if (locked)
		window->UnlockHierarchy();
	InvalidateRect(covered, UIInvalidate::kDeferred);
	return 0;
}

void UIElement::RemoveAllChildren(bool relayout)
{
	UIWindow* window = fWindow;
	bool locked = window != nullptr && window->LockHierarchy();
	// Has to come before the deletes, so that the window lets go of its targets while they still
	// exist.
	if (window != nullptr)
		window->ClearTargets();
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		UIElement* child = ChildAt(i);
		child->fParent = nullptr;
		delete child;
	}
	fChildren.MakeEmpty();
	if (relayout && window != nullptr && !window->IsHidden())
		window->Relayout(0);
	if (locked)
		window->UnlockHierarchy();
	Invalidate(false);
}

// Direct children are tested before any deeper level. Below that the search finishes one child's
// subtree before the next, so a deep match under the first child beats a shallower one under the
// second. The element itself is not tested.
UIElement* UIElement::FindChild(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		if (strcmp(ChildAt(i)->fName, name) == 0)
			return ChildAt(i);
	}
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		if (UIElement* found = ChildAt(i)->FindChild(name))
			return found;
	}
	return nullptr;
}

// Compares addresses and does not read through element. An element is not its own descendant.
bool UIElement::HasDescendant(const UIElement* element) const
{
	if (element == nullptr || element == this)
		return false;
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		if (ChildAt(i) == element)
			return true;
	}
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		if (ChildAt(i)->HasDescendant(element))
			return true;
	}
	return false;
}

int32 UIElement::CountLayoutChildren() const
{
	int32 count = 0;
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		UIElement* child = ChildAt(i);
		// A hidden child still counts, and keeps its space, unless it carries the flag.
		if (!((child->fFlags & UI_FLAG_HIDDEN_TAKES_NO_SPACE) && child->IsHidden()))
			count++;
	}
	return count;
}

// An element outside a window may be changed freely; otherwise the window decides.
bool UIElementMayChange(const UIElement* element)
{
	UIWindow* window = element != nullptr ? element->Window() : nullptr;
	return window == nullptr || window->MayChangeElements();
}

// True when no lock is needed, because there is no window or it is not running, or when this
// thread already holds it.
bool UIHierarchyHeldOrIdle(UIWindow* window)
{
	return window == nullptr || !window->IsRunning() || window->IsHierarchyLockedByCurrentThread();
}

void SetWindowRecursive(UIElement* element, UIWindow* window)
{
	if (element == nullptr)
		return;
	element->fWindow = window;
	// The flag is not cleared on removal, so adding the element again does not repeat the call. It
	// also covers children that AttachedToWindow itself adds: AddChild attaches them at once, and
	// the loop below then meets them a second time.
	if (window != nullptr && !element->fAttached) {
		element->fAttached = true;
		element->AttachedToWindow();
	}
	for (int32 i = 0; i < element->CountChildren(); i++)
		SetWindowRecursive(element->ChildAt(i), window);
}

// #pragma mark - target, name, flags

UIElement* UIElement::SetTarget(PHandler* target)
{
	fTarget = target;
	return this;
}

// The nearest target wins: an element's own hides those of its ancestors, and null means that none
// up to the root has one.
PHandler* UIElement::Target() const
{
	for (const UIElement* element = this; element != nullptr; element = element->fParent) {
		if (element->fTarget != nullptr)
			return element->fTarget;
	}
	return nullptr;
}

UIElement* UIElement::SetName(const char* name)
{
	_CopyName(name);
	return this;
}

UIElement* UIElement::SetFlags(uint32 flags)
{
	fFlags = flags;
	return this;
}

UIElement* UIElement::SetUserData(void* data)
{
	fUserData = data;
	return this;
}

UIElement* UIElement::SetUserIndex(int32 index)
{
	fUserIndex = index;
	return this;
}

// #pragma mark - sizing accessors

UIElement* UIElement::SetSizing(float minWidth, float maxWidth, float minHeight, float maxHeight,
	float sizingPolicy, float crossAlignment)
{
	// A negative limit leaves that limit as it is, and so does a policy below -3; the cross
	// alignment is taken as given. SetSizing(-1, 200, -1, -1, -4, 0) changes the maximum width and
	// sets the alignment to 0. Current and declared limits are written together.
	if (minWidth >= 0)
		fMinWidth = fDeclaredMinWidth = minWidth;
	if (maxWidth >= 0)
		fMaxWidth = fDeclaredMaxWidth = maxWidth;
	if (minHeight >= 0)
		fMinHeight = fDeclaredMinHeight = minHeight;
	if (maxHeight >= 0)
		fMaxHeight = fDeclaredMaxHeight = maxHeight;
	if (sizingPolicy >= -3)
		fSizingPolicy = sizingPolicy;
	fCrossAlignment = crossAlignment;
	return this;
}

void UIElement::GetSizing(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight,
	float* sizingPolicy, float* crossAlignment) const
{
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
	if (sizingPolicy != nullptr)
		*sizingPolicy = fSizingPolicy;
	if (crossAlignment != nullptr)
		*crossAlignment = fCrossAlignment;
}

// These are the limits last given to the constructor or SetSizing, kept apart from the current
// ones that GetSizing returns.
void UIElement::GetDeclaredSizing(float* minWidth, float* maxWidth, float* minHeight,
	float* maxHeight) const
{
	if (minWidth != nullptr)
		*minWidth = fDeclaredMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fDeclaredMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fDeclaredMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fDeclaredMaxHeight;
}

UIElement* UIElement::SetPreferredSize(float width, float height)
{
	fPreferredWidth = width;
	fPreferredHeight = height;
	return this;
}

void UIElement::GetPreferredSize(float* width, float* height) const
{
	if (width != nullptr)
		*width = fPreferredWidth;
	if (height != nullptr)
		*height = fPreferredHeight;
}

UIElement* UIElement::SetInsets(float left, float top, float right, float bottom)
{
	fInsetLeft = left;
	fInsetTop = top;
	fInsetRight = right;
	fInsetBottom = bottom;
	return this;
}

void UIElement::GetInsets(float* left, float* top, float* right, float* bottom) const
{
	if (left != nullptr)
		*left = fInsetLeft;
	if (top != nullptr)
		*top = fInsetTop;
	if (right != nullptr)
		*right = fInsetRight;
	if (bottom != nullptr)
		*bottom = fInsetBottom;
}

UIElement* UIElement::SetLayoutMode(int32 mode)
{
	fLayoutMode = mode;
	return this;
}

UIElement* UIElement::SetSpacing(float spacing)
{
	fSpacing = spacing;
	return this;
}

// #pragma mark - geometry

void UIElement::MoveTo(PPoint point, bool invalidate)
{
	UI_VERIFY_MAY_CHANGE(this);
	if (point.x == fFrame.left && point.y == fFrame.top)
		return;
	PRect oldArea = fFrame;
	// Rounds to whole pixels, halves upwards: 10.4 becomes 10, 10.5 becomes 11 and -0.5 becomes 0.
	float x = std::floor(point.x + 0.5f);
	float y = std::floor(point.y + 0.5f);
	float dx = x - fFrame.left;
	float dy = y - fFrame.top;
	fFrame.OffsetTo(x, y);
	PRect newArea = fFrame;
	if (dx != 0 || dy != 0) {
		for (int32 i = 0; i < fChildren.CountItems(); i++) {
			UIElement* child = ChildAt(i);
			// The areas grow by each child's frame because a child may stick out of its parent.
			// The delta is whole when the frame was on whole pixels, so children keep their exact
			// distance to it.
			oldArea = oldArea | child->fFrame;
			child->MoveTo(PPoint(child->fFrame.left + dx, child->fFrame.top + dy), invalidate);
			newArea = newArea | child->fFrame;
		}
	}
	if (invalidate && fWindow != nullptr && (fFlags & UI_FLAG_DRAWS)) {
		PRect both = oldArea | newArea;
		int64 a = oldArea.PixelArea();
		int64 b = newArea.PixelArea();
		int64 u = both.PixelArea();
		// One rectangle when the two areas cost more than their union. A 10 x 10 area moved by 2
		// gives 100 + 100 against 120 and is drawn once; moved by 50 the union is 600, so the two
		// are invalidated separately.
		if (a + b > u) {
			InvalidateRect(both, UIInvalidate::kDeferred);
		} else {
			InvalidateRect(oldArea, UIInvalidate::kDeferred);
			InvalidateRect(newArea, UIInvalidate::kDeferred);
		}
	}
}

void UIElement::ResizeTo(float width, float height, bool invalidate)
{
	UI_VERIFY_MAY_CHANGE(this);
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	PRect oldFrame = fFrame;
	float w = std::floor(width + 0.5f);
	float h = std::floor(height + 0.5f);
	// A size that rounds below 0 leaves that side alone, so a width of -1 changes the height only.
	if (w >= 0)
		fFrame.right = fFrame.left + w;
	if (h >= 0)
		fFrame.bottom = fFrame.top + h;
	// The visible part has changed size, so the offset is applied again to the new frame.
	if (fContentRect.IsValid())
		ScrollTo(fScrollOffset);
	if (invalidate && fWindow != nullptr && (fFlags & UI_FLAG_DRAWS))
		InvalidateRect(oldFrame | fFrame, UIInvalidate::kDeferred);
}

void UIElement::CollapseFrameWidth()
{
	// Puts the right edge left of the left one, a width that ResizeTo would ignore. Nothing is
	// invalidated, and the children stay where they are.
	fFrame.right = fFrame.left - 1;
}

// #pragma mark - invalidation

void UIElement::InvalidateRect(PRect rect, UIInvalidate mode, bool flush)
{
	UIWindow* window = fWindow;
	if (window == nullptr)
		return;
	window->InvalidateRect(rect, mode, this);
	if (flush)
		window->UpdateNow();
}

void UIElement::Invalidate(bool now)
{
	UIWindow* window = fWindow;
	if (window == nullptr)
		return;
	window->InvalidateRect(fFrame, now ? UIInvalidate::kNow : UIInvalidate::kDeferred, nullptr);
}

// #pragma mark - visibility

void UIElement::Hide()
{
	UI_VERIFY_MAY_CHANGE(this);
	// Hides nest, and the children take part: a child hidden on its own under a hidden parent
	// stands at 2, and showing the parent leaves it at 1, still hidden. A redraw is needed only on
	// the step from 0 to 1.
	fHideCount++;
	AddHideCount(1);
	if (fHideCount == 1)
		Invalidate(false);
}

void UIElement::Show()
{
	UI_VERIFY_MAY_CHANGE(this);
	// Must pair with an earlier Hide: one Show too many leaves -1, and the next Hide then only
	// reaches 0.
	fHideCount--;
	AddHideCount(-1);
	if (fHideCount == 0)
		Invalidate(false);
}

void UIElement::SetHideCount(int32 count)
{
	UI_VERIFY_MAY_CHANGE(this);
	int32 old = fHideCount;
	fHideCount = count;
	AddHideCount(count - old);
	// Counts up to 0 are visible. Going from 1 to 3 changes nothing on screen, so only a crossing
	// is invalidated.
	if ((old <= 0 && count > 0) || (old > 0 && count <= 0))
		Invalidate(false);
}

// Adds the difference instead of setting a value, which keeps the hides that descendants made
// themselves. The element's own count and notice are left to the caller.
void UIElement::AddHideCount(int32 delta)
{
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		UIElement* child = ChildAt(i);
		child->fHideCount += delta;
		// Sent for every change of the count, not just when visibility flips: a child going from 2
		// to 1 gets the show notice while still hidden, and so does one whose delta is 0.
		child->Notice(delta > 0 ? UI_NOTICE_HIDE : UI_NOTICE_SHOW);
		child->AddHideCount(delta);
	}
}

void UIElement::SetEnabled(bool enabled)
{
	// The window thread draws the state: it changes under "ViewHier".
	UIHierarchyLocker locker(Window());
	// Compared under the lock, so that two threads cannot both act on the same old state.
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	Invalidate(false);
}

// The element hears the notice before its subtree, parents ahead of children.
void UIElement::SendNotice(uint32 code)
{
	Notice(code);
	for (int32 i = 0; i < fChildren.CountItems(); i++)
		ChildAt(i)->SendNotice(code);
}
