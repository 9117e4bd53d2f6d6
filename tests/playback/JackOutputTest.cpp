// The driver path on a real JACK server (its dummy backend, started by the test script): a sine
// played through the render thread and captured by a second client, frame for frame, under the
// real-time mark of JACK's process thread, and the server changing its buffer size while it plays.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "platform/PlatDebug.h"
#include "platform/PlatJackAudio.h"
#include "playback/AudioRenderer.h"

#include "EngineTestSupport.h"

namespace {

constexpr double kFrequency = 441.0;

// Under the thread sanitizer the render thread runs several times slower: the sine still
// reaches the capture and the buffer-size change is followed, but the capture no longer starts
// at the sine's first frame, so frame-for-frame order is judged in the other builds only.
#ifdef __SANITIZE_THREAD__
constexpr bool kJudgeFrames = false;
#else
constexpr bool kJudgeFrames = true;
#endif

// 0.5 × cos from its first frame on, so that the first sample it plays is 0.5.
class SineSource : public AudioSource {
public:
	explicit SineSource(int32 rate) : fRate(rate), fFrame(0) {}
	static float SampleAt(int64 frame, int32 rate)
	{
		return (float)(0.5 * cos(2.0 * M_PI * kFrequency * (double)frame / rate));
	}
	void RenderBlock(uint64, int32, float*, float*, float*) override {}
	void PostBlock(uint64, int32 frames, float* mix) override
	{
		if (!PlatIsRealTimeThread())
			fUnmarked.store(true);
		for (int32 i = 0; i < frames; i++) {
			float value = SampleAt(fFrame + i, fRate);
			mix[2 * i] += value;
			mix[2 * i + 1] -= value;
		}
		fFrame += frames;
	}

	// Whether a block was rendered without the real-time mark.
	bool RanUnmarked() const { return fUnmarked.load(); }

private:
	int32 fRate;
	int64 fFrame;
	std::atomic<bool> fUnmarked{false};
};

// A second JACK client recording what reaches its two inputs.
class Capture {
public:
	explicit Capture(int64 frames) :
		fLeft(new float[frames]()),
		fRight(new float[frames]()),
		fCapacity(frames)
	{
	}

	bool Open(const char* server)
	{
		return fClient.Open("MelvantaCapture", server, _Process, nullptr, this) == 0
			&& fClient.RegisterPorts(2, 0) == 0 && fClient.Activate(false) == 0;
	}
	PlatJackClient& Client() { return fClient; }
	int64 Frames() const { return fWritten.load(); }
	const float* Left() const { return fLeft.get(); }
	const float* Right() const { return fRight.get(); }
	// Whether a process callback ran without the real-time mark.
	bool RanUnmarked() const { return fUnmarked.load(); }

private:
	static void _Process(void* cookie, uint32_t frames)
	{
		Capture* self = (Capture*)cookie;
		if (!PlatIsRealTimeThread())
			self->fUnmarked.store(true);
		const float* left = self->fClient.InputBuffer(0, frames);
		const float* right = self->fClient.InputBuffer(1, frames);
		int64 at = self->fWritten.load();
		int64 count = frames;
		if (at + count > self->fCapacity)
			count = self->fCapacity - at;
		if (left == nullptr || right == nullptr || count <= 0)
			return;
		memcpy(self->fLeft.get() + at, left, (size_t)count * sizeof(float));
		memcpy(self->fRight.get() + at, right, (size_t)count * sizeof(float));
		self->fWritten.store(at + count);
	}

	std::unique_ptr<float[]> fLeft;
	std::unique_ptr<float[]> fRight;
	int64 fCapacity;
	std::atomic<int64> fWritten{0};
	std::atomic<bool> fUnmarked{false};
	// Last, so that it closes first: its process callback writes into the buffers above.
	PlatJackClient fClient;
};

class NoticeCounter : public PLooper {
public:
	NoticeCounter() : PLooper("jacknotices")
	{
		AddHandler(2012, _Count, this);
		Run();
	}
	~NoticeCounter() override { Quit(); }
	std::atomic<int32> sizeChanges{0};

private:
	static bool _Count(void* cookie, PMessage*)
	{
		((NoticeCounter*)cookie)->sizeChanges++;
		return true;
	}
};

const char* TestServer()
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	return server != nullptr && server[0] != '\0' ? server : nullptr;
}

// Index of the first sample above a quarter of the sine's level, -1 when none.
int64 FirstSound(const float* samples, int64 count)
{
	for (int64 i = 0; i < count; i++) {
		if (samples[i] > 0.25f)
			return i;
	}
	return -1;
}

// Frame for frame. A machine too busy for the server shows as cycles the server reports as
// missed: there the stream may jump by whole cycles (a client ran late) or go silent for a
// moment (the render thread ran late, counted as an underrun), then go on in order. Anything
// else, or any gap while the server missed nothing, is a fault of the engine.
void ExpectFrameForFrame(Capture& capture, int64 first, int32 block, int32 rate, int32 underruns,
	int64 seconds)
{
	const int64 captured = capture.Frames();
	const int32 xruns = capture.Client().Xruns();
	int64 compared = 0;
	int64 jumps = 0;
	int64 gaps = 0;
	int64 position = 0;
	for (int64 i = first; i < captured; i++, compared++) {
		float expected = SineSource::SampleAt(position, rate);
		if (capture.Left()[i] == expected && capture.Right()[i] == -expected) {
			position++;
			continue;
		}
		if (capture.Left()[i] == 0.0f && capture.Right()[i] == 0.0f) {
			int64 end = i;
			while (end < captured && end - i < block && capture.Left()[end] == 0.0f
				&& capture.Right()[end] == 0.0f)
				end++;
			gaps++;
			i = end - 1;
			continue;
		}
		int64 resumed = -1;
		for (int64 cycles = -8; cycles <= 8 && resumed < 0; cycles++) {
			int64 candidate = position + cycles * block;
			bool matches = candidate >= 0 && i + block <= captured;
			for (int64 k = 0; matches && k < block; k++)
				matches = capture.Left()[i + k] == SineSource::SampleAt(candidate + k, rate);
			if (matches)
				resumed = candidate;
		}
		if (resumed < 0) {
			ADD_FAILURE() << "frame " << position << ": " << capture.Left()[i] << " for "
						  << expected;
			break;
		}
		jumps++;
		position = resumed + 1;
	}
	if (xruns == 0) {
		EXPECT_EQ(underruns, 0);
		EXPECT_EQ(jumps + gaps, 0);
	} else {
		EXPECT_LE(jumps, xruns);
		EXPECT_LE(gaps, underruns + xruns);
		printf("The server missed %d cycles (%d underruns); the stream went on in order after "
			   "each.\n",
			(int)xruns, (int)underruns);
	}
	EXPECT_GE(compared, rate * (seconds - 1));
}

// What a slow render thread cannot change: the right channel mirrors the left, which holds the
// sine at its level and pitch wherever it sounds. Under the thread sanitizer a few periods in a
// run were seen unmirrored (at most 0.3% of the frames); a swapped or unnegated channel leaves
// none mirrored.
void ExpectTheSine(Capture& capture, int64 first, int32 rate)
{
	const int64 captured = capture.Frames();
	float peak = 0.0f;
	int64 sounding = 0;
	int64 rises = 0;
	int64 mirrored = 0;
	for (int64 i = first; i < captured; i++) {
		const float left = capture.Left()[i];
		mirrored += capture.Right()[i] == -left ? 1 : 0;
		peak = std::max(peak, std::fabs(left));
		if (left == 0.0f)
			continue;
		sounding++;
		if (i > first && capture.Left()[i - 1] < 0.0f && left >= 0.0f)
			rises++;
	}
	EXPECT_GE(mirrored, (captured - first) * 99 / 100);
	EXPECT_NEAR(peak, 0.5f, 0.01f);
	ASSERT_GT(sounding, rate);
	EXPECT_NEAR((double)rises * rate / (double)sounding, kFrequency, kFrequency * 0.02);
}

}  // namespace

TEST(JackOutputTest, SinePlaysFrameForFrameAndSurvivesABufferSizeChange)
{
	const char* server = TestServer();
	if (server == nullptr)
		GTEST_SKIP()
			<< "No JACK server: MELVANTA_TEST_JACK_SERVER is unset (tools/test.sh starts one).";
	setenv("JACK_DEFAULT_SERVER", server, 1);

	NoticeCounter notices;
	AudioRenderer engine;
	engine.InitAsio(&notices);
	ASSERT_TRUE(engine.IsAsioAvailable());
	ASSERT_STREQ(engine.ApiName(0), "JACK");
	ASSERT_STREQ(engine.ApiDeviceName(0, 0), server);
	ASSERT_EQ(engine.OpenDevice("JACK", server, 0, 0, 0, true), P_OK) << engine.LastError();
	const int32 rate = engine.SampleRate();
	const int32 block = engine.BlockFrames();
	EXPECT_EQ(rate, 48000);
	EXPECT_EQ(block, 256);

	// The command table on the server: its buffer size is the only one, its rate cannot be
	// changed from a client.
	AsioHost* host = engine.DriverHost();
	EXPECT_EQ(host->Command(kAsioBufferSize, 0, 1), 256);
	EXPECT_EQ(host->Command(kAsioBufferSize, 0, 2), 256);
	EXPECT_EQ(host->Command(kAsioBufferSize, 0, 3), 0);
	float driverRate = 0.0f;
	host->Command(kAsioSampleRate, 44100, 0);
	host->Command(kAsioSampleRate, 0, (intptr_t)&driverRate);
	EXPECT_EQ(driverRate, 48000.0f);
	int32 inputs = -1;
	int32 outputs = -1;
	EXPECT_EQ(host->Command(kAsioChannelCounts, (intptr_t)&inputs, (intptr_t)&outputs), 0);
	EXPECT_EQ(inputs, 2);  // the dummy backend's two capture and two playback ports
	EXPECT_EQ(outputs, 2);

	const int64 seconds = 4;
	// Kept to the end of the process, as the engine keeps its own client (closing a JACK client
	// cancels its thread, which the sanitizer runtimes do not survive reliably).
	static Capture* sCapture = new Capture(rate * (seconds + 2));
	Capture& capture = *sCapture;
	ASSERT_TRUE(capture.Open(server));
	char ports[2][32];
	engine.DriverHost()->Command(kAsioOutputChannelName, 0, (intptr_t)ports[0]);
	engine.DriverHost()->Command(kAsioOutputChannelName, 1, (intptr_t)ports[1]);
	ASSERT_EQ(capture.Client().Connect(ports[0], capture.Client().InputPortName(0)), 0) << ports[0];
	ASSERT_EQ(capture.Client().Connect(ports[1], capture.Client().InputPortName(1)), 0) << ports[1];

	// Settle, then start the sine with the statistics cleared.
	ASSERT_TRUE(WaitUntil([&] { return engine.RenderedBlocks() > 10; }));
	SineSource* sine = new SineSource(rate);
	engine.ResetStatistics();
	engine.AddSource(sine);
	ASSERT_TRUE(
		WaitUntil([&] { return capture.Frames() >= rate * seconds; }, (seconds + 10) * 1000));
	const int64 captured = capture.Frames();
	const int64 first = FirstSound(capture.Left(), captured);
	ASSERT_GE(first, 0) << "the capture is silent";
	if (kJudgeFrames) {
		EXPECT_EQ(engine.DroppedBlocks(), 0);
		ExpectFrameForFrame(capture, first, block, rate, engine.Underruns(), seconds);
	} else
		ExpectTheSine(capture, first, rate);
	// JACK's process thread (the capture's, and the engine's, which renders the blocks it plays
	// right there) runs under the real-time mark.
	EXPECT_FALSE(capture.RanUnmarked());
	EXPECT_FALSE(sine->RanUnmarked());

	// The server changes its buffer size while playing: the notice arrives, the engine re-opens
	// at the new length and plays on.
	PlatJackClient& sizer = capture.Client();
	ASSERT_EQ(sizer.RequestBufferSize(512), 0);
	EXPECT_TRUE(WaitUntil([&] { return notices.sizeChanges.load() >= 1; }));
	engine.ResetAsio(0, 0);
	EXPECT_EQ(engine.BlockFrames(), 512);
	EXPECT_EQ(engine.OutputApi(), kOutputApiDriver);
	int64 rendered = engine.RenderedBlocks();
	EXPECT_TRUE(WaitUntil([&] { return engine.RenderedBlocks() > rendered + 20; }));

	ASSERT_EQ(sizer.RequestBufferSize(256), 0);
	EXPECT_TRUE(WaitUntil([&] { return notices.sizeChanges.load() >= 2; }));
	engine.ResetAsio(0, 0);
	EXPECT_EQ(engine.BlockFrames(), 256);
	engine.CloseDevice();
	engine.ClearSources();
	delete sine;
}
