// The installed inspector host and the harmless one.
#include "InspectorHost.h"

#include <atomic>

namespace {

InspectorHost sQuietHost;
std::atomic<InspectorHost*> sHost{nullptr};

}  // namespace

InspectorHost* Inspectors()
{
	InspectorHost* host = sHost.load(std::memory_order_acquire);
	return host != nullptr ? host : &sQuietHost;
}

void SetInspectorHost(InspectorHost* host)
{
	sHost.store(host, std::memory_order_release);
}
