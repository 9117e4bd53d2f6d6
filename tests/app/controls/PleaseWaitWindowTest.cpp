// The "Please Wait..." window on the headless backend.
#include "PleaseWaitWindow.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "platform/PlatWindow.h"
#include "support/Wait.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// Opens a real PleaseWaitWindow on the headless backend and checks its default text, its place on
// the screen, its two changeable lines and its answer to a quit request. The suite setup runs once
// for the fixture and selects the backend before the test opens its window.
class PleaseWaitTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		InstallToolkitServices();
		(void)UIControlsInit();
	}
};

}  // namespace

TEST_F(PleaseWaitTest, ShowsItsLinesCentredAboveTheMiddleAndRefusesToClose)
{
	std::unique_ptr<PleaseWaitWindow> wait(
		PleaseWaitWindow::Open("Please Wait", nullptr, nullptr, 320, 64, 0xFFAABBFF));
	UIWindow* window = wait->Window();
	ASSERT_NE(window, nullptr);
	EXPECT_STREQ(wait->Text(), "Please Wait...");
	EXPECT_STREQ(wait->SecondText(), "");

	// The move reaches the native window on its own thread: wait for it, a while at most.
	const PRect screen = GetScreenFrame();
	PRect frame = window->ScreenClientRect();
	// Reads the frame afresh on each call and keeps it, so the failure message below prints the
	// last place seen. On a 1024-wide screen a 320-wide frame belongs at floor(0.5 * 704) = 352.
	auto placed = [&] {
		frame = window->ScreenClientRect();
		return frame.left == std::floor(0.5f * (screen.Width() - frame.Width()))
			&& frame.top == std::floor(0.5f * (screen.Height() - frame.Height())) - 80;
	};
	(void)WaitUntil([&] { return placed(); });
	EXPECT_TRUE(placed()) << frame.left << ", " << frame.top;
	EXPECT_GE(frame.Width(), 220);

	wait->SetText("Scanning Directories for Soundfonts");
	wait->SetSecondText("FluidR3_GM.sf2");
	EXPECT_STREQ(wait->Text(), "Scanning Directories for Soundfonts");
	EXPECT_STREQ(wait->SecondText(), "FluidR3_GM.sf2");

	// The close box and stray messages change nothing.
	PMessage reply;
	// P_OK says only that the message got through; the refusal to quit shows in IsRunning() below.
	EXPECT_EQ(window->PostWhat(P_QUIT_REQUESTED, nullptr, &reply), P_OK);
	EXPECT_EQ(window->PostWhat(FourCC('x', 'y', 'z', 'w'), nullptr, &reply), P_OK);
	EXPECT_TRUE(window->IsRunning());
	wait.reset();
}
