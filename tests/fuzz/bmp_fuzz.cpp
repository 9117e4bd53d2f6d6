// BMP images read into pixel buffers.
#include <cstdint>
#include <string>

#include "graphics/PBlitter.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string path = fuzz::WriteFile("image.bmp", data, size);
	void* pixels = nullptr;
	int32 width = 0;
	int32 height = 0;
	int32 bits = 0;
	PImageBuffer* image = ReadBMP(path.c_str(), &pixels, &width, &height, &bits);
	if (image != nullptr) {
		// Every pixel of the buffer is there.
		const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
		uint32_t sum = 0;
		for (int64_t i = 0; i < int64_t(image->RowBytes()) * image->Height(); i++)
			sum += bytes[i];
		(void)sum;
		delete image;
	}
	return 0;
}
