// The song view in the real program under the test X server: a composition of several tracks
// with chords, phrases and a controller lane, opened as the program's default song, shows on the
// "Composition" page; the program quits cleanly with the view's thread running. The screen is
// written as song-view-program.png.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/AppDriver.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

// How many pixels of the picture have the colour.
int32 CountColour(const ScreenPicture& picture, uint32 colour)
{
	int32 count = 0;
	for (int32 y = 0; y < picture.height; y++)
		for (int32 x = 0; x < picture.width; x++)
			count += picture.At(x, y) == colour ? 1 : 0;
	return count;
}

// A song of 16 bars with chords and four tracks, the first with a volume lane shown, written
// where the program reads its default song.
bool WriteDefaultSong(const std::string& path)
{
	FakeEditor editor;
	Composition composition;
	BuildStructure(&composition, 16);
	for (int32 i = 0; i < 4; i++)
		AddTrackWithPhrases(&composition, 16, i % 2, 1 + i % 2)->SetHeight(48 + 8 * i);
	AddShownController(composition.TrackAt(0), 7, 32);
	return composition.Save(path.c_str()) == P_OK;
}

}  // namespace

TEST(SongViewProgramX11, TheCompositionPageShowsTheSongView)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	std::error_code error;
	std::filesystem::create_directories(driver.UserFolder(), error);
	ASSERT_TRUE(WriteDefaultSong(driver.UserFolder() + "/default.mvCOMP"));

	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	// The master track's cells (the fragment colour) and the track headers (their grey) show
	// once the view has drawn the song.
	ScreenPicture picture;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[](const ScreenPicture& p) {
			return CountColour(p, SongViewServices::kDefaultFragmentColour & 0xFFFFFF) > 2000
				&& CountColour(p, 0xB5B5B5) > 4000 && CountColour(p, 0x666666) > 40;
		},
		20000, &picture))
		<< driver.StandardError();
	EXPECT_TRUE(picture.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-view-program.png"));

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
}
