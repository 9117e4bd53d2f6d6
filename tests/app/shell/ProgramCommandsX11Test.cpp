// The editor's commands in the real program under the test X server, driven from outside as a
// user meets them: a new composition, Save As, Save, Open after a restart, undo and redo with
// the keys, the MIDI export read by midicsv and the sound files read by sox.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

namespace {

constexpr int32_t kNotes = 8;

std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

// A command's whole standard output; empty when it could not run.
std::string RunCommand(const std::string& command)
{
	std::string output;
	FILE* pipe = popen((command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return output;
	std::array<char, 512> buffer;
	size_t got;
	while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
		output.append(buffer.data(), got);
	pclose(pipe);
	return output;
}

bool HasTool(const char* tool)
{
	return RunCommand(std::string("command -v ") + tool).find(tool) != std::string::npos;
}

// Two bars at 120 beats a minute: a note of 200 ticks on every beat, keys 60 up.
void WriteSong(const std::string& path)
{
	Composition song;
	song.SetName("Untitled");
	StructureUnit* root = song.RootUnit();
	root->fTempo = 120.0f;
	root->fBeatsPerBar = 4;
	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse 1");
	root->AppendChild(verse);
	StructureUnit* line = new StructureUnit();
	line->SetName("Line 1");
	verse->AppendChild(line);
	StructureUnit* bars = new StructureUnit();
	bars->SetName("AA");
	bars->fLength = 2048;
	line->AppendChild(bars);
	song.InvalidateStructure();
	Track* track = song.AddTrack(nullptr);
	track->SetMidiChannel(1);
	PlacedPhrase* placement = new PlacedPhrase();
	placement->GetPhrase()->SetLength(2048);
	for (int32_t beat = 0; beat < kNotes; beat++) {
		PhraseEvent event;
		event.fStart = beat * 256;
		event.fLength = 200;
		event.fKey = (int16)(60 + beat);
		event.fIndex = (int8)event.fKey;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		event.fLevelCode = 100;
		placement->GetPhrase()->AddEvent(event);
	}
	placement->SetLength(2048);
	if (track->AddPhrase(placement, 0) == 0)
		delete placement;
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

// The centres of what stands out of the row's background (buttons, fields), left to right.
std::vector<int32_t> Faces(const ScreenPicture& picture, int32_t y)
{
	auto luma = [&](int32_t x) {
		const uint32_t pixel = picture.At(x, y);
		return (int32_t)((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
	};
	const int32_t background = luma(2);
	std::vector<int32_t> centres;
	int32_t start = -1;
	for (int32_t x = 0; x <= picture.width; x++) {
		const bool face = x < picture.width && std::abs(luma(x) - background) > 25;
		if (face && start < 0)
			start = x;
		else if (!face && start >= 0) {
			if (x - start > 20)
				centres.push_back((start + x) / 2);
			start = -1;
		}
	}
	return centres;
}

// The editor's command row: New, Open, Save, Save As, Export MIDI, WAV and AIFF, Play, Stop.
bool FindCommands(AppDriver& driver, const AppWindow& window, std::vector<int32_t>* x, int32_t* y)
{
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			for (int32_t row = 24; row < 90; row++) {
				*x = Faces(picture, row);
				if (x->size() == 9) {
					*y = row + 6;
					return true;
				}
			}
			return false;
		},
		15000);
}

// Answers the file panel that opened: the path typed into its name field, then OK.
bool AnswerPanel(AppDriver& driver, const std::string& path)
{
	AppWindow panel = driver.WaitForWindow("filepanel", 15000);
	if (!panel)
		return false;
	// The lowest row with the name field, the filter, OK and Cancel.
	std::vector<int32_t> faces;
	int32_t row = 0;
	if (!driver.WaitForPicture(
			panel,
			[&](const ScreenPicture& picture) {
				for (row = picture.height - 4; row > picture.height / 2; row--) {
					faces = Faces(picture, row);
					if (faces.size() == 4)
						return true;
				}
				return false;
			},
			10000)) {
		driver.Capture(panel).WritePng(PicturePath("program-panel-failed.png"));
		return false;
	}
	row -= 6;
	driver.Click(panel, faces.front(), row);
	// The box opens over the field with its text selected: typing replaces it.
	driver.WaitForPicture(
		panel, [](const ScreenPicture&) { return false; }, 400);
	driver.Type(path);
	driver.Key("Return");
	driver.WaitForPicture(
		panel, [](const ScreenPicture&) { return false; }, 300);
	driver.Click(panel, faces[faces.size() - 2], row);
	const double end = MonotonicMilliseconds() + 10000;
	while (!driver.WindowGone(panel)) {
		if (MonotonicMilliseconds() > end) {
			driver.Capture(panel).WritePng(PicturePath("program-panel-failed.png"));
			return false;
		}
		usleep(20000);
	}
	return true;
}

// The versions' names in the history beside the file.
std::vector<std::string> Versions(const std::string& folder, const std::string& composition)
{
	History history;
	history.SetBaseFolder((folder + "/history-reader").c_str());
	std::filesystem::create_directories(folder + "/history-reader");
	history.Open(composition.c_str());
	std::vector<std::string> names;
	for (int32_t i = 0; i < history.CountVersions(); i++) {
		const char* name = nullptr;
		(void)history.GetVersionInfo(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &name,
			nullptr, nullptr);
		names.push_back(name != nullptr ? name : "");
	}
	history.Close();
	std::filesystem::remove_all(folder + "/history-reader");
	return names;
}

bool WaitForFile(const std::string& path)
{
	const double end = MonotonicMilliseconds() + 60000;
	while (!std::filesystem::exists(path)) {
		if (MonotonicMilliseconds() > end)
			return false;
		usleep(20000);
	}
	// Written beside and renamed into place: there, it is whole.
	return true;
}

}  // namespace

TEST(ProgramCommandsX11, EndToEndNewSaveOpenUndoAndTheExports)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	if (!HasTool("midicsv") || !HasTool("sox"))
		GTEST_SKIP() << "midicsv and sox are not installed (tools/install-deps.sh)";
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	// The song a new composition starts from.
	WriteSong(folder + "/default.mvCOMP");

	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();
	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(driver, window, &commands, &row));
	driver.Capture(window).WritePng(PicturePath("program-commands.png"));

	// New: untitled, with one version.
	driver.Click(window, commands[0], row);
	ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta 2.2", 5000));
	driver.WaitForPicture(
		window, [](const ScreenPicture&) { return false; }, 500);
	EXPECT_EQ(Versions(folder, folder + "/Recovered.mvCOMP"),
		std::vector<std::string>{"Project created"});

	// Save As without the extension: the file gets it and the song the file's name.
	driver.Click(window, commands[3], row);
	ASSERT_TRUE(AnswerPanel(driver, folder + "/Ballad"));
	ASSERT_TRUE(driver.WaitForTitle(window, "Ballad - Melvanta 2.2", 10000))
		<< driver.WindowTitle(window);
	ASSERT_TRUE(std::filesystem::exists(folder + "/Ballad.mvCOMP"));

	// Z and Y step through the versions: the rename the Save As made, and back.
	const std::vector<std::string> saved = Versions(folder, folder + "/Ballad.mvCOMP");
	ASSERT_FALSE(saved.empty());
	driver.Key("z");
	ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta", 10000))
		<< driver.WindowTitle(window);
	driver.Key("y");
	ASSERT_TRUE(driver.WaitForTitle(window, "Ballad - Melvanta", 10000))
		<< driver.WindowTitle(window);
	driver.Key("s");

	// E: the MIDI file holds the notes and the tempo.
	const std::string midi = folder + "/Ballad.mid";
	driver.Key("e");
	ASSERT_TRUE(AnswerPanel(driver, midi));
	ASSERT_TRUE(WaitForFile(midi));
	const std::string csv = RunCommand("midicsv '" + midi + "'");
	std::istringstream lines(csv);
	std::string line;
	int32_t notes = 0, tempos = 0;
	std::vector<int32_t> times;
	while (std::getline(lines, line)) {
		if (line.find("Note_on_c") != std::string::npos && line.rfind(", 0") + 3 != line.size()) {
			notes++;
			times.push_back(std::stoi(line.substr(line.find(',') + 1)));
		}
		if (line.find("Tempo, 500000") != std::string::npos)
			tempos++;
	}
	EXPECT_EQ(notes, kNotes) << csv;
	EXPECT_GE(tempos, 1) << csv;
	for (int32_t i = 0; i < (int32_t)times.size(); i++)
		EXPECT_EQ(times[(size_t)i], i * 96) << csv;

	// The sound files: the song's four seconds, its release, and sound.
	for (int32_t which : {5, 6}) {
		const std::string file = folder + (which == 5 ? "/Ballad.wav" : "/Ballad.aiff");
		driver.Click(window, commands[(size_t)which], row);
		ASSERT_TRUE(AnswerPanel(driver, file));
		ASSERT_TRUE(WaitForFile(file));
		driver.WaitForPicture(
			window, [](const ScreenPicture&) { return false; }, 500);
		const double seconds = std::stod(RunCommand("soxi -D '" + file + "'"));
		EXPECT_GE(seconds, 4.0) << file;
		EXPECT_LT(seconds, 15.0) << file;
		const std::string stat = RunCommand("sox '" + file + "' -n stat");
		const size_t at = stat.find("Maximum amplitude:");
		ASSERT_NE(at, std::string::npos) << stat;
		EXPECT_GT(std::stod(stat.substr(at + 18)), 0.01) << stat;
	}

	// Closed and started again, Open shows the same composition.
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
	window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(FindCommands(driver, window, &commands, &row));
	driver.Click(window, commands[1], row);
	ASSERT_TRUE(AnswerPanel(driver, folder + "/Ballad.mvCOMP"));
	ASSERT_TRUE(driver.WaitForTitle(window, "Ballad - Melvanta 2.2", 10000))
		<< driver.WindowTitle(window);
	driver.Capture(window).WritePng(PicturePath("program-opened.png"));
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
}
