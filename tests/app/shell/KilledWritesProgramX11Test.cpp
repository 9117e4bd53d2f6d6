// The real program killed while it writes a file the user asked for, each over an earlier file
// of that name: a WAV export of a long song, a MIDI export and a Save As. The earlier file stays
// whole, and the new file the killed writer left beside it goes at the next start (for the
// folders the start knows) or at the next write into its folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "support/SketchSong.h"
#include "support/Wait.h"

#include "ProgramCommandRow.h"

namespace {

// The song's name, its window's title and its files' base name.
constexpr const char* kSongName = "Long Song";
// The long song: its WAV export renders for a good while, long after the kill.
constexpr int32_t kSongTracks = 32;
constexpr int32_t kSongBars = 64;
// The WAV export is killed once its new file holds that much: well inside the write.
constexpr int64_t kHalfWrittenWav = 256 * 1024;
// The command row's buttons (FindCommands).
constexpr size_t kSaveAs = 3;
constexpr size_t kExportMidi = 4;
constexpr size_t kExportWav = 5;

std::string ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
	std::ofstream(path, std::ios::binary) << bytes;
}

// The leaves of the folder that end in ".tmp": what writers left there.
std::vector<std::string> Temporaries(const std::string& folder)
{
	std::vector<std::string> found;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		const std::string leaf = entry.path().filename().string();
		if (leaf.size() > 4 && leaf.compare(leaf.size() - 4, 4, ".tmp") == 0)
			found.push_back(leaf);
	}
	return found;
}

// Watches a folder for the new file a writer makes beside a target, and kills the program the
// moment it holds enough: the program dies at the end of the system call it is in, before its
// next step (the rename that would put the file in place).
class KillAtNewFile {
public:
	explicit KillAtNewFile(const std::string& folder) : fFolder(folder)
	{
		fNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		if (fNotify >= 0)
			(void)inotify_add_watch(fNotify, folder.c_str(), IN_CREATE | IN_MODIFY);
	}
	~KillAtNewFile()
	{
		if (fNotify >= 0)
			close(fNotify);
	}
	KillAtNewFile(const KillAtNewFile&) = delete;
	KillAtNewFile& operator=(const KillAtNewFile&) = delete;

	// Kills the program once a new file for the target's leaf holds at least bytes, or is gone
	// already; the new file's leaf, or empty when none came in time (the program is not killed
	// then).
	std::string Kill(AppDriver& driver, const std::string& leaf, int64_t bytes, int32_t timeoutMs)
	{
		const double deadline = MonotonicMilliseconds() + timeoutMs * kWaitScale;
		std::vector<char> events(64 * 1024);
		while (fNotify >= 0 && MonotonicMilliseconds() < deadline) {
			pollfd ready = {fNotify, POLLIN, 0};
			if (poll(&ready, 1, 100) <= 0)
				continue;
			const ssize_t got = read(fNotify, events.data(), events.size());
			for (ssize_t at = 0; at < got;) {
				const inotify_event* event = reinterpret_cast<const inotify_event*>(&events[at]);
				at += (ssize_t)(sizeof(inotify_event) + event->len);
				const std::string name = event->len > 0 ? event->name : "";
				if (name.size() != leaf.size() + 13 || name.compare(0, leaf.size(), leaf) != 0
					|| name.compare(name.size() - 4, 4, ".tmp") != 0)
					continue;
				// A file already gone was renamed into place: the write was done before the
				// kill could land, which the caller sees.
				struct stat info;
				const bool gone = stat((fFolder + "/" + name).c_str(), &info) != 0;
				if (gone || info.st_size >= bytes) {
					driver.Signal(SIGKILL);
					return name;
				}
			}
		}
		return std::string();
	}

private:
	std::string fFolder;
	int fNotify = -1;
};

// Answers a save panel with the path of a file that exists, and Yes to the question whether to
// replace it; the Yes is pressed while the watch looks on, and nothing waits for the program
// after it, which is busy writing.
bool ReplaceThroughPanel(AppDriver& driver, const std::string& path)
{
	std::vector<int32_t> faces;
	int32_t row = 0;
	const AppWindow panel = TypeIntoPanel(driver, path, &faces, &row);
	if (!panel)
		return false;
	AppWindow question = driver.WaitForWindow("alert", 10000);
	std::vector<int32_t> buttons;
	int32_t buttonRow = 0;
	if (!question || !WaitForFaceRow(driver, question, 2, 5000, &buttons, &buttonRow)) {
		driver.Capture(panel).WritePng(PicturePath("program-killed-write-question.png"));
		return false;
	}
	driver.Click(question, buttons[0], buttonRow, 1, false);
	return true;
}

class KilledWritesProgramX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
		// The folder every file panel offers first (no documents folder is set up): the song
		// is there, and the exports and the copies go there.
		fFolder = fDriver->Home();
		fSong = fFolder + "/" + kSongName + ".mvCOMP";
		ASSERT_EQ(SaveBeatSong(fSong.c_str(), kSongName, kSongTracks, kSongBars), P_OK);
	}

	// Starts the program, opens the long song with the command row's Open and finds the row.
	AppWindow StartWithSong()
	{
		AppWindow window = fDriver->StartEditor({}, "Untitled - Melvanta");
		if (!window || !OpenWithCommandRow(*fDriver, window, fSong, "Long Song - Melvanta")
			|| !FindCommands(*fDriver, window, &fCommands, &fCommandRow)) {
			ADD_FAILURE() << "the long song did not open" << fDriver->StandardError();
			return AppWindow();
		}
		return window;
	}

	// Presses the command row's button, replaces the earlier file at path through the panel and
	// kills the program once the new file beside it holds bytes. The new file's leaf; empty when
	// none was seen.
	std::string KillWhileWriting(const AppWindow& window, size_t command, const std::string& path,
		int64_t bytes)
	{
		const size_t slash = path.rfind('/');
		KillAtNewFile watch(path.substr(0, slash));
		fDriver->Click(window, fCommands[command], fCommandRow);
		if (!ReplaceThroughPanel(*fDriver, path)) {
			ADD_FAILURE() << "the panel or its question did not come" << fDriver->StandardError();
			return std::string();
		}
		const std::string left = watch.Kill(*fDriver, path.substr(slash + 1), bytes, 60000);
		EXPECT_FALSE(left.empty()) << "no new file beside " << path << fDriver->StandardError();
		if (left.empty())
			fDriver->Signal(SIGKILL);
		EXPECT_TRUE(fDriver->WaitForExit(20000));
		EXPECT_EQ(fDriver->ExitSignal(), SIGKILL);
		return left;
	}

	// A start after the kill: the song comes back as the session had it.
	AppWindow StartAgain()
	{
		AppWindow window = fDriver->StartEditor({}, "Long Song - Melvanta");
		EXPECT_TRUE(window) << fDriver->StandardError();
		if (window) {
			EXPECT_TRUE(FindCommands(*fDriver, window, &fCommands, &fCommandRow));
		}
		return window;
	}

	// Closes the window; where the quit asks whether to save the song the start recovered, the
	// answer is No.
	void Quit(const AppWindow& window)
	{
		fDriver->RequestClose(window);
		AppWindow question;
		ASSERT_TRUE(WaitUntil(
			[&] {
				question = fDriver->FindWindow("alert");
				return question || !fDriver->IsRunning();
			},
			20000));
		if (question) {
			ASSERT_TRUE(AnswerQuestion(*fDriver, question, 1));
		}
		ASSERT_TRUE(fDriver->WaitForExit(20000)) << fDriver->StandardError();
		EXPECT_EQ(fDriver->ExitStatus(), 0) << fDriver->StandardError();
	}

	// Whether the killed write's new file was caught in the folder, the target then still the
	// earlier file. A quick write can be done before the kill lands: its new file is then placed
	// there by the test as a killed writer leaves it (half of what it wrote, no writer holding
	// it), and the target, which the program replaced, becomes the file that must stay intact.
	bool CaughtOrStaged(const std::string& folder, const std::string& left,
		const std::string& target, std::string* intact)
	{
		if (std::filesystem::exists(folder + "/" + left))
			return true;
		*intact = ReadBytes(target);
		printf("The write of %s was done before the kill: its new file is placed as the kill "
			   "leaves it\n",
			target.c_str());
		WriteBytes(folder + "/" + left, intact->substr(0, intact->size() / 2));
		return false;
	}

	std::unique_ptr<AppDriver> fDriver;
	std::string fFolder;
	std::string fSong;
	std::vector<int32_t> fCommands;
	int32_t fCommandRow = 0;
};

}  // namespace

TEST_F(KilledWritesProgramX11, AWavExportKilledHalfWayLeavesTheEarlierFileAndTheNextStartNoRest)
{
	const std::string wav = fFolder + "/" + kSongName + ".wav";
	// An earlier export of the song, which the program never reads.
	const std::string earlier = "RIFF an earlier export of the song";
	WriteBytes(wav, earlier);
	AppWindow window = StartWithSong();
	ASSERT_TRUE(window);

	const std::string left = KillWhileWriting(window, kExportWav, wav, kHalfWrittenWav);
	ASSERT_FALSE(left.empty());
	// Killed inside the write: its new file is there, half written, and the earlier one whole.
	EXPECT_EQ(Temporaries(fFolder), std::vector<std::string>{left});
	EXPECT_EQ(ReadBytes(wav), earlier);

	window = StartAgain();
	ASSERT_TRUE(window);
	EXPECT_EQ(Temporaries(fFolder), std::vector<std::string>{});
	EXPECT_EQ(ReadBytes(wav), earlier);
	Quit(window);
}

TEST_F(KilledWritesProgramX11, ASaveAsKilledBeforeItsFileIsInPlaceLeavesTheNextStartNoRest)
{
	const std::string copy = fFolder + "/Long Song Copy.mvCOMP";
	ASSERT_EQ(SaveBeatSong(copy.c_str(), "Long Song Copy", 1, 4), P_OK);
	const std::string earlier = ReadBytes(copy);
	AppWindow window = StartWithSong();
	ASSERT_TRUE(window);

	const std::string left = KillWhileWriting(window, kSaveAs, copy, 0);
	ASSERT_FALSE(left.empty());
	std::string intact = earlier;
	if (CaughtOrStaged(fFolder, left, copy, &intact)) {
		EXPECT_EQ(ReadBytes(copy), earlier);
	}
	EXPECT_EQ(Temporaries(fFolder), std::vector<std::string>{left});

	window = StartAgain();
	ASSERT_TRUE(window);
	EXPECT_EQ(Temporaries(fFolder), std::vector<std::string>{});
	EXPECT_EQ(ReadBytes(copy), intact);
	Quit(window);
}

TEST_F(KilledWritesProgramX11, AMidiExportKilledInAFolderOfItsOwnLeavesNoRestAfterTheNextExport)
{
	// A folder the start knows nothing of: no song of the recent ones is in it, no panel
	// offers it first.
	const std::string exports = fFolder + "/Exports";
	std::filesystem::create_directories(exports);
	const std::string midi = exports + "/" + kSongName + ".mid";
	const std::string earlier = "MThd an earlier export of the song";
	WriteBytes(midi, earlier);
	AppWindow window = StartWithSong();
	ASSERT_TRUE(window);

	const std::string left = KillWhileWriting(window, kExportMidi, midi, 0);
	ASSERT_FALSE(left.empty());
	std::string intact = earlier;
	if (CaughtOrStaged(exports, left, midi, &intact)) {
		EXPECT_EQ(ReadBytes(midi), earlier);
	}
	EXPECT_EQ(Temporaries(exports), std::vector<std::string>{left});

	// The next export into that folder takes what the killed one left, and writes its file.
	window = StartAgain();
	ASSERT_TRUE(window);
	EXPECT_EQ(ReadBytes(midi), intact);
	fDriver->Click(window, fCommands[kExportMidi], fCommandRow);
	ASSERT_TRUE(ReplaceThroughPanel(*fDriver, midi));
	ASSERT_TRUE(WaitUntil(
		[&] {
			const std::string now = ReadBytes(midi);
			return Temporaries(exports).empty() && now.compare(0, 4, "MThd") == 0 && now != earlier;
		},
		20000))
		<< testing::PrintToString(Temporaries(exports)) << fDriver->StandardError();
	Quit(window);
}
