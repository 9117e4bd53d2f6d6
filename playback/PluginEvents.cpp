// The installed plug-in event service.
#include "PluginEvents.h"

#include <atomic>

namespace {

std::atomic<PluginEventService*> sService{nullptr};

}  // namespace


void
SetPluginEventService(PluginEventService* service)
{
	sService.store(service, std::memory_order_release);
}


PluginEventService*
GetPluginEventService()
{
	return sService.load(std::memory_order_acquire);
}
