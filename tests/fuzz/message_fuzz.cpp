// Flattened messages in either byte order, nested messages included.
#include <cstdint>

#include "framework/PMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	PMessage message;
	if (message.Unflatten(data, size) == P_OK) {
		// What was read flattens again and reads back.
		size_t flattened = message.FlattenedSize();
		uint8_t* image = new uint8_t[flattened];
		if (message.Flatten(image, flattened) != P_OK)
			__builtin_trap();
		PMessage again;
		if (again.Unflatten(image, flattened) != P_OK)
			__builtin_trap();
		delete[] image;
	}
	return 0;
}
