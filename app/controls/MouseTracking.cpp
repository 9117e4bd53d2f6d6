// The live tracking input and the loop helper of the editors' modal mouse gestures.
#include "MouseTracking.h"

#include <atomic>

#include "framework/PSystem.h"
#include "platform/PlatWindow.h"
#include "ui/core/UIWindow.h"

namespace {

class LiveTrackingInput : public TrackingInput {
public:
	void GetMouse(UIWindow* window, PPoint* point, UIMouseButton* buttons) override
	{
		*point = PPoint(0, 0);
		*buttons = UIMouseButton::kNone;
		if (window != nullptr)
			(void)window->GetMouse(point, buttons);
	}

	UIModifier ModifierKeys() override { return UIModifiersOf(GetModifierKeys()); }

	void Pause(UIWindow* window, int32 microseconds) override
	{
		PlatWindow* native = window != nullptr ? window->NativeWindow() : nullptr;
		if (native != nullptr && native->IsWindowThread()) {
			// The press holds the window thread: let its close requests through and paint what
			// the gesture invalidated beside the element it redraws itself.
			native->DeliverCloseRequests();
			window->UpdateNow();
			// The next reading comes as soon as the server sends something: a release ends
			// the gesture without waiting out the pause.
			if (native->WaitForInput(microseconds))
				return;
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
	UIMouseButton buttons = UIMouseButton::kNone;
	fInput->GetMouse(fWindow, point, &buttons);
	return buttons == UIMouseButton::kPrimary && !WindowClosing();
}

void MouseTracker::Pause(int32 microseconds)
{
	fInput->Pause(fWindow, microseconds);
}

UIModifier MouseTracker::ModifierKeys()
{
	return fInput->ModifierKeys();
}

bool MouseTracker::WindowClosing() const
{
	return fWindow != nullptr
		&& (!fWindow->IsRunning() || fWindow->CloseRequestCount() != fCloseRequests);
}
