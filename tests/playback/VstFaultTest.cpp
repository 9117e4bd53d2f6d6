// A plug-in that faults, aborts or hangs in any of its calls: the instance survives it, is marked
// failed and never called again, plays silence, keeps its last good state and says what happened.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <string.h>

#include <gtest/gtest.h>

#include "playback/VstInstance.h"

#include "VstTestSupport.h"

namespace {

struct FaultCase {
	const char* name;
	int32_t call;
	int32_t kind;
	const char* told;
};

const FaultCase kFaults[] = {
	{"crash in process", kTestFaultProcess, kTestFaultCrash, "crashed in its audio call"},
	{"abort in process", kTestFaultProcess, kTestFaultAbort, "aborted in its audio call"},
	{"hang in process", kTestFaultProcess, kTestFaultHang, "stopped responding in its audio call"},
	{"crash on the first note", kTestFaultFirstNote, kTestFaultCrash, "crashed in its audio call"},
	{"abort in resume", kTestFaultResume, kTestFaultAbort, "aborted in its resume or suspend call"},
	{"crash in effGetChunk", kTestFaultGetChunk, kTestFaultCrash, "crashed in its state call"},
	{"hang in effSetChunk", kTestFaultSetChunk, kTestFaultHang,
		"stopped responding in its state call"},
	{"crash in setParameter", kTestFaultSetParameter, kTestFaultCrash,
		"crashed in a parameter call"},
	{"crash in effEditIdle", kTestFaultEditIdle, kTestFaultCrash, "crashed in its editor"},
};

// The thread sanitizer holds a signal back until the thread it is for calls into the library, which
// a plug-in spinning in its own code never does: the watchdog's cannot end a hang there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kHangsCanBeEnded = false;
#else
constexpr bool kHangsCanBeEnded = true;
#endif

// Drives the instance through every kind of call the host makes, in the order a song does:
// prepare, restore a state, play a note, read the state, idle the editor.
void Exercise(VstInstance* instance, const std::vector<uint8>& state, float* left, float* right)
{
	VstEventPool pool;
	float* inputs[kVstOutputPointers] = {};
	float* outputs[kVstOutputPointers] = {left, right};
	instance->SetSampleRateAndBlockSize(48000, 256);
	(void)instance->SetState(state.data(), (int32)state.size());
	instance->SetParameterByName("Cutoff", 0.5f, 0);
	for (int32 block = 0; block < 4; block++) {
		instance->BlockList()->Clear();
		instance->BlockList()->SetStartTime((uint64)block * 256);
		if (block == 1)
			instance->BlockList()->AddAtTime(256, kTrackEventNoteOn, 100, 60, 0);
		outputs[0] = left;
		outputs[1] = right;
		for (int32 f = 0; f < 256; f++)
			left[f] = right[f] = 0.25f;
		instance->RenderBlock(&pool, (uint64)block * 256, inputs, outputs, 256);
	}
	void* block = nullptr;
	(void)instance->GetState(&block);
	instance->Dispatch(kVstEffEditIdle);
}

}  // namespace

TEST(VstFaultTest, EachFailingCallIsSurvivedToldAndNeverMadeAgain)
{
	for (const FaultCase& fault : kFaults) {
		SCOPED_TRACE(fault.name);
		if (fault.kind == kTestFaultHang && !kHangsCanBeEnded)
			continue;
		TestPluginHandle plugin;
		plugin->config.flags |= kVstFlagProgramChunks;
		plugin->config.faultCall = fault.call;
		plugin->config.faultKind = fault.kind;
		auto instance =
			std::make_unique<VstInstance>(TestInstrumentPath().c_str(), kVstLoadInstrument);
		ASSERT_EQ(instance->Status(), kVstStatusLoaded);
		EXPECT_FALSE(instance->HasFailed());
		const int32 failuresBefore = VstInstance::CountFailures();

		const std::vector<uint8> state = {1, 2, 3, 4, 5, 6, 7};
		std::vector<float> left(256), right(256);
		const auto started = std::chrono::steady_clock::now();
		Exercise(instance.get(), state, left.data(), right.data());
		const auto took = std::chrono::steady_clock::now() - started;
		// A hang is abandoned after its bound: a few periods for audio, seconds for others.
		EXPECT_LT(took, std::chrono::seconds(fault.kind == kTestFaultHang ? 12 : 2));

		EXPECT_EQ(__atomic_load_n(&plugin->faults, __ATOMIC_ACQUIRE), 1);
		EXPECT_TRUE(instance->HasFailed());
		EXPECT_EQ(VstInstance::CountFailures(), failuresBefore + 1);
		char text[kVstFailureTextSize];
		instance->DescribeFailure(text, sizeof(text));
		EXPECT_EQ(std::string(text), std::string("Test Instrument ") + fault.told);
		EXPECT_TRUE(instance->TakeFailureReport());
		EXPECT_FALSE(instance->TakeFailureReport());

		// Never called again: its audio is silence, its calls answer nothing.
		const int32 calls = plugin->callCount;
		const int32 processCalls = plugin->processCalls;
		Exercise(instance.get(), state, left.data(), right.data());
		EXPECT_EQ(plugin->callCount, calls);
		EXPECT_EQ(plugin->processCalls, processCalls);
		for (int32 f = 0; f < 256; f++) {
			ASSERT_EQ(left[f], 0.0f) << f;
			ASSERT_EQ(right[f], 0.0f) << f;
		}
		EXPECT_EQ(instance->Dispatch(kVstEffGetVstVersion), 0);

		// The state the song gave it stays its state.
		void* block = nullptr;
		ASSERT_EQ(instance->GetState(&block), (int32)state.size());
		EXPECT_EQ(memcmp(block, state.data(), state.size()), 0);
		// Deleting it closes nothing more.
		instance.reset();
		EXPECT_EQ(plugin->callCount, calls);
	}
}

// The guard costs a working plug-in nothing it can notice: every block is processed and heard.
TEST(VstFaultTest, AWorkingPluginIsNeverMarkedFailed)
{
	TestPluginHandle plugin;
	auto instance = std::make_unique<VstInstance>(TestInstrumentPath().c_str(), kVstLoadInstrument);
	ASSERT_EQ(instance->Status(), kVstStatusLoaded);
	const std::vector<uint8> state(4 * kVstStateRecordSize, 0);
	std::vector<float> left(256), right(256);
	for (int32 round = 0; round < 50; round++)
		Exercise(instance.get(), state, left.data(), right.data());
	EXPECT_FALSE(instance->HasFailed());
	EXPECT_EQ(plugin->processCalls, 200);
	EXPECT_NE(left[0], 0.0f);
}
