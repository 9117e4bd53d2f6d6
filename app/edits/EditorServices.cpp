// The installed editor services.
#include "EditorServices.h"

#include <atomic>

#include "composition/History.h"
#include "framework/PContext.h"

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

void EndEditorServices(EditorServices* services)
{
	EditorServices* expected = services;
	if (!sServices.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
		return;
	// The inspectors' messages are handled on the shared context looper: a handler that found
	// these services has ended once its dispatch has.
	Context::WaitForSharedDispatch();
}
