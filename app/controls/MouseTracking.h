// The pointer, buttons and modifier keys that the editors' modal mouse loops read while a press
// is held (the piano roll's drags, the song editor's lane editors), and the loop helper that
// ends a gesture on release or when its window closes. Tests install a scripted input.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"
#include "ui/core/UIInputEvent.h"

class UIWindow;

// Where a tracking loop reads the mouse. The live input reads the window's pointer and the
// keyboard now; on the window's own thread its pauses also paint what was invalidated and let
// the window's close requests through, so the window keeps painting while a press holds its
// thread.
class TrackingInput {
public:
	virtual ~TrackingInput() = default;
	// The pointer in the window's client coordinates and the buttons held; the window may be
	// null (no pointer: (0, 0), no button).
	virtual void GetMouse(UIWindow* window, PPoint* point, UIMouseButton* buttons) = 0;
	// The modifier keys held now.
	virtual UIModifier ModifierKeys() = 0;
	// Waits between two readings.
	virtual void Pause(UIWindow* window, int32 microseconds) = 0;
};

// The installed input, the live one when none is installed. Any thread.
TrackingInput* CurrentTrackingInput();
// For tests: null goes back to the live input. Install before the press, remove after it.
void SetTrackingInput(TrackingInput* input);

// One held press: polls the window until the left button alone is no longer held, the window
// has had a close request since the press began or has stopped running. The pointer of the
// last reading stays at hand for the loop's closing steps.
class MouseTracker {
public:
	// The pauses of the tracking loops: waiting for a drag to start, and while dragging. On the
	// window's thread a pause ends early once the server sends an event (a motion, the release),
	// and the loop reads the pointer at once; elsewhere it is waited out. A reading that finds
	// the pointer where it was does nothing.
	static constexpr int32 kWaitPause = 4000;
	static constexpr int32 kDragPause = 8000;

	explicit MouseTracker(UIWindow* window);

	// Reads the pointer; false when the gesture is over (the point is still read).
	bool Poll(PPoint* point);
	void Pause(int32 microseconds);
	UIModifier ModifierKeys();
	// The window was asked to close or stopped during the gesture: repaint nothing more.
	bool WindowClosing() const;
	UIWindow* Window() const { return fWindow; }

private:
	UIWindow* fWindow;
	TrackingInput* fInput;
	uint32 fCloseRequests;
};
