// Tests of the application object: start messages, quitting, the main loop and its work queue.
#include "framework/PApplication.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/PEntry.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"

#include "LooperTestSupport.h"

namespace {

// Shared by the handler and the queued function through their cookie pointer. The trace keeps the
// order of the steps, and workThread stays 0 unless the queued function ran.
struct StartState {
	PApplication* app;
	TestTrace trace;
	uint32 workThread = 0;
	bool useMainThread = false;
};

// Posts the quit request only after noting its thread and label, so the loop cannot end before
// this work has been seen.
void QuitFromMainThread(void* cookie)
{
	StartState* state = static_cast<StartState*>(cookie);
	state->workThread = CurrentThreadId();
	state->trace.Add("work");
	(void)state->app->PostWhat(P_QUIT_REQUESTED);
}

// Handles the two start messages and returns false for everything else, so the quit request is not
// refused here.
bool StartHandler(void* cookie, PMessage* message)
{
	StartState* state = static_cast<StartState*>(cookie);
	if (message->what == P_ARGV_RECEIVED) {
		// Index 1 skips the program path, which gives "_ARG song.mvCOMP 1" for the words used
		// below.
		state->trace.Add("_ARG " + std::string(message->GetString("argv", 1)) + " "
			+ std::to_string(message->GetInt32("argc")));
		return true;
	}
	if (message->what == P_READY_TO_RUN) {
		state->trace.Add("_RTR");
		if (state->useMainThread)
			EXPECT_EQ(state->app->RunOnMainThread(QuitFromMainThread, state), P_OK);
		else
			(void)state->app->PostWhat(P_QUIT_REQUESTED);
		return true;
	}
	return false;
}

typedef std::vector<std::string> Labels;

}  // namespace

TEST(ApplicationTest, HandlesArgThenStartAndQuitsFromItsHandler)
{
	for (bool useMainThread : {false, true}) {
		PApplication* app = new PApplication(P_ENTRY_SIGNATURE);
		EXPECT_EQ(gApplication, app);
		EXPECT_STREQ(app->Name(), "x-vnd-app");
		// The handler keeps a pointer to this, so the application is deleted before the end of the
		// loop body.
		StartState state{app, {}, 0, useMainThread};
		app->AddHandler(P_ANY_WHAT, StartHandler, &state);

		const char* words[] = {"prog", "song.mvCOMP"};
		PMessage arguments;
		ASSERT_TRUE(BuildArgMessageFromArgv(2, words, &arguments));
		// Both messages are posted before the loop runs and wait in order, so the arguments are
		// handled before the start message.
		ASSERT_EQ(app->PostMessage(&arguments), P_OK);
		ASSERT_EQ(app->PostWhat(P_READY_TO_RUN), P_OK);

		// Returns only after the quit, so the trace can be read below without waiting.
		EXPECT_EQ(app->Run(), 0);
		EXPECT_EQ(app->MainThreadId(), CurrentThreadId());
		EXPECT_TRUE(app->IsQuitting());
		if (useMainThread) {
			EXPECT_EQ(state.trace.Labels(), (Labels{"_ARG song.mvCOMP 1", "_RTR", "work"}));
			// The queued work ran on the thread that called Run.
			EXPECT_EQ(state.workThread, CurrentThreadId());
		} else {
			EXPECT_EQ(state.trace.Labels(), (Labels{"_ARG song.mvCOMP 1", "_RTR"}));
		}
		// The main loop has ended: no more work is taken.
		EXPECT_EQ(app->RunOnMainThread(QuitFromMainThread, &state), P_ERROR);
		delete app;
		EXPECT_EQ(gApplication, nullptr);
	}
}

TEST(ApplicationTest, CatchAllIgnoresEverything)
{
	PApplication app("application/x-vnd-test");
	ASSERT_EQ(app.CountHandlers(), 1);
	EXPECT_EQ(app.HandlerAt(0)->what, P_ANY_WHAT);
	// A new application starts with this one handler, which matches every message and reports it
	// as not handled.
	EXPECT_EQ(app.HandlerAt(0)->function, IgnoreMessage);
	PMessage message(FourCC('a', 'n', 'y', ' '));
	EXPECT_FALSE(IgnoreMessage(&app, &message));
}

TEST(ApplicationTest, QuitBeforeRunMakesRunReturnAtOnce)
{
	PApplication app("application/x-vnd-test");
	// The request must be remembered, or Run would wait without end.
	app.Quit();
	EXPECT_EQ(app.Run(), 0);
}

TEST(ApplicationTest, RequestQuitOfALooperAsksTheApplication)
{
	PApplication app("application/x-vnd-test");
	PLooper window("window");
	window.RequestQuit();
	// The application's '_QRQ' (no handler refuses) ends its run.
	EXPECT_EQ(app.Run(), 0);
}

TEST(ApplicationTest, XorWordsChangesCountWords)
{
	uint32 words[3] = {1, 2, 3};
	// With a count of 2 the third word stays 3; 1 and 2 become 0xF1 and 0xF2.
	EXPECT_EQ(PApplication::XorWords(words, 0xF0, 2), 2);
	EXPECT_EQ(words[0], 0xF1u);
	EXPECT_EQ(words[1], 0xF2u);
	EXPECT_EQ(words[2], 3u);
	// A zero or negative count gives 0.
	EXPECT_EQ(PApplication::XorWords(words, 0xF0, 0), 0);
	EXPECT_EQ(PApplication::XorWords(words, 0xF0, -4), 0);
}
