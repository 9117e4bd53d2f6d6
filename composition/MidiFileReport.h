// The error report shared by the MIDI file reader and writer.
#pragma once

// To Mf_error, or to the console when it is not set.
void MidiReportError(const char* message);
