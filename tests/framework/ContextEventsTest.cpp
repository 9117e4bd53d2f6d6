// Tests of named events: the two matching passes, synchronous publication to functions and as
// 'Evnt' messages, and the shared "ContextLooper" for asynchronous publications and messages.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PContext.h"
#include "framework/PContextEvents.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "support/Wait.h"

#include "LooperTestSupport.h"
#include "ThreadProbe.h"

namespace {

constexpr uint32 kSync = FourCC('s', 'y', 'n', 'c');
constexpr uint32 kBlock = FourCC('b', 'l', 'c', 'k');
constexpr uint32 kPlay = FourCC('P', 'L', 'A', 'Y');

// One call of a subscriber function.
struct Call {
	std::string label;
	Context* publisher;
	void* object;
	int32 state;
	int32 dataValue;  // "value" of the data message, -1 without data
	uint32 thread;
};

// Calls from any thread, in the order they came.
class Recorder {
public:
	// Called on whichever thread delivers the event. Appending and notifying under the lock means
	// a waiter sees the new call as soon as it wakes.
	void Add(const Call& call)
	{
		std::lock_guard<std::mutex> locker(fLock);
		fCalls.push_back(call);
		fWake.notify_all();
	}

	// Returns a copy, so a test can walk the calls while a looper thread may still be adding more.
	std::vector<Call> Calls()
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fCalls;
	}

	// Bounded only so that a broken looper fails the test instead of hanging it.
	bool WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> locker(fLock);
		// The predicate is checked before sleeping, so calls recorded earlier count too. False
		// means that 30 seconds passed with fewer than count calls. Extra calls also satisfy the
		// wait, so tests that need an exact number check the size afterwards.
		return fWake.wait_for(locker, std::chrono::seconds(30),
			[&] { return fCalls.size() >= count; });
	}

private:
	std::mutex fLock;
	std::condition_variable fWake;
	std::vector<Call> fCalls;
};

// Passed as the cookie of RecordEvent. Both pointers are borrowed, so the recorder and the label
// must live as long as an event can still reach the subscription.
struct Subscriber {
	Recorder* recorder;
	const char* label;
};

void RecordEvent(void* cookie, Context* publisher, void* object, int32 state, PMessage* data)
{
	Subscriber* subscriber = static_cast<Subscriber*>(cookie);
	int32 value = -1;
	// A publication without data arrives with a null pointer; the -1 set above then stays in the
	// record.
	if (data != nullptr)
		value = data->GetInt32("value");
	subscriber->recorder->Add(
		Call{subscriber->label, publisher, object, state, value, CurrentThreadId()});
}

std::vector<std::string> Labels(Recorder* recorder)
{
	std::vector<std::string> labels;
	for (const Call& call : recorder->Calls())
		labels.push_back(call.label);
	return labels;
}

// A subscriber without function: keeps a copy of every message it receives.
class MessageContext : public Context {
public:
	// With ownLooper false, a synchronous publication is received on the publishing thread and an
	// asynchronous post on the shared looper. With true, messages arrive on the context's own
	// thread. The members are therefore guarded by a lock in either case.
	MessageContext(Context* parent, const char* name, bool ownLooper = false) :
		Context(parent, name, ownLooper)
	{
	}

	// The message and the thread id are added under one lock, so Threads()[i] is the thread that
	// delivered Messages()[i].
	bool MessageReceived(PMessage* message) override
	{
		std::lock_guard<std::mutex> locker(fLock);
		fMessages.push_back(*message);
		fThreads.push_back(CurrentThreadId());
		fWake.notify_all();
		return true;
	}

	bool WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> locker(fLock);
		return fWake.wait_for(locker, std::chrono::seconds(30),
			[&] { return fMessages.size() >= count; });
	}

	std::vector<PMessage> Messages()
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fMessages;
	}

	std::vector<uint32> Threads()
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fThreads;
	}

private:
	std::mutex fLock;
	std::condition_variable fWake;
	std::vector<PMessage> fMessages;
	std::vector<uint32> fThreads;
};

// Handler of helper contexts: opens the latch a message names, or waits for the gate it names.
bool LatchHandler(void*, PMessage* message)
{
	TestLatch* latch = nullptr;
	// The gate is looked up first. A message naming one blocks the thread that runs this handler,
	// which is how a test holds up the whole shared looper and keeps later posts queued.
	if (message->FindPointer("gate", &latch) == P_OK)
		return latch->Wait();
	if (message->FindPointer("latch", &latch) == P_OK)
		latch->Open();
	return true;
}

// Waits until the shared context looper has handled everything posted to it before, through
// the given marker context or a new one.
bool SyncContextLooper(Context* marker = nullptr)
{
	TestLatch latch;
	// Owns the context made when no marker is given and deletes it only on return, after the wait.
	// A marker passed in stays with the caller, but its handler is replaced.
	std::unique_ptr<Context> ownMarker;
	if (marker == nullptr) {
		ownMarker.reset(new Context(nullptr, "sync marker", false));
		marker = ownMarker.get();
	}
	marker->SetHandler(LatchHandler);
	PMessage message(kSync);
	message.AddPointer("latch", &latch);
	// False is the normal result of an asynchronous post and says nothing about delivery; only the
	// opened latch shows that the message was handled.
	EXPECT_FALSE(marker->PostMessage(&message, true));
	return latch.Wait();
}

}  // namespace

// #pragma mark - matching

TEST(ContextMatchTest, TwoPassRules)
{
	struct Case {
		std::vector<const char*> patterns;
		const char* key;
		bool matches;
		// The name is not always the pattern. For
		// songeditor:TrackPropertiesChanged/MuteSoloChanged, the pattern TrackPropertiesChanged
		// reports itself, while songeditor:TrackPropertiesChanged reports the whole key with its
		// sub-event.
		const char* name;  // the matched name
		int index;         // which subscription matched
	};
	// The event part of a key is what follows its last colon, so
	// songeditor:notes:NoteSelectionChanged is matched by NoteSelectionChanged. The part after a
	// slash is the sub-event, and only the second pass lets a main event and its sub-event match
	// each other.
	const Case kCases[] = {
		// Exact matches: the whole key or its event part.
		{{"SongChanged"}, "songeditor:SongChanged", true, "SongChanged", 0},
		{{"songeditor:SongChanged"}, "songeditor:SongChanged", true, "songeditor:SongChanged", 0},
		{{"Structure:ActiveViewChanged"}, "Structure:ActiveViewChanged", true,
			"Structure:ActiveViewChanged", 0},
		{{"Structure:ActiveViewChanged"}, "Track:ActiveViewChanged", false, "", 0},
		{{"NoteSelectionChanged"}, "songeditor:notes:NoteSelectionChanged", true,
			"NoteSelectionChanged", 0},
		{{"songeditor:notes:NoteSelectionChanged"}, "songeditor:notes:NoteSelectionChanged", true,
			"songeditor:notes:NoteSelectionChanged", 0},
		{{"SongChanged"}, "SongChanged", true, "SongChanged", 0},
		{{"SongChanged"}, "songeditor:SongStructureChanged", false, "", 0},
		// A sub-event reaches its main event's subscribers, named as they subscribed.
		{{"TrackPropertiesChanged"}, "songeditor:TrackPropertiesChanged/MuteSoloChanged", true,
			"TrackPropertiesChanged", 0},
		{{"songeditor:TrackPropertiesChanged"}, "songeditor:TrackPropertiesChanged/MuteSoloChanged",
			true, "songeditor:TrackPropertiesChanged/MuteSoloChanged", 0},
		{{"TrackContentsChanged"}, "songeditor:TrackPropertiesChanged/MuteSoloChanged", false, "",
			0},
		// A sub-event subscription takes the main event.
		{{"TrackPropertiesChanged/MuteSoloChanged"}, "songeditor:TrackPropertiesChanged", true,
			"TrackPropertiesChanged", 0},
		{{"TrackContentsChanged"}, "songeditor:TrackPropertiesChanged", false, "", 0},
		// Exact matches come first, and the first of equal patterns wins.
		{{"P/x", "P"}, "songeditor:P", true, "P", 1},
		{{"P", "P"}, "songeditor:P", true, "P", 0},
		{{"Other", "TrackPropertiesChanged", "TrackPropertiesChanged/MuteSoloChanged"},
			"songeditor:TrackPropertiesChanged/MuteSoloChanged", true,
			"TrackPropertiesChanged/MuteSoloChanged", 2},
		{{}, "songeditor:SongChanged", false, "", 0},
	};

	// The address of each element tells which pattern matched. The index is the pattern's position
	// in its row, so a row with more than four patterns needs a larger array.
	int cookies[4] = {};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.key);
		// A fresh context for each row keeps the subscriptions of one case from matching the key
		// of the next.
		Context context(nullptr, "matcher", false);
		for (size_t i = 0; i < test.patterns.size(); i++)
			context.SubscribeEvent(test.patterns[i], RecordEvent, &cookies[i]);

		ContextEventFunc function = nullptr;
		void* cookie = nullptr;
		// The preset text shows that a failed match leaves the caller's buffer alone.
		char name[P_EVENT_KEY_SIZE] = "untouched";
		ASSERT_EQ(context.MatchSubscription(test.key, &function, &cookie, name), test.matches);
		if (!test.matches) {
			EXPECT_STREQ(name, "untouched");
			continue;
		}
		EXPECT_STREQ(name, test.name);
		EXPECT_EQ(cookie, &cookies[test.index]);
		EXPECT_EQ(function, &RecordEvent);
	}
}

TEST(ContextMatchTest, RegistrationAndSubscriptionBookkeeping)
{
	Context context(nullptr, "bookkeeper", false);
	const char* first = context.RegisterEvent("SongChanged");
	// Registering a name again returns the same pointer and adds no second entry: after three
	// calls only the indexes 0 and 1 exist.
	EXPECT_EQ(context.RegisterEvent("SongChanged"), first);
	EXPECT_NE(context.RegisterEvent("TrackContentsChanged"), first);

	char name[64];
	ASSERT_TRUE(context.GetRegisteredEventName(1, name, sizeof(name)));
	EXPECT_STREQ(name, "TrackContentsChanged");
	EXPECT_FALSE(context.GetRegisteredEventName(2, name, sizeof(name)));
	// Removing the entry at index 0 moves the later ones down, so TrackContentsChanged goes from
	// index 1 to 0. An index is therefore no lasting handle for an event.
	context.UnregisterEvent("SongChanged");
	ASSERT_TRUE(context.GetRegisteredEventName(0, name, sizeof(name)));
	EXPECT_STREQ(name, "TrackContentsChanged");

	context.SubscribeEvent("A", nullptr, nullptr);
	context.SubscribeEvent("B", nullptr, nullptr);
	context.SubscribeEvent("A", nullptr, nullptr);
	// Only the first of equal patterns goes and the rest keep their order: A, B, A becomes B, A.
	// Each subscription thus needs its own unsubscribe call.
	context.UnsubscribeEvent("A");
	ASSERT_TRUE(context.GetSubscriptionName(0, name, sizeof(name)));
	EXPECT_STREQ(name, "B");
	ASSERT_TRUE(context.GetSubscriptionName(1, name, sizeof(name)));
	EXPECT_STREQ(name, "A");
	EXPECT_FALSE(context.GetSubscriptionName(2, name, sizeof(name)));

	// Patterns are cut to the record's size.
	std::string longPattern(100, 'x');
	context.SubscribeEvent(longPattern.c_str(), nullptr, nullptr);
	ASSERT_TRUE(context.GetSubscriptionName(2, name, sizeof(name)));
	// The stored length is one less than the record's size, which leaves room for the terminating
	// null.
	EXPECT_EQ(strlen(name), P_SUBSCRIPTION_PATTERN_SIZE - 1);
}

// #pragma mark - synchronous publication

TEST(ContextPublishTest, IncludeSelfDecidesWhetherThePublisherIsTold)
{
	// The recorder and the subscribers are declared before the contexts, so that reverse
	// destruction removes the contexts first and no subscription outlives its cookie.
	Recorder recorder;
	Subscriber self{&recorder, "self"};
	Subscriber other{&recorder, "other"};
	Context root(nullptr, "app", false);
	Context editor(&root, "songeditor", false);
	editor.SubscribeEvent("SongChanged", RecordEvent, &self);
	root.SubscribeEvent("SongChanged", RecordEvent, &other);

	int object = 0;
	editor.PublishEvent("SongChanged", nullptr, &object, 7, nullptr, false);
	// The editor's own subscription matches the event too and is passed over only because
	// includeSelf is false.
	EXPECT_EQ(Labels(&recorder), (std::vector<std::string>{"other"}));

	editor.PublishEvent("SongChanged", nullptr, &object, 8, nullptr, true);
	std::vector<Call> calls = recorder.Calls();
	// The recorder is not cleared between the two publications: one call came from the first and
	// two from the second, so index 0 is still the earlier "other".
	ASSERT_EQ(calls.size(), 3u);
	// Registry order: the root was made first.
	EXPECT_EQ(calls[1].label, "other");
	EXPECT_EQ(calls[2].label, "self");
	for (const Call& call : calls) {
		EXPECT_EQ(call.publisher, &editor);
		EXPECT_EQ(call.object, &object);
		// Subscriber functions run inside PublishEvent on the publishing thread, which is why no
		// wait is needed before the calls are read.
		EXPECT_EQ(call.thread, CurrentThreadId());
	}
	EXPECT_EQ(calls[2].state, 8);
}

TEST(ContextPublishTest, EachContextIsToldOnceThroughItsFirstMatch)
{
	Recorder recorder;
	Subscriber first{&recorder, "first"};
	Subscriber second{&recorder, "second"};
	Subscriber prefix{&recorder, "prefix"};
	Context publisher(nullptr, "publisher", false);
	Context listener(nullptr, "listener", false);
	// This pattern is subscribed first but matches the main event only in the second pass. The
	// exact match of "first" is found before that, and "second" loses to it as the later of two
	// equal patterns.
	listener.SubscribeEvent("TrackPropertiesChanged/MuteSoloChanged", RecordEvent, &prefix);
	listener.SubscribeEvent("TrackPropertiesChanged", RecordEvent, &first);
	listener.SubscribeEvent("TrackPropertiesChanged", RecordEvent, &second);

	PMessage data;
	data.AddInt32("value", 42);
	publisher.PublishEvent("TrackPropertiesChanged", nullptr, nullptr, 0, &data, false);
	// No pattern of the listener matches this name in either pass, so the count below stays at
	// one.
	publisher.PublishEvent("TrackContentsChanged", nullptr, nullptr, 0, nullptr, false);
	std::vector<Call> calls = recorder.Calls();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].label, "first");
	EXPECT_EQ(calls[0].dataValue, 42);
}

TEST(ContextPublishTest, SubscriberWithoutFunctionGetsAnEventMessageAtOnce)
{
	Context root(nullptr, "app", false);
	Context editor(&root, "songeditor", false);
	MessageContext inspector(&root, "Phrase");
	int cookie = 0;
	int object = 0;
	// The null function selects delivery as a message. The cookie is not lost: it comes back as
	// the message's "cookie" pointer.
	inspector.SubscribeEvent("NoteSelectionChanged", nullptr, &cookie);

	PMessage data(kPlay);
	data.AddInt32("value", 5);
	editor.PublishEvent("NoteSelectionChanged", "notes", &object, 3, &data, false);

	// Delivered inside the publication, on this thread.
	std::vector<PMessage> messages = inspector.Messages();
	// Nothing waits before this check, so a message that was merely queued for later would fail
	// it.
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(inspector.Threads()[0], CurrentThreadId());
	const PMessage& message = messages[0];
	EXPECT_EQ(message.what, P_CONTEXT_EVENT);
	EXPECT_STREQ(message.GetString("name"), "NoteSelectionChanged");
	EXPECT_STREQ(message.GetString("objname"), "notes");
	EXPECT_EQ(message.GetPointer("context"), &editor);
	EXPECT_EQ(message.GetPointer("cookie"), &cookie);
	EXPECT_EQ(message.GetPointer("object"), &object);
	EXPECT_EQ(message.GetInt32("state"), 3);
	// The data message is nested whole instead of being merged into the event. Its own what code
	// therefore survives beside P_CONTEXT_EVENT, and its fields cannot collide with "name" or
	// "state".
	PMessage carried;
	ASSERT_EQ(message.FindMessage("data", &carried), P_OK);
	EXPECT_EQ(carried.what, kPlay);
	EXPECT_EQ(carried.GetInt32("value"), 5);

	// Without object name and data those fields are left out.
	editor.PublishEvent("NoteSelectionChanged", nullptr, nullptr, 0, nullptr, false);
	messages = inspector.Messages();
	ASSERT_EQ(messages.size(), 2u);
	const char* objectName = nullptr;
	// The Find calls are used here because their status tells a field that is absent from one that
	// holds an empty value.
	EXPECT_EQ(messages[1].FindString("objname", &objectName), P_ERROR);
	EXPECT_EQ(messages[1].FindMessage("data", &carried), P_ERROR);
}

namespace {

// A subscriber that publishes another event and makes a new subscriber while being told.
struct Nested {
	Recorder* recorder;
	Context* publisher;
	// Null until the first "Outer" event, and afterwards the mark that the nested work is done.
	// The test deletes the context.
	Context* made;
	Subscriber lateSubscriber;
};

void PublishFromWithin(void* cookie, Context* publisher, void*, int32, PMessage*)
{
	Nested* nested = static_cast<Nested*>(cookie);
	nested->recorder->Add(Call{"outer", publisher, nullptr, 0, -1, CurrentThreadId()});
	// A further "Outer" event is only recorded. Without this return it would make another context
	// and overwrite the pointer to the first one.
	if (nested->made != nullptr)
		return;
	nested->made = new Context(nullptr, "made while told", false);
	nested->made->SubscribeEvent("Outer", RecordEvent, &nested->lateSubscriber);
	// This publication runs to its end before the function returns, while the walk for "Outer" is
	// still under way further up the stack.
	nested->publisher->PublishEvent("Inner", nullptr, nullptr, 0, nullptr, false);
}

}  // namespace

TEST(ContextPublishTest, SubscribersMayPublishAndMakeContextsDuringTheWalk)
{
	Recorder recorder;
	Context publisher(nullptr, "publisher", false);
	Context listener(nullptr, "listener", false);
	Subscriber inner{&recorder, "inner"};
	Nested nested{&recorder, &publisher, nullptr, Subscriber{&recorder, "late"}};
	listener.SubscribeEvent("Outer", PublishFromWithin, &nested);
	listener.SubscribeEvent("Inner", RecordEvent, &inner);

	publisher.PublishEvent("Outer", nullptr, nullptr, 0, nullptr, false);
	// The order follows the nesting. "outer" is recorded first, then the inner publication
	// completes inside that call. After that the outer walk goes on and reaches the context made
	// meanwhile, which stands last in the registry, giving "late".
	EXPECT_EQ(Labels(&recorder), (std::vector<std::string>{"outer", "inner", "late"}));
	delete nested.made;
}

TEST(ContextPublishTest, OwnLooperSubscriberGetsTheMessageOnItsThread)
{
	Context publisher(nullptr, "publisher", false);
	MessageContext listener(nullptr, "listener", true);
	listener.SubscribeEvent("PlaybackStarted", nullptr, nullptr);
	publisher.PublishEvent("PlaybackStarted", nullptr, nullptr, 1, nullptr, false);
	// PublishEvent only posts to a subscriber that has its own looper and may return before the
	// message is handled, so the test has to wait before reading.
	ASSERT_TRUE(listener.WaitFor(1));
	EXPECT_STREQ(listener.Messages()[0].GetString("name"), "PlaybackStarted");
	EXPECT_EQ(listener.Threads()[0], listener.Looper()->ThreadId());
}

TEST(ContextPublishTest, UnmatchedEventsAndNullNamesHaveNoEffect)
{
	Recorder recorder;
	Subscriber subscriber{&recorder, "s"};
	Context publisher(nullptr, "publisher", false);
	Context listener(nullptr, "listener", false);
	listener.SubscribeEvent("SongChanged", RecordEvent, &subscriber);
	publisher.PublishEvent("PlaybackStopped", nullptr, nullptr, 0, nullptr, true);
	// A null name must end the call before any matching. Both publications are synchronous, so the
	// empty recorder right after them is conclusive.
	publisher.PublishEvent(nullptr, nullptr, nullptr, 0, nullptr, true);
	EXPECT_TRUE(recorder.Calls().empty());
}

// #pragma mark - the shared context looper

TEST(ContextLooperTest, AsynchronousPublicationsRunInOrderOnTheContextLooper)
{
	Recorder recorder;
	Subscriber subscriber{&recorder, "chords"};
	Context palette(nullptr, "chordpalette", false);
	Context view(nullptr, "songview", false);
	view.SubscribeEvent("FragmentDataChanged", RecordEvent, &subscriber);

	for (int32 state = 1; state <= 5; state++)
		palette.PublishEventAsync("FragmentDataChanged", nullptr, &view, state, nullptr, false);
	// Each publication carries its loop number as state, so the states 1 to 5 in the record prove
	// the order and not just the count.
	ASSERT_TRUE(recorder.WaitFor(5));

	std::vector<Call> calls = recorder.Calls();
	ASSERT_EQ(calls.size(), 5u);
	for (int32 i = 0; i < 5; i++) {
		EXPECT_EQ(calls[i].state, i + 1);
		EXPECT_EQ(calls[i].publisher, &palette);
		EXPECT_EQ(calls[i].object, &view);
		EXPECT_NE(calls[i].thread, CurrentThreadId());
		EXPECT_EQ(calls[i].thread, calls[0].thread);
	}
	// The fifth call is recorded from within its publication, so the looper may still be busy with
	// it. This wait lets it finish before the contexts on this stack are destroyed.
	ASSERT_TRUE(SyncContextLooper());
}

TEST(ContextLooperTest, AsynchronousPublicationCarriesObjectNameDataAndSelf)
{
	Context palette(nullptr, "chordpalette", false);
	MessageContext listener(nullptr, "listener");
	listener.SubscribeEvent("FragmentDataChanged", nullptr, nullptr);
	Recorder recorder;
	Subscriber self{&recorder, "self"};
	palette.SubscribeEvent("FragmentDataChanged", RecordEvent, &self);

	PMessage data;
	data.AddInt32("value", 9);
	palette.PublishEventAsync("FragmentDataChanged", "fragment", nullptr, 2, &data, true);
	palette.PublishEventAsync("FragmentDataChanged", nullptr, nullptr, 3, nullptr, false);
	ASSERT_TRUE(listener.WaitFor(2));
	// The listener's second message arrives while its publication may still be running. The
	// recorder and its subscriber are destroyed before the palette that points to them, so the
	// looper must be done with both publications by the end of the test.
	ASSERT_TRUE(SyncContextLooper());

	std::vector<PMessage> messages = listener.Messages();
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_STREQ(messages[0].GetString("name"), "FragmentDataChanged");
	EXPECT_STREQ(messages[0].GetString("objname"), "fragment");
	EXPECT_EQ(messages[0].GetPointer("context"), &palette);
	EXPECT_EQ(messages[0].GetInt32("state"), 2);
	PMessage carried;
	ASSERT_EQ(messages[0].FindMessage("data", &carried), P_OK);
	EXPECT_EQ(carried.GetInt32("value"), 9);
	EXPECT_EQ(messages[1].GetInt32("state"), 3);
	EXPECT_NE(listener.Threads()[0], CurrentThreadId());

	// The publisher was included only the first time.
	std::vector<Call> calls = recorder.Calls();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].state, 2);
	EXPECT_EQ(calls[0].dataValue, 9);
}

TEST(ContextLooperTest, AsynchronousMessageArrivesWithItsWhatCode)
{
	MessageContext view(nullptr, "songview");
	PMessage message(kPlay);
	message.AddInt32("position", 1024);
	EXPECT_FALSE(view.PostMessage(&message, true));
	// The caller's message itself was wrapped.
	EXPECT_EQ(message.what, P_CONTEXT_MESSAGE);
	// The original code travels in an int32 field and is cast back to unsigned for the comparison.
	EXPECT_EQ((uint32)message.GetInt32("original_what"), kPlay);
	EXPECT_EQ(message.GetPointer("sending_context"), &view);

	EXPECT_FALSE(view.PostWhat(kSync, true));
	ASSERT_TRUE(view.WaitFor(2));
	ASSERT_TRUE(SyncContextLooper());

	std::vector<PMessage> messages = view.Messages();
	ASSERT_EQ(messages.size(), 2u);
	// Delivery undoes the wrapping: the receiver sees the original what code again, while the
	// added "sending_context" field stays in the message.
	EXPECT_EQ(messages[0].what, kPlay);
	EXPECT_EQ(messages[0].GetInt32("position"), 1024);
	EXPECT_EQ(messages[0].GetPointer("sending_context"), &view);
	EXPECT_EQ(messages[1].what, kSync);
	EXPECT_NE(view.Threads()[0], CurrentThreadId());
}

TEST(ContextLooperTest, NothingReachesOrComesFromAContextDeletedMeanwhile)
{
	Recorder recorder;
	Subscriber subscriber{&recorder, "s"};
	// The listener outlives the whole test, so an empty record can only be due to the deleted
	// publisher and not to a missing subscriber.
	Context listener(nullptr, "listener", false);
	listener.SubscribeEvent("SongChanged", RecordEvent, &subscriber);

	// Made first, so that no context made later can take a deleted one's address.
	Context marker(nullptr, "marker", false);

	// Hold the shared looper until both contexts are gone.
	TestLatch gate;
	Context blocker(nullptr, "blocker", false);
	blocker.SetHandler(LatchHandler);
	PMessage block(kBlock);
	block.AddPointer("gate", &gate);
	(void)blocker.PostMessage(&block, true);

	// The looper is held at the gate, so the publication is still queued when its publisher is
	// deleted, and likewise the post to the receiver below.
	Context* publisher = new Context(nullptr, "doomed publisher", false);
	publisher->PublishEventAsync("SongChanged", nullptr, nullptr, 0, nullptr, false);
	delete publisher;
	MessageContext* receiver = new MessageContext(nullptr, "doomed receiver");
	(void)receiver->PostWhat(kPlay, true);
	delete receiver;

	gate.Open();
	// The marker's message is queued behind the two whose contexts are gone. Once it has been
	// handled they have been passed over, so the empty recorder means that the event was dropped
	// and not just late.
	ASSERT_TRUE(SyncContextLooper(&marker));
	EXPECT_TRUE(recorder.Calls().empty());
}

namespace {

// Runs in a child process of its own: afterwards the shared looper is gone for good.
bool QuitEndsAsynchronousDelivery()
{
	Recorder recorder;
	Subscriber subscriber{&recorder, "s"};
	Context publisher(nullptr, "publisher", false);
	Context listener(nullptr, "listener", false);
	listener.SubscribeEvent("SongChanged", RecordEvent, &subscriber);
	publisher.PublishEventAsync("SongChanged", nullptr, nullptr, 1, nullptr, false);
	// Waiting for the first delivery makes sure that the looper is running before it is quit; the
	// case of quitting before any use has its own test below.
	if (!recorder.WaitFor(1))
		return false;
	// The delivering thread shows under its name (the test below looks for it by its name).
	if (threadprobe::ThreadsNamed("ContextLooper").size() != 1)
		return false;

	// Quitting from this thread waits for the looper thread to end, so nothing posted later
	// can be dispatched; the posts must neither block nor reach anybody.
	Context::QuitContextLooper();
	// A second quit finds the looper already ended and must simply return.
	Context::QuitContextLooper();
	// State 2 marks these posts, so a single one getting through would spoil the final check for
	// the states 1 and 3.
	for (int32 i = 0; i < 300; i++)
		publisher.PublishEventAsync("SongChanged", nullptr, nullptr, 2, nullptr, false);
	if (listener.PostWhat(kPlay, true))
		return false;
	// Synchronous delivery to a function runs on this thread and does not need the context looper,
	// so it must still work after the quit.
	publisher.PublishEvent("SongChanged", nullptr, nullptr, 3, nullptr, false);

	std::vector<Call> calls = recorder.Calls();
	return calls.size() == 2 && calls[0].state == 1 && calls[1].state == 3;
}

}  // namespace

TEST(ContextLooperDeathTest, QuitEndsAsynchronousDelivery)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The bool becomes the exit code of the child process: 0 when all checks held, 1 otherwise.
	// Quitting the looper there leaves the tests in the parent process unaffected.
	EXPECT_EXIT(exit(QuitEndsAsynchronousDelivery() ? 0 : 1), testing::ExitedWithCode(0), "");
}

namespace {

// A context of its own looper whose first message holds that looper until the gate opens.
class GatedContext : public Context {
public:
	GatedContext(const char* name, TestLatch* gate) : Context(nullptr, name, true), fGate(gate) {}

	bool MessageReceived(PMessage*) override
	{
		// fetch_add returns the count before the increment, so just the first message waits. It is
		// counted before the wait: Received() is already 1 while the gate is closed.
		if (fReceived.fetch_add(1) == 0)
			(void)fGate->Wait();
		return true;
	}

	int32 Received() const { return fReceived.load(); }

private:
	// Borrowed: the gate must outlive this context, whose looper thread may be waiting on it.
	TestLatch* fGate;
	// Raised on the looper's thread and read from the test's thread, hence atomic.
	std::atomic<int32> fReceived{0};
};

}  // namespace

TEST(ContextPublishTest, NoLockIsHeldWhileAPublicationWaitsOnAFullLooper)
{
	TestLatch gate;
	Context publisher(nullptr, "publisher", false);
	GatedContext listener("slow listener", &gate);
	listener.SubscribeEvent("Fill", nullptr, nullptr);
	// Enough publications to fill the listener's port twice over: this thread waits.
	constexpr int32 kPublications = 12000;
	// Stays 0 until the new thread has stored its id; the polling loop below takes 0 as not
	// started yet.
	std::atomic<pid_t> floodThread{0};
	std::atomic<int32> published{0};
	std::thread flood([&] {
		floodThread = threadprobe::CurrentThread();
		for (int32 i = 0; i < kPublications; i++) {
			publisher.PublishEvent("Fill", nullptr, nullptr, i, nullptr, false);
			// Raised only after PublishEvent has returned, so a publication stuck on the full port
			// is not counted.
			published++;
		}
	});
	// The flood is waiting on the full port once its thread sleeps with publications left and
	// no more go out: nothing else here makes it sleep, as the listener's looper is held.
	bool waiting = false;
	// The loop is bounded: 60000 rounds of at least 1 ms each give the flood a minute or more to
	// fill the port.
	for (int32 i = 0; i < 60000 && !waiting; i++) {
		const int32 seen = published.load();
		const pid_t thread = floodThread.load();
		if (thread != 0 && seen < kPublications && threadprobe::ThreadState(thread) == 'S') {
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			// One sleeping state could be a passing pause. If the count was 4000 and is still 4000
			// after 5 ms with the thread asleep again, the flood is taken to be stuck on the port.
			waiting = threadprobe::ThreadState(thread) == 'S' && published.load() == seen;
		} else
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	if (!waiting) {
		// The gate is opened and the thread joined before FAIL returns, because destroying a
		// std::thread that is still joinable terminates the process.
		gate.Open();
		flood.join();
		FAIL() << "the publications never waited on the full port (" << published.load()
			   << " went out)";
	}

	// Meanwhile other threads still make contexts and register events.
	auto other = std::async(std::launch::async, [] {
		// Making a context and registering an event both have to complete while the flood is
		// stuck. If the waiting publication held the context lock, this task would hang until the
		// gate opens.
		Context made(nullptr, "made meanwhile", false);
		return made.RegisterEvent("Meanwhile") != nullptr;
	});
	// The result is kept and asserted only after the gate is open and the flood joined. Returning
	// from here on a failure would leave the flood stuck and its thread unjoined.
	bool ready = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
	gate.Open();
	flood.join();
	ASSERT_TRUE(ready) << "a publication waiting on a full looper held the context lock";
	EXPECT_TRUE(other.get());
	// Posted after all publications, this message is the last in the listener's queue: 12000
	// publications and this one make 12001. The equality below also catches duplicates, which the
	// wait for "at least" would let pass.
	listener.Looper()->PostWhat(kSync);
	(void)WaitUntil([&] { return listener.Received() >= kPublications + 1; });
	EXPECT_EQ(listener.Received(), kPublications + 1);
}

namespace {

bool QuitBeforeFirstUseEndsDelivery()
{
	// Called before anything in this process has used the context looper, so it must also keep the
	// later posts from starting one.
	Context::QuitContextLooper();
	Recorder recorder;
	Subscriber subscriber{&recorder, "s"};
	Context publisher(nullptr, "publisher", false);
	Context listener(nullptr, "listener", false);
	listener.SubscribeEvent("SongChanged", RecordEvent, &subscriber);
	publisher.PublishEventAsync("SongChanged", nullptr, nullptr, 1, nullptr, false);
	if (listener.PostWhat(kPlay, true))
		return false;
	// Only the context looper delivers asynchronous publications: with no such thread in the
	// process, none can ever arrive.
	return threadprobe::ThreadsNamed("ContextLooper").empty() && recorder.Calls().empty();
}

}  // namespace

TEST(ContextLooperDeathTest, QuitBeforeFirstUseEndsAsynchronousDelivery)
{
	// In this style the child runs the test program anew for this test alone, so earlier tests
	// cannot have started the shared looper in it.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(exit(QuitBeforeFirstUseEndsDelivery() ? 0 : 1), testing::ExitedWithCode(0), "");
}

namespace {

// A subscriber that deletes the context its cookie names, during the publication.
void DeleteNamedContext(void* cookie, Context*, void*, int32, PMessage*)
{
	// The cookie is the address of the caller's pointer, which is set to null after the delete so
	// that the test can see it happened. A second call would delete null, which does nothing.
	Context** target = static_cast<Context**>(cookie);
	delete *target;
	*target = nullptr;
}

}  // namespace

TEST(ContextPublishTest, ASubscriberMayDeleteAContextThePublicationStillOwesAMessage)
{
	Context publisher(nullptr, "publisher", false);
	// Its own looper means that the publication has to post a message to this context. Being made
	// before the deleter, it also comes earlier in the registry and is already matched when the
	// deleter runs.
	Context* doomed = new MessageContext(nullptr, "doomed", true);
	doomed->SubscribeEvent("Go", nullptr, nullptr);
	Context deleter(nullptr, "deleter", false);
	deleter.SubscribeEvent("Go", DeleteNamedContext, &doomed);
	// Publishing from another thread lets the test bound the wait and report a deadlock instead of
	// being caught in it.
	auto publishing = std::async(std::launch::async,
		[&] { publisher.PublishEvent("Go", nullptr, nullptr, 0, nullptr, false); });
	ASSERT_EQ(publishing.wait_for(std::chrono::seconds(10)), std::future_status::ready)
		<< "deleting a context during a publication waited on that publication";
	EXPECT_EQ(doomed, nullptr);

	// The shared looper's publication for a sender that a subscriber deletes ends as well.
	Context* sender = new Context(nullptr, "doomed sender", false);
	Context remover(nullptr, "remover", false);
	// Here the deleted context is the publisher itself, removed on the shared looper's thread in
	// the middle of its own publication.
	remover.SubscribeEvent("Gone", DeleteNamedContext, &sender);
	sender->PublishEventAsync("Gone", nullptr, nullptr, 0, nullptr, false);
	// The wait shows that the looper got past that publication. It also makes the read of sender
	// below follow the write made on the looper's thread.
	ASSERT_TRUE(SyncContextLooper());
	EXPECT_EQ(sender, nullptr);
}
