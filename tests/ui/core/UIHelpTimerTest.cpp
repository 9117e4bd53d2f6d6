// Help tips: the two-second rest, requests only to the program's active window, the tip that
// opens there under the element's text, and its placement inside the client area.
#include "ui/core/UIHelpTimer.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

TEST(UIHelpTimerTest, ARestIsOverAfterMoreThanTwoSeconds)
{
	struct Case {
		uint32 stamp, now;
		bool over;
	};
	const Case cases[] = {
		{0, 50000, false},    // no stamp: a press cleared it
		{1000, 2900, false},  // 1.9 s
		{1000, 3000, false},  // exactly 2 s
		{1000, 3001, true},
		{0xFFFFFF00u, 0x00000800u, true},  // across the wrap of the clock
		{0xFFFFFF00u, 0x00000010u, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(HelpRestIsOver(c.stamp, c.now), c.over) << c.stamp << " " << c.now;
}

TEST(UIHelpTimerTest, RestingOverAnElementOpensItsTipInTheActiveWindow)
{
	InstallToolkitServices();
	HeadlessWindow window;
	SetHelpMode(window.Get(), kHelpModeTips, 0, 0, nullptr);
	RecordingElement* element =
		window.AddRecording(PRect(20, 20, 120, 60), "helpful", UI_FLAG_MOUSE_MOVED, 0xFF00FF00);
	{
		UIHierarchyLocker locker(window.Get());
		element->SetHelpText("Plays the phrase");
	}
	window.Native()->Activate();
	window.Idle();
	ASSERT_TRUE(window->IsActive());
	window.Move(50, 40);
	// The tip starts between 2.0 and 2.2 s after the last move; the bound only keeps a broken
	// timer from hanging the test.
	UIElement* tip = nullptr;
	ASSERT_TRUE(WaitUntil([&] { return (tip = HelpTipElement(window.Get())) != nullptr; }, 6000));
	EXPECT_TRUE(IsHelpTipVisible(window.Get()));
	// Just below and right of the pointer, growing out of an 8-pixel square.
	EXPECT_EQ(tip->Frame().left, 66);
	EXPECT_EQ(tip->Frame().top, 56);
	// A press hides it at once.
	window.Press(200, 200);
	window.Release(200, 200);
	window.Idle();
	EXPECT_FALSE(IsHelpTipVisible(window.Get()));
	EXPECT_EQ(HelpTipElement(window.Get()), nullptr);
}

TEST(UIHelpTimerTest, SuppressedHelpAndModeZero)
{
	InstallToolkitServices();
	HeadlessWindow window;
	ShowHelpText(window.Get(), "nothing shown", PPoint(10, 10));
	EXPECT_TRUE(IsHelpTipVisible(window.Get()));  // mode 0 shows nothing but is "visible"
	EXPECT_EQ(HelpTipElement(window.Get()), nullptr);
	HideHelpTip(window.Get(), true);
	SetHelpMode(window.Get(), kHelpModeTips, 0, 0, nullptr);
	AllowHelp(window.Get(), false);
	AllowHelp(window.Get(), false);
	AllowHelp(window.Get(), true);
	ShowHelpText(window.Get(), "still suppressed", PPoint(10, 10));
	EXPECT_FALSE(IsHelpTipVisible(window.Get()));
	AllowHelp(window.Get(), true);
	ShowHelpText(window.Get(), "now", PPoint(10, 10));
	EXPECT_NE(HelpTipElement(window.Get()), nullptr);
	// Closing it at once while it still opens: no step touches the removed layer.
	HideHelpTip(window.Get(), true);
	StepWindowAnimations(window.Get());
	EXPECT_EQ(CountWindowAnimations(window.Get()), 0);
}

TEST(UIHelpTimerTest, TipsStayInsideTheClientArea)
{
	struct Case {
		PPoint where;
		PPoint expected;
	};
	const Case cases[] = {
		{PPoint(-5, -7), PPoint(0, 0)},
		{PPoint(10, 20), PPoint(10, 20)},
		{PPoint(390, 290), PPoint(300, 250)},
	};
	for (const Case& c : cases) {
		const PPoint p = PlaceHelpTip(c.where, 100, 50, 400, 300);
		EXPECT_EQ(p.x, c.expected.x);
		EXPECT_EQ(p.y, c.expected.y);
	}
	EXPECT_EQ(PlaceHelpTip(PPoint(10, 10), 500, 50, 400, 300).x, -100);
}

// The tip's text gets the whole width and height it asks for, inside the tip's border, once
// the tip has grown in: no name ends under the tip's edge.
TEST(UIHelpTimerTest, ATipHoldsItsWholeText)
{
	InstallToolkitServices();
	HeadlessWindow window(PRect(100, 100, 700, 400));
	SetHelpMode(window.Get(), kHelpModeTips, 0, 0, nullptr);
	for (const char* text : {"Yamaha Grand Piano", "W", "Acoustic Bass (finger) on a long way"}) {
		ShowHelpText(window.Get(), text, PPoint(10, 10));
		UIElement* tip = HelpTipElement(window.Get());
		ASSERT_NE(tip, nullptr) << text;
		ASSERT_TRUE(WaitUntil([&] {
			StepWindowAnimations(window.Get());
			return CountWindowAnimations(window.Get()) == 0;
		}));
		{
			UIHierarchyLocker locker(window.Get());
			const PRect outer = tip->Frame();
			ASSERT_EQ(tip->CountChildren(), 3);
			UIElement* row = tip->ChildAt(1);
			ASSERT_EQ(row->CountChildren(), 3);
			UIElement* label = row->ChildAt(1);
			float width = 0, height = 0;
			label->GetPreferredSize(&width, &height);
			const PRect frame = label->Frame();
			EXPECT_GE(frame.Width(), width) << text;
			// The border is 2 pixels wide.
			EXPECT_LE(frame.left + width, outer.right - 2) << text;
			EXPECT_GE(frame.left, outer.left + 2) << text;
			EXPECT_LE(frame.top + height, outer.bottom - 2) << text;
			EXPECT_GE(frame.top, outer.top + 2) << text;
		}
		HideHelpTip(window.Get(), true);
	}
}
