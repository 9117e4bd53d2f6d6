// The timer service: passes at given times fire, re-arm and drop entries; the sleep interval
// follows the listed entries; one entry fires on the service's own thread.
#include "app/controls/HelpTimer.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PSystem.h"

#include "ControllerTestSupport.h"

namespace {

// An hour: the service's own thread never reaches these entries in a test's time.
constexpr ptime_t kFar = 3600000000LL;

struct Calls {
	std::mutex lock;
	std::vector<int32> counts;
	bool answer = true;
};

bool Record(void* cookie, int32 fireCount)
{
	Calls* calls = static_cast<Calls*>(cookie);
	std::lock_guard<std::mutex> hold(calls->lock);
	calls->counts.push_back(fireCount);
	return calls->answer;
}

}  // namespace

TEST(HelpTimerPasses, OneShotsRepeatsCountsAndRefusals)
{
	HelpTimer timer;
	const ptime_t start = SystemTimeMicroseconds();
	Calls once, thrice, refusing;
	refusing.answer = false;
	HelpTimerEntry* a = timer.AddTimer(Record, &once, 1, kFar, 0, 0);
	HelpTimerEntry* b = timer.AddTimer(Record, &thrice, 2, kFar, 1000, 3);
	HelpTimerEntry* c = timer.AddTimer(Record, &refusing, 3, kFar, 1000, 0);

	timer.FirePass(start + kFar / 2);  // nothing due yet
	EXPECT_TRUE(once.counts.empty());
	// A second later than the registrations made them due.
	ptime_t now = start + kFar + 1000000;
	timer.FirePass(now);
	EXPECT_FALSE(timer.IsListed(a));  // fired once and gone
	EXPECT_FALSE(timer.IsListed(c));  // refused on its first call
	EXPECT_TRUE(timer.IsListed(b));
	for (int32 i = 0; i < 3; i++) {
		now += kFar + 10;
		timer.FirePass(now);
	}
	EXPECT_EQ(once.counts, (std::vector<int32>{0}));
	EXPECT_EQ(refusing.counts, (std::vector<int32>{0}));
	EXPECT_EQ(thrice.counts, (std::vector<int32>{0, 1, 2}));
	EXPECT_FALSE(timer.IsListed(b));
	EXPECT_EQ(b->fFireCount, 3);

	// Handles that are no longer listed may still be restarted and removed.
	timer.RestartTimer(a);
	timer.RemoveTimer(a);
	EXPECT_EQ(timer.CountTimers(), 0);
}

TEST(HelpTimerPasses, RestartsAndRemovalsById)
{
	HelpTimer timer;
	Calls calls;
	HelpTimerEntry* first = timer.AddTimer(Record, &calls, 7, kFar, 1000, 0);
	HelpTimerEntry* second = timer.AddTimer(Record, &calls, 7, kFar, 1000, 0);
	HelpTimerEntry* other = timer.AddTimer(Record, &calls, 8, kFar, 1000, 0);
	const ptime_t due = first->fDue;
	timer.RestartTimersById(99);  // no entry carries it
	EXPECT_EQ(first->fDue, due);
	(void)SnoozeMicroseconds(2000);
	timer.RestartTimersById(7);
	EXPECT_GT(first->fDue, due);
	EXPECT_GT(second->fDue, due);
	timer.RemoveTimersById(7);
	EXPECT_FALSE(timer.IsListed(first));
	EXPECT_FALSE(timer.IsListed(second));
	EXPECT_TRUE(timer.IsListed(other));
}

TEST(HelpTimerPasses, TheSleepFollowsTheEntriesListedBeforeEachRegistration)
{
	HelpTimer timer;
	Calls calls;
	EXPECT_EQ(timer.SleepInterval(), HelpTimer::kLongestSleep);
	(void)timer.AddTimer(Record, &calls, 1, kFar, 100000, 0);
	// The interval is that of the entries listed before the new one.
	EXPECT_EQ(timer.SleepInterval(), HelpTimer::kLongestSleep);
	EXPECT_EQ(timer.NextWakeInterval(), 100000);
	(void)timer.AddTimer(Record, &calls, 2, kFar, 0, 0);
	EXPECT_EQ(timer.SleepInterval(), 100000);
	(void)timer.AddTimer(Record, &calls, 3, kFar, 5000000, 0);
	EXPECT_EQ(timer.NextWakeInterval(), 100000);
}

TEST(HelpTimerThread, AnEntryFiresOnTheServicesThread)
{
	HelpTimer* timer = HelpTimer::Instance();
	ASSERT_EQ(timer, HelpTimer::Instance());
	struct Seen {
		std::atomic<int32> calls{0};
		char thread[32] = {};
	} seen;
	auto fire = [](void* cookie, int32) {
		Seen* s = static_cast<Seen*>(cookie);
		pthread_getname_np(pthread_self(), s->thread, sizeof(s->thread));
		s->calls++;
		return true;
	};
	// Due at once; the thread takes it at its next pass, at most a sleep later.
	HelpTimerEntry* entry = timer->AddTimer(fire, &seen, 42, 0, 0, 0);
	EXPECT_TRUE(WaitUntil([&] { return seen.calls.load() == 1; }, 3000));
	EXPECT_STREQ(seen.thread, "HelpTimer");
	EXPECT_FALSE(timer->IsListed(entry));
}
