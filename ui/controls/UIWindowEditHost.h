// Shows in-place edit boxes in a window: keys typed while a box is open go to the box, the
// control under the box draws it, and the box's rectangle is in window coordinates.
#pragma once

#include "ui/core/EditBox.h"

class PBitmap;
class PMessage;
class UIWindow;

class UIWindowEditHost : public EditBoxHost {
public:
	// The host of a window, made on first use; hosts live as long as the process.
	static UIWindowEditHost* For(UIWindow* window);

	bool AttachEditBox(UIEditBox* box) override;
	void DetachEditBox(UIEditBox* box) override;
	void InvalidateEditBox(UIEditBox* box, PRect rect) override;
	PPoint ScreenToHost(PPoint screen) override;

	// Draws the open box when it lies in the window; drawing thread, hierarchy lock held.
	void DrawBox(const PBitmap* bitmap);
	bool HasBox() const { return fBox != nullptr; }

	// The text a key code types, or null for keys that edit or move instead.
	static const char* TextForKey(int32 key, uint32 modifiers, char* buffer);

private:
	explicit UIWindowEditHost(UIWindow* window) : fWindow(window) {}
	static bool _KeyHandler(void* cookie, PMessage* message);

	UIWindow* fWindow;
	UIEditBox* fBox = nullptr;
};
