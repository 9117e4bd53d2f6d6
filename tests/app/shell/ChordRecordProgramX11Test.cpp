// A chord recorded into a section in the real program under the test X server: a right press on
// the second section opens the master track's panel on it; its chord switch gives the section a
// chord of its own and the chord's record button records the next chord played into the
// program's MIDI input, a JACK MIDI port of the test's own keyboard. The chord becomes the
// section's with a version of the history; the other sections keep theirs.
#include "music/Chord.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/ProgramInspectorPanel.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "platform/PlatJackMidi.h"

#include "ProgramKeyboard.h"
#include "SoundTestSupport.h"

namespace {

// The record button's dot, off (0xC46464) and on (0xF41414), as near as the screen shows them.
bool IsRecordOff(uint32_t colour)
{
	const int32_t r = (int32_t)(colour >> 16), g = (int32_t)(colour >> 8 & 0xFF),
				  b = (int32_t)(colour & 0xFF);
	return std::abs(r - 0xC4) <= 20 && std::abs(g - 0x64) <= 24 && std::abs(b - 0x64) <= 24;
}

bool IsRecordOn(uint32_t colour)
{
	return (colour >> 16) >= 0xE0 && (colour >> 8 & 0xFF) <= 0x40 && (colour & 0xFF) <= 0x40;
}

// Waits until the newest version's text starts so; the versions read last.
std::vector<std::string> WaitForVersion(const std::string& folder, const std::string& start)
{
	std::vector<std::string> versions;
	(void)WaitUntil(
		[&] {
			versions = ProgramVersions(folder);
			return !versions.empty() && versions.back().rfind(start, 0) == 0;
		},
		15000);
	return versions;
}

std::string Newest(const std::vector<std::string>& versions)
{
	return versions.empty() ? std::string() : versions.back();
}

// The middle of the pixels of the colour in the panel's chord rows; false when none.
bool FindColour(const ScreenPicture& picture, int32_t left, int32_t top, bool (*colour)(uint32_t),
	int32_t* x, int32_t* y)
{
	int64_t sumX = 0, sumY = 0, count = 0;
	for (int32_t py = std::max(top, 0); py < std::min(top + 140, picture.height); py++)
		for (int32_t px = std::max(left, 0); px < std::min(left + 280, picture.width); px++)
			if (colour(picture.At(px, py))) {
				sumX += px;
				sumY += py;
				count++;
			}
	if (count == 0)
		return false;
	*x = (int32_t)(sumX / count);
	*y = (int32_t)(sumY / count);
	return true;
}

const StructureUnit* Section(Composition& song, const char* name)
{
	return song.RootUnit()->FindByName(name);
}

}  // namespace

TEST(ChordRecordProgramX11, AChordPlayedWhileASectionsChordRecordsBecomesItsChord)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");

	// The keyboard exists before the program starts, which opens it by the stored name.
	const std::string pid = std::to_string(getpid());
	PlatJackMidi keyboard(("melvanta-chord-keys-" + pid).c_str(), server);
	ASSERT_TRUE(keyboard.IsConnected());
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	WriteThreeSectionSong(folder + "/default.mvCOMP");
	ASSERT_NO_FATAL_FAILURE(WriteKeyboardSettings(folder, keyboard));
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_EQ(Newest(WaitForVersion(folder, "Project created")), "Project created");

	// The keys reach the program's MIDI input port.
	std::unique_ptr<PlatMidiOutput> keys = OpenProgramInput(keyboard);
	ASSERT_NE(keys, nullptr);

	int32 cellX = -1, cellY = -1;
	ASSERT_TRUE(FindFirstSongCell(driver, window, &cellX, &cellY));

	// A right press on the second section opens the master track's panel on it; its chord
	// switch, the panel's first, gives the section a chord of its own.
	ScreenPicture before = driver.Capture(window);
	driver.Click(window, cellX + 128 + 64, cellY + 8, 3);
	int32_t left = 0, top = 0;
	ScreenPicture panel;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, before, &left, &top, &panel));
	driver.Click(window, left + 14, top + 83);
	ASSERT_EQ(Newest(WaitForVersion(folder, "Fragment chord override changed")),
		"Fragment chord override changed");

	// The record button lights while it records.
	int32_t recordX = 0, recordY = 0;
	ScreenPicture shown;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			return FindColour(p, left, top, IsRecordOff, &recordX, &recordY);
		},
		5000, &shown))
		<< shown.WritePng(std::string(MELVANTA_BUILD_DIR) + "/chord-record-failed.png");
	driver.Click(window, recordX, recordY);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			int32_t x = 0, y = 0;
			return FindColour(p, left, top, IsRecordOn, &x, &y);
		},
		5000, &shown))
		<< shown.WritePng(std::string(MELVANTA_BUILD_DIR) + "/chord-record-failed.png");
	const size_t versionsBefore = ProgramVersions(folder).size();

	// D minor held for a while (as a player holds it), then let go: a second later the recording
	// ends by itself.
	for (uint32 key : {62u, 65u, 69u})
		ASSERT_TRUE(keys->Send(0x90 | key << 8 | 100u << 16));
	usleep(400000);
	for (uint32 key : {62u, 65u, 69u})
		ASSERT_TRUE(keys->Send(0x80 | key << 8 | 64u << 16));
	const std::vector<std::string> versions = WaitForVersion(folder, "Chord changed to ");
	EXPECT_EQ(versions.size(), versionsBefore + 1);
	EXPECT_EQ(Newest(versions), "Chord changed to D4 Minor @4.00");

	// The section holds the chord played; the others keep the song's.
	// (Read again while the program may still be appending to the index.)
	Composition song;
	ASSERT_TRUE(WaitUntil([&] {
		bool read = false;
		ReadProgramHistory(folder, [&](History& history) {
			read = history.GoToVersion(history.LastVersionID(), &song) == P_OK;
		});
		return read;
	}));
	const StructureUnit* recorded = Section(song, "B");
	ASSERT_NE(recorded, nullptr);
	const Chord& chord = recorded->fChord;
	EXPECT_STREQ(chord.GetName(), "Minor");
	EXPECT_EQ(chord.GetRoot(), 2);
	EXPECT_EQ(std::vector<int16>(chord.Intervals(), chord.Intervals() + chord.GetNoteCount()),
		(std::vector<int16>{0, 3, 7}));
	for (const char* other : {"A", "C"}) {
		const StructureUnit* unit = Section(song, other);
		ASSERT_NE(unit, nullptr) << other;
		EXPECT_STREQ(unit->fChord.GetName(), "") << other;
	}
	// The button is off again.
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			int32_t x = 0, y = 0;
			return !FindColour(p, left, top, IsRecordOn, &x, &y);
		},
		5000, &shown));

	// The chord is unsaved work: the quit asks, and the test ends the program there.
	driver.RequestClose(window);
	EXPECT_TRUE(driver.WaitForWindow("alert", 10000));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}
