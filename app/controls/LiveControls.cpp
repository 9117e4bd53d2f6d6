// The registry of live compound controls.
#include "LiveControls.h"

#include <mutex>
#include <unordered_set>

namespace {

// Keeps the addresses of live controls in one set guarded by sLock, so that a late callback can
// look its cookie up; the pointers are compared and never dereferenced.
std::mutex sLock;

std::unordered_set<const void*>& Live()
{
	static std::unordered_set<const void*> sLive;
	return sLive;
}

}  // namespace

void RegisterLiveControl(const void* control)
{
	std::lock_guard<std::mutex> hold(sLock);
	Live().insert(control);
}

void UnregisterLiveControl(const void* control)
{
	std::lock_guard<std::mutex> hold(sLock);
	Live().erase(control);
}

bool IsLiveControl(const void* control)
{
	std::lock_guard<std::mutex> hold(sLock);
	return Live().count(control) != 0;
}
