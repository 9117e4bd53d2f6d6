// Tests of the framework lock: names, recursion, ownership and release of waiters on destruction.
#include "framework/PLocker.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Waits until the lock has that many waiters; the threads get there without further help.
void WaitForWaiters(PLocker* lock, int32 count)
{
	while (lock->CountWaiters() < count)
		std::this_thread::yield();
}

}  // namespace

TEST(PLockerTest, NameKeepsTheLastPathPartAndItsLast31Characters)
{
	EXPECT_STREQ(PLocker("app/window/mixer").Name(), "mixer");
	EXPECT_STREQ(PLocker(nullptr).Name(), "nnl");
	std::string forty(40, 'a');
	forty.replace(0, 9, "123456789");
	EXPECT_STREQ(PLocker(forty.c_str()).Name(), forty.substr(9).c_str());
	EXPECT_EQ(PLocker("x").InitCheck(), P_OK);
}

TEST(PLockerTest, RecursiveLockingAndCount)
{
	PLocker lock("songlock");
	EXPECT_FALSE(lock.IsLocked());
	ASSERT_TRUE(lock.Lock());
	ASSERT_TRUE(lock.Lock());
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_TRUE(lock.IsLockedByCurrentThread());
	lock.Unlock();
	EXPECT_TRUE(lock.IsLocked());
	lock.Unlock();
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_FALSE(lock.IsLockedByCurrentThread());
	// Unlocking a free lock changes nothing.
	lock.Unlock();
	EXPECT_FALSE(lock.IsLocked());
	ASSERT_TRUE(lock.Lock());
	lock.Unlock();
}

TEST(PLockerTest, OnlyTheOwnerUnlocksAndOthersWait)
{
	PLocker lock("tracklock");
	ASSERT_TRUE(lock.Lock());
	std::atomic<bool> got{false};
	std::thread other([&] {
		// Not the owner: refused, the lock stays held.
		lock.Unlock();
		EXPECT_TRUE(lock.IsLocked());
		EXPECT_FALSE(lock.IsLockedByCurrentThread());
		if (lock.Lock()) {
			got = true;
			lock.Unlock();
		}
	});
	WaitForWaiters(&lock, 1);
	EXPECT_FALSE(got);
	lock.Unlock();
	other.join();
	EXPECT_TRUE(got);
	EXPECT_FALSE(lock.IsLocked());
}

TEST(PLockerTest, TryLockNeverWaitsAndLockUnlessGivesUpWhenCancelled)
{
	PLocker lock("renderlock");
	ASSERT_TRUE(lock.TryLock());
	ASSERT_TRUE(lock.TryLock());  // recursive for its holder
	std::atomic<bool> cancel{false};
	std::atomic<bool> tried{false};
	std::atomic<bool> waitResult{true};
	std::thread other([&] {
		EXPECT_FALSE(lock.TryLock());
		tried = true;
		waitResult = lock.LockUnless(cancel);
	});
	WaitForWaiters(&lock, 1);
	EXPECT_TRUE(tried);
	cancel = true;
	lock.WakeWaiters();
	other.join();
	EXPECT_FALSE(waitResult);
	lock.Unlock();
	lock.Unlock();
	EXPECT_FALSE(lock.IsLocked());
	// Uncancelled, it waits like Lock and takes the lock once it is free.
	std::atomic<bool> never{false};
	ASSERT_TRUE(lock.Lock());
	std::thread waiter([&] {
		EXPECT_TRUE(lock.LockUnless(never));
		lock.Unlock();
	});
	WaitForWaiters(&lock, 1);
	lock.Unlock();
	waiter.join();
	EXPECT_FALSE(lock.IsLocked());
}

TEST(PLockerTest, DestructionReleasesEveryWaiterWithFalse)
{
	PLocker* lock = new PLocker("dying");
	ASSERT_TRUE(lock->Lock());
	constexpr int kWaiters = 3;
	std::atomic<int> refused{0};
	std::vector<std::thread> waiters;
	for (int i = 0; i < kWaiters; i++) {
		waiters.emplace_back([&] {
			if (!lock->Lock())
				refused++;
		});
	}
	WaitForWaiters(lock, kWaiters);
	// The destructor returns only once the last waiter has left the lock.
	delete lock;
	for (std::thread& waiter : waiters)
		waiter.join();
	EXPECT_EQ(refused, kWaiters);
}

TEST(PLockerTest, AutoLockerHoldsForItsScope)
{
	PLocker lock("scope");
	{
		PAutoLocker locker(&lock);
		EXPECT_TRUE(locker.IsLocked());
		EXPECT_TRUE(lock.IsLocked());
	}
	EXPECT_FALSE(lock.IsLocked());
	PAutoLocker none(nullptr);
	EXPECT_FALSE(none.IsLocked());
}
