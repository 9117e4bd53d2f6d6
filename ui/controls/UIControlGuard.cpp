// Keeps a control alive while a press handler waits in its popup menu or edit box.
#include "UIControlGuard.h"

UIControlGuard::Busy::Busy(const std::shared_ptr<State>& state)
	:
	fState(state)
{
	std::lock_guard<std::mutex> lock(fState->lock);
	fState->busy++;
	fState->busyThread = std::this_thread::get_id();
}

UIControlGuard::Busy::~Busy()
{
	std::lock_guard<std::mutex> lock(fState->lock);
	fState->busy--;
	if (fState->busy == 0)
		fState->busyThread = std::thread::id();
	fState->idle.notify_all();
}

bool UIControlGuard::Busy::Destroyed() const
{
	std::lock_guard<std::mutex> lock(fState->lock);
	return fState->destroyed;
}

void UIControlGuard::MarkDestroyed()
{
	std::lock_guard<std::mutex> lock(fState->lock);
	fState->destroyed = true;
}

void UIControlGuard::WaitIdle()
{
	std::unique_lock<std::mutex> lock(fState->lock);
	if (fState->busy > 0 && fState->busyThread == std::this_thread::get_id())
		return;
	fState->idle.wait(lock, [this] { return fState->busy == 0; });
}

bool UIControlGuard::IsBusy() const
{
	std::lock_guard<std::mutex> lock(fState->lock);
	return fState->busy > 0;
}
