// Waits of the tests for what runs on other threads, in other processes or on a server: each
// looks again and again and returns as soon as the condition holds. The deadline only ends a run
// whose behaviour is broken, and the failure then says how long it waited.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

// The deadline of a wait that is given none: ample on a loaded machine, since a run that works
// never reaches it.
constexpr int32_t kWaitDeadlineMs = 10000;

// Under the thread sanitizer everything runs several times slower: the deadlines, which only end
// a broken run, are that many times longer there (what must hold for a time is not).
#ifdef __SANITIZE_THREAD__
constexpr int32_t kWaitScale = 4;
#else
constexpr int32_t kWaitScale = 1;
#endif

// Success once the condition holds; a failure once the deadline passed with it still false.
inline testing::AssertionResult WaitUntil(const std::function<bool()>& condition,
	int32_t milliseconds = kWaitDeadlineMs)
{
	using Clock = std::chrono::steady_clock;
	milliseconds *= kWaitScale;
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
	// Quick looks first, for what is nearly done; then no more than one every 10 ms.
	std::chrono::microseconds step(250);
	while (!condition()) {
		if (Clock::now() >= deadline) {
			if (condition())
				break;
			return testing::AssertionFailure() << "still not so after " << milliseconds << " ms";
		}
		std::this_thread::sleep_for(step);
		step = std::min(step * 2, std::chrono::microseconds(10000));
	}
	return testing::AssertionSuccess();
}

// Success when the condition held at every look for the whole time: for what must not happen
// (a picture that must not change, a sound that must not start), where watching for that long
// is the test itself.
inline testing::AssertionResult HoldsFor(const std::function<bool()>& condition,
	int32_t milliseconds)
{
	using Clock = std::chrono::steady_clock;
	const Clock::time_point start = Clock::now();
	const Clock::time_point end = start + std::chrono::milliseconds(milliseconds);
	for (;;) {
		const bool last = Clock::now() >= end;
		if (!condition()) {
			const auto after =
				std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
			return testing::AssertionFailure()
				<< "stopped being so after " << after.count() << " of " << milliseconds << " ms";
		}
		if (last)
			return testing::AssertionSuccess();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}
