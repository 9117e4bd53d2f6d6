// Processes the program starts and the descriptors they may inherit: every child gets the standard
// three and what it is handed, never the program's files, sockets or the sound servers'
// connections (a JACK server waits on every client socket that stays open, even in a child).
#pragma once

#include <sys/types.h>

// Starts argv[0] (searched on PATH) with argv and the program's environment, descriptors 3 and up
// closed in the child before it runs; the child is reaped when it ends, without waiting here.
// 0, or -1 when it cannot be started. With pid, the child's process ID.
int PlatSpawnDetached(const char* const* argv, pid_t* pid = nullptr);

// In a child made with fork that goes on without exec: closes every descriptor from lowest up.
// Async-signal-safe.
void PlatCloseDescriptorsFrom(int lowest);

// Marks every open descriptor from 3 up close-on-exec: for the connections libraries open without
// the flag (libjack's sockets). Any thread.
void PlatMarkDescriptorsCloseOnExec();

// A process without a session message bus to talk to (no DBUS_SESSION_BUS_ADDRESS and no bus
// socket in XDG_RUNTIME_DIR) is given an address where none listens, so that no library it loads
// starts a bus by forking it. A plug-in's toolkit does so as its editor first opens: a fork
// holds the process's whole memory map while it copies it, and every page the audio thread
// touches meanwhile waits for it, periods long. Before any other thread runs.
void PlatNameAbsentSessionBus();
