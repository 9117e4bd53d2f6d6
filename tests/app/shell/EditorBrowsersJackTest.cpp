// A phrase preview of the started editor, heard on the test services' JACK server: the phrase
// browser opened by its button's message, a phrase picked in its list, its preview played on the
// chord preview instrument (the General MIDI piano) and captured by a client of the server's own;
// the second press stops it and the sound dies away.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/browser/DatabaseView.h"
#include "app/browser/UIPhraseDBLayer.h"
#include "framework/PContext.h"
#include "generators/PhraseDB.h"
#include "platform/PlatJackAudio.h"
#include "playback/AsioHost.h"
#include "playback/AudioRenderer.h"
#include "support/Wait.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/controls/UIButton.h"

#include "ShellTestSupport.h"

namespace {

// Copies the server's first channel from where it is connected.
class Capture {
public:
	explicit Capture(int64 frames) : fLeft(new float[(size_t)frames]()), fCapacity(frames) {}
	bool Open(const char* server)
	{
		return fClient.Open("MelvantaPreviewCapture", server, _Process, nullptr, this) == 0
			&& fClient.RegisterPorts(1, 0) == 0 && fClient.Activate(false) == 0;
	}
	PlatJackClient& Client() { return fClient; }
	int64 Frames() const { return fWritten.load(); }
	// The root mean square of the frames from..to.
	double Level(int64 from, int64 to) const
	{
		to = std::min(to, Frames());
		double sum = 0;
		for (int64 i = from; i < to; i++)
			sum += (double)fLeft[(size_t)i] * fLeft[(size_t)i];
		return to > from ? std::sqrt(sum / (double)(to - from)) : 0;
	}

private:
	static void _Process(void* cookie, uint32_t frames)
	{
		Capture* self = static_cast<Capture*>(cookie);
		const float* input = self->fClient.InputBuffer(0, frames);
		const int64 at = self->fWritten.load();
		const int64 count = std::min<int64>(frames, self->fCapacity - at);
		if (input == nullptr || count <= 0)
			return;
		memcpy(self->fLeft.get() + at, input, (size_t)count * sizeof(float));
		self->fWritten.store(at + count);
	}

	std::unique_ptr<float[]> fLeft;
	int64 fCapacity;
	std::atomic<int64> fWritten{0};
	// Last, so that it is closed before the buffer goes.
	PlatJackClient fClient;
};

// Runs work on the editor window's looper thread, holding its lock, and waits for it.
void OnLooper(UIWindow* window, std::function<void()> work)
{
	auto* job = new std::function<void()>(std::move(work));
	PMessage message(FourCC('j', 'o', 'b', '!'));
	message.SetCallback(
		[](void* cookie, PMessage*) {
			auto* run = static_cast<std::function<void()>*>(cookie);
			(*run)();
			delete run;
			return true;
		},
		job);
	ASSERT_EQ(window->PostMessage(&message), P_OK);
	PMessage reply;
	(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
}

}  // namespace

TEST(EditorBrowsersJack, APhrasePreviewSoundsOnThePreviewInstrumentAndStopsOnTheSecondPress)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "no JACK server in MELVANTA_TEST_JACK_SERVER";
	HeadlessProgram program;
	// The engine's JACK driver plays on the server JACK_DEFAULT_SERVER names.
	setenv("JACK_DEFAULT_SERVER", server, 1);
	ASSERT_TRUE(program.SetUp());
	App::Settings()->SetString("hostapi", "JACK", true);
	App::Settings()->SetString("audiodevice", server, true);
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	AudioRenderer* engine = editor->AudioEngine();
	ASSERT_EQ(engine->OutputApi(), kOutputApiDriver) << engine->LastError();

	const int32 rate = engine->SampleRate();
	Capture capture((int64)rate * 20);
	ASSERT_TRUE(capture.Open(server));
	char port[32] = "";
	engine->DriverHost()->Command(kAsioOutputChannelName, 0, (intptr_t)port);
	ASSERT_EQ(capture.Client().Connect(port, capture.Client().InputPortName(0)), 0) << port;

	PMessage open(FourCC('d', 'b', '!', 'P'));
	open.AddInt32("buttons", 1);
	ASSERT_EQ(editor->Window()->PostMessage(&open), P_OK);
	auto* phrases =
		dynamic_cast<UIPhraseDBLayer*>(editor->RootContext()->FindChildByName("PhraseDB"));
	ASSERT_NE(phrases, nullptr);
	// Opened on the window's looper, and looked at there.
	ASSERT_TRUE(WaitUntil(
		[&] {
			bool shown = false;
			OnLooper(editor->Window(), [&] { shown = phrases->IsOpen(); });
			return shown;
		},
		5000));
	UIList* list = phrases->BrowserView()->recordList;
	OnLooper(editor->Window(), [&] {
		for (int32 i = 0; i < list->CountItems(); i++) {
			const DBRecord* record = static_cast<const DBRecord*>(list->ItemAt(i)->Data());
			if (record != nullptr && strcmp(record->fName, "Rising Triad") == 0)
				list->HandleItemMouseDown(list->ItemAt(i), false, true);
		}
	});
	UIButton* preview = phrases->PreviewButton();
	ASSERT_TRUE(preview->IsEnabled());

	// Silence before; the triad sounds while the preview plays.
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() > rate / 2; }, 5000));
	const int64 start = capture.Frames();
	const double before = capture.Level(start - rate / 4, start);
	OnLooper(editor->Window(), [&] {
		{
			// The press as the window thread makes it, which the looper sees under the tree lock.
			UIHierarchyLocker locker(editor->Window());
			preview->SetValue(1);
		}
		PMessage press(kPhrasePreview);
		(void)phrases->MessageReceived(&press);
	});
	ASSERT_TRUE(phrases->PreviewPlayer().IsPlaying());
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() > start + rate; }, 5000));
	const double playing = capture.Level(start, start + rate);
	EXPECT_GT(playing, 10 * before + 1e-3) << "before " << before << ", playing " << playing;

	// The second press stops it; the button comes back up, the sound dies away.
	OnLooper(editor->Window(), [&] {
		PMessage press(kPhrasePreview);
		(void)phrases->MessageReceived(&press);
	});
	EXPECT_FALSE(phrases->PreviewPlayer().IsPlaying());
	const int64 stopped = capture.Frames();
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() > stopped + 3 * rate; }, 8000));
	const double after = capture.Level(stopped + 2 * rate, stopped + 3 * rate);
	EXPECT_LT(after, playing / 100) << "playing " << playing << ", after " << after;
	std::printf("levels (RMS): before %.6f, playing %.6f, 2 s after the stop %.6f\n", before,
		playing, after);
	EXPECT_TRUE(WaitUntil(
		[&] {
			PMessage reply;
			(void)editor->Window()->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
			return preview->Value() == 0;
		},
		3000));
	capture.Client().Close();
	EXPECT_TRUE(program.Quit());
	setenv("JACK_DEFAULT_SERVER", "melvanta-test-no-server", 1);
}
