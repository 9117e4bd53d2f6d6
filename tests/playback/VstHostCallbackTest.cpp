// The host callback as plug-ins see it: identity, capabilities, timing, program notices and the
// parameter changes a plug-in reports of itself.
#include "playback/VstHost.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <string.h>

#include <gtest/gtest.h>

#include "framework/LooperTestSupport.h"
#include "playback/VstInstance.h"

#include "VstTestSupport.h"

namespace {

// Puts questions and notices to the host callback as a plug-in would, and checks the answers and
// what they set off. The fixture loads a test instrument without its editor and keeps the effect
// pointer that the calls pass; the plug-in's control block sets what it reports and records what
// it is asked. Notices to listeners travel as messages through a looper into a log, so a test
// waits for the looper before it reads the log. This helper fixes the float argument at zero, so
// reports that carry a parameter value go to the callback directly.
intptr_t Call(AEffect* effect, int32 opcode, int32 index = 0, intptr_t value = 0,
	void* ptr = nullptr)
{
	return VstHost::HostCallback(effect, opcode, index, value, ptr, 0.0f);
}

class VstHostCallbackTest : public testing::Test {
protected:
	void SetUp() override
	{
		fInstance = std::make_unique<VstInstance>(TestInstrumentPath().c_str(),
			kVstLoadInstrument | kVstLoadNoEditor);
		ASSERT_EQ(fInstance->Status(), 0);
		fEffect = fInstance->Effect();
	}

	// Declared before the instance and so destroyed after it: the handle is still there while the
	// plug-in is closed.
	TestPluginHandle fPlugin;
	std::unique_ptr<VstInstance> fInstance;
	// Belongs to fInstance and is of use only while that lives.
	AEffect* fEffect = nullptr;
};

// Records the what code and cookie of every message it receives.
struct MessageLog {
	std::mutex lock;
	std::vector<std::pair<uint32, void*>> entries;

	static bool Handle(void* cookie, PMessage* message)
	{
		MessageLog* log = static_cast<MessageLog*>(cookie);
		void* value = nullptr;
		(void)message->FindPointer("cookie", &value);
		std::lock_guard<std::mutex> locker(log->lock);
		log->entries.push_back({message->what, value});
		return true;
	}
};

}  // namespace

TEST_F(VstHostCallbackTest, AnswersFixedQuestions)
{
	struct Case {
		int32 opcode;
		intptr_t value;
		intptr_t answer;
	} cases[] = {
		{kVstHostAutomate, 0, 0},
		{kVstHostVersion, 0, 2400},
		{kVstHostCurrentId, 0, (int32)FourCC('M', 'v', 'T', 'i')},
		{kVstHostPinConnected, 0, 1},
		{kVstHostPinConnected, 1, 0},
		{kVstHostGetVendorVersion, 0, 1},
		{kVstHostGetLanguage, 0, 1},
		{5, 0, 0},
		{43, 0, 0},
		{45, 0, 0},
		{1000, 0, 0},
	};
	// The pin question is asked twice because its answer turns on the value: 1 for 0, and 0 for 1.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.opcode);
		EXPECT_EQ(Call(fEffect, c.opcode, 0, c.value), c.answer);
	}
	// Without an effect even the ID question gives -1, not the ID and not 0.
	EXPECT_EQ(Call(nullptr, kVstHostCurrentId), -1);

	char text[64];
	EXPECT_EQ(Call(fEffect, kVstHostGetVendorString, 0, 0, text), 1);
	EXPECT_STREQ(text, "Orvanel");
	EXPECT_EQ(Call(fEffect, kVstHostGetProductString, 0, 0, text), 1);
	EXPECT_STREQ(text, "Melvanta");
}

TEST_F(VstHostCallbackTest, CanDoIsExactAndCaseSensitive)
{
	struct Case {
		const char* text;
		intptr_t answer;
	} cases[] = {
		{"sendVstEvents", 1},
		{"sendVstMidiEvent", 1},
		{"sendVstTimeInfo", 1},
		{"sizeWindow", 1},
		{"sendVstMidiEventFlagIsRealtime", 1},
		{"supplyIdle", 1},
		{"SendVstEvents", 0},
		{"sendVstEvents ", 0},
		{"receiveVstEvents", 0},
		{"", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		char text[64];
		// Copied into a writable buffer because the callback takes a plain void pointer.
		strcpy(text, c.text);
		EXPECT_EQ(Call(fEffect, kVstHostCanDo, 0, 0, text), c.answer);
	}
	// No text at all is answered like an unknown one.
	EXPECT_EQ(Call(fEffect, kVstHostCanDo), 0);
}

TEST_F(VstHostCallbackTest, SampleRateAndBlockSizeAreAnsweredWithoutCallingBack)
{
	fInstance->SetSampleRateAndBlockSize(44100, 128);
	// Cleared after the rate is set, so that whatever this called in the plug-in stays out of the
	// count below.
	fPlugin.ClearCalls();
	EXPECT_EQ(Call(fEffect, kVstHostGetSampleRate), 44100);
	EXPECT_EQ(Call(fEffect, kVstHostGetBlockSize), 128);
	EXPECT_EQ(fPlugin->callCount, 0);
}

TEST_F(VstHostCallbackTest, IdleRequestsReachTheEditorIdle)
{
	fPlugin.ClearCalls();
	// The two requests end in different plug-in calls: idle in the editor's idle, need-idle in the
	// general one.
	Call(fEffect, kVstHostIdle);
	EXPECT_EQ(fPlugin.CountCalls(kVstEffEditIdle), 1);
	Call(fEffect, kVstHostNeedIdle);
	EXPECT_EQ(fPlugin.CountCalls(kVstEffIdle), 1);
}

TEST_F(VstHostCallbackTest, TimeInfoWithoutRendererIsFixed)
{
	for (int32 filter : {(int32)0, (int32)kVstPpqPosValid}) {
		SCOPED_TRACE(filter);
		auto* info = reinterpret_cast<VstTimeInfo*>(Call(fEffect, kVstHostGetTime, 0, filter));
		// The answer is the address of the instance's own structure cast to an integer, so the
		// caller has nothing to free.
		ASSERT_EQ(info, fInstance->TimeInfo());
		EXPECT_EQ(info->samplePos, 0.0);
		EXPECT_EQ(info->sampleRate, 48000.0);
		EXPECT_EQ(info->tempo, 120.0);
		EXPECT_EQ(info->ppqPos, 0.0);
		EXPECT_EQ(info->timeSigNumerator, 4);
		EXPECT_EQ(info->timeSigDenominator, 4);
		// Tempo (0x400) and time signature (0x2000) are flagged valid in both rounds. Asking for
		// the musical position adds its flag: 0x2400 + 0x200 = 0x2600.
		EXPECT_EQ(info->flags, filter == 0 ? 0x2400 : 0x2600);
	}
}

TEST_F(VstHostCallbackTest, TimeInfoComesFromTheRenderersCallback)
{
	// Static, so that the lambda can write to it without a capture.
	static int32 sFilter = 0;
	fInstance->SetTimeInfoCallback([](VstTimeInfo* info, int32 filter) {
		sFilter = filter;
		EXPECT_EQ(info->tempo, 0.0);  // cleared first
		info->tempo = 93.0;
		info->flags = kVstTempoValid | kVstTransportPlaying;
	});
	auto* info = reinterpret_cast<VstTimeInfo*>(Call(fEffect, kVstHostGetTime, 0, 0x0E00));
	// The callback receives the plug-in's filter unchanged, and its own flags come back with
	// nothing added.
	EXPECT_EQ(sFilter, 0x0E00);
	EXPECT_EQ(info->tempo, 93.0);
	EXPECT_EQ(info->flags, kVstTempoValid | kVstTransportPlaying);
}

TEST(VstHostCallbackEntryTest, CallsFromTheEntryPointAreServedAndBindTheEffect)
{
	TestPluginHandle plugin;
	// The effect is what an entry point returns, so callbacks made inside it arrive before the
	// host has been given that pointer.
	plugin->config.callBackFromEntry = true;
	VstInstance instance(TestInstrumentPath().c_str(), kVstLoadInstrument | kVstLoadNoEditor);
	ASSERT_EQ(instance.Status(), 0);
	EXPECT_EQ(plugin->entryVersionAnswer, 2400);
	EXPECT_EQ(plugin->entryCanDoAnswer, 1);
	EXPECT_EQ(instance.Effect(), plugin->lastEffect);
	// The loading instance is expected to stay set after the constructor has finished.
	EXPECT_EQ(VstInstance::LoadingInstance(), &instance);
}

TEST_F(VstHostCallbackTest, ProgramChangesInsideThePluginNotifyEachListener)
{
	PLooper looper("vst listener");
	MessageLog log;
	ASSERT_EQ(looper.AddHandler(FourCC('*', '*', '*', '*'), MessageLog::Handle, &log), P_OK);
	looper.Run();
	int first = 1;
	int second = 2;
	fInstance->AddListener(&looper, &first);
	fInstance->AddListener(&looper, &second);
	fInstance->AddListener(&looper, &first);
	// Looper and cookie together identify a listener: the repeated pair adds nothing, while two
	// cookies on one looper count as two.
	EXPECT_EQ(fInstance->CountListeners(), 2);

	// The plug-in's program equals the instance's: nothing is posted.
	fInstance->SetProgram(1);
	EXPECT_EQ(Call(fEffect, kVstHostUpdateDisplay), 0);
	ASSERT_TRUE(WaitForLooper(&looper));
	EXPECT_TRUE(log.entries.empty());

	// The user picked program 2 in the plug-in: one 'VstP' per listener, with its cookie, and
	// again on every further notice while the two differ.
	fPlugin->config.reportedProgram = 2;
	Call(fEffect, kVstHostUpdateDisplay);
	Call(fEffect, kVstHostEndEdit);
	ASSERT_TRUE(WaitForLooper(&looper));
	{
		std::lock_guard<std::mutex> locker(log.lock);
		// Two notices to two listeners make four messages; those of the first notice follow the
		// order in which the listeners were added.
		ASSERT_EQ(log.entries.size(), 4u);
		EXPECT_EQ(log.entries[0].first, (uint32)FourCC('V', 's', 't', 'P'));
		EXPECT_EQ(log.entries[0].second, &first);
		EXPECT_EQ(log.entries[1].second, &second);
	}
	// A notice only tells the listeners; the instance's own program stays as it was set.
	EXPECT_EQ(fInstance->CurrentProgram(), 1);
	fInstance->RemoveListener(&looper, &first);
	EXPECT_EQ(fInstance->CountListeners(), 1);
	// Nulls name no particular listener and here remove the one that is left.
	fInstance->RemoveListener(nullptr, nullptr);
	EXPECT_EQ(fInstance->CountListeners(), 0);
}

// A window adds and removes its listeners while the plug-in's editor thread reports changes: each
// notice reaches a listener that was there, and none comes once the last has gone.
TEST_F(VstHostCallbackTest, ListenersComeAndGoWhileThePluginNotifies)
{
	PLooper looper("vst listener");
	MessageLog log;
	ASSERT_EQ(looper.AddHandler(FourCC('*', '*', '*', '*'), MessageLog::Handle, &log), P_OK);
	looper.Run();
	int cookies[8] = {};
	fInstance->SetProgram(1);
	fPlugin->config.reportedProgram = 2;
	std::atomic<bool> stop{false};
	std::thread editor([&] {
		// Ends after 5000 notices or at the stop flag, whichever comes first.
		for (int32 i = 0; i < 5000 && !stop.load(); i++)
			Call(fEffect, kVstHostEndEdit);
	});
	for (int32 round = 0; round < 300; round++) {
		for (int& cookie : cookies)
			fInstance->AddListener(&looper, &cookie);
		for (int& cookie : cookies)
			fInstance->RemoveListener(&looper, &cookie);
	}
	stop = true;
	// Joined before the looper is waited for, so that no notice can be posted behind the messages
	// being waited for.
	editor.join();
	EXPECT_EQ(fInstance->CountListeners(), 0);
	ASSERT_TRUE(WaitForLooper(&looper));
	{
		std::lock_guard<std::mutex> locker(log.lock);
		for (const auto& entry : log.entries) {
			ASSERT_EQ(entry.first, (uint32)FourCC('V', 's', 't', 'P'));
			// A cookie is the address of an array element, so it must point into the array. How
			// many messages came depends on timing and is not checked.
			ASSERT_TRUE(entry.second >= &cookies[0] && entry.second <= &cookies[7]);
		}
		// Emptied so that the next notice, made with no listener left, has to leave the log empty.
		log.entries.clear();
	}
	Call(fEffect, kVstHostEndEdit);
	ASSERT_TRUE(WaitForLooper(&looper));
	std::lock_guard<std::mutex> locker(log.lock);
	EXPECT_TRUE(log.entries.empty());
}

// A parameter the user set in the plug-in's editor, reported from the editor's thread, is noted
// for the host to take once, however many reports a drag makes; what the plug-in reports from
// inside the program's own calls (a parameter or a state the program sets, its audio call) is
// its following of the program and is not noted.
TEST_F(VstHostCallbackTest, ParameterChangesOfThePluginsOwnAreTakenOnce)
{
	fPlugin->config.automateEverything = true;
	(void)fInstance->TakeParameterChange();
	// The count is shared by all instances, so the test compares with this starting value and not
	// with zero.
	const int32 before = VstInstance::CountParameterChanges();
	fInstance->SetParameterByName("Volume", 0.25f, 2);
	void* state = nullptr;
	const int32 size = fInstance->GetState(&state);
	ASSERT_GT(size, 0);
	// A copy, so that SetState does not read from the block that GetState handed out.
	const std::vector<uint8> copy(static_cast<uint8*>(state), static_cast<uint8*>(state) + size);
	ASSERT_EQ(fInstance->SetState(copy.data(), size), P_OK);
	std::vector<float> left(64), right(64);
	float* inputs[kVstOutputPointers] = {};
	float* outputs[kVstOutputPointers] = {left.data(), right.data()};
	fInstance->ProcessReplacing(inputs, outputs, 64);
	// Shows that the audio call did reach the plug-in; otherwise the absence of a noted change
	// would prove nothing.
	EXPECT_GT(fPlugin->processCalls, 0);
	EXPECT_FALSE(fInstance->TakeParameterChange());
	EXPECT_EQ(VstInstance::CountParameterChanges(), before);

	std::thread editor([&] {
		EXPECT_EQ(VstHost::HostCallback(fEffect, kVstHostAutomate, 1, 0, nullptr, 0.4f), 0);
		EXPECT_EQ(VstHost::HostCallback(fEffect, kVstHostAutomate, 1, 0, nullptr, 0.5f), 0);
	});
	editor.join();
	// Both reports raise the shared count, but the instance keeps a single note: two reports allow
	// one successful take.
	EXPECT_EQ(VstInstance::CountParameterChanges(), before + 2);
	EXPECT_TRUE(fInstance->TakeParameterChange());
	EXPECT_FALSE(fInstance->TakeParameterChange());
}
