// The "Please Wait..." window: a small top-level window with a bold line and a plain line that
// tells the user a long operation runs (a folder scan, a plug-in being asked for its
// information). It cannot be closed by the user; deleting the object closes it.
#pragma once

#include "framework/PTypes.h"

class PMessage;
class UIElement;
class UIString;
class UIWindow;

class PleaseWaitWindow;

// Told of every line a please-wait window shows (line 0 the bold one, 1 the second), from the
// thread that set it: at the opening and at each change. Tests follow a long operation by it.
typedef void (*PleaseWaitTextHook)(const PleaseWaitWindow* window, int32 line, const char* text);
void SetPleaseWaitTextHook(PleaseWaitTextHook hook);

class PleaseWaitWindow {
public:
	// Opens the window centred on the screen, 80 pixels above the middle. A null text shows
	// "Please Wait...", a null second text an empty line. colour is the gradient's ARGB.
	static PleaseWaitWindow* Open(const char* title, const char* text, const char* secondText,
		float width, float height, uint32 colour);
	// Quits the window, which closes and deletes it. On the thread that opened it.
	~PleaseWaitWindow();

	PleaseWaitWindow(const PleaseWaitWindow&) = delete;
	PleaseWaitWindow& operator=(const PleaseWaitWindow&) = delete;

	// Any thread: each replaces its line under the window's hierarchy lock (nothing when the
	// window no longer runs).
	void SetText(const char* text);
	void SetSecondText(const char* text);

	UIWindow* Window() const { return fWindow; }
	// The lines as shown, for tests.
	const char* Text() const;
	const char* SecondText() const;

	// The window's handlers: every message is taken and dropped, a close request refused.
	static bool AnyMessage(void* cookie, PMessage* message);
	static bool QuitRequested(void* cookie, PMessage* message);

private:
	PleaseWaitWindow();
	void _Build(const char* title, const char* text, const char* secondText, float width,
		float height, uint32 colour);
	void _Replace(UIString* line, const char* text);

	UIWindow* fWindow;
	UIString* fText;
	UIString* fSecondText;
};
