// Composition files: every chunk kind read, then the whole song rendered, so that what a file
// can make the render do is tried too.
#include <cstdint>

#include "composition/Composition.h"
#include "generators/GeneratorServices.h"
#include "music/ChunkStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static bool installed = [] {
		InstallGeneratorServices();
		return true;
	}();
	(void)installed;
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
