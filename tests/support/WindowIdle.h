// The wait for a window of the test's own process to be idle on the headless backend, through
// the same idle request a window on the X server answers (see UIWindow::PostIdleRequest).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/PlatWindowHeadless.h"
#include "support/Wait.h"
#include "ui/core/UIWindow.h"

inline testing::AssertionResult WaitForWindowIdle(UIWindow* window,
	int32_t milliseconds = kWaitDeadlineMs)
{
	auto* native = dynamic_cast<PlatWindowHeadless*>(window->NativeWindow());
	if (native == nullptr)
		return testing::AssertionFailure() << "the window is not on the headless backend";
	static std::atomic<int32_t> sLastCode{0};
	const int32_t code = ++sLastCode;
	PlatEvent request;
	request.type = kPlatEventIdleRequest;
	request.code = code;
	native->Inject(request);
	testing::AssertionResult answered =
		WaitUntil([&] { return native->AnsweredIdleRequest() == code; }, milliseconds);
	if (!answered)
		answered << ": the window did not answer its idle request " << code;
	return answered;
}
