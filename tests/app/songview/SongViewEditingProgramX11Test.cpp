// The song view's mouse in the real program under the test X server, driven by XTest: a track
// muted and another made solo from their headers, a section split and glued again with double
// clicks on the master track, each with its version in the song's history, undo going back a
// step, and drops from another program (a file the program cannot use, a path with a control
// character, a folder named like a MIDI file) refused with an error pop-up and no version. The screen is written as
// song-view-editing.png.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "app/AppDriver.h"
#include "composition/History.h"
#include "framework/TempFolder.h"
#include "platform/XdndTestSource.h"
#include "ui/core/UIDragData.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

constexpr uint32 kFragment = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;
// The least area of the error pop-up, in pixels of its red.
constexpr int32 kPopupPixels = 5000;

bool WriteDefaultSong(const std::string& path)
{
	FakeEditor editor;
	Composition composition;
	BuildStructure(&composition, 8);
	for (int32 i = 0; i < 2; i++)
		AddTrackWithPhrases(&composition, 8)->SetHeight(40);
	return composition.Save(path.c_str()) == P_OK;
}

// The versions of the untitled song's history and the current one's name.
std::vector<std::string> Versions(const std::string& folder, std::string* current)
{
	const std::string reader = folder + "/history-reader";
	std::filesystem::create_directories(reader);
	History history;
	history.SetBaseFolder(reader.c_str());
	history.Open((folder + "/Recovered.mvCOMP").c_str());
	std::vector<std::string> names;
	for (int32 i = 0; i < history.CountVersions(); i++) {
		const char* name = nullptr;
		int32 id = -1;
		(void)history.GetVersionInfo(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &name,
			&id, nullptr);
		names.push_back(name != nullptr ? name : "");
		if (current != nullptr && id == history.CurrentVersionID())
			*current = names.back();
	}
	history.Close();
	std::filesystem::remove_all(reader);
	return names;
}

// Waits until the history's last version has that name; the names as they were last read.
bool WaitForVersion(AppDriver& driver, const AppWindow& window, const std::string& folder,
	const std::string& name, std::vector<std::string>* names)
{
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			*names = Versions(folder, nullptr);
			return !names->empty() && names->back() == name;
		},
		10000);
}

std::string Joined(const std::vector<std::string>& names)
{
	std::string text;
	for (const std::string& name : names)
		text += "'" + name + "' ";
	return text;
}

// The pixels of the error pop-up's red, which it shows at less than full opacity over the page:
// red well above green and blue, green and blue alike.
int32 CountPopupPixels(const ScreenPicture& picture)
{
	int32 count = 0;
	for (int32 y = 0; y < picture.height; y++)
		for (int32 x = 0; x < picture.width; x++) {
			const uint32 colour = picture.At(x, y);
			const int32 r = (int32)(colour >> 16), g = (int32)(colour >> 8 & 0xFF),
						b = (int32)(colour & 0xFF);
			count += r >= 0xB0 && r >= g + 32 && std::abs(g - b) <= 8 ? 1 : 0;
		}
	return count;
}

}  // namespace

TEST(SongViewEditingProgramX11, HeadersAndSectionsAreEditedWithTheirVersionsAndForeignDropsRefused)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	ASSERT_TRUE(WriteDefaultSong(folder + "/default.mvCOMP"));
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();

	// The master track's first cell: its top-left corner places the view.
	ScreenPicture picture;
	int32 cellX = -1, cellY = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			for (int32 y = 0; y < p.height && cellX < 0; y++)
				for (int32 x = 0; x < p.width && cellX < 0; x++)
					if (p.At(x, y) == kFragment && p.At(x + 100, y) == kFragment
						&& p.At(x, y + 10) == kFragment) {
						cellX = x;
						cellY = y;
					}
			return cellX >= 0;
		},
		20000, &picture))
		<< driver.StandardError();
	const int32 left = cellX - (kSongViewHeaderWidth + kLaneIndent);
	const int32 top = cellY - kSongViewRulerHeight;
	const int32 firstTrack = top + 2 * kSongViewRulerHeight;
	std::vector<std::string> names;

	driver.Click(window, left + 10, firstTrack + 4);
	EXPECT_TRUE(WaitForVersion(driver, window, folder, "Track 'Track 1' muted", &names));
	driver.Click(window, left + 28, firstTrack + 40 + 4);
	EXPECT_TRUE(WaitForVersion(driver, window, folder, "Track 'Track 2' solo set", &names));

	// A double click in the first bar splits it half way; one on the bar's end glues the half
	// and the next bar. The first press of that double click grabs the boundary there and, let
	// go where it was, records a resize of its own.
	const int32 masterY = cellY + 8;
	driver.Click(window, cellX + 64, masterY);
	driver.Click(window, cellX + 64, masterY);
	EXPECT_TRUE(WaitForVersion(driver, window, folder, "Chord section split", &names));
	driver.Click(window, cellX + 128, masterY);
	driver.Click(window, cellX + 128, masterY);
	EXPECT_TRUE(WaitForVersion(driver, window, folder, "Chord sections glued", &names))
		<< Joined(names);
	const std::string beforeGlue = names.size() >= 2 ? names[names.size() - 2] : std::string();
	EXPECT_EQ(beforeGlue, "Fragment resized at 2.00") << Joined(names);
	// The first start's greeting fades from the middle of the window before the picture.
	(void)driver.WaitForPicture(
		window,
		[](const ScreenPicture& p) {
			for (int32 y = p.height * 45 / 100; y < p.height * 55 / 100; y += 2)
				for (int32 x = p.width * 35 / 100; x < p.width * 75 / 100; x += 2)
					if (p.At(x, y) != p.At(4, y))
						return false;
			return true;
		},
		8000, &picture);
	EXPECT_TRUE(picture.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-view-editing.png"));

	// Undo goes back a step, to the version before the glue.
	driver.Key("z");
	std::string current;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			(void)Versions(folder, &current);
			return !beforeGlue.empty() && current == beforeGlue;
		},
		10000))
		<< current << ": " << Joined(Versions(folder, nullptr));

	// Drops from another program, of real entries in a folder of the test's own: each refused
	// with an error pop-up, no version.
	const size_t versions = Versions(folder, nullptr).size();
	TempFolder dropped;
	ASSERT_TRUE(dropped.IsValid());
	dropped.WriteFile("notes.txt", "not a song");
	dropped.WriteFile("bad\x01name.mid", "MThd");
	std::filesystem::create_directory(dropped / "folder.mid");
	(void)driver.WaitForPicture(
		window, [](const ScreenPicture&) { return false; }, 300, &picture);
	const int32 before = CountPopupPixels(picture);
	XdndTestSource source(getenv("MELVANTA_TEST_DISPLAY"));
	ASSERT_TRUE(source.IsValid());
	for (const char* leaf : {"notes.txt", "bad\x01name.mid", "folder.mid"}) {
		const std::string uri = FileUriFromPath(dropped / leaf) + "\r\n";
		bool accepted = false;
		ASSERT_TRUE(
			source.DragAndDrop((Window)window.id, left + 300, firstTrack + 20, uri, &accepted))
			<< uri;
		EXPECT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) { return CountPopupPixels(p) > before + kPopupPixels; },
			5000))
			<< uri << driver.StandardError();
		// The pop-up fades before the next drop.
		(void)driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				return CountPopupPixels(p) <= before + kPopupPixels / 10;
			},
			8000);
	}
	EXPECT_EQ(Versions(folder, nullptr).size(), versions);
	// The driver ends the program: its work is in the history already.
}
