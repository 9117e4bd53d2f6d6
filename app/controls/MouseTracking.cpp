// The live tracking input and the loop helper of the editors' modal mouse gestures.
#include "MouseTracking.h"

#include <atomic>

#include "framework/PSystem.h"
#include "platform/PlatWindow.h"
#include "ui/core/UIWindow.h"

namespace {

class LiveTrackingInput : public TrackingInput {
public:
	void GetMouse(UIWindow* window, PPoint* point, uint32* buttons) override
	{
		*point = PPoint(0, 0);
		*buttons = 0;
		if (window != nullptr)
			(void)window->GetMouse(point, buttons);
	}

	uint32 ModifierKeys() override { return GetModifierKeys(); }

	void Pause(UIWindow* window, int32 microseconds) override
	{
		PlatWindow* native = window != nullptr ? window->NativeWindow() : nullptr;
		if (native != nullptr && native->IsWindowThread()) {
			// The press holds the window thread: let its close requests through and paint what
			// the gesture invalidated beside the element it redraws itself.
			native->DeliverCloseRequests();
			window->UpdateNow();
		}
		(void)SnoozeMicroseconds(microseconds);
	}
};

LiveTrackingInput sLiveInput;
std::atomic<TrackingInput*> sInstalled{nullptr};

}  // namespace

TrackingInput* CurrentTrackingInput()
{
	TrackingInput* input = sInstalled.load(std::memory_order_acquire);
	return input != nullptr ? input : &sLiveInput;
}

void SetTrackingInput(TrackingInput* input)
{
	sInstalled.store(input, std::memory_order_release);
}

MouseTracker::MouseTracker(UIWindow* window) :
	fWindow(window),
	fInput(CurrentTrackingInput()),
	fCloseRequests(window != nullptr ? window->CloseRequestCount() : 0)
{
}

bool MouseTracker::Poll(PPoint* point)
{
	uint32 buttons = 0;
	fInput->GetMouse(fWindow, point, &buttons);
	return buttons == 1 && !WindowClosing();
}

void MouseTracker::Pause(int32 microseconds)
{
	fInput->Pause(fWindow, microseconds);
}

uint32 MouseTracker::ModifierKeys()
{
	return fInput->ModifierKeys();
}

bool MouseTracker::WindowClosing() const
{
	return fWindow != nullptr
		&& (!fWindow->IsRunning() || fWindow->CloseRequestCount() != fCloseRequests);
}
