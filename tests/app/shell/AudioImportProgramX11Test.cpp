// An audio file imported in the real program as a user does it: a right click into the audio
// track of the song view opens the phrase inspector, its "Import Audio File At" asks for the
// file in the program's own file panel, and the song played through the test JACK server
// sounds the file from the placement's time on.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PPreferenceFile.h"
#include "support/JackCapture.h"
#include "support/SketchSong.h"

#include "ProgramCommandRow.h"
#include "RecentFilesOnScreen.h"

namespace {

void PutLittle(std::string* out, uint32 value, int32 bytes)
{
	for (int32 i = 0; i < bytes; i++)
		out->push_back((char)((value >> (8 * i)) & 0xFF));
}

// A 16-bit stereo WAV file of a loud square wave, frames long at the rate.
std::string SquareWave(int32 rate, int32 frames)
{
	std::string data;
	for (int32 i = 0; i < frames; i++) {
		const uint32 sample = (i / 50) % 2 == 0 ? 0x4000 : 0xC000;
		PutLittle(&data, sample, 2);
		PutLittle(&data, sample, 2);
	}
	std::string file = "RIFF";
	PutLittle(&file, (uint32)(36 + data.size()), 4);
	file += "WAVEfmt ";
	PutLittle(&file, 16, 4);
	PutLittle(&file, 1, 2);
	PutLittle(&file, 2, 2);
	PutLittle(&file, (uint32)rate, 4);
	PutLittle(&file, (uint32)(rate * 4), 4);
	PutLittle(&file, 4, 2);
	PutLittle(&file, 16, 2);
	file += "data";
	PutLittle(&file, (uint32)data.size(), 4);
	return file + data;
}

// The phrase inspector's panel (its blue ground) in the picture, and in it the middle of the
// first button of its actions; false when there is none.
bool FindImportButton(const ScreenPicture& picture, int32_t* x, int32_t* y)
{
	for (int32_t top = 240; top < picture.height - 80; top++) {
		for (int32_t left = 150; left < picture.width - 40; left++) {
			if (!IsEditingPanelPixel(picture.At(left, top)))
				continue;
			// The panel's top edge: its first button, the first row off the panel's colour below
			// the title and the tabs, is about 16 pixels high.
			for (int32_t row = top + 45; row < top + 75; row++) {
				if (!IsEditingPanelPixel(picture.At(left + 20, row))) {
					*x = left;
					*y = row + 8;
					return true;
				}
			}
			return false;
		}
	}
	return false;
}

}  // namespace

TEST(AudioImportProgramX11, AFileImportedIntoTheAudioTrackIsHeardAtItsPlace)
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	{
		// Four bars at 120 BPM and one empty audio track.
		Composition song;
		OutlineSketchSong(&song, "Untitled", 4 * 1024);
		song.AddAudioTrack();
		ASSERT_EQ(song.Save((folder + "/default.mvCOMP").c_str()), P_OK);
		// Past the first start's welcome.
		PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), true);
		settings.SetInt32("firsttime", 0, true);
		settings.SetInt32("firsttimeV2", 0, true);
		settings.SetString("lastver", "2.2", true);
		ASSERT_EQ(settings.Save(), P_OK);
	}
	const std::string wave = driver.Home() + "/square.wav";
	{
		FILE* file = fopen(wave.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		const std::string bytes = SquareWave(48000, 24000);
		ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
		ASSERT_EQ(fclose(file), 0);
	}
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();
	JackCapture capture(48000 * 30);
	ASSERT_TRUE(capture.Open("MelvantaAudioImportCapture", getenv("MELVANTA_TEST_JACK_SERVER")));
	const int64 rate = (int64)capture.Client().SampleRate();
	ASSERT_EQ(rate, 48000);
	ASSERT_TRUE(capture.ConnectToProgram());

	// The master track's first cell (its grey) places the song view; the audio lane is the
	// next one down. At the view's first zoom a beat (half a second at 120 BPM) is 32.25
	// pixels: right clicks the same way past beats 5 and 9 place the file twice, four beats
	// apart; the later first, so that the inspector, which stays open right of the click,
	// leaves the other place free.
	int32_t cellX = -1, cellY = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			constexpr uint32_t kCell = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;
			for (int32_t y = 0; y < picture.height && cellX < 0; y++)
				for (int32_t x = 0; x < picture.width && cellX < 0; x++)
					if (picture.At(x, y) == kCell && picture.At(x + 100, y) == kCell
						&& picture.At(x, y + 10) == kCell) {
						cellX = x;
						cellY = y;
					}
			return cellX >= 0;
		},
		20000));
	const int32_t laneY = cellY + kSongViewRulerHeight + 19;
	for (const int32_t x : {cellX + 262, cellX + 133}) {
		SCOPED_TRACE(x);
		const ScreenPicture earlier = driver.Capture(window);
		driver.Click(window, x, laneY, 3);
		// The phrase inspector opens at the first click and stays there, on its actions: the first
		// button, "Import Audio File At" the clicked time, is the first dark row under its tabs.
		int32_t left = -1, row = -1;
		ScreenPicture shown;
		const bool opened = driver.WaitForPicture(
			window,
			[&](const ScreenPicture& picture) {
				if (!FindImportButton(picture, &left, &row))
					return false;
				// A panel already open shows the new time.
				for (int32_t dy = -6; dy <= 6; dy++) {
					for (int32_t dx = 0; dx < 220; dx++) {
						if (picture.At(left + dx, row + dy) != earlier.At(left + dx, row + dy))
							return true;
					}
				}
				return false;
			},
			10000, &shown);
		ASSERT_TRUE(opened) << shown.WritePng(PicturePath("audio-import-inspector.png"));
		// Pressed once the panel has faded in and stands still, where it then shows the button.
		shown = StillPicture(driver, window);
		shown.WritePng(PicturePath("audio-import-inspector.png"));
		ASSERT_TRUE(FindImportButton(shown, &left, &row));
		driver.Click(window, left + 40, row);
		ASSERT_TRUE(AnswerPanel(driver, wave)) << driver.StandardError();
	}

	// Played from the song's start: silence, the file, silence, the file again. The capture
	// may miss cycles on a loaded machine, which shortens what it holds by their frames: the
	// server's frame clock tells how many, and a pass that lost more than a few periods is played
	// again. So is one in which the server reported a client late (an xrun): the program's own
	// missed cycles hold its song back against the capture's frames.
	bool measured = false;
	for (int32_t pass = 0; pass < 5 && !measured; pass++) {
		SCOPED_TRACE(pass);
		driver.Key("Home");
		// The last pass's sound has died away: a quarter of a second of silence.
		EXPECT_TRUE(WaitUntil([&] {
			const int64 now = capture.Frames();
			return capture.Energy(now - rate / 4, now) < 1e-7;
		})) << "the song sounded unplayed";
		const int64 before = capture.Frames();
		const uint32_t clock = capture.Client().FrameTime();
		const int32_t xruns = capture.Client().Xruns();
		driver.Key("space");
		(void)WaitUntil([&] { return capture.Frames() >= before + 5 * rate; }, 15000);
		const int64 lost =
			(int64)(uint32_t)(capture.Client().FrameTime() - clock) - (capture.Frames() - before);
		const bool late = capture.Client().Xruns() != xruns;
		ASSERT_GE(capture.Frames(), before + 5 * rate) << "the capture stopped";
		driver.Key("space");
		driver.Capture(window).WritePng(PicturePath("audio-import-played.png"));
		const int64 first = capture.FirstSoundAfter(before);
		ASSERT_GE(first, 0) << "the imported file was not heard";
		const int64 gap = first + rate / 2 + rate / 10;
		const int64 second = capture.FirstSoundAfter(gap);
		ASSERT_GE(second, 0) << "the second placement was not heard";
		// A pass whose capture kept up, with no client late, is judged. So is one whose two
		// sounds lie two seconds apart within two periods: the server's clock also runs on over
		// cycles the whole graph skipped, the program's included, which the capture then did not
		// lose.
		const int64 spacing = second - first;
		measured =
			(lost < 2048 && !late) || (spacing >= 2 * rate - 512 && spacing <= 2 * rate + 512);
		if (!measured)
			continue;
		// Beat 5 and a little: two seconds and a bit after the start, which the key reaches late
		// by at most a few tenths of a second.
		EXPECT_GT(first - before, 2 * rate);
		EXPECT_LT(first - before, 2 * rate + rate / 2);
		EXPECT_GT(capture.Energy(first, first + rate / 4), 0.01);
		EXPECT_LT(capture.Energy(gap, gap + rate), 1e-7) << "the file sounded past its end";
		// Four beats apart: two seconds, within a period or two of the server's and what the
		// capture lost.
		EXPECT_LE(spacing, 2 * rate + 512);
		EXPECT_GE(spacing, 2 * rate - 512 - std::max<int64>(lost, 0)) << lost;
	}
	EXPECT_TRUE(measured) << "the capture lost cycles, or a client was late, in every pass";

	// The import adds no version to the history, yet it is unsaved work: the quit asks, and the
	// test ends the program there.
	driver.RequestClose(window);
	EXPECT_TRUE(driver.WaitForWindow("alert", 10000)) << "the quit did not ask to save the import";
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos)
		<< driver.StandardError();
}
