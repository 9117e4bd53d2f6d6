// The MIDI scheduler: equal-time order, flush, cancel, a full table, the clock before it is
// attached, the render thread's posts while the timer holds the lock, and the timer that sleeps
// on an empty table until an entry comes.
#include "playback/EventScheduler.h"

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Wait.h"

namespace {

std::vector<int32> gRan;

void Record(ScheduledEvent* event)
{
	gRan.push_back(event->fBytes[2]);
}

class EventSchedulerTest : public testing::Test {
protected:
	void SetUp() override
	{
		gRan.clear();
		fScheduler.SetClockSource(&fClock);
	}

	std::atomic<uint64> fClock{0};
	EventScheduler fScheduler{false};
};

}  // namespace


TEST_F(EventSchedulerTest, EqualTimesRunInSchedulingOrderAndLaterOnesWait)
{
	fClock = 1000;
	ASSERT_TRUE(fScheduler.Schedule(2000, true, Record, nullptr, 0x90, 0, 1, 0));
	ASSERT_TRUE(fScheduler.Schedule(1500, true, Record, nullptr, 0x90, 0, 2, 0));
	ASSERT_TRUE(fScheduler.Schedule(1500, true, Record, nullptr, 0x90, 0, 3, 0));
	ASSERT_TRUE(fScheduler.Schedule(1500, true, Record, nullptr, 0x90, 0, 4, 0));
	ASSERT_TRUE(fScheduler.Schedule(100, false, Record, nullptr, 0x90, 0, 5, 0));
	fScheduler.Dispatch();
	EXPECT_TRUE(gRan.empty());
	fClock = 1500;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{5, 2, 3, 4}));
	fClock = 5000;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{5, 2, 3, 4, 1}));
	EXPECT_EQ(fScheduler.CountPending(), 0);
	EXPECT_EQ(fScheduler.FindFreeSlot(), 0);
}


TEST_F(EventSchedulerTest, FlushLetsEarlierEntriesOutAndDropsTheRest)
{
	ASSERT_TRUE(fScheduler.Schedule(4000, true, Record, nullptr, 0x80, 0, 9, 0));
	ASSERT_TRUE(fScheduler.Schedule(100, true, Record, nullptr, 0xB0, 0, 1, 0));
	ASSERT_TRUE(fScheduler.Schedule(100, true, Record, nullptr, 0xB0, 1, 2, 0));
	ASSERT_TRUE(fScheduler.Schedule(100, true, nullptr, nullptr, 0, 0, 0, 0));
	ASSERT_TRUE(fScheduler.Schedule(100, true, Record, nullptr, 0xB0, 1, 3, 0));
	fClock = 100;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{1, 2}));
	EXPECT_EQ(fScheduler.CountPending(), 0);
	fClock = 10000;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{1, 2}));
}


// An entry whose receiver holds it until its time runs as much early as its lead says, the
// others on time; a flush waits for its own time, and what follows it waits with it.
TEST_F(EventSchedulerTest, AnEntryRunsItsLeadEarlyAndAFlushOnItsTime)
{
	fScheduler.SetLeadFunction(
		[](const ScheduledEvent* entry) -> uint64 { return entry->fBytes[0] == 0x90 ? 256 : 0; });
	fClock = 900;
	ASSERT_TRUE(fScheduler.Schedule(1200, true, Record, nullptr, 0x90, 0, 1, 0));
	ASSERT_TRUE(fScheduler.Schedule(1300, true, Record, nullptr, 0x90, 0, 2, 0));
	ASSERT_TRUE(fScheduler.Schedule(1000, true, Record, nullptr, 0xB0, 0, 3, 0));
	fScheduler.Dispatch();
	EXPECT_TRUE(gRan.empty()) << "an entry ran before one earlier than it";
	fClock = 1000;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{3, 1}));
	fClock = 1043;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{3, 1})) << "an entry ran before its lead";
	fClock = 1044;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{3, 1, 2}));

	ASSERT_TRUE(fScheduler.Schedule(2000, true, nullptr, nullptr, 0, 0, 0, 0));
	ASSERT_TRUE(fScheduler.Schedule(2100, true, Record, nullptr, 0x90, 0, 4, 0));
	fClock = 1900;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{3, 1, 2})) << "an entry behind a flush ran";
	fClock = 2000;
	fScheduler.Dispatch();
	EXPECT_EQ(fScheduler.CountPending(), 0);
	EXPECT_EQ(gRan, (std::vector<int32>{3, 1, 2}));
}


TEST_F(EventSchedulerTest, CancelAfterKeepsEntriesDueNow)
{
	fClock = 500;
	ASSERT_TRUE(fScheduler.Schedule(500, true, Record, nullptr, 0, 0, 1, 0));
	ASSERT_TRUE(fScheduler.Schedule(501, true, Record, nullptr, 0, 0, 2, 0));
	ASSERT_TRUE(fScheduler.Schedule(9000, true, Record, nullptr, 0, 0, 3, 0));
	fScheduler.CancelAfter(fScheduler.Clock());
	EXPECT_EQ(fScheduler.CountPending(), 1);
	fClock = 100000;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{1}));
}


TEST_F(EventSchedulerTest, FullTableRefusesTheNextEntry)
{
	for (int32 i = 0; i < EventScheduler::kSlotCount; i++)
		ASSERT_TRUE(fScheduler.Schedule(10, true, Record, nullptr, 0, 0, 1, 0));
	EXPECT_FALSE(fScheduler.Schedule(10, true, Record, nullptr, 0, 0, 2, 0));
	// A post the full table cannot take waits for room instead of being lost.
	EXPECT_TRUE(fScheduler.Post(10, Record, nullptr, 0, 0, 3, 0));
	fClock = 10;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan.size(), (size_t)EventScheduler::kSlotCount);
	EXPECT_EQ(gRan.back(), 1);
	fScheduler.Dispatch();
	EXPECT_EQ(gRan.size(), (size_t)EventScheduler::kSlotCount + 1);
	EXPECT_EQ(gRan.back(), 3);
}


TEST(EventSchedulerTimerTest, WithoutAClockOnlyTimeZeroRuns)
{
	gRan.clear();
	EventScheduler scheduler;
	ASSERT_EQ(scheduler.InitCheck(), P_OK);
	ASSERT_TRUE(scheduler.Schedule(0, true, Record, nullptr, 0, 0, 1, 0));
	ASSERT_TRUE(scheduler.Schedule(5, true, Record, nullptr, 0, 0, 2, 0));
	(void)WaitUntil([&] { return scheduler.CountPending() <= 1; });
	EXPECT_EQ(scheduler.CountPending(), 1);
	scheduler.Reset();
	ASSERT_EQ(gRan, (std::vector<int32>{1}));
}


TEST_F(EventSchedulerTest, PostNeverWaitsForTheTimerAndJoinsInPostedOrder)
{
	// The timer sends an entry while it holds the scheduler lock; the entry here keeps it until
	// released.
	static std::atomic<bool> sSending;
	static std::atomic<bool> sRelease;
	sSending = false;
	sRelease = false;
	ScheduledEventFunc slowSend = [](ScheduledEvent* event) {
		sSending = true;
		while (!sRelease.load())
			usleep(100);
		Record(event);
	};
	fClock = 1000;
	ASSERT_TRUE(fScheduler.Schedule(1000, true, slowSend, nullptr, 0x90, 0, 1, 0));
	ASSERT_TRUE(fScheduler.Schedule(3000, true, Record, nullptr, 0x90, 0, 2, 0));
	std::thread timer([this] { fScheduler.Dispatch(); });
	ASSERT_TRUE(WaitUntil([] { return sSending.load(); }));
	// While the lock is held: each post returns at once (a waiting one would never return).
	EXPECT_TRUE(fScheduler.Post(3000, Record, nullptr, 0x80, 0, 3, 0));
	EXPECT_TRUE(fScheduler.Post(2000, Record, nullptr, 0x80, 0, 4, 0));
	EXPECT_TRUE(fScheduler.Post(3000, Record, nullptr, 0x80, 0, 5, 0));
	EXPECT_TRUE(sSending.load());
	sRelease = true;
	timer.join();
	EXPECT_EQ(gRan, (std::vector<int32>{1}));
	EXPECT_EQ(fScheduler.CountPending(), 4);
	fClock = 5000;
	fScheduler.Dispatch();
	EXPECT_EQ(gRan, (std::vector<int32>{1, 4, 2, 3, 5}));

	// A full queue of posts refuses; a reset drops what waits in it.
	for (uint32 i = 0; i < 1024; i++)
		ASSERT_TRUE(fScheduler.Post(9000, Record, nullptr, 0x80, 0, 6, 0));
	EXPECT_FALSE(fScheduler.Post(9000, Record, nullptr, 0x80, 0, 7, 0));
	fScheduler.Reset();
	EXPECT_EQ(fScheduler.CountPending(), 0);
}


TEST(EventSchedulerTimerTest, TheTimerAsleepOnAnEmptyTableWakesForAPostAndASchedule)
{
	static std::atomic<int32> sSent;
	std::atomic<uint64> clock{100};
	for (bool posted : {true, false}) {
		sSent = 0;
		EventScheduler scheduler;
		ASSERT_EQ(scheduler.InitCheck(), P_OK);
		scheduler.SetClockSource(&clock);
		// Long enough for the timer to have found the table empty and gone to sleep.
		usleep(150000);
		ScheduledEventFunc send = [](ScheduledEvent*) { sSent.fetch_add(1); };
		if (posted) {
			// As the render thread posts, from a thread of its own.
			std::thread render(
				[&] { ASSERT_TRUE(scheduler.Post(100, send, nullptr, 0, 0, 0, 0)); });
			render.join();
		} else
			ASSERT_TRUE(scheduler.Schedule(100, true, send, nullptr, 0, 0, 0, 0));
		for (int32 i = 0; i < 200 && sSent.load() == 0; i++)
			usleep(1000);
		EXPECT_EQ(sSent.load(), 1) << (posted ? "posted" : "scheduled")
								   << ": the sleeping timer never sent the entry due now";
	}
}
