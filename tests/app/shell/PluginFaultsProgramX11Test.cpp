// Plug-ins that fail the way real ones do, each alone in the user's ~/.vst, in the real program:
// chosen for the song's first track beside a SoundFont track, played, its editor opened, the song
// saved and opened again. The program lives through each, the SoundFont track is heard
// throughout, the status line and the log name the plug-in and what it did, the saved song keeps
// the plug-in choice, and the quit ends within five seconds.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewProgramSupport.h"
#include "music/RecordFile.h"
#include "support/JackCapture.h"

#include "PluginProgramSupport.h"
#include "ProgramCommandRow.h"

namespace {

namespace fs = std::filesystem;

struct FaultPlugin {
	const char* file;
	const char* told;
	// The failure comes only once its editor has been opened.
	bool opensEditor;
	// The plug-in spins in its audio call: the watchdog must end the call.
	bool hangs = false;

	std::string Stem() const { return fs::path(file).stem().string(); }
};

void PrintTo(const FaultPlugin& plugin, std::ostream* out)
{
	*out << plugin.file;
}

// Built by the playback tests' plug-in folder; their effect names say what they do.
const FaultPlugin kFaultPlugins[] = {
	{"melvanta_fault_process.so", "Crash In Process crashed in its audio call", false},
	{"melvanta_fault_first_note.so", "Crash On First Note crashed in its audio call", false},
	{"melvanta_fault_resume.so", "Abort In Resume aborted in its resume or suspend call", false},
	{"melvanta_fault_hang.so", "Hang In Process stopped responding in its audio call", false, true},
	{"melvanta_fault_get_chunk.so", "Crash In State crashed in its state call", false},
	{"melvanta_fault_set_parameter.so", "Crash In Parameter crashed in a parameter call", false},
	{"melvanta_fault_edit_idle.so", "Crash In Editor Idle crashed in its editor", true},
};

// The thread sanitizer holds a signal back until the thread it is for calls into the library,
// which a plug-in spinning in its own code never does: the watchdog cannot end a hang there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kHangsCanBeEnded = false;
#else
constexpr bool kHangsCanBeEnded = true;
#endif

constexpr int32_t kRate = 48000;
// The instrument menu over the General MIDI groups and the first start's two SoundFonts: the
// plug-in's entry is the fifth.
constexpr int32_t kPluginEntry = 4;
constexpr int32_t kInstrumentRowY = 179;
constexpr int32_t kSongBars = 4;
// The SoundFont track is heard throughout a take: no stretch this long is silent (a hung
// plug-in's call is given up within a few periods).
constexpr int32_t kGapFrames = kRate / 4;
constexpr double kTakeSeconds = 2.5;
constexpr int32_t kStatusStripHeight = 20;

// Two tracks over the song's bars: the first for the plug-in, the second the SoundFont piano
// holding a note every half beat, one after the other.
void WriteTwoTrackSong(const std::string& path)
{
	Composition song;
	const int32_t length = 1024 * kSongBars;
	OutlineSketchSong(&song, "Untitled", length);
	std::vector<SongNote> first, second;
	for (int32_t i = 0; i < 8 * kSongBars; i++) {
		first.push_back({i * 128, 96, 60 + (i % 4) * 3});
		second.push_back({i * 128, 128, 48 + (i % 3) * 4});
	}
	Track* plugged = song.AddTrack(nullptr);
	plugged->SetMidiChannel(1);
	ASSERT_TRUE(PlaceSketchNotes(plugged, 0, length, first));
	Track* piano = song.AddTrack(nullptr);
	piano->SetMidiChannel(2);
	ASSERT_TRUE(PlaceSketchNotes(piano, 0, length, second));
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

// A song file's bytes as the program reads them.
std::string SongText(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	RecordFile::Scramble(text.data(), (int32)text.size());
	return text;
}

// The status line's strip at the window's foot: its pixels, and how many of them are the red of
// an error's text.
std::vector<uint32_t> StatusStrip(const ScreenPicture& picture, int32_t* red)
{
	std::vector<uint32_t> strip;
	*red = 0;
	for (int32_t y = std::max(0, picture.height - kStatusStripHeight); y < picture.height; y++) {
		for (int32_t x = 0; x < picture.width; x++) {
			const uint32_t pixel = picture.At(x, y);
			const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
			*red += r > 150 && r - g > 30 && r - b > 30 ? 1 : 0;
			strip.push_back(pixel & 0xFFFFFF);
		}
	}
	return strip;
}

size_t CountOf(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

class PluginFaultsX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(true);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fCapture.reset(new JackCapture((int64)kRate * 600));
		ASSERT_TRUE(fCapture->Open("MelvantaFaultCapture", getenv("MELVANTA_TEST_JACK_SERVER")));
	}

	// The program started on the two-track song with the one plug-in in ~/.vst, its library
	// scanned, the first track's panel open.
	void StartWith(const FaultPlugin& plugin)
	{
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
		const std::string plugins = fDriver->Home() + "/.vst";
		fs::create_directories(plugins);
		fs::create_symlink(fs::path(MELVANTA_TEST_PLUGIN_DIR) / plugin.file,
			fs::path(plugins) / plugin.file);
		const std::string folder = fDriver->UserFolder();
		fs::create_directories(folder);
		WriteTwoTrackSong(folder + "/default.mvCOMP");
		fWindow = fDriver->StartEditor({}, "Untitled - Melvanta 2.2");
		ASSERT_TRUE(fWindow) << fDriver->StandardError();
		ASSERT_TRUE(fCapture->ConnectToProgram());
		ASSERT_TRUE(songviewtest::FindFirstCell(*fDriver, fWindow, &fCellX, &fCellY, &fPicture));
		ASSERT_TRUE(songviewtest::WaitForGreetingToGo(*fDriver, fWindow, &fPicture));
		ASSERT_TRUE(WaitFor([&] { return LibraryRemembered(folder, 1); }, 60000))
			<< "the plug-in library was never ready" << fDriver->StandardError();
		ASSERT_NO_FATAL_FAILURE(OpenTrackPanel());
	}

	void OpenTrackPanel()
	{
		const ScreenPicture before = fDriver->Capture(fWindow);
		fDriver->Click(fWindow, fCellX - 60, fCellY + kSongViewRulerHeight + 6, 3);
		ScreenPicture panel;
		ASSERT_TRUE(FindNewEditingPanel(*fDriver, fWindow, before, &fLeft, &fTop, &panel));
		fRight = fLeft + 80;
		while (fRight < panel.width && IsPanelGreen(panel.At(fRight, fTop + 10)))
			fRight++;
	}

	// The Instrument row's controls; the panel grows with a longer instrument's name, so its
	// right is found again.
	std::vector<RowControl> InstrumentRow()
	{
		const ScreenPicture picture = fDriver->Capture(fWindow);
		fRight = fLeft + 80;
		while (fRight < picture.width && IsPanelGreen(picture.At(fRight, fTop + 10)))
			fRight++;
		return ControlsInRow(picture, fLeft, fRight, fTop + kInstrumentRowY);
	}

	// The plug-in's entry of the Instrument menu; the version the choice recorded.
	std::string ChoosePlugin()
	{
		const std::string folder = fDriver->UserFolder();
		const size_t versions = ProgramVersions(folder, nullptr, "").size();
		const ScreenPicture before = fDriver->Capture(fWindow);
		bool open = false;
		for (int32_t press = 0; press < 3 && !open; press++) {
			const std::vector<RowControl> controls = InstrumentRow();
			if (controls.empty()) {
				usleep(500000);
				continue;
			}
			fDriver->Click(fWindow, controls[0].Middle(), fTop + kInstrumentRowY);
			open = fDriver->WaitForPicture(
				fWindow,
				[&](const ScreenPicture& p) {
					return songviewtest::CountMenuPixels(p, before) > 3000;
				},
				10000);
		}
		EXPECT_TRUE(open);
		fDriver->MoveTo(fWindow, fWindow.width - 4, fWindow.height - 4);
		usleep(200000);
		fDriver->Key("Home");
		for (int32_t i = 0; i < kPluginEntry; i++)
			fDriver->Key("Down");
		fDriver->Key("Return");
		std::vector<std::string> now;
		(void)
			WaitFor([&] { return (now = ProgramVersions(folder, nullptr, "")).size() > versions; },
				10000);
		return now.size() > versions ? now.back() : std::string();
	}

	// Plays the song from its start: the longest silent stretch of the take after its first
	// sound, in frames (-1 when nothing sounded at all).
	int64 PlayAndFindLongestGap()
	{
		const int64 pressed = fCapture->Frames();
		fDriver->Key("space");
		if (!WaitFor([&] { return fCapture->FirstSoundAfter(pressed) >= 0; }, 5000))
			return -1;
		const int64 first = fCapture->FirstSoundAfter(pressed);
		const int64 frames = (int64)(kTakeSeconds * kRate);
		(void)WaitFor([&] { return fCapture->Frames() > first + frames; }, 10000);
		const float* samples = fCapture->Samples();
		const int64 end = std::min(first + frames, fCapture->Frames());
		int64 longest = 0, run = 0;
		for (int64 i = first; i < end; i++) {
			run = std::fabs(samples[i]) > 1e-4f ? 0 : run + 1;
			longest = std::max(longest, run);
		}
		fDriver->Key("space");
		usleep(300000);
		fDriver->Key("Home");
		usleep(500000);
		return longest;
	}

	// Plays the song from its start; the SoundFont track is heard throughout and the program
	// lives.
	void PlayHearingTheSoundFont()
	{
		const int64 gap = PlayAndFindLongestGap();
		ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
		EXPECT_GE(gap, 0) << "nothing heard";
		EXPECT_LT(gap, kGapFrames) << "the SoundFont track went silent";
	}

	// Save As with the name, in the user's folder: the path once the window is titled with it.
	void SaveAs(const char* name, std::string* path)
	{
		std::vector<int32_t> commands;
		int32_t row = 0;
		ASSERT_TRUE(FindCommands(*fDriver, fWindow, &commands, &row));
		*path = fDriver->UserFolder() + "/" + name + ".mvCOMP";
		fDriver->Click(fWindow, commands[3], row);
		ASSERT_TRUE(AnswerPanel(*fDriver, *path));
		ASSERT_TRUE(WaitForFile(*path));
		ASSERT_TRUE(fDriver->WaitForTitle(fWindow, name, 10000)) << fDriver->StandardError();
	}

	// Closes the window; the program ends within five seconds, of itself.
	void QuitWithinFiveSeconds()
	{
		const double asked = MonotonicMilliseconds();
		fDriver->RequestClose(fWindow);
		ASSERT_TRUE(fDriver->WaitForExit(20000)) << fDriver->StandardError();
		EXPECT_LT(MonotonicMilliseconds() - asked, 5000.0) << "the quit waited on the plug-in";
		EXPECT_EQ(fDriver->ExitStatus(), 0) << fDriver->StandardError();
	}

	bool WaitFor(const std::function<bool()>& test, int32_t timeoutMs)
	{
		const double end = MonotonicMilliseconds() + timeoutMs;
		while (!test()) {
			if (MonotonicMilliseconds() > end)
				return false;
			usleep(20000);
		}
		return true;
	}

	std::unique_ptr<AppDriver> fDriver;
	std::unique_ptr<JackCapture> fCapture;
	AppWindow fWindow;
	ScreenPicture fPicture;
	int32_t fCellX = -1, fCellY = -1;
	int32_t fLeft = 0, fTop = 0, fRight = 0;
};

}  // namespace

// Each fault plug-in is a session of its own: the table's sessions one after the other would
// outlast a test's time under the thread sanitizer.
class FaultPluginX11 : public PluginFaultsX11, public testing::WithParamInterface<FaultPlugin> {};

TEST_P(FaultPluginX11, IsSurvivedNamedAndKeptInTheSong)
{
	const FaultPlugin& plugin = GetParam();
	if (plugin.hangs && !kHangsCanBeEnded)
		GTEST_SKIP() << "under the thread sanitizer a plug-in spinning in its own code cannot be "
						"interrupted; the hang is judged in the other builds";
	ASSERT_NO_FATAL_FAILURE(StartWith(plugin));
	// What the status line showed before the plug-in came: a start without real-time priority
	// has an error there already, which the plug-in's must replace.
	int32_t red = 0;
	const std::vector<uint32_t> statusBefore = StatusStrip(fDriver->Capture(fWindow), &red);
	const std::string chosen = ChoosePlugin();
	EXPECT_EQ(chosen.rfind("Instrument '", 0), 0u) << chosen << fDriver->StandardError();
	if (plugin.opensEditor) {
		// The panel is built again for the plug-in: its Edit button comes beside the menu.
		std::vector<RowControl> row;
		ASSERT_TRUE(WaitFor([&] { return (row = InstrumentRow()).size() == 2; }, 10000))
			<< fDriver->Capture(fWindow).WritePng(PicturePath("program-fault-panel.png"));
		fDriver->Click(fWindow, row[1].Middle(), fTop + kInstrumentRowY);
		EXPECT_TRUE(fDriver->WaitForWindow("vstieditor", 10000)) << fDriver->StandardError();
		usleep(1000000);
	}
	ASSERT_NO_FATAL_FAILURE(PlayHearingTheSoundFont());
	// Once the log names the plug-in, the status line tells of the failure in an error's red
	// (it shows the log's text). The parameter's crash may come only with the song opened
	// again, the editor's only in this session, where the editor is opened.
	bool statusTold = false;
	auto expectStatusTells = [&](const std::vector<uint32_t>& before) {
		if (statusTold || CountOf(fDriver->StandardError(), plugin.told) == 0)
			return;
		statusTold = true;
		ScreenPicture told;
		EXPECT_TRUE(fDriver->WaitForPicture(
			fWindow,
			[&](const ScreenPicture& picture) {
				return StatusStrip(picture, &red) != before && red > 30;
			},
			10000, &told))
			<< "the status line tells no error"
			<< told.WritePng(
				   PicturePath(("program-fault-status-" + plugin.Stem() + ".png").c_str()));
	};
	expectStatusTells(statusBefore);

	// Saved under a name and opened again: the file names the plug-in, and the program
	// plays it on.
	std::string song;
	ASSERT_NO_FATAL_FAILURE(SaveAs("Faulty", &song));
	EXPECT_NE(SongText(song).find(plugin.file), std::string::npos)
		<< "the saved song lost the plug-in choice";
	EXPECT_TRUE(fDriver->Capture(fWindow).WritePng(
		PicturePath(("program-fault-" + plugin.Stem() + ".png").c_str())));
	ASSERT_NO_FATAL_FAILURE(QuitWithinFiveSeconds());

	// Started again and the song opened: the program plays it on, with the plug-in chosen.
	fWindow = fDriver->StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(fWindow) << fDriver->StandardError();
	ASSERT_TRUE(fCapture->ConnectToProgram());
	const std::vector<uint32_t> openedBefore = StatusStrip(fDriver->Capture(fWindow), &red);
	ASSERT_TRUE(OpenWithCommandRow(*fDriver, fWindow, song, "Faulty")) << fDriver->StandardError();
	usleep(1000000);
	ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	const int64 again = PlayAndFindLongestGap();
	EXPECT_GE(again, 0) << "nothing heard after the song was opened again";
	EXPECT_LT(again, kGapFrames);
	ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	EXPECT_NE(SongText(song).find(plugin.file), std::string::npos);

	// The log names the plug-in and what it did.
	EXPECT_GE(CountOf(fDriver->StandardError(), plugin.told), 1u) << fDriver->StandardError();
	expectStatusTells(openedBefore);
	EXPECT_TRUE(statusTold);
	ASSERT_NO_FATAL_FAILURE(QuitWithinFiveSeconds());
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultPluginX11, testing::ValuesIn(kFaultPlugins),
	[](const testing::TestParamInfo<FaultPlugin>& param) {
		// "melvanta_fault_first_note.so" is named "first_note".
		std::string name = fs::path(param.param.file).stem().string();
		return name.substr(name.rfind("fault_") + 6);
	});

// A plug-in that crashes on a thread of its own takes the program down. The next start names it
// in its crash message and offers to open the song with it left unloaded; so opened, the track
// keeps the plug-in and its state but is silent, the status line names it, the SoundFont track
// plays, and a save keeps the plug-in choice and its state.
TEST_F(PluginFaultsX11, APluginThatTookTheProgramDownCanBeLeftUnloadedAtTheNextStart)
{
	const FaultPlugin plugin = {"melvanta_fault_thread.so", "", false};
	ASSERT_NO_FATAL_FAILURE(StartWith(plugin));
	const std::string folder = fDriver->UserFolder();
	const std::string chosen = ChoosePlugin();
	ASSERT_EQ(chosen.rfind("Instrument '", 0), 0u) << chosen << fDriver->StandardError();
	fDriver->Key("space");
	ASSERT_TRUE(fDriver->WaitForExit(20000)) << "the crash on the plug-in's thread was held";
	EXPECT_TRUE(fs::exists(folder + "/LastCrash.txt")) << fDriver->StandardError();

	ASSERT_TRUE(fDriver->Start());
	AppWindow box = fDriver->WaitForWindow("alert", 30000);
	ASSERT_TRUE(box) << "no crash message" << fDriver->StandardError();
	ScreenPicture message;
	fDriver->WaitForPicture(
		box, [](const ScreenPicture&) { return false; }, 500, &message);
	EXPECT_TRUE(message.WritePng(PicturePath("program-crash-plugin-offer.png")));
	EXPECT_NE(fDriver->StandardError().find("in the plug-in \"melvanta_fault_thread.so\""),
		std::string::npos)
		<< fDriver->StandardError();
	// The offer is the default button: Return over the box takes it.
	box = fDriver->Refresh(box);
	fDriver->MoveTo(box, box.width / 2, 20);
	fDriver->Key("Return");
	fWindow = fDriver->WaitForWindow("editorwindow", 30000);
	ASSERT_TRUE(fWindow) << fDriver->StandardError();
	EXPECT_TRUE(WaitFor(
		[&] {
			return fDriver->StandardError().find("the song opens with the plug-in left unloaded")
				!= std::string::npos;
		},
		10000))
		<< fDriver->StandardError();
	ASSERT_TRUE(WaitFor(
		[&] {
			return fDriver->StandardError().find("melvanta_fault_thread.so is not loaded")
				!= std::string::npos;
		},
		30000))
		<< fDriver->StandardError();
	ASSERT_TRUE(fCapture->ConnectToProgram());
	ASSERT_TRUE(songviewtest::FindFirstCell(*fDriver, fWindow, &fCellX, &fCellY, &fPicture));
	EXPECT_TRUE(
		fDriver->Capture(fWindow).WritePng(PicturePath("program-plugin-left-unloaded.png")));

	// Played: the program lives, the SoundFont track sounds throughout.
	fDriver->MoveTo(fWindow, fCellX, fCellY);
	ASSERT_NO_FATAL_FAILURE(PlayHearingTheSoundFont());

	// Saved: the file keeps the plug-in and its stored state (its parameters' records).
	std::string song;
	ASSERT_NO_FATAL_FAILURE(SaveAs("Kept", &song));
	const std::string text = SongText(song);
	EXPECT_NE(text.find(plugin.file), std::string::npos) << "the saved song lost the plug-in";
	EXPECT_NE(text.find("Volume"), std::string::npos) << "the saved song lost the plug-in's state";
	ASSERT_NO_FATAL_FAILURE(QuitWithinFiveSeconds());
}
