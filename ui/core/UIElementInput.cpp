// The element's mouse entry points, their callbacks and the help text.
#include "UIElement.h"

#include <cstring>

#include "UIWindow.h"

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
	fFlags |= UI_FLAG_MOUSE_DOWN;
}

void UIElement::SetMouseMovedHandler(UIMouseMovedCallback callback, void* cookie)
{
	fMouseMovedCallback = callback;
	fMouseMovedCookie = cookie;
	fFlags |= UI_FLAG_MOUSE_MOVED;
}

void UIElement::HandleMouseDown(PPoint point, uint32 buttons, uint32 clicks, uint32 modifiers)
{
	if (fMouseDownCallback != nullptr
		&& fMouseDownCallback(this, point, buttons, clicks, modifiers, fMouseDownCookie)) {
		return;
	}
	UIWindow* window = fWindow;
	if (window == nullptr || !window->Lock())
		return;
	MouseDown(point, buttons, clicks, modifiers);
	window->Unlock();
}

void UIElement::HandleMouseUp(PPoint point)
{
	if (fMouseUpCallback != nullptr && fMouseUpCallback(this, point, fMouseUpCookie))
		return;
	MouseUp(point);
}

void UIElement::HandleMouseMoved(PPoint point, uint32 transit, PMessage* dragMessage)
{
	if (fMouseMovedCallback != nullptr
		&& fMouseMovedCallback(this, point, transit, dragMessage, fMouseMovedCookie)) {
		return;
	}
	MouseMoved(point, transit, dragMessage);
}

void UIElement::HandleMouseWheel(PPoint point, float delta, uint32 modifiers)
{
	MouseWheel(point, delta, modifiers);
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
