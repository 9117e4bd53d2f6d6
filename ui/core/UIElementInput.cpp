// The element's mouse entry points, their callbacks and the help text.
#include "UIElement.h"

#include <cstring>

#include "UIWindow.h"

// Routes mouse input to an element: an installed callback gets the event first, and the virtual
// operation follows only when the callback is unset or returns false. The wheel has no callback
// and goes straight to its operation. The setters also raise the flag that makes the element
// eligible for hits.
void UIElement::SetMouseDownHandler(UIMouseDownCallback callback, void* cookie)
{
	fMouseDownCallback = callback;
	fMouseDownCookie = cookie;
	fFlags |= UI_FLAG_MOUSE_DOWN;
}

void UIElement::SetMouseUpHandler(UIMouseUpCallback callback, void* cookie)
{
	fMouseUpCallback = callback;
	fMouseUpCookie = cookie;
	// Releases have no flag of their own, so the press flag serves both.
	fFlags |= UI_FLAG_MOUSE_DOWN;
}

void UIElement::SetMouseMovedHandler(UIMouseMovedCallback callback, void* cookie)
{
	fMouseMovedCallback = callback;
	fMouseMovedCookie = cookie;
	fFlags |= UI_FLAG_MOUSE_MOVED;
}

void UIElement::HandleMouseDown(const UIMouseEvent& event)
{
	// The callback runs before this method takes the looper lock.
	if (fMouseDownCallback != nullptr && fMouseDownCallback(this, event, fMouseDownCookie))
		return;
	// The local copy ensures Unlock reaches the window that was locked, even if MouseDown changes
	// fWindow.
	UIWindow* window = fWindow;
	if (window == nullptr || !window->Lock())
		return;
	MouseDown(event);
	window->Unlock();
}

void UIElement::HandleMouseUp(const UIMouseEvent& event)
{
	if (fMouseUpCallback != nullptr && fMouseUpCallback(this, event, fMouseUpCookie))
		return;
	MouseUp(event);
}

void UIElement::HandleMouseMoved(PPoint point, UITransit transit, PMessage* dragMessage)
{
	if (fMouseMovedCallback != nullptr
		&& fMouseMovedCallback(this, point, transit, dragMessage, fMouseMovedCookie)) {
		return;
	}
	MouseMoved(point, transit, dragMessage);
}

void UIElement::HandleMouseWheel(const UIMouseEvent& event, float delta)
{
	MouseWheel(event, delta);
}

UIElement* UIElement::SetHelpText(const char* text)
{
	delete[] fHelpText;
	fHelpText = nullptr;
	if (text != nullptr && text[0] != '\0') {
		size_t length = strlen(text);
		fHelpText = new char[length + 1];
		memcpy(fHelpText, text, length + 1);
		fFlags |= UI_FLAG_HAS_HELP;
	}
	return this;
}
