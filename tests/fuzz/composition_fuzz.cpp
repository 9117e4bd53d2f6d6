// Composition files: every chunk kind read, then the whole song rendered, so that what a file
// can make the render do is tried too: its generator placements with the shipped presets, its
// variations with the built-in ones.
#include <cstdint>

#include "composition/Composition.h"
#include "music/ChunkStream.h"

#include "FuzzGenerators.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::InstallGenerators();
	if (size > 0x7FFFFFFF)
		return 0;
	Composition composition;
	ChunkStream stream(data, int32(size));
	if (composition.ReadChunks(&stream) == P_OK) {
		int32 end = composition.SongEnd();
		composition.RenderAll(0, end > 0 ? end : 1024);
		ChunkStream out;
		(void)composition.WriteChunks(&out);
	}
	return 0;
}
