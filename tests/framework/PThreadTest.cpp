// Tests of framework threads: suspended creation, resuming, waiting, killing and priorities.
#include "framework/PThread.h"

#include <atomic>

#include <gtest/gtest.h>

#include "framework/PSystem.h"

namespace {

// Shared between the test and the thread it starts. The counters are atomic because the thread
// writes them; exitCode is plain because tests set it before the thread can run. Each test
// declares its Body before the PThread, so it is destroyed after it.
struct Body {
	std::atomic<int32> runs{0};
	std::atomic<uint32> threadId{0};
	int32 exitCode = 0;
};

// The entry function of the threads here. Its return value is what WaitFor hands back as the exit
// code.
int32 CountRun(void* argument)
{
	Body* body = static_cast<Body*>(argument);
	body->threadId = CurrentThreadId();
	body->runs++;
	return body->exitCode;
}

}  // namespace

TEST(PThreadTest, PriorityMapping)
{
	struct Case {
		int32 priority;
		int32 mapped;
	};
	// The rows sit on both sides of each step: 5/6, 7/8, 10/11, 15/16 and 110/111. Numbers below
	// the scale, such as -5, are mapped too and not refused.
	const Case cases[] = {
		{-5, P_PRIORITY_LOWEST},
		{5, P_PRIORITY_LOWEST},
		{6, P_PRIORITY_BELOW_NORMAL},
		{7, P_PRIORITY_BELOW_NORMAL},
		{8, P_PRIORITY_NORMAL},
		{10, P_PRIORITY_NORMAL},
		{11, P_PRIORITY_ABOVE_NORMAL},
		{15, P_PRIORITY_ABOVE_NORMAL},
		{16, P_PRIORITY_HIGHEST},
		{110, P_PRIORITY_HIGHEST},
		{111, P_PRIORITY_TIME_CRITICAL},
		{120, P_PRIORITY_TIME_CRITICAL},
	};
	for (const Case& c : cases)
		EXPECT_EQ(MapThreadPriority(c.priority), c.mapped) << c.priority;
}

TEST(PThreadTest, BadArgumentsMakeNoThread)
{
	Body body;
	PThread noEntry("t", nullptr, 10, &body);
	// InitCheck keeps the reason for the failure, while the calls that need a thread answer
	// P_NO_INIT.
	EXPECT_EQ(noEntry.InitCheck(), P_BAD_VALUE);
	EXPECT_EQ(noEntry.Id(), (uint32)P_BAD_THREAD_ID);
	EXPECT_EQ(noEntry.Resume(), P_NO_INIT);
	EXPECT_EQ(noEntry.Suspend(), P_NO_INIT);
	EXPECT_EQ(noEntry.WaitFor(nullptr), P_NO_INIT);
	EXPECT_EQ(noEntry.Kill(), P_NO_INIT);
	PThread noName(nullptr, CountRun, 10, &body);
	EXPECT_EQ(noName.InitCheck(), P_BAD_VALUE);
}

TEST(PThreadTest, CreatedSuspendedRunsOnResumeAndKeepsItsExitCode)
{
	Body body;
	body.exitCode = 42;
	PThread thread("worker", CountRun, 10, &body);
	ASSERT_EQ(thread.InitCheck(), P_OK);
	// The id is known before the entry function has run.
	EXPECT_NE(thread.Id(), (uint32)P_BAD_THREAD_ID);
	EXPECT_EQ(body.runs, 0);
	EXPECT_EQ(thread.Resume(), P_OK);
	// A second Resume is refused whether the thread is still running or has already ended.
	EXPECT_EQ(thread.Resume(), P_BAD_THREAD_STATE);
	int32 code = 0;
	ASSERT_EQ(thread.WaitFor(&code), P_OK);
	EXPECT_EQ(code, 42);
	EXPECT_EQ(body.runs, 1);
	EXPECT_EQ(body.threadId, thread.Id());
	// Joined once; the kept code comes back at once.
	code = 0;
	// Clearing code first proves that this second wait writes the exit code again.
	ASSERT_EQ(thread.WaitFor(&code), P_OK);
	EXPECT_EQ(code, 42);
	EXPECT_EQ(thread.WaitFor(nullptr), P_OK);
}

TEST(PThreadTest, WaitForStartsAThreadThatWasNeverResumed)
{
	Body body;
	body.exitCode = 7;
	PThread thread("lazy", CountRun, 10, &body);
	int32 code = 0;
	// WaitFor has to release the suspended thread itself, or this call would wait forever.
	ASSERT_EQ(thread.WaitFor(&code), P_OK);
	EXPECT_EQ(code, 7);
	EXPECT_EQ(body.runs, 1);
}

TEST(PThreadTest, SuspendDoesNotNest)
{
	Body body;
	PThread thread("gated", CountRun, 10, &body);
	// The thread is created suspended and then suspended twice more, yet a single Resume releases
	// it.
	EXPECT_EQ(thread.Suspend(), P_OK);
	EXPECT_EQ(thread.Suspend(), P_OK);
	EXPECT_EQ(thread.Resume(), P_OK);
	ASSERT_EQ(thread.WaitFor(nullptr), P_OK);
	EXPECT_EQ(body.runs, 1);
	// An ended thread cannot be suspended.
	EXPECT_EQ(thread.Suspend(), P_ERROR);
}

TEST(PThreadTest, KillBeforeTheStartEndsItWithoutRunning)
{
	Body body;
	PThread thread("killed", CountRun, 10, &body);
	// After Kill the object acts as if it had no thread: InitCheck tells P_DELETED, and the other
	// calls, a second Kill included, answer P_NO_INIT.
	EXPECT_EQ(thread.Kill(), P_OK);
	EXPECT_EQ(thread.InitCheck(), P_DELETED);
	EXPECT_EQ(thread.Resume(), P_NO_INIT);
	EXPECT_EQ(thread.WaitFor(nullptr), P_NO_INIT);
	EXPECT_EQ(thread.Kill(), P_NO_INIT);
	EXPECT_EQ(body.runs, 0);
}

TEST(PThreadTest, DestroyingAnUnstartedThreadNeverRunsIt)
{
	Body body;
	{
		// The inner block destroys the thread while body is still alive to be checked. Unlike
		// WaitFor, the destructor must not let the entry function start.
		PThread thread("abandoned", CountRun, 10, &body);
		ASSERT_EQ(thread.InitCheck(), P_OK);
	}
	EXPECT_EQ(body.runs, 0);
}

TEST(PThreadTest, RefusedPriorityFallsBackToNormal)
{
	Body body;
	// Time-critical needs privileges; without them the thread still runs, at normal priority.
	PThread critical("renderer", CountRun, 120, &body);
	ASSERT_EQ(critical.InitCheck(), P_OK);
	// Which of the two is granted depends on the rights of the test process, so both pass.
	int32 priority = critical.PlatformPriority();
	EXPECT_TRUE(priority == P_PRIORITY_TIME_CRITICAL || priority == P_PRIORITY_NORMAL) << priority;
	ASSERT_EQ(critical.WaitFor(nullptr), P_OK);
	EXPECT_EQ(body.runs, 1);

	// Lowering is always allowed.
	PThread low("meter", CountRun, 3, &body);
	EXPECT_EQ(low.PlatformPriority(), P_PRIORITY_LOWEST);
	ASSERT_EQ(low.WaitFor(nullptr), P_OK);
	// Both threads count in the same body, one after the other, hence 2.
	EXPECT_EQ(body.runs, 2);
}
