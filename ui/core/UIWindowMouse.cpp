// Mouse dispatch: presses, releases, moves and the wheel find their element and reach it; the
// pressed and hovered elements; presses on "MouseDown" threads; the live mouse state.
#include "UIWindow.h"

#include <atomic>

#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatThread.h"

#include "UIElement.h"
#include "UIHelpTimer.h"

namespace {

// Milliseconds of the last mouse move, 0 for none; read and cleared by the help timer.
std::atomic<uint32> sHoverTimeStamp(0);
// Set while a "MouseDown" thread runs.
std::atomic<bool> sMouseDownThreadRunning(false);
// True on a "MouseDown" thread: a window quit from there must not wait for the thread itself.
thread_local bool tOnPressThread = false;

// Distance in pixels within which a second press still counts as a double click.
constexpr float kDoubleClickDistance = 5;

void TouchHover()
{
	uint32 now = (uint32)(SystemTimeMicroseconds() / 1000);
	sHoverTimeStamp.store(now != 0 ? now : 1);
	WakeHelpTimer();
}

// One press for one "MouseDown" thread: each thread owns its own copy.
struct MouseDownRequest {
	UIWindow* window;
	UIElement* element;
	UIMouseEvent event;
};

int32 MouseDownThreadMain(void* argument)
{
	SetThreadName("MouseDown");
	PlatSetCurrentThreadName("MouseDown");
	MouseDownRequest* request = static_cast<MouseDownRequest*>(argument);
	tOnPressThread = true;
	sMouseDownThreadRunning.store(true);
	// The element may have left the window since the press was dispatched.
	bool present = false;
	if (request->window->LockHierarchy()) {
		present = request->window->HasElement(request->element);
		request->window->UnlockHierarchy();
	}
	if (present) {
		request->element->HandleMouseDown(request->event);
	}
	sMouseDownThreadRunning.store(false);
	UIWindow* window = request->window;
	delete request;
	window->EndPressThread();
	window->EndPendingWork();
	return 0;
}

}  // namespace

bool UIWindowOnPressThread()
{
	return tOnPressThread;
}

bool IsMouseDownThreadRunning()
{
	return sMouseDownThreadRunning.load();
}

void ClearMouseDownThreadFlag()
{
	sMouseDownThreadRunning.store(false);
}

void CancelHelpHover()
{
	sHoverTimeStamp.store(0);
}

uint32 HelpHoverTimeStamp()
{
	return sHoverTimeStamp.load();
}

PPoint UIWindow::GetMouse(PPoint* position, UIMouseButton* buttons)
{
	int32_t x = 0, y = 0;
	uint32_t held = 0;
	if (fNative != nullptr)
		fNative->GetPointer(&x, &y, &held);
	// A held press that follows the pointer answers a test's idle request once it has looked.
	const uint32 reads = fPointerReads.fetch_add(1, std::memory_order_acq_rel) + 1;
	if (fHeldIdleRequest.load(std::memory_order_acquire) != 0)
		_AnswerHeldIdleRequest(reads);
	PPoint point((float)x, (float)y);
	if (position != nullptr)
		*position = point;
	if (buttons != nullptr)
		*buttons = UIMouseButtonsOf(held);
	return point;
}

void UIWindow::DispatchMouseDown(int32 x, int32 y, uint32 modifiers, uint32 clicks, uint32 buttons)
{
	PPoint point((float)x, (float)y);
	if (fNative != nullptr && (fNative->ModifierKeys() & kPlatModAlt))
		modifiers |= kPlatModAlt;
	if (point.x < fLastPressPoint.x - kDoubleClickDistance
		|| point.x > fLastPressPoint.x + kDoubleClickDistance
		|| point.y < fLastPressPoint.y - kDoubleClickDistance
		|| point.y > fLastPressPoint.y + kDoubleClickDistance) {
		clicks = 1;
	}
	fLastPressPoint = point;
	const UIMouseEvent event(point, UIMouseButtonsOf(buttons), clicks, UIModifiersOf(modifiers));

	const UIWindowServices& services = UIGetWindowServices();
	if (services.hideHelpTip != nullptr)
		services.hideHelpTip(this, true);
	CancelHelpHover();
	if (EditBoxRequest* request = fOpenEditBox.exchange(nullptr)) {
		if (services.closeEditBox != nullptr)
			services.closeEditBox(this, request);
	}

	PList observers(fDownObservers);
	for (int32 i = 0; i < observers.CountItems(); i++) {
		UIElement* observer = static_cast<UIElement*>(observers.ItemAt(i));
		if (observer != nullptr && fDownObservers.HasItem(observer) && observer->IsEnabled())
			observer->MouseDownElsewhere(event);
	}

	UIElement* element = FindElementAt(point, false, true);
	// The mouse takes the keyboard focus away; a press made from the keyboard keeps it.
	if (!fKeyPressing && LockHierarchy()) {
		if (fKeyFocus != nullptr)
			_SetKeyFocus(nullptr, nullptr);
		UnlockHierarchy();
	}
	if (element == nullptr || !element->IsEnabled())
		return;
	if (!(element->Flags() & UI_FLAG_PRESS_THREAD)) {
		fPressed = element;
		element->HandleMouseDown(event);
	} else {
		auto* request = new MouseDownRequest{this, element, event};
		BeginPendingWork();
		BeginPressThread();
		PThread thread("MouseDown", MouseDownThreadMain, P_LOOPER_PRIORITY, request);
		if (thread.InitCheck() != P_OK || thread.Resume() != P_OK) {
			delete request;
			EndPressThread();
			EndPendingWork();
		}
	}
	if (fPressed != nullptr && LockHierarchy()) {
		if (!HasElement(fPressed))
			fPressed = nullptr;
		UnlockHierarchy();
	}
}

void UIWindow::_ReleasePressed(PPoint point)
{
	if (fPressed == nullptr)
		return;
	// The release runs under "ViewHier", checked and delivered in one hold: a handler that
	// deletes the element (the message of a button that closes its panel) waits until it is done.
	UIHierarchyLocker locker(this);
	UIElement* pressed = fPressed.exchange(nullptr);
	if (pressed != nullptr && locker.IsLocked() && HasElement(pressed))
		pressed->HandleMouseUp(UIMouseEvent(point));
}

void UIWindow::DispatchMouseUp(int32 x, int32 y)
{
	_ReleasePressed(PPoint((float)x, (float)y));
	CancelHelpHover();
}

void UIWindow::DispatchMouseMoved(int32 x, int32 y, uint32)
{
	if (x == fLastMouseX && y == fLastMouseY)
		return;
	fLastMouseX = x;
	fLastMouseY = y;
	PPoint point((float)x, (float)y);
	const UIWindowServices& services = UIGetWindowServices();

	if ((fHovered != nullptr || fPressed != nullptr) && LockHierarchy()) {
		if (fHovered != nullptr && !HasElement(fHovered))
			fHovered = nullptr;
		if (fPressed != nullptr && !HasElement(fPressed))
			fPressed = nullptr;
		UnlockHierarchy();
	}
	PPoint shownAt;
	if (services.helpTipVisible != nullptr && services.hideHelpTip != nullptr
		&& services.helpTipVisible(this, &shownAt) && shownAt != point) {
		services.hideHelpTip(this, false);
	}

	PRect client = ClientRect();
	if (!client.Contains(point))
		_ReleasePressed(point);

	PRect near = client;
	near.InsetBy(-50, -50);
	if (near.Contains(point) || fHovered != nullptr) {
		PList observers(fMovedObservers);
		for (int32 i = 0; i < observers.CountItems(); i++) {
			UIElement* observer = static_cast<UIElement*>(observers.ItemAt(i));
			if (observer != nullptr && fMovedObservers.HasItem(observer) && observer->IsEnabled())
				observer->MouseMovedElsewhere(point);
		}
		PMessage* drag = services.dragMessage != nullptr ? services.dragMessage(this) : nullptr;
		UIElement* element = FindElementAt(point, true, false);
		if (element == nullptr) {
			if (UIElement* hovered = fHovered.exchange(nullptr))
				hovered->HandleMouseMoved(point, UITransit::kExited, drag);
			if (services.hideHelpTip != nullptr)
				services.hideHelpTip(this, false);
			fHovered = nullptr;
		} else if (element == fHovered) {
			if (element->IsEnabled())
				element->HandleMouseMoved(point, UITransit::kInside, drag);
		} else {
			if (UIElement* hovered = fHovered) {
				hovered->HandleMouseMoved(point, UITransit::kExited, drag);
				if ((hovered->Flags() & UI_FLAG_HAS_HELP) && services.hideHelpTip != nullptr)
					services.hideHelpTip(this, false);
			}
			if (element->IsEnabled())
				element->HandleMouseMoved(point, UITransit::kEntered, drag);
			fHovered = element;
		}
	}
	TouchHover();
}

void UIWindow::DispatchMouseWheel(int32 screenX, int32 screenY, uint32 modifiers, float delta)
{
	int32 x = 0, y = 0;
	bool valid = false;
	_ClientGeometry(&x, &y, nullptr, nullptr, &valid);
	PPoint point((float)(screenX - x), (float)(screenY - y));
	if (fNative != nullptr && (fNative->ModifierKeys() & kPlatModAlt))
		modifiers |= kPlatModAlt;
	const UIWindowServices& services = UIGetWindowServices();
	if (services.hideHelpTip != nullptr)
		services.hideHelpTip(this, false);
	UIElement* element = FindElementAt(point, false, true);
	if (element != nullptr && element->IsEnabled())
		element->HandleMouseWheel(UIMouseEvent(point, UIMouseButton::kNone, 0,
									  UIModifiersOf(modifiers)),
			delta);
}
