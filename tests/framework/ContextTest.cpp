// Tests of the context tree: state taken from and stored into ancestors, the typed state
// getters and setters, child lookup, the registry, handlers, the own looper and the dump.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "framework/PContext.h"
#include "framework/PContextSharedData.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"

#include "LooperTestSupport.h"

namespace {

// The code the handler tests post and then compare on arrival.
constexpr uint32 kPing = FourCC('P', 'I', 'N', 'G');

// The nested state stored under name in the context's state, or an empty message.
PMessage StoredState(Context* context, const char* name)
{
	PMessage stored;
	(void)context->StateMessage()->FindMessage(name, &stored);
	return stored;
}

// Walks the fields by index, since a lookup by name would hide duplicates: two entries called
// "panel" count as 2 here.
int32 CountFieldsNamed(const PMessage* message, const char* name)
{
	int32 count = 0;
	for (int32 i = 0; i < message->CountFields(); i++) {
		if (strcmp(message->FieldAt(i)->name, name) == 0)
			count++;
	}
	return count;
}

}  // namespace

// #pragma mark - persistent state

TEST(ContextStateTest, StateSurvivesTheContextAndReturnsWithTheName)
{
	Context root(nullptr, "app", false);
	// This write gives the root state. A context takes state from an ancestor only if that
	// ancestor already has some, so it has to come before panel is built.
	root.SetInt32("version", 1);

	Context* panel = new Context(&root, "panel", false);
	EXPECT_TRUE(panel->HasState());
	// Nothing is stored yet, so the default 300 comes back and is also kept, which is why it is
	// found below without any setter call.
	EXPECT_EQ(panel->GetInt32("panel_width", 300), 300);
	panel->SetString("folder", "songs");
	panel->SetFloat("transparency", 0.5f);
	// Destruction is what writes the panel's state into the root, and it also takes the panel off
	// the child list. Looking for the stored state before this would find nothing.
	delete panel;
	EXPECT_EQ(root.CountChildren(), 0);

	PMessage stored = StoredState(&root, "panel");
	EXPECT_EQ(stored.GetInt32("panel_width"), 300);
	EXPECT_STREQ(stored.GetString("folder"), "songs");

	Context reopened(&root, "panel", false);
	// The defaults passed here differ from the stored values, so a field that got lost would show
	// up as 0, "elsewhere" or 1.0.
	EXPECT_EQ(reopened.GetInt32("panel_width", 0), 300);
	EXPECT_STREQ(reopened.GetString("folder", "elsewhere"), "songs");
	EXPECT_FLOAT_EQ(reopened.GetFloat("transparency", 1.0f), 0.5f);
	reopened.SetInt32("panel_width", 420);

	// A context of another name does not see it.
	Context other(&root, "other", false);
	EXPECT_EQ(other.GetInt32("panel_width", 7), 7);
}

TEST(ContextStateTest, StoringReplacesTheEarlierStateOfTheName)
{
	Context root(nullptr, "app", false);
	root.SetInt32("version", 1);
	// Each round takes over the state left by the last one and stores it again. If storing
	// appended instead of replacing, three "panel" fields would remain, not one.
	for (int32 width = 100; width <= 300; width += 100) {
		Context* panel = new Context(&root, "panel", false);
		panel->SetInt32("panel_width", width);
		delete panel;
	}
	EXPECT_EQ(CountFieldsNamed(root.StateMessage(), "panel"), 1);
	EXPECT_EQ(StoredState(&root, "panel").GetInt32("panel_width"), 300);
}

TEST(ContextStateTest, ChildOfAStatelessParentUsesTheGrandparent)
{
	Context root(nullptr, "app", false);
	Context* middle = new Context(&root, "middle", false);
	// The root has no state at this point, so there is none for middle to take. Writing to the
	// root before this line would change the case under test.
	EXPECT_FALSE(middle->HasState());

	PMessage saved;
	saved.AddInt32("zoom", 4);
	// Asking for the state message creates it, so the root becomes stateful only after middle was
	// built without state.
	root.StateMessage()->AddMessage("leaf", &saved);

	Context* leaf = new Context(middle, "leaf", false);
	// Getting 4 instead of 0 shows that the search went past middle up to the root.
	EXPECT_EQ(leaf->GetInt32("zoom", 0), 4);
	leaf->SetInt32("zoom", 8);
	delete leaf;

	// Storing skips middle in the same way as loading: the 8 replaces the 4 in the root, and
	// middle stays without state.
	EXPECT_FALSE(middle->HasState());
	EXPECT_EQ(CountFieldsNamed(root.StateMessage(), "leaf"), 1);
	EXPECT_EQ(StoredState(&root, "leaf").GetInt32("zoom"), 8);
	delete middle;
}

TEST(ContextStateTest, DestroyingAParentNestsTheChildrenStates)
{
	Context root(nullptr, "app", false);
	root.SetInt32("version", 1);
	// These three are allocated because DeleteChildren deletes them; a context on the stack must
	// not be a child at that point.
	Context* editor = new Context(&root, "songeditor", false);
	Context* lane = new Context(editor, "lane", false);
	Context* keys = new Context(lane, "keys", false);
	lane->SetInt32("height", 40);
	keys->SetString("scale", "minor");
	editor->SetInt32("mode", 2);

	// One call takes down three levels. The checks below hold only if keys ends up inside lane,
	// lane inside songeditor and songeditor inside the root.
	root.DeleteChildren();
	EXPECT_EQ(root.CountChildren(), 0);

	PMessage editorState = StoredState(&root, "songeditor");
	EXPECT_EQ(editorState.GetInt32("mode"), 2);
	PMessage laneState;
	ASSERT_EQ(editorState.FindMessage("lane", &laneState), P_OK);
	EXPECT_EQ(laneState.GetInt32("height"), 40);
	PMessage keysState;
	ASSERT_EQ(laneState.FindMessage("keys", &keysState), P_OK);
	EXPECT_STREQ(keysState.GetString("scale"), "minor");

	// The whole subtree comes back.
	Context editorAgain(&root, "songeditor", false);
	// Each context is built on the one above, so each finds its state nested in its parent's. As
	// locals they are destroyed in reverse order, children first.
	Context laneAgain(&editorAgain, "lane", false);
	Context keysAgain(&laneAgain, "keys", false);
	EXPECT_STREQ(keysAgain.GetString("scale", nullptr), "minor");
}

TEST(ContextStateTest, RootStateLentFromOutsideIsWrittenButNotOwned)
{
	PMessage settings(FourCC('P', 'r', 'e', 'f'));
	{
		// The inner block ends the root while settings lives on, so the checks after it read a
		// message its borrower must not have freed.
		Context root(nullptr, "app", false);
		root.SetStateMessage(&settings);
		// The same address shows that the message is used in place, not copied.
		EXPECT_EQ(root.StateMessage(), &settings);
		root.SetInt32("panelcolorhsv", 5);
		// Not deleted here: the root deletes its remaining children when it is destroyed, and the
		// panel's state reaches settings that way.
		Context* panel = new Context(&root, "ScaleDB", false);
		panel->SetInt32("panel_width", 170);
	}
	EXPECT_EQ(settings.GetInt32("panelcolorhsv"), 5);
	PMessage panelState;
	ASSERT_EQ(settings.FindMessage("ScaleDB", &panelState), P_OK);
	EXPECT_EQ(panelState.GetInt32("panel_width"), 170);
}

TEST(ContextStateTest, WithoutStatefulAncestorsStateStartsOnFirstUse)
{
	Context root(nullptr, "app", false);
	Context child(&root, "child", false);
	EXPECT_FALSE(root.HasState());
	EXPECT_FALSE(child.HasState());
	// The first write creates a state of the child's own; the root above it is not given one.
	child.SetFloat("speed", 1.5f);
	EXPECT_TRUE(child.HasState());
	EXPECT_FALSE(root.HasState());
	EXPECT_FLOAT_EQ(child.GetFloat("speed", 0.0f), 1.5f);
}

TEST(ContextStateTest, GettersStoreTheirDefaultOnce)
{
	Context context(nullptr, "panel", false);
	EXPECT_EQ(context.GetInt32("panel_width", 300), 300);
	// The first call stored 300, so the new default 0 is ignored.
	EXPECT_EQ(context.GetInt32("panel_width", 0), 300);
	EXPECT_FLOAT_EQ(context.GetFloat("transparency", 0.9f), 0.9f);
	EXPECT_FLOAT_EQ(context.GetFloat("transparency", 0.0f), 0.9f);

	const char* folder = "C:\\songs";
	// This compares addresses, not text. The first call hands back the caller's own default
	// pointer, later calls the stored text, which lies elsewhere.
	EXPECT_EQ(context.GetString("folder", folder), folder);
	const char* stored = context.GetString("folder", "other");
	EXPECT_STREQ(stored, "C:\\songs");
	EXPECT_NE(stored, folder);

	// A null default cannot be stored, so asking for a missing string this way leaves no field
	// behind.
	EXPECT_EQ(context.GetString("missing", nullptr), nullptr);
	EXPECT_EQ(CountFieldsNamed(context.StateMessage(), "missing"), 0);
}

TEST(ContextStateTest, SettersReplaceEveryValueOfTheName)
{
	Context context(nullptr, "panel", false);
	context.SetString("size", "large");
	// Added straight to the message, this makes a second string under the same name. The setter
	// must then remove both, or the old type and values would stay beside the new number.
	context.StateMessage()->AddString("size", "second");
	context.SetInt32("size", 3);

	uint32 type = 0;
	int32 count = 0;
	ASSERT_EQ(context.StateMessage()->GetNameInfo("size", &type, &count), P_OK);
	EXPECT_EQ(type, P_INT32_TYPE);
	EXPECT_EQ(CountFieldsNamed(context.StateMessage(), "size"), 1);
	EXPECT_EQ(context.GetInt32("size", 0), 3);

	context.SetFloat("size", 2.5f);
	EXPECT_EQ(CountFieldsNamed(context.StateMessage(), "size"), 1);
	EXPECT_FLOAT_EQ(context.GetFloat("size", 0.0f), 2.5f);
}

// #pragma mark - tree and registry

TEST(ContextTreeTest, FindChildSearchesEachSubtreeBeforeTheNextChild)
{
	// The tree is app with children first and x, a further x below first, and leaf below the
	// second x. The search goes depth first, so it meets the x under first before the one directly
	// under the root.
	Context root(nullptr, "app", false);
	Context* first = new Context(&root, "first", false);
	Context* deep = new Context(first, "x", false);
	Context* later = new Context(&root, "x", false);
	Context* grandchild = new Context(later, "leaf", false);

	EXPECT_EQ(root.FindChildByName("x"), deep);
	EXPECT_EQ(root.FindChildByName("leaf"), grandchild);
	// The context that is asked does not match itself, only what lies below it.
	EXPECT_EQ(root.FindChildByName("app"), nullptr);
	// The output pointer may be null when only the answer matters.
	EXPECT_TRUE(root.FindChild("first", nullptr));

	// Set beforehand to show that a failed search leaves the output as it was.
	Context* found = first;
	EXPECT_FALSE(root.FindChild("nowhere", &found));
	EXPECT_EQ(found, first);

	EXPECT_EQ(grandchild->Root(), &root);
	EXPECT_EQ(root.Root(), &root);
	// Only direct children count, in the order they were created.
	ASSERT_EQ(root.CountChildren(), 2);
	EXPECT_EQ(root.ChildAt(0), first);
	EXPECT_EQ(root.ChildAt(1), later);
}

TEST(ContextTreeTest, RegistryHoldsLiveContextsOnly)
{
	Context root(nullptr, "app", false);
	Context* panel = new Context(&root, "registry panel", false);
	// This lookup needs no tree: it finds any live context by name, roots included.
	EXPECT_EQ(Context::FindByName("registry panel"), panel);
	EXPECT_EQ(Context::FindByName("app"), &root);
	delete panel;
	EXPECT_EQ(Context::FindByName("registry panel"), nullptr);
	EXPECT_EQ(root.FindChildByName("registry panel"), nullptr);
	EXPECT_EQ(Context::FindByName(nullptr), nullptr);
}

TEST(ContextTreeTest, LongNamesAreCut)
{
	Context context(nullptr, "a name that is much longer than thirty-one characters", false);
	// kNameSize counts the terminating zero, so one character less remains for the name.
	EXPECT_EQ(strlen(context.Name()), Context::kNameSize - 1);
}

// #pragma mark - handlers

TEST(ContextHandlerTest, BaseMessageReceivedCallsTheInstalledFunction)
{
	Context context(nullptr, "handler", false);
	PMessage message(kPing);
	// With no function installed the base implementation reports the message as not handled.
	EXPECT_FALSE(context.MessageReceived(&message));

	// A lambda without captures converts to a plain function pointer, so the context has to come
	// in through the target argument.
	context.SetHandler([](void* target, PMessage* received) {
		Context* self = static_cast<Context*>(target);
		received->AddString("seen_by", self->Name());
		return true;
	});
	EXPECT_NE(context.HandlerFunction(), nullptr);
	// Without a looper of its own the context runs the handler before returning, on the caller's
	// message itself: the field it adds can be read at once.
	EXPECT_TRUE(context.PostMessage(&message, false));
	EXPECT_STREQ(message.GetString("seen_by"), "handler");
	EXPECT_TRUE(context.PostWhat(kPing, false));
}

TEST(ContextHandlerTest, OwnLooperRunsMessageReceivedOnItsThread)
{
	// Declared before the context, so it is destroyed after it and is still there for as long as
	// the looper may run the handler.
	struct Seen {
		TestLatch latch;
		std::atomic<uint32> thread{0};
		std::atomic<uint32> what{0};
	} seen;

	Context context(nullptr, "own looper", true);
	ASSERT_NE(context.Looper(), nullptr);
	EXPECT_STREQ(context.Looper()->Name(), "own looper");
	context.SetHandler([](void*, PMessage* message) {
		Seen* target = nullptr;
		// The address travels in the message because the function can capture nothing. A message
		// without it is not handled.
		if (message->FindPointer("seen", &target) != P_OK)
			return false;
		target->thread = CurrentThreadId();
		target->what = message->what;
		// Opened last: the test reads both values only after the wait, so they must be written
		// before this.
		target->latch.Open();
		return true;
	});

	PMessage message(kPing);
	message.AddPointer("seen", &seen);
	// True means here only that the message was taken; the handler runs later, on the other
	// thread.
	EXPECT_TRUE(context.PostMessage(&message, false));
	ASSERT_TRUE(seen.latch.Wait());
	EXPECT_EQ(seen.what.load(), kPing);
	EXPECT_EQ(seen.thread.load(), context.Looper()->ThreadId());
	EXPECT_NE(seen.thread.load(), CurrentThreadId());
}

// #pragma mark - dump

TEST(ContextDumpTest, DescribesEventsSubscriptionsSharedDataAndChildren)
{
	Context root(nullptr, "app", false);
	Context child(&root, "panel", false);
	(void)root.RegisterEvent("SongChanged");
	root.SubscribeEvent("TrackSelectionChanged", nullptr, nullptr);
	ContextSharedData item;
	// Bound to the child, so the dump lists "line" under the panel while the root still reports no
	// shared data.
	item.BindInt32(&child, "line", 3);

	char* text = nullptr;
	size_t size = 0;
	FILE* stream = open_memstream(&text, &size);
	ASSERT_NE(stream, nullptr);
	root.Dump(0, stream);
	// The text and its size are only settled once the stream is flushed or closed, so this comes
	// before the comparison. The buffer then belongs to the caller and is released with free.
	fclose(stream);

	char expected[1024];
	// The child's block is the root's moved in by four blanks, and the addresses are filled in
	// since they change with each run.
	snprintf(expected, sizeof(expected),
		"Context(name=\"app\"  is_looper=false) ptr=%p\n"
		"  events registered: 1\n"
		"    SongChanged\n"
		"  events subscribed: 1\n"
		"    TrackSelectionChanged\n"
		"  shared data: NONE\n"
		"    Context(name=\"panel\"  is_looper=false) ptr=%p\n"
		"      events registered: NONE\n"
		"      events subscribed: NONE\n"
		"      shared data: 1\n"
		"        line\n",
		static_cast<void*>(&root), static_cast<void*>(&child));
	EXPECT_EQ(std::string(text), std::string(expected));
	free(text);
}
