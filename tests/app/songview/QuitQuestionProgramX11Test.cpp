// The real program under the test X server: an edit made after a save is unsaved work however
// it was made. A phrase written back from the phrase editor page ("Apply Changes To Phrase In
// Composition") and the song's end dragged in on the timeline each make the window's close ask
// "Composition Changed"; "No" ends the program with the file as it was saved, and after the next
// start opens the song again, undo (Z) never brings back the edit that was left out: the song's
// history holds none of it. The question is written as quit-question.png.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/shell/ProgramCommandRow.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "phrases/PlacedPhrase.h"
#include "support/Wait.h"

#include "SongViewProgramSupport.h"
#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

constexpr int32 kBarPixels = 128;
constexpr int32 kBeatPixels = kBarPixels / 4;

// Four bars and a track 40 pixels high with a phrase "Riff" on each bar.
bool WriteShortSong(const std::string& path)
{
	FakeEditor editor;
	Composition composition;
	BuildStructure(&composition, 4);
	AddTrackWithPhrases(&composition, 4)->SetHeight(40);
	return composition.Save(path.c_str()) == P_OK;
}

// The versions of the saved song's history, read beside the program, and the song its current
// version holds.
std::vector<std::string> SongVersions(const std::string& song, const std::string& scratch,
	Composition* current = nullptr)
{
	std::vector<std::string> names;
	ReadSongHistory(song, scratch, [&](History& history) {
		names = VersionNames(history, nullptr);
		if (current != nullptr && !ReadHistoryCurrentVersion(history, current))
			names.clear();
	});
	return names;
}

std::string Joined(const std::vector<std::string>& names)
{
	std::string text;
	for (const std::string& name : names)
		text += "'" + name + "' ";
	return text;
}

class QuitQuestionProgramX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver = std::make_unique<AppDriver>();
		ASSERT_TRUE(fDriver->HasInputTurn());
		fSong = fDriver->Home() + "/Kept.mvCOMP";
		fScratch = fDriver->Home() + "/history-reader";
	}

	// The program started on the short song, saved as Kept; its song view's first cell.
	AppWindow StartAndSave(int32* cellX, int32* cellY)
	{
		AppDriver& driver = *fDriver;
		const std::string folder = driver.UserFolder();
		std::filesystem::create_directories(folder);
		if (!WriteShortSong(folder + "/default.mvCOMP"))
			return AppWindow();
		AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
		ScreenPicture picture;
		if (!window || !FindFirstCell(driver, window, cellX, cellY, &picture))
			return AppWindow();
		driver.Key("s", true);
		if (!AnswerPanel(driver, fSong) || !WaitForFile(fSong)
			|| !driver.WaitForTitle(window, "Kept", 10000))
			return AppWindow();
		return window;
	}

	// Waits until the saved song's history ends with the version of that name.
	bool WaitForVersion(const AppWindow& window, const std::string& name,
		std::vector<std::string>* names)
	{
		return fDriver->WaitForPicture(
			window,
			[&](const ScreenPicture&) {
				*names = SongVersions(fSong, fScratch);
				return !names->empty() && names->back() == name;
			},
			10000);
	}

	// The window's close asks "Composition Changed"; "No" ends the program.
	void CloseAndAnswerNo(const AppWindow& window, const char* picture)
	{
		AppDriver& driver = *fDriver;
		driver.RequestClose(window);
		AppWindow alert = driver.WaitForWindow("alert", 10000);
		ASSERT_TRUE(alert) << "the close did not ask " << driver.StandardError();
		EXPECT_EQ(driver.WindowTitle(alert), "Composition Changed");
		ScreenPicture shown;
		ASSERT_TRUE(AnswerQuestion(driver, alert, 1, &shown));
		if (picture != nullptr) {
			EXPECT_TRUE(shown.WritePng(std::string(MELVANTA_BUILD_DIR) + "/" + picture));
		}
		ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
		EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	}

	// The next start opens the song with the command row's Open and presses Z: the song is
	// then the one before its save, and its history holds no version of that name.
	void ReopenAndUndo(const std::string& discarded, const std::function<void(Composition&)>& check)
	{
		AppDriver& driver = *fDriver;
		AppWindow window = driver.StartEditor({}, " - Melvanta");
		ASSERT_TRUE(window) << driver.StandardError();
		ASSERT_TRUE(OpenWithCommandRow(driver, window, fSong, "Kept"))
			<< driver.WindowTitle(window);
		int32 cellX = -1, cellY = -1;
		ScreenPicture picture;
		ASSERT_TRUE(FindFirstCell(driver, window, &cellX, &cellY, &picture));
		const std::vector<std::string> opened = SongVersions(fSong, fScratch);
		for (const std::string& name : opened)
			EXPECT_NE(name, discarded) << Joined(opened);
		auto currentVersion = [&] {
			int32 id = -1;
			ReadSongHistory(fSong, fScratch,
				[&](History& history) { id = history.CurrentVersionID(); });
			return id;
		};
		const int32 saved = currentVersion();
		ASSERT_GE(saved, 0);
		driver.Key("z");
		// The song undo gave back, as the history's current version holds it: once the index
		// names another current version than the saved one, what it holds.
		ASSERT_TRUE(WaitUntil([&] {
			const int32 now = currentVersion();
			return now >= 0 && now != saved;
		})) << "the undo left the history's current version where it was";
		Composition undone;
		const std::vector<std::string> after = SongVersions(fSong, fScratch, &undone);
		ASSERT_FALSE(after.empty());
		EXPECT_EQ(opened, after) << "undo added or took a version";
		check(undone);
		driver.RequestClose(window);
		// Undo moved the song off its saved version: the close asks again, "No".
		AppWindow again = driver.WaitForWindow("alert", 10000);
		ASSERT_TRUE(again);
		ASSERT_TRUE(AnswerQuestion(driver, again, 1));
		ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	}

	std::unique_ptr<AppDriver> fDriver;
	std::string fSong;
	std::string fScratch;
};

}  // namespace

TEST_F(QuitQuestionProgramX11, AnAppliedPhraseIsAskedForAtTheCloseAndNoLeavesItOutForGood)
{
	AppDriver& driver = *fDriver;
	int32 cellX = -1, cellY = -1;
	const AppWindow window = StartAndSave(&cellX, &cellY);
	ASSERT_TRUE(window) << driver.StandardError();
	ScreenPicture picture;
	ASSERT_TRUE(OpenFirstPhraseInPhraseEditor(driver, window, cellX, cellY, &picture))
		<< driver.StandardError();
	PressApplyToComposition(driver, window);
	std::vector<std::string> names;
	ASSERT_TRUE(WaitForVersion(window, "Phrase 'Riff v1' changed", &names)) << Joined(names);

	ASSERT_NO_FATAL_FAILURE(CloseAndAnswerNo(window, "quit-question.png"));
	ReopenAndUndo("Phrase 'Riff v1' changed", [](Composition& undone) {
		ASSERT_GE(undone.CountTracks(), 1);
		const Track* track = undone.TrackAt(0);
		for (int32 i = 0; i < track->CountPhrases(); i++)
			EXPECT_STREQ(track->PhraseAt(i)->GetPhrase()->Name(), "Riff");
	});
}

TEST_F(QuitQuestionProgramX11, ADraggedSongEndIsAskedForAtTheCloseAndNoLeavesItOutForGood)
{
	AppDriver& driver = *fDriver;
	int32 cellX = -1, cellY = -1;
	const AppWindow window = StartAndSave(&cellX, &cellY);
	ASSERT_TRUE(window) << driver.StandardError();
	// The song's end on the timeline above the master track, dragged three beats in.
	const int32 end = cellX + 4 * kBarPixels;
	const int32 y = cellY - 10;
	driver.Drag(window, end, y, end - 3 * kBeatPixels, y, 600);
	std::vector<std::string> names;
	ASSERT_TRUE(WaitForVersion(window, "3 beats removed from timeline", &names)) << Joined(names);

	ASSERT_NO_FATAL_FAILURE(CloseAndAnswerNo(window, nullptr));
	ReopenAndUndo("3 beats removed from timeline",
		[](Composition& undone) { EXPECT_EQ(undone.RootUnit()->fLength, 4 * kBar); });
}
