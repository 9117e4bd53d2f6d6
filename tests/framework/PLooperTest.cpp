// Tests of loopers: naming, handler order, routing, quitting, posting threads and port records.
#include "framework/PLooper.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PArea.h"
#include "framework/PHandler.h"
#include "framework/PLocker.h"
#include "framework/PLooperCopies.h"
#include "framework/PMessage.h"
#include "framework/PPort.h"
#include "framework/PSystem.h"
#include "support/Wait.h"

#include "LooperTestSupport.h"

namespace {

// The threads waiting for a looper's lock, which the looper keeps to itself.
struct LooperLockWaiters : PLooper {
	static int32 Of(PLooper* looper)
	{
		return (looper->*(&LooperLockWaiters::LooperLock))()->CountWaiters();
	}
};

constexpr uint32 kPlay = FourCC('P', 'L', 'A', 'Y');
constexpr uint32 kStop = FourCC('S', 'T', 'O', 'P');

// A handler entry that records its label and answers as told.
struct TraceEntry {
	TestTrace* trace;
	std::string label;
	bool accept;
};

bool TraceHandler(void* cookie, PMessage* message)
{
	TraceEntry* entry = static_cast<TraceEntry*>(cookie);
	entry->trace->Add(entry->label + ":" + std::to_string(message->what == kPlay));
	return entry->accept;
}

class RecordingHandler : public PHandler {
public:
	RecordingHandler(TestTrace* trace, bool accept) : fTrace(trace), fAccept(accept) {}

	bool MessageReceived(PMessage*) override
	{
		fTrace->Add("object");
		return fAccept;
	}

private:
	TestTrace* fTrace;
	bool fAccept;
};

class LooperTest : public testing::Test {
protected:
	void SetUp() override { fLooper.reset(new PLooper("test looper")); }

	void TearDown() override
	{
		if (fLooper != nullptr)
			fLooper->Quit();
		fLooper.reset();
	}

	void AddTrace(uint32 what, const char* label, bool accept)
	{
		fEntries.push_back(std::make_unique<TraceEntry>(TraceEntry{&fTrace, label, accept}));
		ASSERT_EQ(fLooper->AddHandler(what, TraceHandler, fEntries.back().get()), P_OK);
	}

	std::vector<std::string> RunAndPost(uint32 what)
	{
		if (!fLooper->IsRunning())
			fLooper->Run();
		EXPECT_EQ(fLooper->PostWhat(what), P_OK);
		EXPECT_TRUE(WaitForLooper(fLooper.get()));
		return fTrace.Labels();
	}

	std::unique_ptr<PLooper> fLooper;
	TestTrace fTrace;
	std::vector<std::unique_ptr<TraceEntry>> fEntries;
};

typedef std::vector<std::string> Labels;

}  // namespace

TEST(LooperNameTest, KeepsTheLastPathPartAndItsLast31Characters)
{
	struct Case {
		const char* given;
		const char* expected;
	};
	const Case cases[] = {
		{"application/x-vnd-app", "x-vnd-app"},
		{"0123456789abcdefghijklmnopqrstuvwxyzABCD", "9abcdefghijklmnopqrstuvwxyzABCD"},
		{nullptr, "noname l"},
		{"plain", "plain"},
	};
	for (const Case& c : cases) {
		PLooper looper(c.given);
		EXPECT_STREQ(looper.Name(), c.expected) << (c.given ? c.given : "(null)");
		EXPECT_NE(looper.PortId(), 0);
	}
}

TEST(LooperNameTest, ArchiveCarriesNameAndPriority)
{
	PLooper looper("archived", nullptr, 12);
	PMessage archive;
	ASSERT_EQ(looper.Archive(&archive), P_OK);
	PLooper copy(&archive);
	EXPECT_STREQ(copy.Name(), "archived");
	EXPECT_EQ(copy.Priority(), 12);
	PMessage negative;
	negative.AddInt32("priority", -3);
	PLooper fallback(&negative);
	EXPECT_EQ(fallback.Priority(), P_LOOPER_PRIORITY);
}

TEST_F(LooperTest, HandlersAreAskedNewestFirstWithCatchAllInItsPlace)
{
	AddTrace(kPlay, "first", false);
	AddTrace(P_ANY_WHAT, "any", false);
	AddTrace(kPlay, "second", false);
	AddTrace(kStop, "stop", true);
	EXPECT_EQ(RunAndPost(kPlay), (Labels{"second:1", "any:1", "first:1"}));
}

TEST_F(LooperTest, FirstAcceptingHandlerEndsTheSearch)
{
	AddTrace(kPlay, "first", false);
	AddTrace(kPlay, "second", true);
	EXPECT_EQ(RunAndPost(kPlay), (Labels{"second:1"}));
}

TEST_F(LooperTest, AddHandlerIgnoresDuplicatesAndRemoveTakesTheNewest)
{
	TraceEntry entry{&fTrace, "only", false};
	EXPECT_EQ(fLooper->AddHandler(kPlay, TraceHandler, &entry), P_OK);
	EXPECT_EQ(fLooper->AddHandler(kPlay, TraceHandler, &entry), P_OK);
	EXPECT_EQ(fLooper->CountHandlers(), 1);

	TraceEntry other{&fTrace, "other", false};
	fLooper->AddHandler(kPlay, TraceHandler, &other);
	EXPECT_EQ(fLooper->RemoveHandler(kPlay), P_OK);
	ASSERT_EQ(fLooper->CountHandlers(), 1);
	EXPECT_EQ(fLooper->HandlerAt(0)->cookie, &entry);
	EXPECT_EQ(fLooper->RemoveHandler(kStop), P_ERROR);
}

// Another thread adds and removes handlers (past the inline slots, so that the list moves to
// the heap and grows) while the looper walks the list for every message.
TEST_F(LooperTest, HandlersChangeOnAnotherThreadWhileTheLooperDispatches)
{
	std::atomic<int32> played{0};
	auto countPlay = [](void* cookie, PMessage* message) {
		if (message->what == kPlay)
			static_cast<std::atomic<int32>*>(cookie)->fetch_add(1);
		return true;
	};
	ASSERT_EQ(fLooper->AddHandler(P_ANY_WHAT, countPlay, &played), P_OK);
	fLooper->Run();

	constexpr int32 kMessages = 400;
	constexpr int32 kExtra = 3 * PList::kInlineSlots;
	std::atomic<bool> posted{false};
	std::thread changer([&] {
		TraceEntry entry{&fTrace, "extra", true};
		while (!posted.load()) {
			for (int32 i = 0; i < kExtra; i++)
				(void)fLooper->AddHandler(kStop + 1 + i, TraceHandler, &entry);
			for (int32 i = 0; i < kExtra; i++)
				(void)fLooper->RemoveHandler(kStop + 1 + i);
		}
	});
	for (int32 i = 0; i < kMessages; i++)
		EXPECT_EQ(fLooper->PostWhat(kPlay), P_OK);
	EXPECT_TRUE(WaitUntil([&] { return played.load() == kMessages; }));
	posted.store(true);
	changer.join();
	EXPECT_EQ(fLooper->CountHandlers(), 1);
	EXPECT_TRUE(fTrace.Labels().empty());
}

TEST_F(LooperTest, CallbackAndHandlerObjectEachEndTheRoute)
{
	AddTrace(P_ANY_WHAT, "list", false);
	fLooper->Run();

	struct Case {
		bool hasCallback;
		bool callbackAccepts;
		bool hasObject;
		Labels expected;
	};
	const Case cases[] = {
		{true, true, true, {"callback"}},
		{true, false, true, {"callback", "object"}},
		{false, false, true, {"object"}},
		{true, false, false, {"callback", "list:1"}},
		{false, false, false, {"list:1"}},
	};
	for (const Case& c : cases) {
		TestTrace trace;
		RecordingHandler object(&trace, false);
		struct CallbackCookie {
			TestTrace* trace;
			bool accept;
		} cookie{&trace, c.callbackAccepts};
		TraceEntry* listEntry = fEntries.back().get();
		listEntry->trace = &trace;

		PMessage message(kPlay);
		if (c.hasCallback) {
			message.SetCallback(
				[](void* data, PMessage*) {
					CallbackCookie* self = static_cast<CallbackCookie*>(data);
					self->trace->Add("callback");
					return self->accept;
				},
				&cookie);
		}
		if (c.hasObject)
			message.SetHandlerObject(&object);
		ASSERT_EQ(fLooper->PostMessage(&message), P_OK);
		ASSERT_TRUE(WaitForLooper(fLooper.get()));
		EXPECT_EQ(trace.Labels(), c.expected);
	}
}

TEST_F(LooperTest, PostMessageToAddressesOnlyUnaddressedMessages)
{
	TestTrace trace;
	RecordingHandler object(&trace, true);
	PMessage plain(kPlay);
	fLooper->Run();
	ASSERT_EQ(fLooper->PostMessageTo(&plain, &object), P_OK);
	EXPECT_EQ(plain.HandlerObject(), &object);

	PMessage withCallback(kPlay);
	withCallback.SetCallback([](void*, PMessage*) { return true; }, nullptr);
	ASSERT_EQ(fLooper->PostMessageTo(&withCallback, &object), P_OK);
	EXPECT_EQ(withCallback.HandlerObject(), nullptr);

	ASSERT_EQ(fLooper->PostWhatTo(kStop, &object), P_OK);
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(trace.Labels(), (Labels{"object", "object"}));
}

TEST_F(LooperTest, DispatchHoldsTheLooperLock)
{
	struct Probe {
		PLooper* looper;
		std::atomic<bool> locked{false};
	} probe{fLooper.get()};
	fLooper->AddHandler(
		kPlay,
		[](void* cookie, PMessage*) {
			Probe* self = static_cast<Probe*>(cookie);
			self->locked = self->looper->IsLocked();
			// The lock is recursive: a handler may take it again.
			if (self->looper->Lock())
				self->looper->Unlock();
			return true;
		},
		&probe);
	RunAndPost(kPlay);
	EXPECT_TRUE(probe.locked);
	// The dispatch lets the lock go again, so another thread can take it.
	ASSERT_TRUE(fLooper->Lock());
	fLooper->Unlock();
}

TEST_F(LooperTest, PostedMessageIsACopy)
{
	struct Seen {
		int32 value = 0;
	} seen;
	fLooper->AddHandler(
		kPlay,
		[](void* cookie, PMessage* message) {
			static_cast<Seen*>(cookie)->value = message->GetInt32("v");
			return true;
		},
		&seen);
	PMessage message(kPlay);
	message.AddInt32("v", 1);
	// Posted before the looper runs, changed afterwards: the copy keeps the posted value.
	ASSERT_EQ(fLooper->PostMessage(&message), P_OK);
	message.ReplaceInt32("v", 2);
	fLooper->Run();
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(seen.value, 1);
}

TEST_F(LooperTest, RunTwiceFailsAndKeepsRunning)
{
	EXPECT_GT(fLooper->Run(), 0);
	EXPECT_EQ(fLooper->Run(), -1);
	EXPECT_TRUE(WaitForLooper(fLooper.get()));
}

TEST(LooperQuitTest, QuitRequestsFollowTheQuitFieldOrTheNewestHandler)
{
	struct Case {
		const char* label;
		int quitField;  // -1 none, 0 false, 1 true
		int handler;    // -1 none, 0 refuses, 1 agrees
		bool quits;
	};
	const Case cases[] = {
		{"quit false", 0, -1, false},
		{"quit true", 1, 0, true},
		{"no field, no handler", -1, -1, true},
		{"no field, handler refuses", -1, 0, false},
		{"no field, handler agrees", -1, 1, true},
	};
	for (const Case& c : cases) {
		PLooper looper("quitter");
		bool answer = c.handler == 1;
		if (c.handler >= 0) {
			looper.AddHandler(
				P_QUIT_REQUESTED,
				[](void* cookie, PMessage* message) {
					return message->what == P_QUIT_REQUESTED && *static_cast<bool*>(cookie);
				},
				&answer);
		}
		looper.Run();
		PMessage request(P_QUIT_REQUESTED);
		if (c.quitField >= 0)
			request.AddBool("quit", c.quitField == 1);
		ASSERT_EQ(looper.PostMessage(&request), P_OK);
		if (c.quits) {
			// The thread ends by itself; a message posted afterwards is never dispatched.
			while (!looper.IsQuitting())
				std::this_thread::yield();
			EXPECT_FALSE(looper.Lock()) << c.label;
		} else {
			EXPECT_TRUE(WaitForLooper(&looper)) << c.label;
			EXPECT_FALSE(looper.IsQuitting()) << c.label;
		}
		looper.Quit();
	}
}

TEST(LooperQuitTest, AfterQuitLockFailsAndUnlockDoesNothing)
{
	PLooper looper("quit");
	looper.Run();
	looper.Quit();
	EXPECT_TRUE(looper.IsQuitting());
	EXPECT_FALSE(looper.Lock());
	looper.Unlock();
	EXPECT_FALSE(looper.IsLocked());
}

TEST(LooperQuitTest, QuitFromAHandlerReturnsAndEndsTheThreadAfterThatDispatch)
{
	struct State {
		PLooper* looper;
		TestTrace trace;
		TestLatch done;
	};
	PLooper looper("self quit");
	State state{&looper, {}, TestLatch()};
	looper.AddHandler(
		kPlay,
		[](void* cookie, PMessage* message) {
			State* self = static_cast<State*>(cookie);
			self->trace.Add("play " + std::to_string(message->GetInt32("n")));
			if (message->GetInt32("n") == 1) {
				self->looper->Quit();
				self->trace.Add("after quit");
				self->done.Open();
			}
			return true;
		},
		&state);
	for (int32 n = 1; n <= 3; n++)
		looper.PostTypedMessage(kPlay, "i32:n", n);
	looper.Run();
	ASSERT_TRUE(state.done.Wait());
	// Deleting waits for the thread; the messages behind the quit are dropped, not leaked.
	looper.Quit();
	EXPECT_EQ(state.trace.Labels(), (Labels{"play 1", "after quit"}));
}

namespace {

// Counts destructions, to see that deleting from a handler runs the whole destructor.
class CountedLooper : public PLooper {
public:
	CountedLooper(std::atomic<int>* destroyed) : PLooper("counted"), fDestroyed(destroyed) {}
	~CountedLooper() override { (*fDestroyed)++; }

private:
	std::atomic<int>* fDestroyed;
};

}  // namespace

TEST(LooperQuitTest, DeletingFromItsOwnHandlerIsDeferredToTheEndOfTheDispatch)
{
	std::atomic<int> destroyed{0};
	struct State {
		PLooper* looper;
		TestLatch done;
		std::atomic<int> calls{0};
	};
	CountedLooper* looper = new CountedLooper(&destroyed);
	State state{looper, TestLatch()};
	looper->AddHandler(
		kPlay,
		[](void* cookie, PMessage* message) {
			State* self = static_cast<State*>(cookie);
			self->calls++;
			delete self->looper;
			// The message being dispatched stays valid until the dispatch ends.
			EXPECT_EQ(message->GetInt32("n"), 7);
			self->done.Open();
			return true;
		},
		&state);
	looper->PostTypedMessage(kPlay, "i32:n", 7);
	looper->PostTypedMessage(kPlay, "i32:n", 8);
	looper->Run();
	ASSERT_TRUE(state.done.Wait());
	EXPECT_EQ(destroyed.load(), 1);
	EXPECT_EQ(state.calls.load(), 1);
}

TEST(LooperQuitTest, DeletingAnUnstartedLooperDropsItsMessages)
{
	PLooper* looper = new PLooper("never run");
	for (int32 i = 0; i < 10; i++)
		ASSERT_EQ(looper->PostWhat(kPlay), P_OK);
	delete looper;
}

// #pragma mark - quitting under load

namespace {

// Runs the call on a thread of its own and tells whether it ended within the time given. A call
// that hangs is a failure that cannot be recovered from, so the test binary stops there.
template <typename Call>
bool EndsWithin(int seconds, Call call)
{
	TestLatch ended;
	std::thread thread([&] {
		call();
		ended.Open();
	});
	bool done = ended.WaitFor(seconds);
	if (!done) {
		ADD_FAILURE() << "the call did not end";
		std::fflush(nullptr);
		std::_Exit(1);
	}
	thread.join();
	return done;
}

// A looper whose handler waits on a gate, so that its port can be filled behind the dispatch.
struct GatedLooper {
	PLooper looper{"gated"};
	TestLatch entered;
	TestLatch gate;
	std::atomic<int> dispatched{0};

	GatedLooper()
	{
		looper.AddHandler(
			kPlay,
			[](void* cookie, PMessage*) {
				GatedLooper* self = static_cast<GatedLooper*>(cookie);
				if (self->dispatched++ == 0) {
					self->entered.Open();
					(void)self->gate.Wait();
				}
				return true;
			},
			this);
		looper.Run();
		(void)looper.PostWhat(kPlay);
		(void)entered.Wait();
	}

	// Fills the port to the last record with records the looper ignores.
	void FillPort()
	{
		PPort port(looper.PortId());
		uint8 byte = 0;
		while (port.Write(kStop, &byte, 1, 0) == P_OK) {
		}
	}
};

}  // namespace

TEST(LooperQuitTest, QuitEndsWithAFullPortAndFreesBlockedPosters)
{
	for (bool flood : {false, true}) {
		GatedLooper gated;
		gated.FillPort();
		// Posters that find the port full wait for room; with flood they keep posting.
		std::atomic<bool> stop{false};
		std::vector<std::thread> posters;
		for (int i = 0; i < 4; i++) {
			posters.emplace_back([&] {
				do {
					if (gated.looper.PostWhat(kPlay) != P_OK)
						break;
				} while (flood && !stop.load());
			});
		}
		EXPECT_TRUE(EndsWithin(30,
			[&] {
				std::thread opener([&] {
					// Opened while the quit is under way, not before.
					std::this_thread::sleep_for(std::chrono::milliseconds(20));
					gated.gate.Open();
				});
				gated.looper.Quit();
				opener.join();
			}))
			<< "flood " << flood;
		stop = true;
		EXPECT_TRUE(EndsWithin(30,
			[&] {
				for (std::thread& poster : posters)
					poster.join();
			}))
			<< "flood " << flood;
		EXPECT_TRUE(gated.looper.IsQuitting());
		// Nothing behind the quit was dispatched.
		EXPECT_EQ(gated.dispatched.load(), 1) << "flood " << flood;
	}
}

TEST(LooperQuitTest, AHandlerQuittingItsLooperWithAFullPortEndsTheThread)
{
	struct State {
		PLooper looper{"self quit full"};
		TestLatch done;
	} state;
	state.looper.AddHandler(
		kPlay,
		[](void* cookie, PMessage*) {
			State* self = static_cast<State*>(cookie);
			PPort port(self->looper.PortId());
			uint8 byte = 0;
			while (port.Write(kStop, &byte, 1, 0) == P_OK) {
			}
			self->looper.Quit();
			self->done.Open();
			return true;
		},
		&state);
	state.looper.Run();
	ASSERT_EQ(state.looper.PostWhat(kPlay), P_OK);
	ASSERT_TRUE(state.done.Wait());
	// A post after the quit neither waits for room nor is dispatched.
	EXPECT_TRUE(EndsWithin(30, [&] { EXPECT_NE(state.looper.PostWhat(kPlay), P_OK); }));
	EXPECT_TRUE(EndsWithin(30, [&] { state.looper.Quit(); }));
}

TEST(LooperQuitTest, AThreadHoldingTheLockAcrossQuitIsNeitherDeadlockedNorLeftHolding)
{
	struct Case {
		const char* label;
		bool messagePending;
		bool quitOnTheHoldingThread;
	};
	const Case cases[] = {
		{"held, quit elsewhere", false, false},
		{"held with a message pending, quit elsewhere", true, false},
		{"held with a message pending, quit by the holder", true, true},
	};
	for (const Case& c : cases) {
		std::atomic<int> dispatched{0};
		PLooper looper("held");
		looper.AddHandler(
			kPlay,
			[](void* cookie, PMessage*) {
				(*static_cast<std::atomic<int>*>(cookie))++;
				return true;
			},
			&dispatched);
		looper.Run();
		bool heldAfterQuit = false;
		bool freeAfterUnlock = false;
		EXPECT_TRUE(EndsWithin(30, [&] {
			if (!looper.Lock())
				return;
			if (c.messagePending) {
				(void)looper.PostWhat(kPlay);
				// The looper thread takes the record and waits for the lock.
				EXPECT_TRUE(WaitUntil([&] { return LooperLockWaiters::Of(&looper) == 1; }));
			}
			if (c.quitOnTheHoldingThread) {
				looper.Quit();
			} else {
				std::thread quitter([&] { looper.Quit(); });
				quitter.join();
			}
			heldAfterQuit = looper.IsLocked();
			looper.Unlock();
			freeAfterUnlock = !looper.IsLocked();
		})) << c.label;
		EXPECT_TRUE(heldAfterQuit) << c.label;
		EXPECT_TRUE(freeAfterUnlock) << c.label;
		EXPECT_EQ(dispatched.load(), 0) << c.label;
	}
}

// #pragma mark - posting threads

TEST(LooperPostingTest, SeveralThreadsKeepTheirOwnOrderAndLoseNothing)
{
	constexpr int32 kThreads = 4;
	// More than one port ring can hold, so that writers wait for room.
	constexpr int32 kPerThread = 3000;
	struct State {
		std::atomic<int32> count{0};
		int32 last[kThreads];
		std::atomic<bool> ordered{true};
	} state;
	for (int32& last : state.last)
		last = -1;

	PLooper looper("many posters");
	looper.AddHandler(
		kPlay,
		[](void* cookie, PMessage* message) {
			State* self = static_cast<State*>(cookie);
			int32 thread = message->GetInt32("thread");
			int32 sequence = message->GetInt32("seq");
			if (sequence != self->last[thread] + 1)
				self->ordered = false;
			self->last[thread] = sequence;
			self->count++;
			return true;
		},
		&state);
	looper.Run();

	std::vector<std::thread> posters;
	for (int32 t = 0; t < kThreads; t++) {
		posters.emplace_back([&looper, t] {
			for (int32 i = 0; i < kPerThread; i++)
				ASSERT_EQ(looper.PostTypedMessage(kPlay, "i32:thread", t, "i32:seq", i), P_OK);
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	ASSERT_TRUE(WaitForLooper(&looper));
	EXPECT_EQ(state.count.load(), kThreads * kPerThread);
	EXPECT_TRUE(state.ordered);
	looper.Quit();
}

TEST(LooperPostingTest, PostingToItselfWithAFullPortNeitherBlocksNorLoses)
{
	// More self-posts than the ring holds, all made inside one dispatch, so nobody reads while
	// they are made.
	constexpr int32 kPosts = 12000;
	struct State {
		PLooper* looper;
		std::vector<int32> seen;
		TestLatch done;
		status_t worst = P_OK;
	};
	PLooper looper("self poster");
	State state{&looper, {}, TestLatch()};
	looper.AddHandler(
		kStop,
		[](void* cookie, PMessage*) {
			State* self = static_cast<State*>(cookie);
			for (int32 i = 0; i < kPosts; i++) {
				status_t status = self->looper->PostTypedMessage(kPlay, "i32:n", i);
				if (status != P_OK)
					self->worst = status;
			}
			return true;
		},
		&state);
	looper.AddHandler(
		kPlay,
		[](void* cookie, PMessage* message) {
			State* self = static_cast<State*>(cookie);
			self->seen.push_back(message->GetInt32("n"));
			if ((int32)self->seen.size() == kPosts)
				self->done.Open();
			return true;
		},
		&state);
	looper.Run();
	ASSERT_EQ(looper.PostWhat(kStop), P_OK);
	ASSERT_TRUE(state.done.Wait());
	EXPECT_EQ(state.worst, P_OK);
	for (int32 i = 0; i < kPosts; i++)
		ASSERT_EQ(state.seen[i], i);
	looper.Quit();
}

TEST(LooperPostingTest, ReplyCarriesWhatTheHandlerAdded)
{
	PLooper looper("answering");
	looper.AddHandler(
		kPlay,
		[](void*, PMessage* message) {
			message->AddInt32("answer", message->GetInt32("question") * 2);
			return true;
		},
		nullptr);
	looper.Run();
	PMessage question(kPlay);
	question.AddInt32("question", 21);
	PMessage reply;
	ASSERT_EQ(looper.PostMessage(&question, nullptr, &reply), P_OK);
	EXPECT_EQ(reply.what, kPlay);
	EXPECT_EQ(reply.GetInt32("answer"), 42);
	int64 port = 0;
	EXPECT_NE(reply.FindInt64("__replyport", &port), P_OK);
	looper.Quit();
}

TEST(LooperPostingTest, ReplyOnTheLoopersOwnThreadFailsAtOnce)
{
	struct State {
		PLooper* looper;
		status_t status = P_OK;
	};
	PLooper looper("reply self");
	State state{&looper};
	looper.AddHandler(
		kPlay,
		[](void* cookie, PMessage*) {
			State* self = static_cast<State*>(cookie);
			PMessage reply;
			self->status = self->looper->PostWhat(kStop, nullptr, &reply);
			return true;
		},
		&state);
	looper.Run();
	looper.PostWhat(kPlay);
	ASSERT_TRUE(WaitForLooper(&looper));
	EXPECT_EQ(state.status, P_ERROR);
	looper.Quit();
}

TEST(LooperPostingTest, BuildTypedMessageReadsTypesFromThePrefixes)
{
	float level = 0.5f;
	int marker = 0;
	PMessage message;
	PLooper::BuildTypedMessage(&message, kPlay, "i16:v", 0x12345, "x:skipped", 1, "s:text", "hi",
		"b:flag", 2, "p:where", &marker, "f:level", &level, "i8:small", 0x1FF);
	EXPECT_EQ(message.what, kPlay);
	EXPECT_EQ(message.GetInt16("v"), 0x2345);
	EXPECT_STREQ(message.GetString("text"), "hi");
	EXPECT_TRUE(message.GetBool("flag"));
	EXPECT_EQ(message.GetPointer("where"), &marker);
	EXPECT_FLOAT_EQ(message.GetFloat("level"), 0.5f);
	int8 small = 0;
	EXPECT_EQ(message.FindInt8("small", &small), P_OK);
	EXPECT_EQ(small, -1);
	EXPECT_EQ(message.CountNames(P_ANY_TYPE), 6);

	PMessage stopped;
	PLooper::BuildTypedMessage(&stopped, kStop, "i:a", 1, nullptr, 0, "i32:b", 2);
	EXPECT_EQ(stopped.GetInt32("a"), 1);
	EXPECT_EQ(stopped.CountNames(P_ANY_TYPE), 1);
}

TEST(LooperPostingTest, TypedMessageWithCallbackRunsTheCallback)
{
	PLooper looper("typed");
	TestLatch latch;
	looper.Run();
	ASSERT_EQ(looper.PostTypedMessageWithCallback(
				  kPlay,
				  [](void* cookie, PMessage* message) {
					  if (message->GetInt32("lParam") == 5)
						  static_cast<TestLatch*>(cookie)->Open();
					  return true;
				  },
				  &latch, "i32:lParam", 5),
		P_OK);
	EXPECT_TRUE(latch.Wait());
	looper.Quit();
}

// #pragma mark - port records

namespace {

class LooperRecordTest : public LooperTest {
protected:
	void SetUp() override
	{
		LooperTest::SetUp();
		fLooper->AddHandler(
			P_ANY_WHAT,
			[](void* cookie, PMessage* message) {
				TestTrace* trace = static_cast<TestTrace*>(cookie);
				const char* url = message->GetString("__desturl");
				trace->Add(
					std::to_string(message->GetInt32("n")) + (url ? std::string(" ") + url : ""));
				return true;
			},
			&fTrace);
		fLooper->Run();
		fPort.reset(new PPort(fLooper->PortId()));
		ASSERT_EQ(fPort->InitCheck(), P_OK);
	}

	void WriteFlat(const PMessage& message)
	{
		std::vector<uint8> image(message.FlattenedSize());
		ASSERT_EQ(message.Flatten(image.data(), image.size()), P_OK);
		ASSERT_EQ(fPort->Write(P_RECORD_FLAT, image.data(), image.size(), P_INFINITE_TIMEOUT),
			P_OK);
	}

	std::unique_ptr<PPort> fPort;
};

PMessage Numbered(int32 n)
{
	PMessage message(kPlay);
	message.AddInt32("n", n);
	return message;
}

}  // namespace

TEST_F(LooperRecordTest, PointerRecordsAreHonouredOnlyForPostedMessages)
{
	// An address this process never posted, and one of the wrong size: both are ignored, and
	// the message behind them is neither dispatched nor deleted.
	PMessage stranger = Numbered(99);
	PMessage* address = &stranger;
	ASSERT_EQ(fPort->Write(P_RECORD_POINTER, &address, sizeof(address), P_INFINITE_TIMEOUT), P_OK);
	uint32 shortAddress = 0x1000;
	ASSERT_EQ(fPort->Write(P_RECORD_POINTER, &shortAddress, sizeof(shortAddress),
				  P_INFINITE_TIMEOUT),
		P_OK);
	PMessage posted = Numbered(1);
	ASSERT_EQ(fLooper->PostMessage(&posted), P_OK);
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(fTrace.Labels(), (Labels{"1"}));
	EXPECT_EQ(stranger.GetInt32("n"), 99);
}

TEST_F(LooperRecordTest, FlatRecordsAreDispatchedWithAPendingDestination)
{
	const char url[] = "x-vnd.dest";
	ASSERT_EQ(fPort->Write(P_RECORD_DEST_URL, url, sizeof(url), P_INFINITE_TIMEOUT), P_OK);
	WriteFlat(Numbered(1));
	WriteFlat(Numbered(2));
	// A damaged image is dropped.
	uint8 junk[16] = {1, 2, 3};
	ASSERT_EQ(fPort->Write(P_RECORD_FLAT, junk, sizeof(junk), P_INFINITE_TIMEOUT), P_OK);
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(fTrace.Labels(), (Labels{"1 x-vnd.dest", "2"}));
}

TEST_F(LooperRecordTest, FlatRecordsBehindAPointerRecordAndAPostAllArriveInOrder)
{
	// Each round: an address never posted, a posted message and two flat images.
	Labels expected;
	for (int32 round = 0; round < 50; round++) {
		PMessage stranger = Numbered(99);
		PMessage* address = &stranger;
		ASSERT_EQ(fPort->Write(P_RECORD_POINTER, &address, sizeof(address), P_INFINITE_TIMEOUT),
			P_OK);
		PMessage posted = Numbered(3 * round);
		ASSERT_EQ(fLooper->PostMessage(&posted), P_OK);
		WriteFlat(Numbered(3 * round + 1));
		// The second image is larger than the looper's first receive buffer.
		PMessage large = Numbered(3 * round + 2);
		large.AddData("bulk", FourCC('R', 'A', 'W', 'T'), std::string(6000, 'x').data(), 6000);
		WriteFlat(large);
		for (int32 i = 0; i < 3; i++)
			expected.push_back(std::to_string(3 * round + i));
	}
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(fTrace.Labels(), expected);
}

TEST_F(LooperRecordTest, AreaRecordsAreTakenOnlyFromThisProcess)
{
	void* address = nullptr;
	PArea area("message area", &address, P_ANY_ADDRESS, 4096, P_READ_WRITE_AREA);
	ASSERT_EQ(area.InitCheck(), P_OK);
	PMessage inArea = Numbered(5);
	ASSERT_EQ(inArea.Flatten(address, (size_t)area.Size()), P_OK);
	PPort answer("answer");
	ASSERT_EQ(answer.InitCheck(), P_OK);

	// The same area named as another process's: refused, and no answer is written.
	int64 foreignArea = area.Id() ^ ((int64)1 << 40);
	int64 record[2] = {foreignArea, answer.Id()};
	ASSERT_EQ(fPort->Write(P_RECORD_AREA_MSG, record, sizeof(record), P_INFINITE_TIMEOUT), P_OK);
	int64 foreignAnswer[2] = {area.Id(), answer.Id() ^ ((int64)1 << 40)};
	ASSERT_EQ(fPort->Write(P_RECORD_AREA_MSG, foreignAnswer, sizeof(foreignAnswer),
				  P_INFINITE_TIMEOUT),
		P_OK);
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(answer.NextMessageSize(0), -1);
	EXPECT_EQ(fTrace.Labels(), Labels{});

	int64 own[2] = {area.Id(), answer.Id()};
	ASSERT_EQ(fPort->Write(P_RECORD_AREA_MSG, own, sizeof(own), P_INFINITE_TIMEOUT), P_OK);
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(fTrace.Labels(), (Labels{"5"}));
	uint32 code = 0;
	int64 doneId = 0;
	size_t size = 0;
	ASSERT_EQ(answer.Read(&code, &doneId, sizeof(doneId), &size, 0), P_OK);
	EXPECT_EQ(code, P_RECORD_AREA_DONE);
	EXPECT_EQ(doneId, area.Id());
	(void)answer.Close();
}

TEST_F(LooperRecordTest, QuitRecordEndsTheThread)
{
	uint8 quit = 0;
	ASSERT_EQ(fPort->Write(P_RECORD_QUIT, &quit, 1, P_INFINITE_TIMEOUT), P_OK);
	PMessage late = Numbered(3);
	ASSERT_EQ(fLooper->PostMessage(&late), P_OK);
	fLooper->Quit();
	EXPECT_EQ(fTrace.Labels(), Labels{});
}

// Whatever ran in the process before (here another looper, run twice and quit), records written
// to a port are dispatched in the order they were written. A copy is built in the memory of one
// dispatched before it, so a record naming that memory (a stale or a foreign one, by address
// alone or with the earlier post's serial) must not dispatch the later copy ahead of its turn:
// here the later post would come before the image written ahead of it.
TEST_F(LooperRecordTest, ARecordOfAnEarlierCopysMemoryDispatchesNoLaterCopyAheadOfItsTurn)
{
	{
		PLooper other("other looper");
		EXPECT_GT(other.Run(), 0);
		EXPECT_EQ(other.Run(), -1);
		EXPECT_TRUE(WaitForLooper(&other));
		other.Quit();
	}
	// Where each numbered copy was dispatched from; the trace records it after.
	struct Addresses {
		std::mutex lock;
		std::map<int32, const PMessage*> of;
	} addresses;
	ASSERT_EQ(fLooper->AddHandler(
				  kPlay,
				  [](void* cookie, PMessage* message) {
					  Addresses* self = static_cast<Addresses*>(cookie);
					  std::lock_guard<std::mutex> hold(self->lock);
					  self->of[message->GetInt32("n")] = message;
					  return false;
				  },
				  &addresses),
		P_OK);
	auto addressOf = [&](int32 n) {
		std::lock_guard<std::mutex> hold(addresses.lock);
		return addresses.of[n];
	};

	// Two copies posted while the looper waits for its lock, then dispatched: the memory of
	// both is kept for the next posts, the second's on top.
	const uint64 firstSerial = PPostedCopies::Registry().NextSerial() + 1;
	ASSERT_TRUE(fLooper->Lock());
	PMessage first = Numbered(10);
	ASSERT_EQ(fLooper->PostMessage(&first), P_OK);
	PMessage second = Numbered(15);
	ASSERT_EQ(fLooper->PostMessage(&second), P_OK);
	fLooper->Unlock();
	ASSERT_TRUE(WaitUntil([&] { return fLooper->CopyStoreSize() == 2; }));
	const PMessage* earlier = addressOf(10);
	ASSERT_NE(earlier, nullptr);

	// While the looper waits for its lock with the next message, the records behind it.
	ASSERT_TRUE(fLooper->Lock());
	PMessage blocker = Numbered(11);
	ASSERT_EQ(fLooper->PostMessage(&blocker), P_OK);
	ASSERT_EQ(fPort->Write(P_RECORD_POINTER, &earlier, sizeof(earlier), P_INFINITE_TIMEOUT), P_OK);
	const struct {
		const PMessage* message;
		uint64 serial;
	} stale = {earlier, firstSerial};
	ASSERT_EQ(fPort->Write(P_RECORD_POINTER, &stale, sizeof(stale), P_INFINITE_TIMEOUT), P_OK);
	const char url[] = "x-vnd.dest";
	ASSERT_EQ(fPort->Write(P_RECORD_DEST_URL, url, sizeof(url), P_INFINITE_TIMEOUT), P_OK);
	WriteFlat(Numbered(12));
	WriteFlat(Numbered(13));
	PMessage later = Numbered(14);
	ASSERT_EQ(fLooper->PostMessage(&later), P_OK);
	fLooper->Unlock();
	ASSERT_TRUE(WaitForLooper(fLooper.get()));
	EXPECT_EQ(fTrace.Labels(), (Labels{"10", "15", "11", "12 x-vnd.dest", "13", "14"}));
	EXPECT_EQ(addressOf(14), earlier) << "the later copy was built elsewhere";
}
