// Tests of the system layer: the clock, sleeping, ids, atomic counters, processor checks, time-outs
// and loaded libraries.
#include "framework/PSystem.h"

#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/PSharedLibrary.h"

TEST(PSystemTest, SystemTimeCountsFrom1601)
{
	// 1601-01-01 lies 11644473600 seconds before 1970-01-01.
	int64 seconds = SystemTimeMicroseconds() / 1000000 - 11644473600LL;
	int64 now = (int64)time(nullptr);
	// The clocks are read one after the other and cut to whole seconds, so a gap of up to two
	// seconds either way is accepted.
	EXPECT_LE(seconds - now, 2);
	EXPECT_LE(now - seconds, 2);
}

TEST(PSystemTest, SnoozesReturnZero)
{
	EXPECT_EQ(SnoozeMicroseconds(0), P_OK);
	EXPECT_EQ(SnoozeMicroseconds(999), P_OK);
	EXPECT_EQ(SnoozeMicroseconds(1500), P_OK);
	// 1000000000 microseconds put this deadline 1000 seconds in the past. A passed deadline must
	// return at once with success, not as an error.
	EXPECT_EQ(SnoozeUntil(SystemTimeMicroseconds() - 1000000000LL), P_OK);
	EXPECT_EQ(SnoozeUntil(0), P_OK);
}

// Microseconds are cut down to milliseconds, so 2500 gives 2 and 999 gives 0, a wait that does not
// block. The infinite value maps to -1, while an ordinary negative time-out counts as already
// over.
TEST(PSystemTest, TimeoutsInMilliseconds)
{
	EXPECT_EQ(TimeoutMilliseconds(P_INFINITE_TIMEOUT), -1);
	EXPECT_EQ(TimeoutMilliseconds(-1), 0);
	EXPECT_EQ(TimeoutMilliseconds(0), 0);
	EXPECT_EQ(TimeoutMilliseconds(999), 0);
	EXPECT_EQ(TimeoutMilliseconds(1000), 1);
	EXPECT_EQ(TimeoutMilliseconds(2500), 2);
	// The input is 2^32, so keeping only its low 32 bits would give 0 in place of 4294967.
	EXPECT_EQ(TimeoutMilliseconds(0x100000000LL), 0x100000000LL / 1000);
}

TEST(PSystemTest, IdsNameThreadsAndTheProcess)
{
	EXPECT_EQ(CurrentProcessId(), (uint32)getpid());
	uint32 mine = CurrentThreadId();
	EXPECT_EQ(CurrentThreadId(), mine);
	uint32 other = 0;
	// The join comes before the reads of other, which is a plain variable written by the second
	// thread.
	std::thread([&] { other = CurrentThreadId(); }).join();
	EXPECT_NE(other, mine);
	EXPECT_NE(other, 0u);
	SetThreadName("timeline");
}

TEST(PSystemTest, AtomicCountersAcrossThreads)
{
	// Both calls return the new value, not the old one.
	int32 counter = 0;
	EXPECT_EQ(AtomicIncrement(&counter), 1);
	EXPECT_EQ(AtomicDecrement(&counter), 0);
	EXPECT_EQ(AtomicDecrement(&counter), -1);
	std::vector<std::thread> threads;
	for (int i = 0; i < 4; i++) {
		threads.emplace_back([&] {
			for (int j = 0; j < 1000; j++)
				AtomicIncrement(&counter);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	// The counter enters the loops at -1, and 4 threads add 1000 each: -1 + 4000 = 3999. A lost
	// update would leave it lower.
	EXPECT_EQ(counter, 3999);
}

TEST(PSystemTest, ProcessorChecksAreStable)
{
	bool mmx = CpuHasMMX();
	EXPECT_EQ(CpuHasMMX(), mmx);
	EXPECT_EQ(CpuHasSSE(), CpuHasSSE());
	EXPECT_EQ(CpuHasSSE2(), CpuHasSSE2());
#if defined(__x86_64__)
	// Every x86-64 processor has all three.
	EXPECT_TRUE(mmx);
	EXPECT_TRUE(CpuHasSSE());
	EXPECT_TRUE(CpuHasSSE2());
#endif
}

TEST(PSystemTest, HandlesOfOtherProcessesAreRefused)
{
	EXPECT_EQ(DuplicateProcessHandle(CurrentProcessId() + 1, 1), 0u);
	EXPECT_EQ(DuplicateProcessHandle(CurrentProcessId(), 0), 0u);
}

TEST(PSharedLibraryTest, LoadsLibrariesAndFindsTheirExports)
{
	PSharedLibrary none;
	EXPECT_FALSE(none.IsLoaded());
	// strlen exists in the process anyway, so an object with no library must answer null itself,
	// without a search of the whole program.
	EXPECT_EQ(none.FindSymbol("strlen"), nullptr);

	PSharedLibrary missing("/nonexistent/plugin.so");
	EXPECT_FALSE(missing.IsLoaded());
	EXPECT_EQ(missing.Load(nullptr), P_ERROR);

	PSharedLibrary libc;
	ASSERT_EQ(libc.Load("libc.so.6"), P_OK);
	EXPECT_TRUE(libc.IsLoaded());
	EXPECT_NE(libc.FindSymbol("strlen"), nullptr);
	EXPECT_EQ(libc.FindSymbol("NoSuchExportAnywhere"), nullptr);
	libc.Unload();
	EXPECT_FALSE(libc.IsLoaded());
	EXPECT_EQ(libc.FindSymbol("strlen"), nullptr);
}
