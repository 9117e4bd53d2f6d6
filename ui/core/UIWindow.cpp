// The window object: the element tree it owns, relayout and update batching, lookup, the tree
// painter, its own messages, observers, the hierarchy lock and the services others install.
#include "UIWindow.h"

#include <cstring>
#include <mutex>

#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "graphics/PBitmapDraw.h"

#include "UICursor.h"
#include "UIElement.h"
#include "UILayer.h"

namespace {

// Guards the writing of the service table and the root factory. The factory is also read under it,
// while the table is read without it, so the hooks have to be in place before windows are running.
std::mutex sServicesMutex;
UIWindowServices sServices = {};
UIElement* (*sRootFactory)(PRect frame) = nullptr;

// The root a window starts with: a white element that fills the client area and asks for the
// size the window was made with.
class UIPlainRoot : public UIElement {
public:
	explicit UIPlainRoot(PRect frame) :
		UIElement(frame, "root", UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096, 0, 0)
	{
	}
	void Draw(PBitmap* target) override { FillRect(target, Frame(), 0, 0xFFFFFFFF); }
};

}  // namespace

// Replaces the whole table at once: a hook that is null in services is gone afterwards, even if an
// earlier table had it. Windows that already exist get no windowCreated call from the new table.
void UISetWindowServices(const UIWindowServices& services)
{
	std::lock_guard<std::mutex> lock(sServicesMutex);
	sServices = services;
}

const UIWindowServices& UIGetWindowServices()
{
	return sServices;
}

void UISetRootFactory(UIElement* (*factory)(PRect frame))
{
	std::lock_guard<std::mutex> lock(sServicesMutex);
	sRootFactory = factory;
}

// Copies the factory pointer under the mutex and calls it after letting go, because the mutex is
// not re-entrant and a factory that called UISetRootFactory would block on itself. A factory that
// returns null falls back to the plain root, so the result is never null.
UIElement* UIWindowMakeRoot(PRect frame)
{
	UIElement* (*factory)(PRect) = nullptr;
	{
		std::lock_guard<std::mutex> lock(sServicesMutex);
		factory = sRootFactory;
	}
	UIElement* root = factory != nullptr ? factory(frame) : nullptr;
	if (root == nullptr)
		root = new UIPlainRoot(frame);
	return root;
}

// #pragma mark - construction

UIWindow::UIWindow(PRect frame, const char* name, const char* title, int32 look, uint32 flags,
	PPreferenceFile* settings) :
	PLooper(name, nullptr, P_LOOPER_PRIORITY),
	fInitStatus(P_NO_INIT),
	fPixels(nullptr),
	fByteSize(0),
	fAllocatedWidth(0),
	fAllocatedHeight(0),
	fBackStride(0),
	fTag(0),
	fProgrammaticMove(false),
	fProgrammaticClientResize(false),
	fSizeChosen(false),
	fFitWidth(-1),
	fFitHeight(-1),
	fRunningFlag(true),
	fFlags(flags),
	fLook(look),
	fSettings(settings),
	fHierarchyLock("ViewHier"),
	fRoot(nullptr),
	fScreenPosition(0, 0),
	fScreenWidth(0),
	fScreenHeight(0),
	fFrame(frame),
	fUpdateCounter(0),
	fRelayoutPending(false),
	fPendingRelayoutMode(0),
	fDefaultInsets{0, 0, 0, 0},
	fPageMask(0),
	fChildClip(),
	fChildClipElement(nullptr),
	fServiceSlots{},
	fHelpElement(nullptr),
	fOpenEditBox(nullptr),
	fPressed(nullptr),
	fHovered(nullptr),
	fLastPressPoint(0, 0),
	fLastMouseX(0),
	fLastMouseY(0),
	fPendingWork(0),
	fDirtyRect(),
	fCompositeNeeded(true),
	fClientWidth(0),
	fClientHeight(0),
	fMaxWidth(-1),
	fMaxHeight(-1),
	fMinWidth(-1),
	fMinHeight(-1),
	fLooperStarted(false),
	fQuitStarted(false)
{
	fTitle[0] = '\0';
	_CreateNativeWindow(frame, name, title);
	// Runs only for a window whose native part was made, since the status starts as P_NO_INIT. A
	// service therefore finds no slot record for a window that failed.
	if (fInitStatus == P_OK && sServices.windowCreated != nullptr)
		sServices.windowCreated(this);
}

// #pragma mark - locks

bool UIWindow::LockHierarchy()
{
	// A refused lock is not held, so a caller unlocks only after true. The flag is read once,
	// before the wait: a thread already waiting when the window stops still gets the lock.
	if (!fRunningFlag.load())
		return false;
	return fHierarchyLock.Lock();
}

bool UIWindow::LockHierarchyWhileStopping()
{
	return fHierarchyLock.Lock();
}

bool UIWindow::TryLockHierarchy()
{
	return fRunningFlag.load() && fHierarchyLock.TryLock();
}

void UIWindow::UnlockHierarchy()
{
	fHierarchyLock.Unlock();
}

bool UIWindow::IsHierarchyLockedByCurrentThread()
{
	return fHierarchyLock.IsLockedByCurrentThread();
}

bool UIWindow::IsWindowThread() const
{
	return fNative != nullptr && fNative->IsWindowThread();
}

bool UIWindow::MayChangeElements()
{
	return !fRunningFlag.load() || IsWindowThread() || fHierarchyLock.IsLockedByCurrentThread();
}

bool UIWindow::Lock()
{
	if (!fRunningFlag.load())
		return false;
	return PLooper::Lock();
}

bool UIWindow::TryLock()
{
	PLocker* lock = LooperLock();
	return fRunningFlag.load() && lock != nullptr && lock->TryLock();
}

bool UIWindow::IsLockedByCurrentThread()
{
	PLocker* lock = LooperLock();
	return lock != nullptr && lock->IsLockedByCurrentThread();
}

void UIWindow::Unlock()
{
	// A press thread that took the lock before the window began quitting must still give it back,
	// or the looper thread waiting for it would never end.
	PLocker* lock = LooperLock();
	if (IsQuitting() && lock != nullptr && lock->IsLockedByCurrentThread()) {
		lock->Unlock();
		return;
	}
	PLooper::Unlock();
}

UIWindow* UIWindow::SetTag(uint32 tag)
{
	fTag = tag;
	return this;
}

// #pragma mark - element tree

void UIWindow::SetRootElement(UIElement* root, bool moveChildren, bool deleteOld)
{
	// When the lock is refused nothing is taken over, and the new root stays with the caller.
	if (!LockHierarchy())
		return;
	UIElement* old = fRoot;
	if (old != nullptr) {
		// The press and hover targets may point into the old tree, which can be deleted a few
		// lines on.
		ClearTargets();
		if (moveChildren && root != nullptr) {
			// The new root takes the old list in place of its own. The old root's list is emptied
			// so that the children no longer belong to it when it is deleted.
			root->fChildren = old->fChildren;
			old->fChildren.MakeEmpty();
			// The moved children still name the old root as their parent, so each is pointed at
			// the new one.
			for (int32 i = 0; i < root->CountChildren(); i++)
				root->ChildAt(i)->fParent = root;
		}
		if (deleteOld && old != root)
			delete old;
	}
	fRoot = root;
	if (root != nullptr) {
		PRect client = ClientRect();
		root->MoveTo(PPoint(0, 0), true);
		root->ResizeTo(client.Width(), client.Height(), true);
		root->fWindow = this;
		root->Invalidate(false);
		SetWindowRecursive(root, this);
		root->CalcSizeLimits(true);
	}
	UnlockHierarchy();
}

void UIWindow::Relayout(int32 mode)
{
	// While updates are off only the last mode asked for is kept: Relayout(1) and then Relayout(0)
	// run as a single mode 0 pass once the counter is back at 0.
	if (fUpdateCounter.load() < 0) {
		fRelayoutPending = true;
		fPendingRelayoutMode = mode;
		return;
	}
	// The lock is taken last in the test, so this return never leaves it held.
	if (fRoot == nullptr || !LockHierarchy())
		return;
	// Takes the counter below zero so that relayouts the elements ask for during this pass are
	// only noted and do not recurse.
	EnableUpdates(false, false, true);
	PRect client = ClientRect();
	// A size that was chosen is kept only when the client area has a width already; otherwise the
	// window is sized to its content below.
	const bool keepSize = mode == 0 && fSizeChosen.load() && client.Width() > 0;
	if (keepSize)
		fRoot->CalcSizeLimits(false);
	if (mode == 1 || keepSize) {
		// The window keeps its size, but never lets the user make it smaller than its pages.
		float minWidth, maxWidth, minHeight, maxHeight;
		fRoot->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
		fRoot->Layout(client.Width(), client.Height(), true);
	} else {
		fRoot->CalcSizeLimits(mode != 0);
		float w, h, minWidth, maxWidth, minHeight, maxHeight;
		fRoot->GetPreferredSize(&w, &h);
		fRoot->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		PRect screen = GetScreenFrame();
		// The cut to the screen comes before the minimum, so the minimum wins. On a 1024 by 768
		// screen a preferred 1200 by 900 becomes 1008 by 680, and a minimum height of 720 then
		// raises the height to 720.
		w = std::min(w, screen.Width() - 16);
		h = std::min(h, screen.Height() - 88);
		w = std::max(w, minWidth);
		h = std::max(h, minHeight);
		fRoot->ResizeTo(w, h, true);
		SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
		// This fit does not count as choosing a size, so later mode 0 relayouts go on following
		// the content.
		_FitClientTo(w, h);
		fRoot->Layout(w, h, true);
	}
	// Drops what the pass itself asked for. Left set, it would make the next call start another
	// relayout, and elements that ask each time would keep it going without end.
	fRelayoutPending = false;
	EnableUpdates(true, false, true);
	UnlockHierarchy();
}

// Calls nest: two calls with false need two with true before the counter is back at 0 and the
// pending relayout runs. With forceRelayout and nothing pending, the last stored mode is used,
// which is 0 at the start.
void UIWindow::EnableUpdates(bool enable, bool forceRelayout, bool redraw)
{
	int32 before = fUpdateCounter.load();
	int32 now = enable ? fUpdateCounter.fetch_add(1) + 1 : fUpdateCounter.fetch_sub(1) - 1;
	if (now >= 0) {
		if (fRelayoutPending || forceRelayout)
			Relayout(fPendingRelayoutMode);
		if (redraw)
			InvalidateAll();
	}
	// The step from 0 to -1 opens a new batch, which starts with no relayout pending; deeper steps
	// keep what the batch has gathered.
	if (now == -1 && before >= 0)
		fRelayoutPending = false;
}

UIWindow* UIWindow::SetDefaultInsets(float left, float top, float right, float bottom)
{
	fDefaultInsets[0] = left;
	fDefaultInsets[1] = top;
	fDefaultInsets[2] = right;
	fDefaultInsets[3] = bottom;
	return this;
}

void UIWindow::GetDefaultInsets(float* left, float* top, float* right, float* bottom) const
{
	*left = fDefaultInsets[0];
	*top = fDefaultInsets[1];
	*right = fDefaultInsets[2];
	*bottom = fDefaultInsets[3];
}

// Walks down from the subtree root and only compares element's address, never following it, so a
// pointer to an element that may be gone can be tested.
bool UIWindow::IsInSubtree(const UIElement* element, const UIElement* subtreeRoot)
{
	if (element == nullptr || subtreeRoot == nullptr)
		return false;
	if (element == subtreeRoot)
		return true;
	for (int32 i = 0; i < subtreeRoot->CountChildren(); i++) {
		if (IsInSubtree(element, subtreeRoot->ChildAt(i)))
			return true;
	}
	return false;
}

bool UIWindow::HasElement(const UIElement* element)
{
	if (element == nullptr)
		return false;
	return IsInSubtree(element, fRoot) || IsInLayer(element);
}

UIElement* UIWindow::FindElement(const char* name, UIElement* start)
{
	if (name == nullptr)
		return nullptr;
	if (start == nullptr)
		start = fRoot;
	if (start != nullptr) {
		for (int32 i = 0; i < start->CountChildren(); i++) {
			UIElement* child = start->ChildAt(i);
			if (strcmp(child->Name(), name) == 0)
				return child;
			if (UIElement* found = FindElement(name, child))
				return found;
		}
	}
	return FindElementInLayers(name);
}

UIElement* UIWindow::ChildAt(int32 index) const
{
	return fRoot != nullptr ? fRoot->ChildAt(index) : nullptr;
}

int32 UIWindow::CountChildren() const
{
	return fRoot != nullptr ? fRoot->CountChildren() : 0;
}

void UIWindow::SetChildClip(PRect rect, UIElement* child)
{
	fChildClip = rect;
	fChildClipElement = child;
}

void UIWindow::DrawTree(UIElement* element, PRect clip, PBitmap* bitmap)
{
	UI_VERIFY_HIERARCHY_LOCKED(this);
	if (element == nullptr)
		return;
	// An element that draws and lies outside the clip ends the walk here with its whole subtree.
	// One that does not draw is only a container, and its children are still visited.
	PRect r = clip & element->Frame();
	if (!element->IsHidden() && (element->Flags() & UI_FLAG_DRAWS)) {
		if (!r.IsValid())
			return;
		if (bitmap == nullptr || bitmap->Pixels() == nullptr)
			return;
		// Set for each element in turn, since the same bitmap serves the whole tree and the
		// element before left its own bounds there.
		bitmap->SetBounds(r);
		element->Draw(bitmap);
	}
	const bool clips = (element->Flags() & UI_FLAG_CLIPS_CHILDREN) != 0;
	for (int32 i = 0; i < element->CountChildren(); i++) {
		UIElement* child = element->ChildAt(i);
		if (child->IsHidden())
			continue;
		// Without the clipping flag a child gets its parent's clip, not the parent's frame, and
		// may paint outside that frame.
		PRect childClip = clip;
		if (clips) {
			childClip = r;
			if (fChildClip.IsValid()
				&& (fChildClipElement == nullptr || fChildClipElement == child))
				childClip = r & fChildClip;
		}
		DrawTree(child, childClip, bitmap);
	}
	// The extra clip serves one clipping element and is dropped, so that it does not cut the
	// children of a later one.
	if (clips)
		fChildClip = PRect();
}

// Only records the frame and moves nothing. Marking the size as chosen makes later mode 0
// relayouts keep it.
void UIWindow::SetScreenFrame(PRect screenRect)
{
	fSizeChosen.store(true);
	fScreenWidth = screenRect.Width();
	fScreenHeight = screenRect.Height();
	fScreenPosition = screenRect.LeftTop();
}

// #pragma mark - observers and targets

void UIWindow::AddObserver(UIElement* element, bool presses, bool moves)
{
	if (element == nullptr)
		return;
	if (presses)
		fDownObservers.AddItem(element);
	if (moves)
		fMovedObservers.AddItem(element);
	element->fObservedWindow = this;
}

// Takes out one entry from each list, so an element added twice is still listed once. The
// element's link to the window stays for that reason.
void UIWindow::RemoveObserver(UIElement* element)
{
	fDownObservers.RemoveItem(element);
	fMovedObservers.RemoveItem(element);
}

void UIWindow::RemoveObserverEverywhere(UIElement* element)
{
	while (fDownObservers.RemoveItem(element)) {
	}
	while (fMovedObservers.RemoveItem(element)) {
	}
	// An element that has since registered with another window keeps that link.
	if (element != nullptr && element->fObservedWindow == this)
		element->fObservedWindow = nullptr;
}

void UIWindow::ClearTargets()
{
	fPressed = nullptr;
	fHovered = nullptr;
}

void UIWindow::ClearTargetsIn(const UIElement* element)
{
	if (element == nullptr)
		return;
	bool pressedIn =
		fPressed != nullptr && (fPressed == element || element->HasDescendant(fPressed));
	bool hoveredIn =
		fHovered != nullptr && (fHovered == element || element->HasDescendant(fHovered));
	if (pressedIn || hoveredIn)
		ClearTargets();
	// The keyboard focus is tested on its own, as ClearTargets leaves it alone; the focus and its
	// layer are dropped together.
	if (fKeyFocus != nullptr && (fKeyFocus == element || element->HasDescendant(fKeyFocus))) {
		fKeyFocusLayer = nullptr;
		fKeyFocus = nullptr;
	}
}

// #pragma mark - messages

bool UIWindow::_CalcHandler(void* cookie, PMessage*)
{
	UIWindow* window = static_cast<UIWindow*>(cookie);
	if (window->fRoot != nullptr && window->fRoot->LayoutMode() != UI_LAYOUT_NONE
		&& window->LockHierarchy()) {
		window->fRoot->CalcSizeLimits(false);
		window->UnlockHierarchy();
	}
	return true;
}

void UIWindow::DispatchMessage(PMessage* message, bool flag)
{
	MessageReceived(message, flag);
}

void UIWindow::MessageReceived(PMessage* message, bool flag)
{
	if (message == nullptr)
		return;
	if (message->what == UI_MSG_RESIZE_REQUEST) {
		ResizeTo((float)message->GetInt32("width"), (float)message->GetInt32("height"));
		if (!(fFlags & UI_WINDOW_PASS_RESIZE_REQUESTS))
			return;
		// With the pass flag the request, already carried out, goes on to the handlers under the
		// name of the finished resize, with its width and height fields unchanged.
		message->what = UI_MSG_WINDOW_RESIZED;
	}
	if (message->what == UI_MSG_MOVE_REQUEST) {
		MoveTo(message->GetPoint("position"));
		if (!(fFlags & UI_WINDOW_PASS_MOVE_REQUESTS))
			return;
		message->what = UI_MSG_WINDOW_MOVED;
	}
	if (message->what == P_QUIT_REQUESTED) {
		// Stored before the window may hide, under the window's name as the key, so a window
		// without a name stores nothing.
		if (fSettings != nullptr && Name() != nullptr && Name()[0] != '\0')
			fSettings->PersistentMessage()->ReplaceRect(Name(), ScreenClientRect(), 0);
		if (fFlags & UI_WINDOW_CLOSE_HIDES) {
			Hide();
			message->AddBool("quit", false);
		}
	}
	// Calls the base class by name: the window's own DispatchMessage leads back here and would
	// recurse without end.
	PLooper::DispatchMessage(message, flag);
}

// #pragma mark - services

uint32 UIWindow::ResolveColor(uint32 code, uint32 reference) const
{
	if (sServices.resolveColor != nullptr)
		return sServices.resolveColor(this, code, reference);
	return code;
}

// Acquire here pairs with release in SetServiceSlot: a thread that sees the pointer also sees the
// record as it was filled in before the store. Indexes outside 0 to 7 read as null, and storing to
// them does nothing.
void* UIWindow::ServiceSlot(int32 index) const
{
	return index >= 0 && index < kServiceSlots
		? fServiceSlots[index].load(std::memory_order_acquire)
		: nullptr;
}

void UIWindow::SetServiceSlot(int32 index, void* data)
{
	if (index >= 0 && index < kServiceSlots)
		fServiceSlots[index].store(data, std::memory_order_release);
}

void UIWindow::SetOpenEditBox(EditBoxRequest* request)
{
	fOpenEditBox = request;
}
