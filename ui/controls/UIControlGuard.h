// Keeps a control alive while a press handler waits in its popup menu or edit box, and tells that
// handler when the control was destroyed meanwhile.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/PTypes.h"

class UIControlGuard {
public:
	// The shared part outlives the control: a handler keeps it to learn of the destruction.
	struct State {
		std::mutex lock;
		std::condition_variable idle;
		int32 busy = 0;
		std::thread::id busyThread;
		bool destroyed = false;
	};

	// Marks a handler as waiting; ends with the scope.
	class Busy {
	public:
		explicit Busy(const std::shared_ptr<State>& state);
		~Busy();
		Busy(const Busy&) = delete;
		Busy& operator=(const Busy&) = delete;
		// True once the control's destructor has run or is waiting for this handler.
		bool Destroyed() const;

	private:
		std::shared_ptr<State> fState;
	};

	UIControlGuard() : fState(std::make_shared<State>()) {}
	const std::shared_ptr<State>& Shared() const { return fState; }
	// True once the control's destructor has begun; for a handler that left its busy scope.
	static bool IsDestroyed(const std::shared_ptr<State>& state);

	// First thing in the control's destructor.
	void MarkDestroyed();
	// Waits until no handler is busy, unless the calling thread is the busy handler itself.
	// close runs first and again every few milliseconds while a handler stays busy: a box or
	// menu that was only about to open when the control went away is closed once it is open.
	void WaitIdle(void (*close)(void* cookie) = nullptr, void* cookie = nullptr);
	bool IsBusy() const;

private:
	std::shared_ptr<State> fState;
};
