// The real program under the test X server, driven from outside as a user meets it.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/AppDriver.h"

namespace {

std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

bool Exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// The splash's light blue, as the window shows it at the splash's centre.
bool IsSplashBlue(uint32_t pixel)
{
	const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
	return b > 200 && g > 150 && r < 200 && b > r + 40;
}

}  // namespace

TEST(ProgramX11, FirstStartShowsSplashPagesAndWelcomeAndQuitsInOrder)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	ASSERT_TRUE(driver.Start());
	AppWindow window = driver.WaitForWindow("editorwindow", 20000);
	ASSERT_TRUE(window) << driver.StandardError();

	ScreenPicture splash;
	EXPECT_TRUE(driver.WaitForPicture(window,
		[](const ScreenPicture& p) { return IsSplashBlue(p.At(p.width / 2, p.height / 2)); }, 20000,
		&splash));
	EXPECT_TRUE(splash.WritePng(PicturePath("program-splash.png")));

	ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta 2.2", 30000))
		<< driver.WindowTitle(window) << driver.StandardError();
	ScreenPicture main;
	// The welcome fades in over a second.
	driver.WaitForPicture(window, [](const ScreenPicture&) { return false; }, 1500, &main);
	EXPECT_TRUE(main.WritePng(PicturePath("program-welcome.png")));

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	EXPECT_TRUE(Exists(folder + "/DB/Chords.mvCHRD"));
	EXPECT_TRUE(Exists(folder + "/SettingsV2/settings"));
	EXPECT_FALSE(Exists(folder + "/SettingsV2/LastSession.txt"));
	EXPECT_FALSE(Exists(folder + "/Recovered.mvCOMP"));
}
