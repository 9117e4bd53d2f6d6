// The seekable output a Standard MIDI File is written to: the writer goes back to patch every
// track's length once the track is complete.
#pragma once

#include "framework/PTypes.h"

class MidiFileHandle {
public:
	virtual ~MidiFileHandle() = default;

	// The byte offset of the next write; -1 on failure.
	virtual int64 Position() = 0;
	// From the start of the file; 0 or -1.
	virtual status_t Seek(int64 position) = 0;
	virtual status_t SeekToEnd() = 0;
};
