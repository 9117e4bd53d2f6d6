// Plug-ins inside the audio engine: events reach them in the block, their output is mixed with
// its gain; and a Debian instrument plug-in plays a note through the engine.
#include <algorithm>
#include <memory>
#include <vector>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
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

// Drives the audio engine by hand: a test creates instances through the host, sends them events,
// steps the clocked device period by period and then looks at the captured output or the test
// plug-in's counters. The host is attached to the engine, so its instances render in the engine's
// blocks. Since fLeft and fRight keep growing over a test, a check on one note alone needs the
// size they had before it.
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

	// The host goes while the engine it is attached to still exists.
	void TearDown() override { fHost.reset(); }

	void Step(int32 periods)
	{
		for (int32 i = 0; i < periods; i++) {
			fDevice.Step();
			fSteps++;
			// The render thread works on its own, so each period waits for it before the next;
			// otherwise the counters and samples could be read too early. A failed ASSERT leaves
			// only Step, not the test that called it.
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
	// The value comes before the key here: velocity 127, then key 60.
	ASSERT_TRUE(instance->AddTimedEvent(0, kTrackEventNoteOn, 127, 60, 0));
	Step(4);
	// The instrument plays +-0.5 at full velocity; the gain halves it.
	EXPECT_NEAR(Loudest(), 0.25f, 1e-5f);
	// The peak is taken after the gain: 0.5 * 0.5 = 0.25.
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
	// Equal sample for sample: the one output goes to both sides at its full level and is not
	// split between them.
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
	// Called as a plug-in would call its host. The answer is a pointer packed into the integer
	// result, and the value argument names the optional fields wanted.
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
	// 512 ticks at 256 to the quarter note are 2.0 quarters.
	EXPECT_EQ(info->ppqPos, 2.0);
	EXPECT_EQ(info->tempo, 90.0);
	EXPECT_EQ(info->timeSigNumerator, 3);
	// The source gives only the beats per bar; the 4 comes from the host.
	EXPECT_EQ(info->timeSigDenominator, 4);
	EXPECT_EQ(info->flags,
		kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying | kVstPpqPosValid);
	// The engine was given the address of a local object, so it is removed before the test
	// returns.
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
	// With the lock held, a render thread that waited for it would fail the wait in Step, and one
	// that skipped the plug-ins would leave processCalls at 0.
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
		// A missing plug-in only passes the turn to the next one; the whole test is skipped at the
		// end, when neither was found.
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

namespace {

constexpr const char* kAmsynthPath = "/usr/lib/vst/amsynth_vst.so";
// The sound file export's block.
constexpr int32 kExportFrames = 8192;

// A plug-in track as the song player plays it: its notes go into the instance's block list of
// the block they fall in, at frames counted from the first block it played.
class NoteSource : public AudioSource {
public:
	struct Note {
		int64 frame;
		uint8 kind;
		uint8 key;
		uint8 value;
	};

	NoteSource(VstInstance* instance, std::vector<Note> notes) :
		fInstance(instance),
		fNotes(std::move(notes))
	{
	}

	void RenderBlock(uint64 blockStart, int32 frames, float*, float*, float*) override
	{
		// The first block fixes the origin, so two sources that join at different engine times
		// place their notes alike.
		if (!fStarted) {
			fOrigin = blockStart;
			fStarted = true;
		}
		for (const Note& note : fNotes) {
			const uint64 time = fOrigin + (uint64)note.frame;
			// The range is half open, so a note on a block's edge goes into just one block: with
			// blocks of 8192 frames from the origin, frame 8191 is in the first and 8192 in the
			// second.
			if (time >= blockStart && time < blockStart + (uint64)frames)
				fInstance->BlockList()->AddAtTime(time, note.kind, note.value, note.key, 0);
		}
	}
	void PostBlock(uint64, int32, float*) override {}
	bool GetPosition(uint64, AudioSourcePosition*) override { return false; }

private:
	VstInstance* fInstance;
	std::vector<Note> fNotes;
	uint64 fOrigin = 0;
	bool fStarted = false;
};

// Root mean square of each 20 ms of the left channel.
std::vector<double> Envelope(const std::vector<float>& left)
{
	std::vector<double> envelope;
	// 20 ms at 48000 Hz, the rate the fixture starts the device with: 48000 * 0.02 = 960.
	const size_t window = 960;
	// A last part shorter than a window is dropped. Adding to i rather than subtracting from the
	// size keeps the unsigned arithmetic from wrapping when there are fewer than 960 samples.
	for (size_t i = 0; i + window <= left.size(); i += window) {
		double sum = 0.0;
		for (size_t f = i; f < i + window; f++)
			sum += (double)left[f] * left[f];
		envelope.push_back(sqrt(sum / (double)window));
	}
	return envelope;
}

// Pearson correlation over the length both lists have. It compares shape alone: doubling one list
// changes nothing, so loudness needs LevelDb. A list without variance, such as silence or an empty
// one, gives 0.0 rather than a division by zero, so two silent renders do not count as alike.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
	const size_t count = std::min(a.size(), b.size());
	double meanA = 0.0, meanB = 0.0;
	for (size_t i = 0; i < count; i++) {
		meanA += a[i];
		meanB += b[i];
	}
	meanA /= (double)count;
	meanB /= (double)count;
	double ab = 0.0, aa = 0.0, bb = 0.0;
	for (size_t i = 0; i < count; i++) {
		ab += (a[i] - meanA) * (b[i] - meanB);
		aa += (a[i] - meanA) * (a[i] - meanA);
		bb += (b[i] - meanB) * (b[i] - meanB);
	}
	return aa > 0.0 && bb > 0.0 ? ab / sqrt(aa * bb) : 0.0;
}

// Mean power in decibels: a steady 0.5 gives 10 * log10(0.25), about -6. The 1e-20 keeps the
// logarithm finite, so silence reads -200. The list must not be empty, as its size is the divisor.
double LevelDb(const std::vector<float>& left)
{
	double sum = 0.0;
	for (float value : left)
		sum += (double)value * value;
	return 10.0 * log10(sum / (double)left.size() + 1e-20);
}

}  // namespace

TEST_F(VstRenderTest, ABlockLongerThanThePluginsIsPlayedInPiecesWithTheirOwnEvents)
{
	TestPluginHandle plugin;
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	const int32 piece = instance->BlockSize();
	ASSERT_EQ(piece, fEngine.BlockFrames());
	NoteSource source(instance,
		{{10, kTrackEventNoteOn, 60, 100}, {piece + 40, kTrackEventNoteOn, 64, 100},
			{kExportFrames - 1, kTrackEventNoteOff, 60, 0}});
	fEngine.AddSource(&source);
	// Creating the instance may already have called the plug-in, so both counts are taken from
	// here.
	plugin->eventCount = 0;
	const int32 calls = plugin->processCalls;
	fEngine.BeginOfflineRendering();
	std::vector<float> block(2 * kExportFrames);
	ASSERT_EQ(fEngine.RenderOffline(block.data(), kExportFrames), P_OK);
	fEngine.EndOfflineRendering();
	fEngine.RemoveSource(&source);

	// Rounded up: with pieces of 512, (8192 + 511) / 512 = 16 calls; with 500 there would be 17,
	// the last one short.
	EXPECT_EQ(plugin->processCalls - calls, (kExportFrames + piece - 1) / piece);
	// What the last piece holds: with 512, 8191 / 512 * 512 = 7680, and 512 remain. The - 1 makes
	// an even division give a full piece instead of 0.
	EXPECT_EQ(plugin->lastFrames, kExportFrames - (kExportFrames - 1) / piece * piece);
	// Each event comes with its piece, at its place in it.
	ASSERT_EQ(plugin->eventCount, 3);
	EXPECT_EQ(plugin->events[0].deltaFrames, 10);
	EXPECT_EQ(plugin->events[1].midiData[1], 64);
	EXPECT_EQ(plugin->events[1].deltaFrames, 40);
	EXPECT_EQ(plugin->events[2].deltaFrames, (kExportFrames - 1) % piece);
	fHost->ReleaseInstance(instance);
}

// The sound file export renders in long blocks, the device in its period: an instrument sounds
// the same in both.
TEST_F(VstRenderTest, DebianInstrumentsSoundTheSameInTheExportsBlocksAsInTheDevicesPeriod)
{
	int32 tried = 0;
	for (const char* path : {kKarsPath, kNekobiPath, kAmsynthPath}) {
		SCOPED_TRACE(path);
		if (access(path, R_OK) != 0) {
			printf("Skipping %s: not installed (Debian packages dpf-plugins-vst, amsynth)\n", path);
			continue;
		}
		tried++;
		const int32 rate = fEngine.SampleRate();
		const std::vector<NoteSource::Note> notes = {{rate / 10, kTrackEventNoteOn, 48, 110},
			{rate / 2, kTrackEventNoteOn, 55, 100}, {rate * 2, kTrackEventNoteOff, 48, 0},
			{rate * 2, kTrackEventNoteOff, 55, 0}};
		const size_t length = (size_t)rate * 3;

		// Both through the engine's own offline blocks, so that the notes fall at the same
		// frames: the device's period, then the export's block.
		const auto render = [&](int32 frames, std::vector<float>* left) {
			// A new instance for each render, so no sounding voice or setting passes from one to
			// the other.
			VstInstance* instance = fHost->CreateInstance(path, true, nullptr, 1, true);
			ASSERT_NE(instance, nullptr) << fHost->LastAlert();
			NoteSource source(instance, notes);
			// Kars plucks its strings with the C library's random numbers: both renders start
			// from the same ones.
			srand(1);
			fEngine.AddSource(&source);
			fEngine.BeginOfflineRendering();
			std::vector<float> block(2 * (size_t)frames);
			// The length need not be a multiple of the block: 144000 frames at 48000 Hz take 18
			// blocks of 8192, and only 4736 frames of the last are kept.
			while (left->size() < length) {
				ASSERT_EQ(fEngine.RenderOffline(block.data(), frames), P_OK);
				for (int32 f = 0; f < frames && left->size() < length; f++)
					left->push_back(block[2 * (size_t)f]);
			}
			fEngine.EndOfflineRendering();
			fEngine.RemoveSource(&source);
			fHost->ReleaseInstance(instance);
		};
		std::vector<float> played;
		std::vector<float> written;
		// An ASSERT in the lambda only leaves the lambda; this wrapper ends the test as well.
		ASSERT_NO_FATAL_FAILURE(render(fEngine.BlockFrames(), &played));
		ASSERT_NO_FATAL_FAILURE(render(kExportFrames, &written));

		const double correlation = Correlation(Envelope(played), Envelope(written));
		const double difference = LevelDb(written) - LevelDb(played);
		printf("%s: envelope correlation %.3f, export level %+.2f dB against the play\n", path,
			correlation, difference);
		// Keeps two nearly silent renders from passing just because they match each other.
		EXPECT_GT(LevelDb(played), -60.0);
		EXPECT_GT(correlation, 0.95);
		EXPECT_LT(fabs(difference), 0.5);
	}
	if (tried == 0)
		GTEST_SKIP() << "no Debian instrument plug-in is installed";
}
