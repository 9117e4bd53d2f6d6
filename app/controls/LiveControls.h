// The compound controls whose inner buttons post messages that call back into them: a message
// still queued when its control was deleted finds it gone and is dropped.
#pragma once

// Any thread. A control registers in its constructor and unregisters first thing in its
// destructor; the message callbacks ask before they use their cookie.
void RegisterLiveControl(const void* control);
void UnregisterLiveControl(const void* control);
bool IsLiveControl(const void* control);
