// The editor's commands in the real program under the test X server, driven from outside as a
// user meets them: a new composition, Save As, Save, Open after a restart, undo and redo with
// the keys, the MIDI export read by midicsv and the sound files read by sox.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "composition/History.h"

#include "ProgramCommandRow.h"

namespace {

constexpr int32_t kNotes = 8;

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
	// The song a new composition starts from: two bars, a note on every beat, keys 60 up.
	std::vector<SongNote> song;
	for (int32_t beat = 0; beat < kNotes; beat++)
		song.push_back({beat * 256, 200, 60 + beat});
	WriteSong(folder + "/default.mvCOMP", song, 2048);

	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();
	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(driver, window, &commands, &row));
	driver.Capture(window).WritePng(PicturePath("program-commands.png"));

	// New: untitled, with one version.
	driver.Click(window, commands[0], row);
	ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta 2.2", 5000));
	EXPECT_TRUE(WaitUntil([&] {
		return Versions(folder, folder + "/Recovered.mvCOMP")
			== std::vector<std::string>{"Project created"};
	})) << testing::PrintToString(Versions(folder, folder + "/Recovered.mvCOMP"));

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
