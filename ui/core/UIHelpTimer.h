// The help timer: notices that the mouse has rested for two seconds and asks the program's
// active window for a help text. Only windows of this program receive the request.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"

// A window of this program that can show help.
class UIHelpTarget {
public:
	virtual ~UIHelpTarget() = default;
	virtual bool IsActiveTarget() = 0;
	// Called on the "HelpTimer" thread: post the window's help request, do not build it here.
	virtual void HelpRequested() = 0;
};

constexpr uint32 kHelpRestMilliseconds = 2000;

// The windows that may get requests; a window leaves before it goes away, and is never called
// after RemoveHelpTarget has returned.
void AddHelpTarget(UIHelpTarget* target);
void RemoveHelpTarget(UIHelpTarget* target);

// Whether a rest that began at stamp (milliseconds, 0 for none) is over at now: more than two
// seconds, counted across the wrap of the 32-bit clock.
bool HelpRestIsOver(uint32 stamp, uint32 now);
// One look of the timer: true, with the window's hover stamp cleared, once the rest is over,
// so a rest gives one request.
bool HelpRestIsDue(uint32 now);

// A mouse move began a rest: the timer, asleep since the last one, counts it (any thread; a
// signal only when the timer sleeps).
void WakeHelpTimer();

// Starts the "HelpTimer" thread once per process; StopHelpTimer ends it and waits for it. It
// sleeps until a move begins a rest and then until the rest is over.
void StartHelpTimer();
void StopHelpTimer();
bool IsHelpTimerRunning();

// Where a tip of size width x height asked for at where lands in a client area: not left of or
// above (0, 0), and moved back inside on the right and bottom (a tip wider than the client area
// ends at a negative x).
PPoint PlaceHelpTip(PPoint where, float width, float height, float clientWidth, float clientHeight);
