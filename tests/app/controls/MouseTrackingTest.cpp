// The tracking input of the modal mouse loops: a gesture lasts while the left button alone is
// held, and ends when its window is asked to close or stops.
#include "app/controls/MouseTracking.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/PlatWindowHeadless.h"
#include "ui/core/UITestSupport.h"

namespace {

class Buttons : public TrackingInput {
public:
	explicit Buttons(std::vector<uint32> masks) : fMasks(std::move(masks))
	{
		SetTrackingInput(this);
	}
	~Buttons() override { SetTrackingInput(nullptr); }

	void GetMouse(UIWindow*, PPoint* point, UIMouseButton* buttons) override
	{
		*point = PPoint((float)fNext, 0);
		*buttons = UIMouseButtonsOf(fNext < fMasks.size() ? fMasks[fNext] : 0);
		fNext++;
	}
	UIModifier ModifierKeys() override { return UIModifier::kControl | UIModifier::kAlt; }
	void Pause(UIWindow*, int32 microseconds) override { paused += microseconds; }

	int64 paused = 0;

private:
	std::vector<uint32> fMasks;
	size_t fNext = 0;
};

}  // namespace

TEST(MouseTracking, OnlyTheLeftButtonAloneKeepsAGestureGoing)
{
	for (uint32 other : {0u, 2u, 3u, 4u, 5u}) {
		Buttons input({1, 1, other, 1});
		MouseTracker tracker(nullptr);
		PPoint point;
		int32 polls = 0;
		while (tracker.Poll(&point)) {
			polls++;
			tracker.Pause(MouseTracker::kDragPause);
		}
		EXPECT_EQ(polls, 2) << "buttons " << other;
		EXPECT_EQ(point.x, 2) << "the ending reading is at hand";
		EXPECT_EQ(input.paused, 2 * MouseTracker::kDragPause);
		EXPECT_EQ(tracker.ModifierKeys(), UIModifier::kControl | UIModifier::kAlt);
		EXPECT_FALSE(tracker.WindowClosing());
	}
	EXPECT_NE(CurrentTrackingInput(), nullptr) << "the live input is there without one";
}

TEST(MouseTracking, ACloseRequestEndsTheGesture)
{
	// Asked to close, the window hides: it stays for the rest of the test.
	HeadlessWindow window(PRect(100, 100, 420, 340), 0x33 | UI_WINDOW_CLOSE_HIDES);
	Buttons input({1, 1, 1, 1});
	MouseTracker tracker(window.Get());
	PPoint point;
	EXPECT_TRUE(tracker.Poll(&point));
	EXPECT_FALSE(tracker.WindowClosing());
	const uint32 before = window->CloseRequestCount();
	PlatEvent close;
	close.type = kPlatEventClose;
	window.Native()->Inject(close);
	window.Native()->WaitUntilIdle();
	EXPECT_EQ(window->CloseRequestCount(), before + 1);
	EXPECT_TRUE(tracker.WindowClosing());
	EXPECT_FALSE(tracker.Poll(&point));

	// A tracker that starts after the request has its own count to compare with.
	MouseTracker later(window.Get());
	EXPECT_FALSE(later.WindowClosing());
}
