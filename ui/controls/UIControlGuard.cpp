// Keeps a control alive while a press handler waits in its popup menu or edit box.
#include "UIControlGuard.h"

#include <chrono>

// Counts the press handlers waiting for a control and lets its destructor wait for them. Busy
// raises the count and records its thread; leaving the scope lowers it and wakes WaitIdle.
// MarkDestroyed must come before WaitIdle, so that a released handler finds the flag set.
UIControlGuard::Busy::Busy(const std::shared_ptr<State>& state) : fState(state)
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

bool UIControlGuard::IsDestroyed(const std::shared_ptr<State>& state)
{
	std::lock_guard<std::mutex> lock(state->lock);
	return state->destroyed;
}

void UIControlGuard::MarkDestroyed()
{
	std::lock_guard<std::mutex> lock(fState->lock);
	fState->destroyed = true;
}

void UIControlGuard::WaitIdle(void (*close)(void* cookie), void* cookie)
{
	std::unique_lock<std::mutex> lock(fState->lock);
	// A handler destroying its own control would otherwise wait for itself forever.
	if (fState->busy > 0 && fState->busyThread == std::this_thread::get_id())
		return;
	while (fState->busy > 0) {
		if (close != nullptr) {
			// Unlocked during close, since a handler needs this lock to end its Busy scope.
			lock.unlock();
			close(cookie);
			lock.lock();
		}
		fState->idle.wait_for(lock, std::chrono::milliseconds(10),
			[this] { return fState->busy == 0; });
	}
}

bool UIControlGuard::IsBusy() const
{
	std::lock_guard<std::mutex> lock(fState->lock);
	return fState->busy > 0;
}
