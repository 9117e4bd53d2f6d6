// The chord palette in the real program under the test X server and JACK server, as a musician
// meets it: a click on a fragment's chord card on the Composition page opens the palette "Chord
// At" that fragment, a base note chosen there changes the fragment's chord with a history version
// on disk, and the chord sounds through the program's JACK output.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "playback/PlaybackSetup.h"
#include "support/JackCapture.h"
#include "ui/controls/ControlsTestSupport.h"

namespace {

// Whether a file under the folder holds the text (the history's versions keep their texts).
bool FolderHolds(const std::string& folder, const std::string& text)
{
	std::error_code error;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
		if (!entry.is_regular_file(error) || entry.file_size(error) > (1u << 24))
			continue;
		std::ifstream file(entry.path(), std::ios::binary);
		const std::string bytes((std::istreambuf_iterator<char>(file)),
			std::istreambuf_iterator<char>());
		if (bytes.find(text) != std::string::npos)
			return true;
	}
	return false;
}

std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

class ChordPaletteProgramX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(true);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		if (FindDefaultSoundFont().empty())
			GTEST_SKIP() << "no General MIDI SoundFont: the preview instrument would be silent";
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
	}

	std::unique_ptr<AppDriver> fDriver;
};

}  // namespace

TEST_F(ChordPaletteProgramX11, AChordCardOpensThePaletteWhoseBaseNoteChangesTheChordAndSounds)
{
	AppDriver& driver = *fDriver;
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();

	// The program's output, heard by a client of the test's own on the same server.
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	JackCapture capture(48000 * 40);
	ASSERT_TRUE(capture.Open("MelvantaChordCapture", server));
	const int32_t rate = (int32_t)capture.Client().SampleRate();
	ASSERT_TRUE(capture.ConnectToProgram()) << "no output port of the program on " << server;

	// The four fragments' cards, "AA" to "AD": the second is F major in the second bar.
	std::vector<PixelRun> cards;
	ScreenPicture page;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			cards = FirstRowOfRuns(picture, 4, 40, [](uint32_t p) { return p == kCardColour; });
			return cards.size() == 4;
		},
		20000, &page))
		<< page.WritePng(PicturePath("program-chord-cards-missing.png"));
	driver.Click(window, cards[1].Centre(), cards[1].y + kCardHeight / 2 - 4);

	AppWindow palette = driver.WaitForWindow("chordpalette", 15000);
	ASSERT_TRUE(palette) << driver.StandardError();
	ASSERT_TRUE(driver.WaitForTitle(palette, "Chord At 5.00", 10000))
		<< driver.WindowTitle(palette);

	// The List view in C major: the base notes C to B, F (the chord's) pressed and darker.
	std::vector<PixelRun> notes;
	ScreenPicture shown;
	ASSERT_TRUE(driver.WaitForPicture(
		palette,
		[&](const ScreenPicture& picture) {
			notes = FirstRowOfRuns(picture, 6, 16, IsLightFace);
			return notes.size() == 6;
		},
		10000, &shown))
		<< shown.WritePng(PicturePath("program-chord-palette-unread.png"));
	EXPECT_TRUE(shown.WritePng(PicturePath("program-chord-palette.png")));

	// C, the first base note: the fragment's chord becomes C major, and it sounds.
	const int64 before = capture.Frames();
	driver.Click(palette, notes[0].Centre(), notes[0].y + 6);
	const std::string history = driver.UserFolder();
	EXPECT_TRUE(
		WaitUntil([&] { return FolderHolds(history, "Chord changed to 'C Major'"); }, 10000))
		<< "no history version of the change";
	// The preview's first half second heard.
	int64 start = -1;
	EXPECT_TRUE(WaitUntil([&] {
		start = capture.FirstSoundAfter(before);
		return start >= 0 && capture.Frames() >= start + rate / 2;
	}));
	ASSERT_GE(start, 0) << "the preview sounded nothing";
	EXPECT_LT(start - before, (int64)rate * 2) << "the preview began late";
	EXPECT_GT(capture.Energy(start, start + rate / 2), 1e-6);

	// Its close button, the light cross at its top left, hides it; the card shows it again.
	int32_t light = 0;
	for (int32_t y = 0; y < 20; y++)
		for (int32_t x = 0; x < 20; x++)
			light += (shown.At(x, y) >> 8 & 0xFF) > 0xC0 ? 1 : 0;
	EXPECT_GT(light, 12) << "no close icon";
	palette = driver.Refresh(palette);
	driver.Click(palette, 8, 8);
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture&) { return !driver.FindWindow("chordpalette"); }, 5000));
	driver.Click(window, cards[1].Centre(), cards[1].y + kCardHeight / 2 - 4);
	EXPECT_TRUE(driver.WaitForWindow("chordpalette", 15000));

	// The change is unsaved work: the quit asks, and the test ends the program there.
	driver.RequestClose(window);
	EXPECT_TRUE(driver.WaitForWindow("alert", 10000));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
}
