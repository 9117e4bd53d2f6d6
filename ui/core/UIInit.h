// The user-interface start-up and shut-down hooks that the program entry calls.
#pragma once

#include "framework/PTypes.h"

// 0 on success; anything else makes the program end with a start-up failure.
int32 UIInit();
// Ends the toolkit's process-wide threads and waits for them (installed by UISetShutdownHook).
void UIShutdown();
void UISetShutdownHook(void (*hook)());
