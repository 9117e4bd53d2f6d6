// The driver layer against a fake driver: its command table, buffer-size negotiation, channel
// selection, the buffer switch, driver messages and notices, and the sample conversions.
#include "playback/AsioHost.h"

#include <atomic>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "playback/AsioSampleConversion.h"

#include "EngineTestSupport.h"
#include "FakeAsioDriver.h"

namespace {

// The fixture's tests drive an AsioHost through its numbered commands, with a fake driver shaped
// by fSetup behind it. Audio runs from the driver's Switch through the host into Process, which
// records what it was given in a ProcessLog. Notices go to a NoticeLooper, whose counters the
// tests poll with WaitUntil because messages arrive asynchronously. Each of these tests calls Init
// before its first command. The last two tests call the sample conversions directly on small byte
// buffers.
struct ProcessLog {
	std::atomic<int32> calls{0};
	std::atomic<int32> frames{0};
	std::atomic<int64> lastPosition{0};
	int32 outputs = 0;
};

void Process(void* cookie, float**, float** outputs, int32, int32 outputCount, int32 frames,
	int64 position)
{
	ProcessLog* log = (ProcessLog*)cookie;
	// Channel 0 gets 1.0 and the others -1.0, so a test can tell from the samples which channel it
	// reads.
	for (int32 channel = 0; channel < outputCount; channel++) {
		for (int32 i = 0; i < frames; i++)
			outputs[channel][i] = channel == 0 ? 1.0f : -1.0f;
	}
	log->outputs = outputCount;
	log->frames = frames;
	log->lastPosition = position;
	// Raised last: whoever sees the new count also sees the other fields of this call, including
	// outputs, which is not atomic.
	log->calls++;
}

// A looper that counts the messages of each what code it receives.
class NoticeLooper : public PLooper {
public:
	NoticeLooper() : PLooper("notices")
	{
		// One handler takes every message code and is in place before the looper runs.
		AddHandler(P_ANY_WHAT, _Handle, this);
		Run();
	}
	~NoticeLooper() override { Quit(); }
	int32 Count(uint32 what)
	{
		switch (what) {
			case 2011:
				return fResets.load();
			case 2012:
				return fSizes.load();
			case 2013:
				return fRates.load();
			case FourCC('A', 'l', 'r', 't'):
				return fAlerts.load();
		}
		return 0;
	}
	std::string LastAlert()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fAlert;
	}

private:
	static bool _Handle(void* cookie, PMessage* message)
	{
		NoticeLooper* self = (NoticeLooper*)cookie;
		switch (message->what) {
			case 2011:
				self->fResets++;
				break;
			case 2012:
				self->fSizes++;
				break;
			case 2013:
				self->fRates++;
				break;
			case FourCC('A', 'l', 'r', 't'): {
				std::lock_guard<std::mutex> guard(self->fMutex);
				const char* text = message->GetString("msg", 0);
				const char* title = message->GetString("title", 0);
				// Text and title are joined as "text|title"; a missing one becomes an empty
				// string.
				self->fAlert = std::string(text != nullptr ? text : "") + "|"
					+ (title != nullptr ? title : "");
				// Counted only after fAlert is stored, so a test that has waited for the count
				// reads the matching text from LastAlert.
				self->fAlerts++;
				break;
			}
		}
		return true;
	}
	std::atomic<int32> fResets{0};
	std::atomic<int32> fSizes{0};
	std::atomic<int32> fRates{0};
	std::atomic<int32> fAlerts{0};
	std::mutex fMutex;
	std::string fAlert;
};

class AsioHostTest : public testing::Test {
protected:
	void Init()
	{
		// The host gets the address of fSetup, so a test sets its flags before calling Init. Tests
		// that loop shut the host down before calling Init again.
		fHost.SetDriverListFactory(FakeDriverList::Make, &fSetup);
		fHost.Command(kAsioInit, (intptr_t)&fTarget, (intptr_t)&fNotices);
	}

	FakeDriverSetup fSetup;
	ProcessLog fLog;
	AsioProcessTarget fTarget{Process, &fLog};
	NoticeLooper fNotices;
	// Declared last and so destroyed first, while the target, log and looper whose addresses it
	// was given still exist.
	AsioHost fHost;
};

}  // namespace

TEST_F(AsioHostTest, WantedBufferSizeIsKeptOnlyWhenTheDriverAllowsIt)
{
	// The driver allows 64 to 2048 frames. With a granularity of 64, 256 is kept, while 250 is off
	// the step and 4096 is over the maximum, so both end up at 512. With -1 even 256 gives way to
	// 512. Both limits themselves are accepted.
	struct Case {
		int32 wanted;
		int32 granularity;
		int32 used;
	} cases[] = {{256, 64, 256}, {250, 64, 512}, {256, -1, 512}, {64, 64, 64}, {2048, 64, 2048},
		{4096, 64, 512}};
	for (const Case& c : cases) {
		fSetup.granularity = c.granularity;
		Init();
		fHost.Command(kAsioBufferSize, c.wanted, 0);
		ASSERT_EQ(fHost.Command(kAsioOpenDriver, 0), 0);
		// With a zero size the last argument picks what is read: 0 the size in use, 1 the minimum,
		// 2 the maximum, 3 the granularity.
		EXPECT_EQ(fHost.Command(kAsioBufferSize, 0, 0), c.used) << c.wanted << " " << c.granularity;
		EXPECT_EQ(fHost.Command(kAsioBufferSize, 0, 1), 64);
		EXPECT_EQ(fHost.Command(kAsioBufferSize, 0, 2), 2048);
		EXPECT_EQ(fHost.Command(kAsioBufferSize, 0, 3), c.granularity);
		fHost.Command(kAsioCloseDriver);
		fHost.Command(kAsioShutDown);
	}
}

TEST_F(AsioHostTest, ChannelMasksSelectTheOutputs)
{
	Init();
	// 12 is binary 1100, which selects outputs 2 and 3 counted from zero and no inputs.
	fHost.Command(kAsioChannelMasks, 0, 12);
	EXPECT_EQ(fHost.WantedInputs(), 0);
	EXPECT_EQ(fHost.WantedOutputs(), 2);
	ASSERT_EQ(fHost.Command(kAsioOpenDriver, 0), 0);
	FakeAsioDriver* driver = FakeDriverList::sLastDriver;
	ASSERT_NE(driver, nullptr);
	ASSERT_EQ(driver->Infos().size(), 2u);
	EXPECT_EQ(driver->Infos()[0].channelNum, 2);
	EXPECT_EQ(driver->Infos()[1].channelNum, 3);

	int32 inputs = -1;
	int32 outputs = -1;
	// These are all the channels the driver has, not the two selected.
	EXPECT_EQ(fHost.Command(kAsioChannelCounts, (intptr_t)&inputs, (intptr_t)&outputs), 0);
	EXPECT_EQ(inputs, 2);
	EXPECT_EQ(outputs, 4);
	char name[32];
	fHost.Command(kAsioOutputChannelName, 3, (intptr_t)name);
	EXPECT_STREQ(name, "Out 4");

	// A pair beyond the driver's outputs cannot be created.
	fHost.Command(kAsioCloseDriver);
	// Bits 8 and 9 ask for outputs the driver, with four, does not have. Opening still returns 0;
	// the failure shows only in the alert.
	fHost.Command(kAsioChannelMasks, 0, 3u << 8);
	EXPECT_EQ(fHost.Command(kAsioOpenDriver, 0), 0);
	ASSERT_TRUE(WaitUntil([&] { return fNotices.Count(FourCC('A', 'l', 'r', 't')) == 1; }));
	EXPECT_EQ(fNotices.LastAlert(), "Failed to create buffers|ASIO Error");
}

TEST_F(AsioHostTest, CommandTableAnswers)
{
	Init();
	char name[kAsioDriverNameSize];
	EXPECT_EQ(fHost.Command(kAsioDriverCount), 1);
	EXPECT_EQ(fHost.Command(kAsioDriverName, 0, (intptr_t)name), 0);
	EXPECT_STREQ(name, "Fake Driver 0");
	// An index past the end fails but still fills in a readable name.
	EXPECT_EQ(fHost.Command(kAsioDriverName, 1, (intptr_t)name), -1);
	EXPECT_STREQ(name, "Out Of Range");

	float rate = -1.0f;
	// A rate with no pointer is a request; zero with a pointer reads the request back. This works
	// with no driver open, until kAsioClearRequests resets it to 0.
	fHost.Command(kAsioSampleRate, 44100, 0);
	EXPECT_EQ(fHost.Command(kAsioSampleRate, 0, (intptr_t)&rate), 0);
	EXPECT_EQ(rate, 44100.0f);
	fHost.Command(kAsioClearRequests);
	fHost.Command(kAsioSampleRate, 0, (intptr_t)&rate);
	EXPECT_EQ(rate, 0.0f);
	EXPECT_EQ(fHost.Command(kAsioBufferSize, 0, 0), 0);

	EXPECT_EQ(fHost.Command(18), 0);
	EXPECT_EQ(fHost.Command(-1), 0);
	// Starting at 9 shows that the failing call still overwrites the counts.
	int32 inputs = 9;
	int32 outputs = 9;
	EXPECT_EQ(fHost.Command(kAsioChannelCounts, (intptr_t)&inputs, (intptr_t)&outputs), -1);
	EXPECT_EQ(inputs + outputs, 0);

	// Without a driver: closing does nothing, the control panel tells.
	fHost.Command(kAsioCloseDriver);
	EXPECT_FALSE(fHost.IsLoaded());
	EXPECT_EQ(fHost.Command(kAsioControlPanel), 0);
	ASSERT_TRUE(WaitUntil([&] { return fNotices.Count(FourCC('A', 'l', 'r', 't')) == 1; }));
	EXPECT_EQ(fNotices.LastAlert(), "Driver is not active|ASIO Control Panel");
}

TEST_F(AsioHostTest, DriverThatFailsToLoadOrInitialiseLeavesNothingLoaded)
{
	for (int32 mode = 0; mode < 2; mode++) {
		// One fault per pass: loading fails first, then initialising. Both must leave the host in
		// the same unloaded state.
		fSetup.loadFails = mode == 0;
		fSetup.initFails = mode == 1;
		Init();
		EXPECT_EQ(fHost.Command(kAsioOpenDriver, 0), -1);
		EXPECT_FALSE(fHost.IsLoaded());
		EXPECT_FALSE(fHost.IsReady());
		EXPECT_EQ(fHost.DriverIndex(), -1);
		EXPECT_STRNE(fHost.LastError(), "");
		fHost.Command(kAsioShutDown);
	}
}

TEST_F(AsioHostTest, BufferSwitchReachesTheProcessFunctionOnlyWhileStreaming)
{
	Init();
	fHost.Command(kAsioBufferSize, 128, 0);
	ASSERT_EQ(fHost.Command(kAsioOpenDriver, 0), 0);
	FakeAsioDriver* driver = FakeDriverList::sLastDriver;
	driver->Switch(0);
	EXPECT_EQ(fLog.calls.load(), 0);  // opened, not streaming

	fHost.Command(kAsioStream);
	driver->Switch(0);
	driver->Switch(1);
	EXPECT_EQ(fLog.calls.load(), 2);
	EXPECT_EQ(fLog.frames.load(), 128);
	EXPECT_EQ(fLog.outputs, 2);
	EXPECT_EQ(fLog.lastPosition.load(), 0);  // −128, then 0
	float left[128];
	memcpy(left, driver->OutputBytes(0, 1), sizeof(left));
	// The last frame of the buffer, so the whole half was filled. 1.0 is what Process writes to
	// channel 0.
	EXPECT_EQ(left[127], 1.0f);

	// Without direct processing the host's own thread processes the half.
	driver->Switch(0, false);
	// Another thread makes this call, so the test has to wait; the direct switches above had
	// finished when Switch returned.
	EXPECT_TRUE(WaitUntil([&] { return fLog.calls.load() == 3; }));

	fHost.Command(kAsioStopStream);
	driver->Switch(0);
	EXPECT_EQ(fLog.calls.load(), 3);
	fHost.Command(kAsioCloseDriver);
	EXPECT_FALSE(fHost.IsLoaded());
}

TEST_F(AsioHostTest, DriverMessagesAreAnsweredAndNoticesPosted)
{
	Init();
	// For kAsioSelectorSupported, value holds the selector being asked about: a reset request is
	// supported, time code is not. The engine version is 2 whatever value is passed, and the
	// unknown selector 42 gets 0.
	struct Case {
		int32 selector;
		int32 value;
		int32 answer;
	} cases[] = {{kAsioSelectorSupported, kAsioSupportsTimeCode, 0},
		{kAsioSelectorSupported, kAsioResetRequest, 1}, {kAsioSelectorSupported, 1, 0},
		{kAsioEngineVersion, 99, 2}, {kAsioResyncRequest, 0, 1}, {kAsioSupportsTimeCode, 0, 0},
		{42, 0, 0}};
	for (const Case& c : cases)
		EXPECT_EQ(fHost.AsioMessage(c.selector, c.value, nullptr, nullptr), c.answer) << c.selector;

	// These three calls post one notice each: 2011 for the reset, 2012 for the buffer size and
	// 2013 for the sample rate.
	EXPECT_EQ(fHost.AsioMessage(kAsioResetRequest, 0, nullptr, nullptr), 1);
	EXPECT_EQ(fHost.AsioMessage(kAsioBufferSizeChange, 256, nullptr, nullptr), 1);
	fHost.SampleRateDidChange(44100.0);
	EXPECT_TRUE(WaitUntil([&] {
		return fNotices.Count(2011) == 1 && fNotices.Count(2012) == 1 && fNotices.Count(2013) == 1;
	}));
}

TEST(AsioSampleConversionTest, OutputsClampBeforeIntegerConversion)
{
	// Full scale is symmetric: -1.0 in 24 bits is 01 00 80, or -8388607, and -2.0 in 16 bits
	// clamps to 01 80, or -32767. The 32-bit MSB and 64-bit float types produce zero bytes even
	// for 0.5.
	struct Case {
		int32 type;
		float sample;
		std::vector<uint8> bytes;
	} cases[] = {
		{kAsioInt24LSB, 1.0f, {0xFF, 0xFF, 0x7F}},
		{kAsioInt24LSB, -1.0f, {0x01, 0x00, 0x80}},
		{kAsioInt24LSB, 1.1f, {0xFF, 0xFF, 0x7F}},
		{kAsioInt16LSB, 1.0f, {0xFF, 0x7F}},
		{kAsioInt16LSB, -2.0f, {0x01, 0x80}},
		{kAsioInt32LSB, 1.5f, {0xFF, 0xFF, 0xFF, 0x7F}},
		{kAsioInt32MSB, 0.5f, {0, 0, 0, 0}},
		{kAsioFloat64LSB, 0.5f, {0, 0, 0, 0, 0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		uint8 out[8];
		// The filler makes expected zeros meaningful: they must have been written, not left over.
		memset(out, 0xAA, sizeof(out));
		FloatToAsioOutput(c.type, &c.sample, out, 1);
		EXPECT_EQ(std::vector<uint8>(out, out + c.bytes.size()), c.bytes)
			<< c.type << " " << c.sample;
	}
	// An unknown type leaves the buffer alone.
	uint8 untouched[4] = {1, 2, 3, 4};
	float one = 1.0f;
	FloatToAsioOutput(99, &one, untouched, 1);
	EXPECT_EQ(untouched[0], 1);
}

TEST(AsioSampleConversionTest, InputsBecomeFloats)
{
	// Inputs are divided by a power of two: 0x4000 is 16384, and 16384 / 32768 is 0.5. The 24-bit
	// 0xC00000 must be sign-extended to -4194304, which over 8388608 gives -0.5.
	uint8 int16Half[2] = {0x00, 0x40};
	uint8 int24Half[3] = {0x00, 0x00, 0xC0};
	float out = 9.0f;
	AsioInputToFloat(kAsioInt16LSB, int16Half, &out, 1);
	EXPECT_FLOAT_EQ(out, 0.5f);
	AsioInputToFloat(kAsioInt24LSB, int24Half, &out, 1);
	EXPECT_FLOAT_EQ(out, -0.5f);
	AsioInputToFloat(kAsioInt32MSB, int24Half, &out, 1);
	// The variable held -0.5 before, so the zero was written by the call.
	EXPECT_EQ(out, 0.0f);
}
