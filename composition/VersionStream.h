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
};
