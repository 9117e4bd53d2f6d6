// The window procedure: native events become window calls on the window thread or messages
// posted to the window's looper; keys are translated to the toolkit's key codes.
#include "UIWindow.h"

#include <cstdio>
#include <cstring>

#include "framework/PMenu.h"
#include "framework/PMessage.h"

#include "UIElement.h"
#include "UIFilePanel.h"

namespace {

// The help timer's request: show the help of the element under the resting mouse.
constexpr int32 kHelpRequestCode = 0x6E1F;

bool IsModifierKey(int32 key, bool system)
{
	if (system)
		return key == kPlatKeyAlt;
	switch (key) {
		case kPlatKeyShift:
		case kPlatKeyControl:
		case kPlatKeyLeftSuper:
		case kPlatKeyRightSuper:
		case kPlatKeyMenu:
		case kPlatKeyCapsLock:
		case kPlatKeyNumLock:
		case kPlatKeyScrollLock:
			return true;
		default:
			return false;
	}
}

}  // namespace

int32 TranslateVirtualKey(int32 virtualKey)
{
	switch (virtualKey) {
		case kPlatKeyReturn:
			return UI_KEY_ENTER;
		case kPlatKeyPause:
			return UI_KEY_PAUSE;
		case kPlatKeyPageUp:
			return UI_KEY_PAGE_UP;
		case kPlatKeyPageDown:
			return UI_KEY_PAGE_DOWN;
		case kPlatKeyEnd:
			return UI_KEY_END;
		case kPlatKeyHome:
			return UI_KEY_HOME;
		case kPlatKeyLeft:
			return UI_KEY_LEFT;
		case kPlatKeyUp:
			return UI_KEY_UP;
		case kPlatKeyRight:
			return UI_KEY_RIGHT;
		case kPlatKeyDown:
			return UI_KEY_DOWN;
		case kPlatKeyPrint:
			return UI_KEY_PRINT;
		case kPlatKeyInsert:
			return UI_KEY_INSERT;
		case kPlatKeyDelete:
			return UI_KEY_DELETE;
		case kPlatKeyMultiply:
			return '*';
		case kPlatKeyAdd:
			return '+';
		case kPlatKeySubtract:
			return '-';
		case kPlatKeyDecimal:
			return '.';
		case kPlatKeyDivide:
			return '/';
		case kPlatKeyScrollLock:
			return UI_KEY_SCROLL_LOCK;
		default:
			break;
	}
	if (virtualKey >= kPlatKeyF1 && virtualKey <= kPlatKeyF12)
		return UI_KEY_F1 + (virtualKey - kPlatKeyF1);
	return virtualKey;
}

uint32 GetModifierKeys()
{
	return PlatModifierKeys();
}

namespace {

int32 Ask(UIWindow* window, int32 buttons, const char* title, const char* text, int32 cautious)
{
	if (UIGetWindowServices().ask != nullptr)
		return UIGetWindowServices().ask(window, buttons, title, text);
	fprintf(stderr, "%s: %s\n", title != nullptr ? title : "", text != nullptr ? text : "");
	return cautious;
}

}  // namespace

int32 AskOkCancel(UIWindow* window, const char* title, const char* text)
{
	return Ask(window, 0, title, text, 1) == 0 ? 0 : 1;
}

int32 AskYesNo(UIWindow* window, const char* title, const char* text)
{
	return Ask(window, 1, title, text, 1) == 0 ? 0 : 1;
}

int32 AskYesNoCancel(UIWindow* window, const char* title, const char* text)
{
	int32 answer = Ask(window, 2, title, text, 2);
	return answer == 0 || answer == 1 ? answer : 2;
}

UIWindow* UIWindow::SetModalWindow(UIWindow* modal)
{
	std::lock_guard<std::mutex> hold(fModalMutex);
	UIWindow* previous = fModalWindow;
	fModalWindow = modal;
	return previous;
}

bool UIWindow::_InputForModal(const PlatEvent& event)
{
	std::lock_guard<std::mutex> hold(fModalMutex);
	UIWindow* modal = fModalWindow;
	if (modal == nullptr || modal == this)
		return false;
	switch (event.type) {
		case kPlatEventKeyDown:
		case kPlatEventKeyUp:
			modal->_KeyEvent(event);
			return true;
		case kPlatEventMouseDown:
			// As desktops do: the press raises the box that waits for an answer.
			modal->Activate();
			return true;
		case kPlatEventWheel:
		case kPlatEventDrop:
			return true;
		default:
			return false;
	}
}

void UIWindow::WindowEvent(const PlatEvent& event)
{
	if (UIGetWindowServices().windowEvent != nullptr
		&& UIGetWindowServices().windowEvent(this, event))
		return;
	if (_InputForModal(event))
		return;
	switch (event.type) {
		case kPlatEventPaint:
			_PaintEvent(event);
			break;
		case kPlatEventActivated: {
			PMessage message(UI_MSG_ACTIVATED);
			message.AddBool("active", event.active != 0);
			(void)PostMessage(&message);
			break;
		}
		case kPlatEventClose:
			fCloseRequests.fetch_add(1);
			// A press that holds the looper in a menu, or a file panel shown for the window,
			// would keep the request from it.
			CloseMenusOf(this);
			CloseFilePanelsOf(this);
			(void)PostWhat(P_QUIT_REQUESTED);
			break;
		case kPlatEventKeyDown:
		case kPlatEventKeyUp:
			_KeyEvent(event);
			break;
		case kPlatEventMouseDown:
			DispatchMouseDown(event.x, event.y, event.modifiers & (kPlatModShift | kPlatModControl),
				event.clicks >= 2 ? 2 : 1, event.buttons);
			break;
		case kPlatEventMouseUp:
			DispatchMouseUp(event.x, event.y);
			break;
		case kPlatEventMouseMoved:
			DispatchMouseMoved(event.x, event.y, event.buttons);
			break;
		case kPlatEventWheel:
			DispatchMouseWheel(event.x, event.y,
				event.modifiers & (kPlatModShift | kPlatModControl),
				(float)((double)event.delta * 5.0 / 120.0));
			break;
		case kPlatEventResized:
			ClientResized(event.width, event.height, !fProgrammaticClientResize.load());
			fProgrammaticClientResize.store(false);
			break;
		case kPlatEventMoved:
			PostMoved(event.x, event.y);
			break;
		case kPlatEventDrop: {
			PMessage message(UI_MSG_FILES_DROPPED);
			message.AddPoint("drop_point", PPoint((float)event.x, (float)event.y));
			const char* line = event.text;
			while (*line != '\0') {
				const char* end = strchr(line, '\n');
				size_t length = end != nullptr ? (size_t)(end - line) : strlen(line);
				if (length > 0 && length < PlatEvent::kTextSize) {
					char path[PlatEvent::kTextSize];
					memcpy(path, line, length);
					path[length] = '\0';
					message.AddString("file", path);
				}
				if (end == nullptr)
					break;
				line = end + 1;
			}
			(void)PostMessage(&message);
			break;
		}
		case kPlatEventMinimized:
			(void)PostWhat(UI_MSG_MINIMIZE);
			break;
		case kPlatEventZoomed:
			// The coming size change lays the window out.
			fProgrammaticClientResize.store(false);
			(void)PostWhat(UI_MSG_ZOOM);
			break;
		case kPlatEventIdleRequest:
			PostIdleRequest(event.code);
			break;
		case kPlatEventUser:
			if (event.code == kHelpRequestCode)
				_HelpRequest();
			else
				(void)PostWhat((uint32)event.code);
			break;
		default:
			break;
	}
}

void UIWindow::_KeyEvent(const PlatEvent& event)
{
	if (UIGetWindowServices().keyEvent != nullptr && UIGetWindowServices().keyEvent(this, event))
		return;
	const bool down = event.type == kPlatEventKeyDown;
	// Escape closes an open popup first; the window's handlers never see that key.
	if (down && event.key == kPlatKeyEscape && DismissTopPopup())
		return;
	if (_KeyFocusKey(event))
		return;
	PMessage message(down ? UI_MSG_KEY_DOWN : UI_MSG_KEY_UP);
	if (IsModifierKey(event.key, event.system))
		message.what = UI_MSG_MODIFIERS_CHANGED;
	else
		message.AddInt32("key", TranslateVirtualKey(event.key));
	uint32 modifiers = fNative != nullptr ? fNative->ModifierKeys() : 0;
	// The keyboard's state now may already have let go of a modifier the key came with: those
	// held at the press count as well.
	if (message.what != UI_MSG_MODIFIERS_CHANGED)
		modifiers |= event.modifiers;
	if (down && event.system)
		modifiers |= kPlatModAlt;
	UIAddModifiersField(&message, UIModifiersOf(modifiers));
	(void)PostMessage(&message);
}

void UIWindow::_HelpRequest()
{
	PPoint point;
	(void)GetMouse(&point, nullptr);
	UIElement* element = FindElementAt(point, false, false);
	if (element == nullptr || !(element->Flags() & UI_FLAG_HAS_HELP) || element->IsHidden()
		|| !IsActive() || fOpenEditBox != nullptr || element == fHelpElement) {
		return;
	}
	fHelpElement = element;
	element->PrepareHelpText(point);
	const char* text = element->HelpText();
	if (text != nullptr && text[0] != '\0' && UIGetWindowServices().showHelpText != nullptr)
		UIGetWindowServices().showHelpText(this, text, point);
}
