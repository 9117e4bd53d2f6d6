// Runs foreign code so that a hardware fault inside it (a bad access, an illegal instruction)
// returns to the caller instead of ending the process.
#pragma once

// True when body(argument) returned normally, false when it faulted. The body must not hold
// locks or own resources across the fault: its stack is abandoned.
bool PlatRunGuarded(void (*body)(void* argument), void* argument);
