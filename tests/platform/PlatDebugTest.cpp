// The contract checks of a debug build: the real-time mark, which nests and stays with its
// thread, and the mutex's waits, which stop the program on a marked thread while its try path and
// the brief lock of a lock's bookkeeping stay open there.
#include "platform/PlatDebug.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/PlatMutex.h"
#include "platform/PlatTime.h"

TEST(PlatDebugTest, TheRealTimeMarkNestsAndStaysWithItsThread)
{
	EXPECT_FALSE(PlatIsRealTimeThread());
	{
		PlatRealTimeMark outer;
		{
			PlatRealTimeMark inner;
			EXPECT_TRUE(PlatIsRealTimeThread());
		}
		EXPECT_TRUE(PlatIsRealTimeThread());
		bool other = true;
		std::thread([&] { other = PlatIsRealTimeThread(); }).join();
		EXPECT_FALSE(other);
	}
	EXPECT_FALSE(PlatIsRealTimeThread());
}

TEST(PlatDebugTest, AMarkedThreadMayTryAMutexAndTakeItBriefly)
{
	PlatMutex mutex;
	PlatRealTimeMark realTime;
	ASSERT_TRUE(mutex.TryLock());
	EXPECT_TRUE(mutex.Unlock());
	{
		PlatMutexLocker brief(mutex, kPlatBriefly);
	}
	EXPECT_TRUE(mutex.TryLock());
	EXPECT_TRUE(mutex.Unlock());
}

#ifndef NDEBUG
TEST(PlatDebugDeathTest, AMarkedThreadThatWaitsStopsTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct Case {
		const char* name;
		void (*wait)(PlatMutex& mutex, PlatCondition& condition);
	} cases[] = {
		{"Lock", [](PlatMutex& mutex, PlatCondition&) { mutex.Lock(); }},
		{"Locker", [](PlatMutex& mutex, PlatCondition&) { PlatMutexLocker locker(mutex); }},
		{"Wait",
			[](PlatMutex& mutex, PlatCondition& condition) {
				mutex.LockBriefly();
				condition.Wait(mutex);
			}},
		{"WaitUntil",
			[](PlatMutex& mutex, PlatCondition& condition) {
				mutex.LockBriefly();
				(void)condition.WaitUntil(mutex, PlatMonotonicMicroseconds() + 1000);
			}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH(
			{
				PlatMutex mutex;
				PlatCondition condition;
				PlatRealTimeMark realTime;
				c.wait(mutex, condition);
			},
			"check failed: !PlatIsRealTimeThread\\(\\)");
	}
}

TEST(PlatDebugDeathTest, AFailedCheckNamesItselfAndWhere)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const int broken = 1;
	EXPECT_DEATH(P_VERIFY(broken == 2), "PlatDebugTest.cpp:[0-9]+: .*check failed: broken == 2");
}
#endif
