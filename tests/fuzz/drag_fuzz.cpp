// What other programs drop: file lists as URIs and images that claim to be our own messages.
#include <cstdint>
#include <string>

#include "framework/PMessage.h"
#include "ui/core/UIDragData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	PMessage message;
	(void)DecodeDragMessage(data, size, &message);
	(void)PathsFromUriList(reinterpret_cast<const char*>(data), size);
	for (const char* type : {kDragMessageType, kDragUriListType, "text/plain"}) {
		PMessage drop;
		MakeDropMessage(type, data, size, &drop);
		(void)DragOutUriList(&drop);
	}
	return 0;
}
