// The plain bytes of a version as the history's store wrote them, kept in memory beside what the
// write listed of them.
#pragma once

#include <vector>

#include "music/ChunkStream.h"

#include "Composition.h"

struct VersionStream : ChunkStream {
	// Where the write put each track's kept bytes (Composition::WriteChunks), in order; empty
	// after a write that failed.
	std::vector<TrackImageMark> marks;
	// The bytes are another stream's, copied so that the next write finds its tracks in place:
	// they stand for no version, whatever version the history names for this stream.
	bool placeOnly = false;
};
