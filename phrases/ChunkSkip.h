// Moving a reading chunk stream forward to a known end, for readers that give up on a chunk.
#pragma once

#include "music/ChunkStream.h"

// Advances the position to end (an offset into the stream's data); never past the data.
inline void SkipChunkBytes(ChunkStream* stream, int32 end)
{
	// The usual case, the whole way within the data: one step.
	if (end > stream->Position() && stream->Skip(end - stream->Position()) == P_OK)
		return;
	uint8 scratch[256];
	while (stream->Position() < end) {
		int32 step = end - stream->Position();
		if (step > (int32)sizeof(scratch))
			step = (int32)sizeof(scratch);
		if (stream->Read(scratch, step) != P_OK)
			return;
	}
}

// The offset just after the payload that a chunk reader returned.
inline int32 PayloadEnd(const ChunkStream& stream, const uint8* payload, int32 payloadSize)
{
	return (int32)(payload - stream.Buffer()) + payloadSize;
}
