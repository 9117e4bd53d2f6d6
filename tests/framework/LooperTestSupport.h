// Helpers of the looper tests: a latch to wait for dispatches, a recorder of what was seen, and a
// call run on a looper's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PLooper.h"
#include "framework/PMessage.h"

// Opens once Open has been called count times. Waits are bounded only so that a broken looper
// fails the test instead of hanging it; nothing depends on how long they take.
class TestLatch {
public:
	explicit TestLatch(int count = 1) : fCount(count) {}

	void Open()
	{
		std::lock_guard<std::mutex> locker(fLock);
		if (fCount > 0 && --fCount == 0)
			fWake.notify_all();
	}

	bool Wait() { return WaitFor(30); }

	bool WaitFor(int seconds)
	{
		std::unique_lock<std::mutex> locker(fLock);
		return fWake.wait_for(locker, std::chrono::seconds(seconds),
			[this] { return fCount == 0; });
	}

private:
	std::mutex fLock;
	std::condition_variable fWake;
	int fCount;
};

// Thread-safe list of labels, in the order they were added.
class TestTrace {
public:
	void Add(const std::string& label)
	{
		std::lock_guard<std::mutex> locker(fLock);
		fLabels.push_back(label);
	}

	std::vector<std::string> Labels()
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fLabels;
	}

private:
	std::mutex fLock;
	std::vector<std::string> fLabels;
};

// Posts a message whose callback opens a latch, and waits until the looper has dispatched it
// (and therefore everything posted before it from this thread).
inline bool WaitForLooper(PLooper* looper)
{
	TestLatch latch;
	PMessage marker(FourCC('s', 'y', 'n', 'c'));
	marker.SetCallback(
		[](void* cookie, PMessage*) {
			static_cast<TestLatch*>(cookie)->Open();
			return true;
		},
		&latch);
	if (looper->PostMessage(&marker) != P_OK)
		return false;
	return latch.Wait();
}

// Runs the function on the looper's thread, with its lock, and returns once it has run; false
// when the looper took no message.
template <typename F>
bool RunOnLooper(PLooper* looper, F function)
{
	struct Call {
		F* function;
	} call{&function};
	PMessage message(FourCC('c', 'a', 'l', 'l'));
	message.SetCallback(
		[](void* cookie, PMessage*) {
			(*((Call*)cookie)->function)();
			return true;
		},
		&call);
	PMessage reply;
	return looper->PostMessage(&message, nullptr, &reply) == P_OK;
}
