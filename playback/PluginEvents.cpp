// The plug-in event service: a plug-in instance's own lists unless a test installs another.
#include "PluginEvents.h"

#include <atomic>

#include "VstInstance.h"

namespace {

// Gives access to a plug-in instance's event lists and lock through a replaceable service. With
// none installed, the getter falls back to a static default that forwards to the instance, or
// answers null for a null one.
class InstanceEvents : public PluginEventService {
public:
	EventBuffer* BlockList(VstInstance* instance) override
	{
		return instance != nullptr ? instance->BlockList() : nullptr;
	}
	EventBuffer* TimedList(VstInstance* instance) override
	{
		return instance != nullptr ? instance->TimedList() : nullptr;
	}
	PLocker* EventLock(VstInstance* instance) override
	{
		return instance != nullptr ? instance->EventLock() : nullptr;
	}
};

InstanceEvents sInstanceEvents;
std::atomic<PluginEventService*> sService{nullptr};

}  // namespace


void SetPluginEventService(PluginEventService* service)
{
	// Pairs with the getter's acquire, so a thread seeing the pointer sees the service built. Only
	// the pointer is kept: the caller keeps ownership.
	sService.store(service, std::memory_order_release);
}


PluginEventService* GetPluginEventService()
{
	PluginEventService* service = sService.load(std::memory_order_acquire);
	return service != nullptr ? service : &sInstanceEvents;
}
