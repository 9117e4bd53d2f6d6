// The "Add VSTi Plugin With Options" window on the headless backend, over the playback tests'
// own test instrument: its preset answers, its boxes, its refused close box and its result.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "platform/PlatWindow.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "playback/VstTestSupport.h"
#include "ui/core/UIWindow.h"

#include "UIVSTiOptionWindow.h"

namespace {

// What the window's thread is told to do once it shows; the window it showed.
struct Script {
	std::vector<PMessage> messages;
	std::string title;
	bool multiChannelShown = false;
	bool overwriteShown = false;
	VstPluginOptions* options = nullptr;
};
Script* sScript = nullptr;

void Answer(UIWindow* window)
{
	sScript->title = window->Title();
	sScript->multiChannelShown = sScript->options->multiChannel;
	sScript->overwriteShown = sScript->options->overwrite;
	// From another thread, as the user's clicks come; the close box first, which is refused.
	std::thread([window] {
		(void)window->PostWhat(P_QUIT_REQUESTED);
		for (const PMessage& message : sScript->messages)
			(void)window->PostMessage(&message);
	}).detach();
}

PMessage Box(uint32 what, int32 state)
{
	PMessage message(what);
	message.AddInt32("state", state);
	return message;
}

class VSTiOptionWindowTest : public testing::Test {
protected:
	static void SetUpTestSuite() { PlatWindowSetBackend(kPlatWindowHeadless, nullptr); }
	void SetUp() override { SetVSTiOptionWindowHook(Answer); }
	void TearDown() override
	{
		SetVSTiOptionWindowHook(nullptr);
		sScript = nullptr;
	}

	// Shows the window for the test instrument with that many programs, answered by the script.
	int32 Run(int32 programs, Script* script, VstPluginOptions* options)
	{
		fPlugin->config.numPrograms = programs;
		VstInstance instance(TestInstrumentPath().c_str(), kVstLoadInstrument | kVstLoadNoEditor);
		EXPECT_TRUE(instance.IsLoadedInstrument());
		options->instance = &instance;
		char description[] = "Vendor Test Instrument (1 preset)";
		options->title = description;
		script->options = options;
		sScript = script;
		const int32 result = (new UIVSTiOptionWindow(options))->Build(nullptr);
		options->instance = nullptr;
		options->title = nullptr;
		return result;
	}

	TestPluginHandle fPlugin;
};

}  // namespace

TEST_F(VSTiOptionWindowTest, APluginWithoutPresetsIsOfferedAsServingEveryChannel)
{
	struct Case {
		int32 programs;
		bool multiChannel;
	} const cases[] = {{1, true}, {3, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.programs);
		Script script;
		script.messages.push_back(PMessage(FourCC('O', 'K', '!', '!')));
		VstPluginOptions options;
		EXPECT_EQ(Run(c.programs, &script, &options), 0);
		EXPECT_EQ(script.title, "Add VSTi Plugin With Options");
		EXPECT_EQ(script.multiChannelShown, c.multiChannel);
		EXPECT_TRUE(script.overwriteShown);
		EXPECT_EQ(options.multiChannel, c.multiChannel);
	}
}

TEST_F(VSTiOptionWindowTest, TheBoxesWriteTheRecordAndOnlyTheButtonsEndTheWindow)
{
	Script script;
	script.messages = {Box(FourCC('1', 'i', 'n', 's'), 1), Box(FourCC('o', 'v', 'e', 'r'), 0),
		PMessage(FourCC('C', 'a', 'n', 'c')), PMessage(FourCC('O', 'K', '!', '!'))};
	VstPluginOptions options;
	// Cancel comes first: the later OK changes nothing.
	EXPECT_EQ(Run(3, &script, &options), 1);
	EXPECT_TRUE(options.multiChannel);
	EXPECT_FALSE(options.overwrite);
}
