// Help-tip timing: the two-second rest, one request per rest, requests only to the program's
// active window, and the placement of a tip inside the client area.
#include <gtest/gtest.h>

#include <atomic>

#include "framework/PSystem.h"
#include "ui/core/UIHelpTimer.h"

namespace {

class CountingTarget : public UIHelpTarget {
public:
	void HelpRequested() override { fRequests++; }
	std::atomic<int32> fRequests{0};
};

} // namespace

TEST(UIHelpTimerTest, ARestOfMoreThanTwoSecondsIsDueOnce)
{
	ClearHelpHover();
	EXPECT_FALSE(HelpRestIsDue(10000000));
	StampHelpHover(1000000);
	EXPECT_FALSE(HelpRestIsDue(1000000 + 1900000));
	EXPECT_FALSE(HelpRestIsDue(1000000 + kHelpRestMicroseconds));
	EXPECT_TRUE(HelpRestIsDue(1000000 + kHelpRestMicroseconds + 1));
	EXPECT_FALSE(HelpRestIsDue(1000000 + 5000000));
	// A move restarts the wait; a press cancels it.
	StampHelpHover(2000000);
	StampHelpHover(3000000);
	EXPECT_FALSE(HelpRestIsDue(4500000));
	EXPECT_TRUE(HelpRestIsDue(5100000));
	StampHelpHover(6000000);
	ClearHelpHover();
	EXPECT_FALSE(HelpRestIsDue(9000000));
}

TEST(UIHelpTimerTest, TheTimerAsksOnlyTheActiveWindowOfTheProgram)
{
	CountingTarget active, cleared;
	SetHelpTarget(&cleared);
	ClearHelpTarget(&cleared);
	StartHelpTimer();
	ASSERT_TRUE(IsHelpTimerRunning());
	SetHelpTarget(&active);
	StampHelpHover(SystemTimeMicroseconds() - kHelpRestMicroseconds - 1000);
	for (int32 i = 0; i < 1000 && active.fRequests == 0; i++)
		SnoozeMicroseconds(10000);
	ClearHelpTarget(&active);
	StopHelpTimer();
	EXPECT_FALSE(IsHelpTimerRunning());
	EXPECT_EQ(active.fRequests, 1);
	EXPECT_EQ(cleared.fRequests, 0);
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
