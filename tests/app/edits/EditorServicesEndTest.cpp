// The end of the installed editor services: a handler of the shared context looper that found
// them has ended before the call returns, and other services installed meanwhile stay.
#include "app/edits/EditorServices.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/StubEditorServices.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "support/Wait.h"

namespace {

std::atomic<bool> sEntered{false};
std::atomic<bool> sLeft{false};
std::atomic<EditorServices*> sFound{nullptr};

// An inspector's handler that finds the editor and still uses it a while later.
bool SlowHandler(void*, PMessage*)
{
	sFound.store(Editor());
	sEntered.store(true);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	sLeft.store(true);
	return true;
}

}  // namespace

TEST(EditorServicesEnd, WaitsForTheContextLoopersHandlerThatFoundThem)
{
	StubEditorServices editor;
	SetEditorServices(&editor);
	Context inspector(nullptr, "slowinspector", false);
	inspector.SetHandler(SlowHandler);
	PMessage message(FourCC('s', 'l', 'o', 'w'));
	(void)inspector.PostMessage(&message, true);
	ASSERT_TRUE(WaitUntil([] { return sEntered.load(); }));

	EndEditorServices(&editor);
	EXPECT_TRUE(sLeft.load()) << "the editor ended while a handler that found it still ran";
	EXPECT_EQ(sFound.load(), &editor);
	EXPECT_EQ(Editor(), nullptr);

	// Services installed after these are not cleared by their end.
	StubEditorServices next;
	SetEditorServices(&next);
	EndEditorServices(&editor);
	EXPECT_EQ(Editor(), &next);
	EndEditorServices(&next);
	EXPECT_EQ(Editor(), nullptr);
}
