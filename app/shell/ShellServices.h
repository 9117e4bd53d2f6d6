// What the layers beneath the shell ask of the application, installed once at start: the
// generators' services, the tracks' warnings and live MIDI routing, the audio output's rate.
#pragma once

// Before the databases are made. Idempotent.
void InstallShellServices();
