// The "Phrase Editor" page of the real program under the test X server, driven from outside.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/AppDriver.h"

namespace {

std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

class PhraseEditorX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
	}

	std::unique_ptr<AppDriver> fDriver;
};

}  // namespace

TEST_F(PhraseEditorX11, ThePageShows)
{
	AppDriver& driver = *fDriver;
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();
	ScreenPicture main;
	driver.WaitForPicture(
		window, [](const ScreenPicture&) { return false; }, 2500, &main);
	EXPECT_TRUE(main.WritePng(PicturePath("pe-main.png")));
	driver.Click(window, 145, 8);
	driver.WaitForPicture(
		window, [](const ScreenPicture&) { return false; }, 1500, &main);
	EXPECT_TRUE(main.WritePng(PicturePath("pe-page.png")));
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
}
