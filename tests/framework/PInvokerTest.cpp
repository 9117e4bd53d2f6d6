// Tests of invokers: the held template message, archiving and posting to the target.
#include "framework/PInvoker.h"

#include <gtest/gtest.h>

#include "framework/PHandler.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"

#include "LooperTestSupport.h"

namespace {

constexpr uint32 kPress = FourCC('P', 'R', 'E', 'S');

class CountingHandler : public PHandler {
public:
	bool MessageReceived(PMessage* message) override
	{
		// These are plain integers written during dispatch, so a test has to wait for the looper
		// before it reads them.
		fCount++;
		fLastValue = message->GetInt32("value");
		return true;
	}

	int32 fCount = 0;
	int32 fLastValue = 0;
};

}  // namespace

TEST(InvokerTest, WhatCodeZeroHoldsNoMessageAndInvokesNothing)
{
	// The cast picks the constructor that takes a what code; a bare 0 would convert just as well
	// to a null message pointer.
	PInvoker invoker((uint32)0);
	EXPECT_EQ(invoker.Message(), nullptr);
	PLooper looper("target");
	invoker.SetTarget(&looper, nullptr);
	// Without a held message the result is P_OK even with a target set, so success alone does not
	// prove that something was posted.
	EXPECT_EQ(invoker.Invoke(), P_OK);

	PInvoker fromNull(static_cast<const PMessage*>(nullptr));
	EXPECT_EQ(fromNull.Message(), nullptr);
	PInvoker fromCode(kPress);
	ASSERT_NE(fromCode.Message(), nullptr);
	EXPECT_EQ(fromCode.Message()->what, kPress);
}

TEST(InvokerTest, SetMessageCopiesReplacesAndDrops)
{
	PMessage first(kPress);
	first.AddInt32("first", 1);
	PInvoker invoker(&first);
	// Added after construction, so the single name counted below shows that the invoker holds its
	// own copy.
	first.AddInt32("later", 2);
	EXPECT_NE(invoker.Message(), &first);
	EXPECT_EQ(invoker.Message()->CountNames(P_ANY_TYPE), 1);

	PMessage second(FourCC('S', 'E', 'C', 'O'));
	second.AddString("second", "x");
	ASSERT_EQ(invoker.SetMessage(&second), P_OK);
	EXPECT_EQ(invoker.Message()->what, second.what);
	// GetInt32 gives 0 for a missing name, which shows that the old fields went with the old
	// message.
	EXPECT_EQ(invoker.Message()->GetInt32("first"), 0);
	EXPECT_STREQ(invoker.Message()->GetString("second"), "x");

	ASSERT_EQ(invoker.SetMessage(nullptr), P_OK);
	EXPECT_EQ(invoker.Message(), nullptr);
}

TEST(InvokerTest, ArchiveAndUnarchiveRoundTrip)
{
	PMessage held(kPress);
	held.AddInt32("value", 3);
	held.AddString("label", "Play");
	PInvoker invoker(&held);
	PMessage archive;
	ASSERT_EQ(invoker.Archive(&archive), P_OK);

	PInvoker restored((uint32)0);
	ASSERT_EQ(restored.Unarchive(&archive), P_OK);
	ASSERT_NE(restored.Message(), nullptr);
	EXPECT_EQ(restored.Message()->what, kPress);
	EXPECT_EQ(restored.Message()->GetInt32("value"), 3);
	EXPECT_STREQ(restored.Message()->GetString("label"), "Play");

	PInvoker empty((uint32)0);
	PMessage emptyArchive;
	ASSERT_EQ(empty.Archive(&emptyArchive), P_OK);
	// Archiving without a held message succeeds and adds no field.
	EXPECT_TRUE(emptyArchive.IsEmpty());
}

TEST(InvokerTest, InvokePostsCopiesToTheHandlerObject)
{
	PLooper looper("target");
	CountingHandler handler;
	PInvoker invoker(kPress);
	// A held message without a target is an error, unlike the case of no message at all.
	EXPECT_EQ(invoker.Invoke(), P_NO_INIT);
	EXPECT_EQ(invoker.SetTarget(&looper, &handler), &invoker);
	EXPECT_EQ(invoker.Target(), &looper);
	looper.Run();

	// The control adds its state, invokes and removes it: the template stays as it was but
	// now names the handler object.
	invoker.Message()->AddInt32("value", 4);
	ASSERT_EQ(invoker.Invoke(), P_OK);
	// Each post carries its own copy, so the template can be cleaned up at once, whether or not
	// the looper has handled the message.
	invoker.Message()->RemoveName("value");
	EXPECT_EQ(invoker.Message()->HandlerObject(), &handler);
	// The handler object is not a named field, so the message still counts as empty.
	EXPECT_TRUE(invoker.Message()->IsEmpty());

	PMessage explicitMessage(kPress);
	explicitMessage.AddInt32("value", 9);
	// The passed message goes out in place of the template but still reaches the same handler,
	// which brings its count to 2.
	ASSERT_EQ(invoker.Invoke(&explicitMessage), P_OK);
	EXPECT_TRUE(invoker.Message()->IsEmpty());
	ASSERT_TRUE(WaitForLooper(&looper));
	EXPECT_EQ(handler.fCount, 2);
	EXPECT_EQ(handler.fLastValue, 9);
	looper.Quit();
}
