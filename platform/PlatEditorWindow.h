// A bare top-level window that a plug-in's editor draws into: created hidden, shown, hidden,
// resized and titled by the host, with the user's close request reported back.
#pragma once

#include <cstdint>

struct _XDisplay;

class PlatEditorWindow {
public:
	// The X display editor windows open on; null (the default): the display of the X11 window
	// backend (PlatWindowSetBackend), none when windows are headless.
	static void SetDisplayName(const char* name);
	// The window new editor windows stay in front of (the program's main window); 0 for none.
	static void SetOwnerWindow(uintptr_t window);
	// A hidden window with that client size; null when no display can be opened.
	static PlatEditorWindow* Create(const char* title, int32_t width, int32_t height);
	~PlatEditorWindow();

	PlatEditorWindow(const PlatEditorWindow&) = delete;
	PlatEditorWindow& operator=(const PlatEditorWindow&) = delete;

	// The native window id a plug-in's editor takes as its parent.
	uintptr_t NativeHandle() const { return fWindow; }

	void Show();
	void Hide();
	// Shows the window and brings it to the front.
	void Raise();
	bool IsShown() const { return fShown; }
	void SetTitle(const char* title);
	// The title as the window system holds it; false when it cannot be read.
	bool GetTitle(char* buffer, int32_t size);

	// Client and outer sizes; false when the window system cannot tell.
	bool GetClientSize(int32_t* width, int32_t* height);
	bool GetOuterSize(int32_t* width, int32_t* height);
	void ResizeClient(int32_t width, int32_t height);

	// Handles the window's pending events; true when the user asked to close it since the last
	// call. Never blocks.
	bool ProcessEvents();
	// Waits until the server has handled every request sent so far.
	void Sync();

private:
	PlatEditorWindow(_XDisplay* display, unsigned long window, unsigned long deleteAtom);

	_XDisplay* fDisplay;
	unsigned long fWindow;
	unsigned long fDeleteAtom;
	bool fShown;
};
