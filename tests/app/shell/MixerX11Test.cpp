// The real program's "Mixer" page under the test X server, sounding through the test JACK
// server: notes played into its MIDI input from a JACK keyboard of the test's own light the
// meters, which fall back to empty once the sound has ended (also when it ended while another
// page showed), and the master slider changes the level a JACK capture of the program's outputs
// hears.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "app/AppDriver.h"
#include "app/controls/UISliderControl.h"
#include "platform/PlatJackAudio.h"
#include "platform/PlatJackMidi.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIAudioPeakView.h"

#include "MixerOnScreen.h"
#include "ProgramKeyboard.h"
#include "SoundTestSupport.h"

namespace {

// A JACK client of the test's own that keeps the loudest sample its two inputs received since
// the last Reset.
class LevelCapture {
public:
	bool Open(const char* server, const std::string& name)
	{
		return fClient.Open(name.c_str(), server, _Process, nullptr, this) == 0
			&& fClient.RegisterPorts(2, 0) == 0 && fClient.Activate(false) == 0;
	}
	PlatJackClient& Client() { return fClient; }
	void Reset() { fPeak.store(0.0f); }
	float Peak() const { return fPeak.load(); }

private:
	static void _Process(void* cookie, uint32_t frames)
	{
		LevelCapture* self = (LevelCapture*)cookie;
		float peak = self->fPeak.load();
		for (int32 channel = 0; channel < 2; channel++) {
			const float* samples = self->fClient.InputBuffer(channel, frames);
			for (uint32_t i = 0; samples != nullptr && i < frames; i++)
				peak = std::max(peak, std::fabs(samples[i]));
		}
		self->fPeak.store(peak);
	}

	std::atomic<float> fPeak{0.0f};
	// Last, so that it closes first: its process callback writes the peak above.
	PlatJackClient fClient;
};

// The audio output ports of the program's engine client ("Melvanta" or a renamed one).
std::vector<std::string> ProgramOutputs(const char* server)
{
	std::vector<std::string> ports;
	jack_status_t status;
	jack_client_t* client = jack_client_open(("melvanta-probe-" + std::to_string(getpid())).c_str(),
		(jack_options_t)(JackNoStartServer | JackServerName), &status, server);
	if (client == nullptr)
		return ports;
	const char** names =
		jack_get_ports(client, "^Melvanta[^:]*:out_", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
	for (int32 i = 0; names != nullptr && names[i] != nullptr; i++)
		ports.push_back(names[i]);
	jack_free(names);
	jack_client_close(client);
	return ports;
}

// Pixels of the picture inside the rectangle that differ from another picture's.
int32 ChangedPixels(const ScreenPicture& a, const ScreenPicture& b, PRect rect)
{
	int32 changed = 0;
	for (int32 y = (int32)rect.top; y < (int32)rect.bottom; y++) {
		for (int32 x = (int32)rect.left; x < (int32)rect.right; x++)
			changed += a.At(x, y) != b.At(x, y) ? 1 : 0;
	}
	return changed;
}

class MixerX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(true);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fServer = getenv("MELVANTA_TEST_JACK_SERVER");
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
	}

	const char* fServer = nullptr;
	std::unique_ptr<AppDriver> fDriver;
};

}  // namespace

TEST_F(MixerX11, TheMetersFollowTheSoundAndTheMasterSliderSetsTheLevelHeard)
{
	MixerGeometry geometry;
	ASSERT_TRUE(MeasureMixer(&geometry));

	// The keyboard exists before the program starts, which opens it by the stored name.
	const std::string pid = std::to_string(getpid());
	PlatJackMidi keyboard(("melvanta-mixer-keys-" + pid).c_str(), fServer);
	ASSERT_TRUE(keyboard.IsConnected());
	AppDriver& driver = *fDriver;
	ASSERT_NO_FATAL_FAILURE(WriteKeyboardSettings(driver.UserFolder(), keyboard));
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();

	std::unique_ptr<PlatMidiOutput> keys = OpenProgramInput(keyboard);
	ASSERT_NE(keys, nullptr);
	LevelCapture capture;
	ASSERT_TRUE(capture.Open(fServer, "melvanta-mixer-capture-" + pid));
	const std::vector<std::string> outputs = ProgramOutputs(fServer);
	ASSERT_EQ(outputs.size(), 2u);
	for (int32 i = 0; i < 2; i++)
		ASSERT_EQ(capture.Client().Connect(outputs[i].c_str(), capture.Client().InputPortName(i)),
			0);

	driver.Click(window, (int32_t)geometry.tab.x, (int32_t)geometry.tab.y);
	// The page shows when the meter's frame is drawn; a silent meter does not change.
	ScreenPicture silent;
	const bool shown = driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			// The bars' black ground.
			return picture.At((int32_t)(geometry.meter.left + geometry.meter.right) / 2,
					   (int32_t)geometry.meter.top + 3)
				== 0x000000;
		},
		10000, &silent);
	EXPECT_TRUE(silent.WritePng(std::string(MELVANTA_BUILD_DIR) + "/mixer-silent.png"));
	ASSERT_TRUE(shown) << geometry.tab.x << "," << geometry.tab.y << " meter "
					   << geometry.meter.left << "," << geometry.meter.top;

	// A chord held: the master meter lights and JACK hears it.
	const auto play = [&](bool on) {
		for (uint32 key : {60u, 64u, 67u})
			ASSERT_TRUE(keys->Send(ShortMessage(on ? 0x90 : 0x80, key, on ? 120 : 0)));
	};
	play(true);
	ScreenPicture sounding;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			return ChangedPixels(silent, picture, geometry.meter) > 100;
		},
		5000, &sounding));
	EXPECT_TRUE(sounding.WritePng(std::string(MELVANTA_BUILD_DIR) + "/mixer-sounding.png"));
	// The level of the chord's sustain: from a fifth of a second after the keys, for 0.3 s.
	const auto sustain = [&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		capture.Reset();
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		return capture.Peak();
	};
	const float full = sustain();
	play(false);
	EXPECT_GT(full, 0.02f);
	// Once the chord has died away the bars and their hold marks fall back to empty.
	const auto restsEmpty = [&](const char* name) {
		ScreenPicture last;
		const bool empty = driver.WaitForPicture(
			window,
			[&](const ScreenPicture& picture) {
				return ChangedPixels(silent, picture, geometry.meter) == 0;
			},
			10000, &last);
		if (!empty)
			(void)last.WritePng(std::string(MELVANTA_BUILD_DIR) + "/mixer-" + name + ".png");
		return empty;
	};
	EXPECT_TRUE(restsEmpty("after-sound")) << "the meter holds a level with nothing sounding";
	// A chord that sounded and died away while another page showed leaves the meter empty when
	// the page comes back.
	driver.Click(window, 50, 8);
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	play(true);
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	play(false);
	std::this_thread::sleep_for(std::chrono::milliseconds(3000));
	driver.Click(window, (int32_t)geometry.tab.x, (int32_t)geometry.tab.y);
	EXPECT_TRUE(restsEmpty("after-hidden-sound"))
		<< "the meter shows a level that sounded while the page was hidden";

	// The master slider pressed at a tenth of its bar: a gain of 0.2 is heard.
	const float inner = geometry.slider.Width() - 2;
	driver.Click(window, (int32_t)(geometry.slider.left + 1 + 0.1f * inner),
		(int32_t)geometry.slider.top + 10);
	play(true);
	const float lowered = sustain();
	play(false);
	EXPECT_GT(lowered, 0.0f);
	EXPECT_LT(lowered, 0.4f * full) << full;
	EXPECT_GT(lowered, 0.05f * full) << full;
	EXPECT_TRUE(
		driver.Capture(window).WritePng(std::string(MELVANTA_BUILD_DIR) + "/mixer-lowered.png"));

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
}
