// The "Phrase Editor" page of the real program under the test X server, driven from outside as
// a user meets it: the page shown, its phrase added to the phrase browser (read back from the
// database the quit writes), a phrase recorded from a JACK MIDI port of the test's own and its
// preview heard on a JACK capture client.
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <X11/Xlib.h>

#include "app/AppDriver.h"
#include "platform/PlatJackMidi.h"
#include "support/Wait.h"

namespace {

std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

// Where the page's controls stand in the editor window at its first size (800 x 600), as the
// page's picture shows them.
struct Spot {
	int32_t x, y;
};
constexpr Spot kPhraseEditorTab = {145, 8};
constexpr Spot kAddToBrowser = {450, 517};
constexpr Spot kRecordButton = {193, 543};
constexpr Spot kPreviewButton = {62, 452};
// The recorded C of two beats, as the piano roll draws it.
constexpr Spot kRecordedNote = {150, 329};
// The selected note's tools, on their own line under the phrase's at this width.
constexpr int32_t kNoteToolsTop = 156, kNoteToolsBottom = 171;

// Pixels that differ between two pictures inside a rectangle.
int32_t Differences(const ScreenPicture& a, const ScreenPicture& b, int32_t left, int32_t top,
	int32_t right, int32_t bottom)
{
	int32_t count = 0;
	for (int32_t y = top; y < bottom; y++)
		for (int32_t x = left; x < right; x++)
			count += a.At(x, y) != b.At(x, y) ? 1 : 0;
	return count;
}

bool IsLight(uint32_t pixel)
{
	return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 200 && (pixel & 0xFF) > 200;
}

// The page's piano roll fills the middle of the window with light rows, where the other pages
// show the dark base colour.
bool ShowsThePage(const ScreenPicture& picture)
{
	return IsLight(picture.At(600, 300)) && IsLight(picture.At(400, 250))
		&& !IsLight(picture.At(600, 20));
}

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The record lines of the phrase database whose name matches.
std::vector<std::string> RecordsNamed(const std::string& database, const std::regex& name)
{
	std::vector<std::string> records;
	std::istringstream lines(database);
	std::string line;
	std::smatch match;
	static const std::regex kName("name=\"([^\"]*)\"");
	while (std::getline(lines, line)) {
		if (std::regex_search(line, match, kName) && std::regex_match(match[1].str(), name))
			records.push_back(line);
	}
	return records;
}

// The comma-separated integers of a key of a record line.
std::vector<int32_t> Values(const std::string& record, const char* key)
{
	std::vector<int32_t> values;
	const std::regex pattern(std::string(key) + "=([-0-9,]+);");
	std::smatch match;
	if (!std::regex_search(record, match, pattern))
		return values;
	std::istringstream list(match[1].str());
	std::string item;
	while (std::getline(list, item, ','))
		values.push_back(std::stoi(item));
	return values;
}

const std::regex kNewPhraseName("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} New Phrase");

class PhraseEditorX11 : public testing::Test {
protected:
	void Open(bool jack)
	{
		const std::string missing = AppDriver::MissingServices(jack);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
	}

	// Starts the program and shows the page (the start's greeting stays on the first page).
	AppWindow ShowPage()
	{
		AppDriver& driver = *fDriver;
		AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
		if (!window)
			return window;
		driver.Click(window, kPhraseEditorTab.x, kPhraseEditorTab.y);
		ScreenPicture page;
		if (!driver.WaitForPicture(window, ShowsThePage, 10000, &page)) {
			(void)page.WritePng(PicturePath("program-phrase-editor-missing.png"));
			return AppWindow();
		}
		return window;
	}

	// Closes the window and waits for the quit, which writes the databases.
	void Quit(const AppWindow& window)
	{
		fDriver->RequestClose(window);
		ASSERT_TRUE(fDriver->WaitForExit(20000)) << fDriver->StandardError();
		EXPECT_EQ(fDriver->ExitStatus(), 0) << fDriver->StandardError();
	}

	std::string PhraseDatabase() { return ReadFile(fDriver->UserFolder() + "/DB/Phrases.mvPHRS"); }

	std::unique_ptr<AppDriver> fDriver;
};

// The loudest sample the program's two outputs played in each JACK cycle.
class OutputLevel {
public:
	~OutputLevel()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
	}

	bool Connect(const char* server)
	{
		jack_status_t status;
		const std::string name = "melvanta-listen-" + std::to_string(getpid());
		fClient = jack_client_open(name.c_str(),
			(jack_options_t)(JackNoStartServer | JackServerName), &status, server);
		if (fClient == nullptr)
			return false;
		for (int32_t i = 0; i < 2; i++) {
			fPorts[i] = jack_port_register(fClient, i == 0 ? "in_1" : "in_2",
				JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
			if (fPorts[i] == nullptr)
				return false;
		}
		if (jack_set_process_callback(fClient, _Process, this) != 0 || jack_activate(fClient) != 0)
			return false;
		const char** outputs = jack_get_ports(fClient, "^Melvanta.*:out_[12]$",
			JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
		bool connected = false;
		for (int32_t i = 0; outputs != nullptr && outputs[i] != nullptr && i < 2; i++)
			connected = jack_connect(fClient, outputs[i], jack_port_name(fPorts[i])) == 0;
		jack_free(outputs);
		return connected;
	}

	// The loudest sample since the last call.
	float TakePeak() { return fPeak.exchange(0.0f); }

private:
	static int _Process(jack_nframes_t frames, void* argument)
	{
		OutputLevel* self = static_cast<OutputLevel*>(argument);
		float peak = 0.0f;
		for (jack_port_t* port : self->fPorts) {
			const float* samples = (const float*)jack_port_get_buffer(port, frames);
			for (jack_nframes_t i = 0; i < frames; i++)
				peak = std::max(peak, std::fabs(samples[i]));
		}
		float old = self->fPeak.load();
		while (peak > old && !self->fPeak.compare_exchange_weak(old, peak)) {
		}
		return 0;
	}

	jack_client_t* fClient = nullptr;
	jack_port_t* fPorts[2] = {nullptr, nullptr};
	std::atomic<float> fPeak{0.0f};
};

uint32_t NoteOn(int32_t key)
{
	return 0x90u | (uint32_t)key << 8 | 100u << 16;
}

uint32_t NoteOff(int32_t key)
{
	return 0x80u | (uint32_t)key << 8 | 64u << 16;
}

// The loudest sample over the milliseconds.
float PeakOver(OutputLevel* level, int32_t milliseconds)
{
	(void)level->TakePeak();
	std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
	return level->TakePeak();
}

}  // namespace

TEST_F(PhraseEditorX11, ThePageShowsAndAddsItsNewPhraseToTheBrowserWithItsTokensExpanded)
{
	Open(false);
	if (IsSkipped())
		return;
	AppDriver& driver = *fDriver;
	AppWindow window = ShowPage();
	ASSERT_TRUE(window) << driver.StandardError();
	ScreenPicture page = driver.Capture(window);
	EXPECT_TRUE(page.WritePng(PicturePath("program-phrase-editor.png")));
	// At this size the selected note's tools stand on a line of their own, over the roll.
	EXPECT_FALSE(IsLight(page.At(60, (kNoteToolsTop + kNoteToolsBottom) / 2)));

	driver.Click(window, kAddToBrowser.x, kAddToBrowser.y);

	// Made large, the window gives the note's tools room beside the phrase's: the roll rises
	// into their line, and shows its four beats at their widest.
	Display* display = XOpenDisplay(getenv("MELVANTA_TEST_DISPLAY"));
	ASSERT_NE(display, nullptr);
	XResizeWindow(display, (Window)window.id, 1280, 800);
	XSync(display, False);
	XCloseDisplay(display);
	ASSERT_TRUE(driver.WaitForTitle(window, "Melvanta", 1000));
	ScreenPicture large;
	AppWindow resized;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			resized = driver.Refresh(window);
			if (resized.width != 1280)
				return false;
			large = driver.Capture(resized);
			return IsLight(large.At(60, (kNoteToolsTop + kNoteToolsBottom) / 2))
				&& IsLight(large.At(800, 450));
		},
		10000))
		<< resized.x << "," << resized.y << " " << resized.width << "x" << resized.height;
	EXPECT_TRUE(large.WritePng(PicturePath("program-phrase-editor-large.png")));
	Quit(window);
	const std::vector<std::string> added = RecordsNamed(PhraseDatabase(), kNewPhraseName);
	ASSERT_EQ(added.size(), 1u);
	EXPECT_NE(added[0].find("length=1024;"), std::string::npos) << added[0];
	EXPECT_NE(added[0].find("group=Composer Name/4;"), std::string::npos) << added[0];
	EXPECT_TRUE(std::regex_search(added[0],
		std::regex("explanation=\"?Added \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}")))
		<< added[0];
}

TEST_F(PhraseEditorX11, APhrasePlayedIntoAJackMidiPortIsRecordedAndItsPreviewSounds)
{
	Open(true);
	if (IsSkipped())
		return;
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	AppDriver& driver = *fDriver;
	// The keyboard is there before the program starts: the program's first start listens to the
	// first MIDI output it finds.
	PlatJackMidi keyboard(("melvanta-keys-" + std::to_string(getpid())).c_str(), server);
	ASSERT_TRUE(keyboard.IsConnected());
	AppWindow window = ShowPage();
	ASSERT_TRUE(window) << driver.StandardError();
	std::unique_ptr<PlatMidiOutput> keys;
	char name[256];
	for (int32_t i = 0; i < keyboard.CountOutputs() && keys == nullptr; i++) {
		if (keyboard.OutputName(i, name, sizeof(name))
			&& std::regex_search(name, std::regex("^Melvanta.*:midi_in$")))
			keys.reset(keyboard.OpenOutput(i));
	}
	ASSERT_NE(keys, nullptr) << "the program's MIDI input port was not found";
	OutputLevel level;
	ASSERT_TRUE(level.Connect(server));

	driver.Click(window, kRecordButton.x, kRecordButton.y);
	// At 120 BPM: C from 0 to about 900 ms, E from about 500 ms on, played with the sleeps
	// between; the times kept are the sends' own, whatever the machine's load made of them.
	const double pressed = MonotonicMilliseconds();
	ASSERT_TRUE(keys->Send(NoteOn(60)));
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	const double second = MonotonicMilliseconds();
	ASSERT_TRUE(keys->Send(NoteOn(64)));
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	const double released = MonotonicMilliseconds();
	ASSERT_TRUE(keys->Send(NoteOff(60)));
	ASSERT_TRUE(keys->Send(NoteOff(64)));
	// The recording ends after three seconds of silence (which this sleep waits out); the notes
	// sounded while they were held.
	std::this_thread::sleep_for(std::chrono::milliseconds(4500));
	const float quiet = PeakOver(&level, 400);
	EXPECT_LT(quiet, 0.001f);

	// A click on the recorded C selects it: the note rows (kind, index, accent) come alive.
	const ScreenPicture before = driver.Capture(window);
	driver.Click(window, kRecordedNote.x, kRecordedNote.y);
	ScreenPicture selected;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			return Differences(before, p, 30, kNoteToolsTop, 570, kNoteToolsBottom) > 40;
		},
		5000, &selected));
	(void)selected.WritePng(PicturePath("program-phrase-editor-note.png"));
	// The selected note's own sound dies away before the preview.
	EXPECT_TRUE(WaitUntil([&] { return PeakOver(&level, 100) < 0.001f; }));

	driver.Click(window, kPreviewButton.x, kPreviewButton.y);
	float heard = 0.0f;
	for (int32_t i = 0; i < 30 && heard < 0.01f; i++)
		heard = std::max(heard, PeakOver(&level, 100));
	EXPECT_GT(heard, 0.01f) << "the preview was not heard";
	(void)driver.Capture(window).WritePng(PicturePath("program-phrase-editor-recorded.png"));
	// The preview of two beats ends by itself, and its notes fade.
	EXPECT_TRUE(WaitUntil([&] { return PeakOver(&level, 300) < 0.001f; }));

	driver.Click(window, kAddToBrowser.x, kAddToBrowser.y);
	Quit(window);
	const std::vector<std::string> added = RecordsNamed(PhraseDatabase(), kNewPhraseName);
	ASSERT_EQ(added.size(), 1u);
	const std::vector<int32_t> starts = Values(added[0], "_startbeat");
	const std::vector<int32_t> lengths = Values(added[0], "_notelength");
	const std::vector<int32_t> keysPlayed = Values(added[0], "_noteindex");
	ASSERT_EQ(starts.size(), 2u) << added[0];
	ASSERT_EQ(lengths.size(), 2u) << added[0];
	EXPECT_EQ(keysPlayed, (std::vector<int32_t>{60, 64}));
	// 256 ticks a beat, two beats a second; the JACK cycles (about 5 ms) put each time a
	// little off.
	auto ticks = [](double milliseconds) { return (int32_t)(milliseconds * 0.512); };
	constexpr int32_t kSlack = 8;
	EXPECT_EQ(starts[0], 0);
	EXPECT_NEAR(starts[1], ticks(second - pressed), kSlack);
	EXPECT_NEAR(lengths[0], ticks(released - pressed), kSlack);
	EXPECT_NEAR(lengths[1], ticks(released - second), kSlack);
	EXPECT_NE(added[0].find("length=512;"), std::string::npos) << added[0];
	EXPECT_EQ(Values(added[0], "_noteflags"), (std::vector<int32_t>{16400, 16400}));
}
