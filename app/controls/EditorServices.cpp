// The installed editor services.
#include "EditorServices.h"

#include <atomic>

namespace {

std::atomic<EditorServices*> sServices{nullptr};

}  // namespace

EditorServices* Editor()
{
	return sServices.load(std::memory_order_acquire);
}

void SetEditorServices(EditorServices* services)
{
	sServices.store(services, std::memory_order_release);
}
