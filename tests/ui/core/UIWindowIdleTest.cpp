// Idle requests: the answer comes once the looper has handled what was posted before it and what
// that posted in turn, a press let go has posted what it posts, and the window has painted it; a
// window that waits for the user in a modal loop is idle.
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "graphics/PBitmapDraw.h"
#include "support/WindowIdle.h"

#include "UITestSupport.h"

namespace {

constexpr uint32 kRed = 0xFFFF0000;

// A square in the colour it was last given.
class Swatch : public UIElement {
public:
	explicit Swatch(PRect frame, uint32 flags = 0) :
		UIElement(frame, "swatch", UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME | flags, 1, 4096, 1, 4096,
			0, 0)
	{
	}
	void Draw(PBitmap* target) override { FillRect(target, Frame(), 0, colour.load()); }
	// On a press thread: waits for the button to be let go, then takes a while to finish with
	// the window's looper free meanwhile, as a press that opened a menu does.
	void MouseDown(const UIMouseEvent&) override
	{
		UIMouseButton buttons = UIMouseButton::kPrimary;
		while (buttons != UIMouseButton::kNone) {
			(void)Window()->GetMouse(nullptr, &buttons);
			(void)SnoozeMicroseconds(1000);
		}
		Window()->Unlock();
		(void)SnoozeMicroseconds(30000);
		colour = kRed;
		Invalidate(true);
	}
	std::atomic<uint32> colour{0xFFFFFFFF};
};

Swatch* AddSwatch(HeadlessWindow& window, uint32 flags = 0)
{
	Swatch* swatch = new Swatch(PRect(10, 10, 50, 50), flags);
	UIHierarchyLocker locker(window.Get());
	window->RootElement()->AddChild(swatch);
	return swatch;
}

}  // namespace

TEST(UIWindowIdleTest, TheAnswerFollowsThePostedWorkWhatItPostedAndThePaint)
{
	HeadlessWindow window;
	Swatch* swatch = AddSwatch(window);
	window.Idle();
	struct Work {
		UIWindow* window;
		Swatch* swatch;
	} work{window.Get(), swatch};
	// A slow handler that posts the change it leads to, which is slow too.
	(void)window->AddHandler(
		FourCC('s', 'l', 'o', 'w'),
		[](void* cookie, PMessage*) {
			(void)SnoozeMicroseconds(30000);
			(void)static_cast<Work*>(cookie)->window->PostWhat(FourCC('n', 'e', 'x', 't'));
			return true;
		},
		&work);
	(void)window->AddHandler(
		FourCC('n', 'e', 'x', 't'),
		[](void* cookie, PMessage*) {
			(void)SnoozeMicroseconds(30000);
			Swatch* shown = static_cast<Work*>(cookie)->swatch;
			shown->colour = kRed;
			shown->Invalidate(true);
			return true;
		},
		&work);
	(void)window->PostWhat(FourCC('s', 'l', 'o', 'w'));
	ASSERT_TRUE(WaitForWindowIdle(window.Get()));
	EXPECT_EQ(window.Native()->ScreenPixel(30, 30), kRed);
}

TEST(UIWindowIdleTest, APressLetGoIsWaitedForAndOneHeldIsNot)
{
	HeadlessWindow window;
	Swatch* swatch = AddSwatch(window, UI_FLAG_MOUSE_DOWN | UI_FLAG_PRESS_THREAD);
	window.Idle();
	window.Inject(kPlatEventMouseDown, 30, 30, 1);
	// Held: the press waits for the user, and so does nothing else.
	ASSERT_TRUE(WaitForWindowIdle(window.Get()));
	EXPECT_NE(window.Native()->ScreenPixel(30, 30), kRed);
	window.Inject(kPlatEventMouseUp, 30, 30);
	ASSERT_TRUE(WaitForWindowIdle(window.Get()));
	EXPECT_EQ(swatch->colour.load(), kRed);
	EXPECT_EQ(window.Native()->ScreenPixel(30, 30), kRed);
}

TEST(UIWindowIdleTest, ALooperWaitingForTheUserInAModalLoopIsIdle)
{
	HeadlessWindow window;
	window.Idle();
	struct Loop {
		UIWindow* window;
		std::promise<void> entered;
		std::promise<void> answered;
	} loop{window.Get(), {}, {}};
	(void)window->AddHandler(
		FourCC('m', 'o', 'd', 'l'),
		[](void* cookie, PMessage*) {
			Loop* modal = static_cast<Loop*>(cookie);
			UIModalLoop waiting(modal->window);
			modal->entered.set_value();
			modal->answered.get_future().wait();
			return true;
		},
		&loop);
	// One request may come while the loop begins, behind it in the looper's queue; one comes
	// while it waits.
	(void)window->PostWhat(FourCC('m', 'o', 'd', 'l'));
	EXPECT_TRUE(WaitForWindowIdle(window.Get()));
	loop.entered.get_future().wait();
	EXPECT_TRUE(WaitForWindowIdle(window.Get()));
	loop.answered.set_value();
	EXPECT_TRUE(WaitForWindowIdle(window.Get()));
}
