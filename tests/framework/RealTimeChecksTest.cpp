// The framework's side of the real-time mark: a marked thread may try a lock, take again one it
// holds and use a list's inline slots, but a debug build stops where it would wait for a lock or
// allocate through the lists and messages; and the owner query the lock checks lean on.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "platform/PlatDebug.h"

TEST(RealTimeChecksTest, AMarkedThreadTriesLocksAndUsesInlineSlots)
{
	PLocker lock("rt");
	PList list;
	int item = 0;
	PMessage message(FourCC('t', 'e', 's', 't'));
	{
		PlatRealTimeMark realTime;
		ASSERT_TRUE(lock.TryLock());
		// Held already: taking it again waits for nobody.
		ASSERT_TRUE(lock.Lock());
		lock.Unlock();
		lock.Unlock();
		for (int32 i = 0; i < 8; i++)
			ASSERT_TRUE(list.AddItem(&item));
		message.AddInt32("value", 1);
	}
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_EQ(list.CountItems(), 8);
}

TEST(RealTimeChecksTest, OnlyTheHolderSeesTheLockAsItsOwn)
{
	PLocker lock("owner");
	EXPECT_FALSE(lock.IsLockedByCurrentThread());
	ASSERT_TRUE(lock.Lock());
	EXPECT_TRUE(lock.IsLockedByCurrentThread());
	bool other = true;
	std::thread([&] { other = lock.IsLockedByCurrentThread(); }).join();
	EXPECT_FALSE(other);
	lock.Unlock();
	EXPECT_FALSE(lock.IsLockedByCurrentThread());
}

#ifndef NDEBUG
TEST(RealTimeChecksDeathTest, AMarkedThreadThatWaitsOrAllocatesStopsTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct Case {
		const char* name;
		void (*run)();
	} cases[] = {
		{"PLocker::Lock",
			[] {
				PLocker lock("rt");
				PlatRealTimeMark realTime;
				(void)lock.Lock();
			}},
		{"PLocker::LockUnless",
			[] {
				PLocker lock("rt");
				std::atomic<bool> cancel(false);
				PlatRealTimeMark realTime;
				(void)lock.LockUnless(cancel);
			}},
		{"PList growth",
			[] {
				PList list;
				int item = 0;
				PlatRealTimeMark realTime;
				for (int32 i = 0; i < 9; i++)
					(void)list.AddItem(&item);
			}},
		{"PMessage data",
			[] {
				PMessage message(FourCC('t', 'e', 's', 't'));
				const std::string text(300, 'x');
				PlatRealTimeMark realTime;
				message.AddString("text", text.c_str());
			}},
		{"PMessage copy",
			[] {
				PMessage message(FourCC('t', 'e', 's', 't'));
				for (int32 i = 0; i < 70; i++)
					message.AddInt32(("value" + std::to_string(i)).c_str(), i);
				PlatRealTimeMark realTime;
				PMessage copy(message);
			}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH(c.run(), "check failed: !PlatIsRealTimeThread\\(\\)");
	}
}
#endif
