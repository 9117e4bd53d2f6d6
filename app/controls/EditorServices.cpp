// The installed editor services.
#include "EditorServices.h"

#include <atomic>

#include "composition/History.h"

namespace {

std::atomic<EditorServices*> sServices{nullptr};

}  // namespace

void EditorServices::BeginTemporaryVersions()
{
	TheHistory().BeginTemporaryVersions();
}

void EditorServices::EndTemporaryVersions()
{
	TheHistory().EndTemporaryVersions();
}

EditorServices* Editor()
{
	return sServices.load(std::memory_order_acquire);
}

void SetEditorServices(EditorServices* services)
{
	sServices.store(services, std::memory_order_release);
}
