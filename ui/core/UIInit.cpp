// The user-interface start-up and shut-down hooks.
#include "UIInit.h"

#include <atomic>

#include "UIToolkitServices.h"

namespace {

std::atomic<void (*)()> sShutdownHook(nullptr);

}  // namespace

int32 UIInit()
{
	// Windows open their own native connection when they are created; the toolkit's services
	// (theme, animations, help tips, edit boxes, drags) join every window from the start.
	InstallToolkitServices();
	return 0;
}

void UIShutdown()
{
	if (void (*hook)() = sShutdownHook.load())
		hook();
}

void UISetShutdownHook(void (*hook)())
{
	sShutdownHook.store(hook);
}
