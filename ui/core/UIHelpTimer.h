// The help timer: notices that the mouse has rested for two seconds and asks the program's
// active window for a help text. Only windows of this program receive the request.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"

// A window of this program that can show help; it answers on its own thread.
class UIHelpTarget {
public:
	virtual ~UIHelpTarget() = default;
	// Called on the "HelpTimer" thread: post the window's help request, do not build it here.
	virtual void HelpRequested() = 0;
};

constexpr int64 kHelpRestMicroseconds = 2000000;
constexpr int64 kHelpPollMicroseconds = 200000;

// The window that gets the next request (the program's active window), or null. A window that
// is deactivated or goes away clears itself; a request is never posted to a cleared window.
void SetHelpTarget(UIHelpTarget* target);
void ClearHelpTarget(UIHelpTarget* target);

// The mouse dispatch stamps every move and clears the stamp on presses and releases.
void StampHelpHover(int64 now);
void ClearHelpHover();
// One look of the timer at time now: true (and the stamp cleared) once the mouse has rested
// more than two seconds since the stamp, so a rest gives one request.
bool HelpRestIsDue(int64 now);

// Starts the "HelpTimer" thread once per process; StopHelpTimer ends it and waits for it.
void StartHelpTimer();
void StopHelpTimer();
bool IsHelpTimerRunning();

// Where a tip of size width x height asked for at where lands in a client area: not left of or
// above (0, 0), and moved back inside on the right and bottom (a tip wider than the client area
// ends at a negative x).
PPoint PlaceHelpTip(PPoint where, float width, float height, float clientWidth, float clientHeight);
