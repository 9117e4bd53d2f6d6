// Tests of the posted-copy registry and of the looper's store of copy memory.
#include "framework/PLooperCopies.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "support/Wait.h"

namespace {

// Addresses that were never allocated, only compared: many of them fall into one part of the
// registry and share probe runs, which a take must keep reachable.
PMessage* FakeAddress(uintptr_t index)
{
	return reinterpret_cast<PMessage*>((index + 1) * 16);
}

TEST(PostedCopiesTest, EveryAddedAddressIsTakenOnceThroughGrowthAndRemovals)
{
	PPostedCopies registry;
	const uintptr_t kCount = 20000;
	for (uintptr_t i = 0; i < kCount; i++)
		ASSERT_TRUE(registry.Add(FakeAddress(i), i));
	EXPECT_FALSE(registry.Take(FakeAddress(kCount), kCount));
	EXPECT_FALSE(registry.Take(nullptr, 0));
	// A record of another post of the same memory takes nothing: the copy stays posted.
	EXPECT_FALSE(registry.Take(FakeAddress(5), 6));

	// Taken in a shuffled order: each removal moves later entries of its run back.
	std::vector<uintptr_t> order(kCount);
	for (uintptr_t i = 0; i < kCount; i++)
		order[i] = i;
	std::shuffle(order.begin(), order.end(), std::mt19937(7));
	for (size_t n = 0; n < order.size(); n++) {
		ASSERT_TRUE(registry.Take(FakeAddress(order[n]), order[n])) << n;
		ASSERT_FALSE(registry.Take(FakeAddress(order[n]), order[n])) << n;
		// The rest stays findable: look at a few of those not taken yet.
		if (n % 997 == 0) {
			for (size_t later = n + 1; later < order.size(); later += 1009) {
				ASSERT_TRUE(registry.Take(FakeAddress(order[later]), order[later]));
				ASSERT_TRUE(registry.Add(FakeAddress(order[later]), order[later]));
			}
		}
	}
	// Emptied, it takes new addresses again.
	ASSERT_TRUE(registry.Add(FakeAddress(3), 3));
	EXPECT_TRUE(registry.Take(FakeAddress(3), 3));
}

TEST(PostedCopiesTest, ThreadsAddingAndTakingTheirOwnAddressesNeverLoseOne)
{
	PPostedCopies registry;
	constexpr int kThreads = 4;
	constexpr uintptr_t kPerThread = 5000;
	std::vector<std::thread> threads;
	std::vector<int> failures(kThreads, 0);
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&, t] {
			uintptr_t first = (uintptr_t)t * kPerThread;
			for (uintptr_t i = 0; i < kPerThread; i++) {
				if (!registry.Add(FakeAddress(first + i), first + i))
					failures[t]++;
			}
			for (uintptr_t i = 0; i < kPerThread; i++) {
				if (!registry.Take(FakeAddress(first + i), first + i))
					failures[t]++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int t = 0; t < kThreads; t++)
		EXPECT_EQ(failures[t], 0) << t;
}

TEST(CopyStoreTest, ARecycledCopysMemoryHoldsTheNextCopyWhole)
{
	PCopyStore store;
	PMessage original(FourCC('N', 'O', 'T', 'E'));
	original.AddInt32("pitch", 60);
	original.AddString("name", "a name longer than a field keeps inside itself");
	PMessage nested(FourCC('N', 'E', 'S', 'T'));
	nested.AddInt32("depth", 2);
	original.AddMessage("nested", &nested);

	PMessage* first = store.Copy(original);
	ASSERT_NE(first, nullptr);
	first->AddInt32("added by a handler", 1);
	void* memory = first;
	store.Recycle(first);
	EXPECT_EQ(store.CountStored(), 1);

	// The next copy reuses the memory and holds nothing of the message that was there.
	PMessage* second = store.Copy(original);
	EXPECT_EQ(static_cast<void*>(second), memory);
	EXPECT_EQ(store.CountStored(), 0);
	EXPECT_EQ(second->what, original.what);
	EXPECT_EQ(second->GetInt32("pitch"), 60);
	EXPECT_STREQ(second->GetString("name"), "a name longer than a field keeps inside itself");
	int32 added = 0;
	EXPECT_NE(second->FindInt32("added by a handler", &added), P_OK);
	PMessage inner;
	ASSERT_EQ(second->FindMessage("nested", &inner), P_OK);
	EXPECT_EQ(inner.GetInt32("depth"), 2);
	// A copy from the store is freed by delete like any other.
	delete second;
}

TEST(CopyStoreTest, TheStoreHoldsABacklogUpToItsLimitAndTrimsBackToWhatItKeeps)
{
	PCopyStore store;
	PMessage original(FourCC('N', 'O', 'T', 'E'));
	original.AddInt32("pitch", 60);
	std::vector<PMessage*> copies;
	for (int32 i = 0; i < PCopyStore::kLimit + 3; i++)
		copies.push_back(store.Copy(original));
	for (PMessage* copy : copies)
		store.Recycle(copy);
	EXPECT_EQ(store.CountStored(), PCopyStore::kLimit);
	EXPECT_TRUE(store.CanTrim());
	store.Trim();
	EXPECT_EQ(store.CountStored(), PCopyStore::kKept);
	EXPECT_FALSE(store.CanTrim());

	// After the trim the store still hands out and takes back; plain heap messages go in too.
	PMessage* again = store.Copy(original);
	EXPECT_EQ(again->GetInt32("pitch"), 60);
	store.Recycle(again);
	store.Recycle(new PMessage(original));
	store.Recycle(nullptr);
	EXPECT_EQ(store.CountStored(), PCopyStore::kKept + 1);
	// What stays is freed with the store (the leak check sees it).
}

TEST(CopyStoreTest, PostingThreadsAndTheLooperThreadPassTheMemoryAround)
{
	// Copies made on several threads, recycled on one: every copy holds its own values and
	// nothing is lost or freed twice (the sanitizers watch).
	PCopyStore store;
	constexpr int32 kThreads = 4;
	constexpr int32 kPerThread = 3000;
	std::mutex lock;
	std::vector<PMessage*> made;
	std::vector<std::thread> threads;
	std::atomic<int32> wrong(0);
	std::atomic<bool> done(false);
	std::thread looper([&] {
		while (true) {
			std::vector<PMessage*> taken;
			{
				std::lock_guard<std::mutex> locker(lock);
				taken.swap(made);
			}
			for (PMessage* copy : taken)
				store.Recycle(copy);
			if (taken.empty() && done.load())
				break;
			std::this_thread::yield();
		}
	});
	for (int32 t = 0; t < kThreads; t++) {
		threads.emplace_back([&, t] {
			PMessage original(FourCC('N', 'O', 'T', 'E'));
			original.AddInt32("value", 0);
			for (int32 i = 0; i < kPerThread; i++) {
				original.ReplaceInt32("value", t * kPerThread + i);
				PMessage* copy = store.Copy(original);
				if (copy->GetInt32("value") != t * kPerThread + i)
					wrong++;
				std::lock_guard<std::mutex> locker(lock);
				made.push_back(copy);
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	done = true;
	looper.join();
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_LE(store.CountStored(), PCopyStore::kLimit);
}

TEST(LooperCopiesTest, ALooperIdleAfterABacklogGivesTheMemoryBack)
{
	PLooper looper("backlog");
	std::atomic<int32> seen(0);
	(void)looper.AddHandler(
		P_ANY_WHAT,
		[](void* cookie, PMessage*) {
			static_cast<std::atomic<int32>*>(cookie)->fetch_add(1);
			return true;
		},
		&seen);
	// Posted before the thread runs: all of them wait in the port at once.
	PMessage message(FourCC('N', 'O', 'T', 'E'));
	const int32 kPosts = 1000;
	for (int32 i = 0; i < kPosts; i++)
		ASSERT_EQ(looper.PostMessage(&message), P_OK);
	looper.Run();
	(void)WaitUntil([&] { return seen.load() >= kPosts; }, 20000);
	ASSERT_EQ(seen.load(), kPosts);
	// A post now reuses memory the backlog left; once idle the looper trims the rest.
	(void)WaitUntil([&] { return looper.CopyStoreSize() <= PCopyStore::kKept; });
	EXPECT_LE(looper.CopyStoreSize(), PCopyStore::kKept);
	looper.Quit();
}

}  // namespace
