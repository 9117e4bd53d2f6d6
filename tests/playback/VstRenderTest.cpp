// Plug-ins inside the audio engine: events reach them in the block, their output is mixed with
// its gain; and a Debian instrument plug-in plays a note through the engine.
#include <algorithm>
#include <memory>
#include <vector>

#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "playback/AudioRenderer.h"
#include "playback/AudioSource.h"
#include "playback/ClockedDevice.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "EngineTestSupport.h"
#include "VstTestSupport.h"

namespace {

constexpr const char* kKarsPath = "/usr/lib/vst/Kars-vst.so";
constexpr const char* kNekobiPath = "/usr/lib/vst/Nekobi-vst.so";
constexpr const char* kEffectPath = "/usr/lib/vst/3BandEQ-vst.so";

class VstRenderTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(fDevice.Start(48000, fEngine.BlockFrames(), AudioRenderer::ClockedDeviceFill,
					  &fEngine, false),
			P_OK);
		fDevice.SetCapture(_Capture, this);
		fHost = std::make_unique<VstHost>(nullptr);
		fHost->SetEditorsEnabled(false);
		ASSERT_EQ(fHost->Start(), P_OK);
		fHost->AttachToEngine(&fEngine);
	}

	void TearDown() override { fHost.reset(); }

	void Step(int32 periods)
	{
		for (int32 i = 0; i < periods; i++) {
			fDevice.Step();
			fSteps++;
			ASSERT_TRUE(WaitForRenderer(fEngine, fSteps - 1));
		}
	}

	float Loudest(size_t from = 0) const
	{
		float loudest = 0.0f;
		for (size_t i = from; i < fLeft.size(); i++)
			loudest = std::max({loudest, fabsf(fLeft[i]), fabsf(fRight[i])});
		return loudest;
	}

	static void _Capture(void* cookie, const float* left, const float* right, int32 frames)
	{
		VstRenderTest* self = static_cast<VstRenderTest*>(cookie);
		self->fLeft.insert(self->fLeft.end(), left, left + frames);
		self->fRight.insert(self->fRight.end(), right, right + frames);
	}

	AudioRenderer fEngine;
	ClockedDevice fDevice;
	std::unique_ptr<VstHost> fHost;
	int64 fSteps = 0;
	std::vector<float> fLeft;
	std::vector<float> fRight;
};

}  // namespace

TEST_F(VstRenderTest, InstancesRenderIntoTheMixWithTheirGain)
{
	TestPluginHandle plugin;
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	EXPECT_FLOAT_EQ(plugin->sampleRate, (float)fEngine.SampleRate());
	EXPECT_EQ(plugin->blockSize, fEngine.BlockFrames());
	Step(4);
	EXPECT_EQ(Loudest(), 0.0f);

	instance->SetOutputGain(0.5f);
	ASSERT_TRUE(instance->AddTimedEvent(0, kTrackEventNoteOn, 127, 60, 0));
	Step(4);
	// The instrument plays +-0.5 at full velocity; the gain halves it.
	EXPECT_NEAR(Loudest(), 0.25f, 1e-5f);
	EXPECT_NEAR(instance->fPeakLeft, 0.25f, 1e-5f);
	EXPECT_GT(plugin->processCalls, 0);
	EXPECT_EQ(plugin->lastFrames, fEngine.BlockFrames());

	// Suspended instances are skipped.
	instance->Suspend();
	int32 calls = plugin->processCalls;
	Step(3);
	EXPECT_EQ(plugin->processCalls, calls);
	fHost->ReleaseInstance(instance);
	Step(2);
}

TEST_F(VstRenderTest, AnInstrumentWithOneOutputSoundsOnBothChannels)
{
	TestPluginHandle plugin;
	plugin->config.numOutputs = 1;
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	ASSERT_EQ(instance->CountOutputs(), 1);
	ASSERT_TRUE(instance->AddTimedEvent(0, kTrackEventNoteOn, 127, 60, 0));
	Step(4);
	EXPECT_NEAR(Loudest(), 0.5f, 1e-5f);
	EXPECT_EQ(fLeft, fRight);
	EXPECT_NEAR(instance->fPeakRight, 0.5f, 1e-5f);
	fHost->ReleaseInstance(instance);
	Step(2);
}

namespace {

// A song player standing at a fixed place.
class PositionSource : public AudioSource {
public:
	void RenderBlock(uint64, int32, float*, float*, float*) override {}
	void PostBlock(uint64, int32, float*) override {}
	bool GetPosition(uint64 engineTime, AudioSourcePosition* position) override
	{
		(void)engineTime;
		position->songSample = 4800;
		position->tick = 512;
		position->tempo = 90.0f;
		position->beatsPerBar = 3;
		position->playing = true;
		return true;
	}
};

}  // namespace

TEST_F(VstRenderTest, TimeInfoFollowsTheSongPlayer)
{
	TestPluginHandle plugin;
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	auto* info = reinterpret_cast<VstTimeInfo*>(VstHost::HostCallback(instance->Effect(),
		kVstHostGetTime, 0, kVstPpqPosValid, nullptr, 0.0f));
	// No song player yet: the defaults, at the engine's rate.
	EXPECT_EQ(info->sampleRate, (double)fEngine.SampleRate());
	EXPECT_EQ(info->tempo, 120.0);
	EXPECT_EQ(info->flags & kVstTransportPlaying, 0);

	PositionSource player;
	fEngine.AddSource(&player);
	info = reinterpret_cast<VstTimeInfo*>(VstHost::HostCallback(instance->Effect(), kVstHostGetTime,
		0, kVstPpqPosValid, nullptr, 0.0f));
	EXPECT_EQ(info->samplePos, 4800.0);
	EXPECT_EQ(info->ppqPos, 2.0);
	EXPECT_EQ(info->tempo, 90.0);
	EXPECT_EQ(info->timeSigNumerator, 3);
	EXPECT_EQ(info->timeSigDenominator, 4);
	EXPECT_EQ(info->flags,
		kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying | kVstPpqPosValid);
	fEngine.RemoveSource(&player);
	fHost->ReleaseInstance(instance);
}

TEST_F(VstRenderTest, HeldInstanceListNeitherSilencesNorStallsThePlugins)
{
	TestPluginHandle plugin;
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	// The render thread plays the instances handed over to it; the list's lock is the other
	// threads' only.
	ASSERT_TRUE(fHost->LockInstances());
	Step(3);
	EXPECT_GT(plugin->processCalls, 0);
	fHost->UnlockInstances();
	fHost->ReleaseInstance(instance);
	// Gone from the list before it went: no block reaches it any more.
	const int32 calls = plugin->processCalls;
	Step(3);
	EXPECT_EQ(plugin->processCalls, calls);
}

TEST_F(VstRenderTest, DebianInstrumentsPlayANoteThroughTheEngine)
{
	for (const char* path : {kKarsPath, kNekobiPath}) {
		SCOPED_TRACE(path);
		if (access(path, R_OK) != 0) {
			printf("Skipping %s: not installed (Debian package dpf-plugins-vst)\n", path);
			continue;
		}
		VstInstance* instrument = fHost->CreateInstance(path, true, nullptr, 1, true);
		ASSERT_NE(instrument, nullptr) << fHost->LastAlert();
		EXPECT_TRUE(instrument->IsLoadedInstrument());
		EXPECT_STRNE(instrument->EffectName(), "");
		EXPECT_TRUE(instrument->IsResumed());
		Step(5);
		size_t before = fLeft.size();
		ASSERT_TRUE(instrument->AddTimedEvent(0, kTrackEventNoteOn, 110, 48, 0));
		Step(40);
		EXPECT_GT(Loudest(before), 0.001f);
		ASSERT_TRUE(instrument->AddTimedEvent(0, kTrackEventNoteOff, 0, 48, 0));
		Step(2);
		fHost->ReleaseInstance(instrument);
		Step(2);
	}
	if (access(kKarsPath, R_OK) != 0 && access(kNekobiPath, R_OK) != 0)
		GTEST_SKIP() << "dpf-plugins-vst is not installed";
}

TEST_F(VstRenderTest, DebianEffectIsRefusedAsAnInstrument)
{
	if (access(kEffectPath, R_OK) != 0)
		GTEST_SKIP() << kEffectPath << " is not installed (Debian package dpf-plugins-vst)";
	EXPECT_EQ(fHost->CreateInstance(kEffectPath, true, nullptr, 1, true), nullptr);
	EXPECT_STREQ(fHost->LastAlert(),
		"Plug-in \"3BandEQ-vst.so\" is a VST effect.\nPlease select a VST instrument.");
	EXPECT_EQ(fHost->CountInstances(), 0);
}
