// The song view in a window of its own on a real X server (MELVANTA_TEST_DISPLAY): what reaches
// the screen is what the view drew, and a cursor moved from another thread reaches it at once.
// The screen is written as song-view-window.png.
#include <thread>

#include <gtest/gtest.h>

#include "platform/PlatWindow.h"
#include "platform/X11InputLock.h"
#include "support/PngWriter.h"
#include "ui/core/X11ScreenSupport.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

// libXext keeps one extension record per process for MIT-SHM that the leak checker does not
// always see as reachable.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:XextCreateExtension\nleak:XextAddDisplay\n";
}


TEST(SongViewX11Test, TheScreenShowsTheSongAndTheMovingCursor)
{
	if (TestDisplay() == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
	PinSongViewTestFonts();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	PlatWindowSetBackend(kPlatWindowX11, TestDisplay());
	Display* display = XOpenDisplay(TestDisplay());
	ASSERT_NE(display, nullptr);

	FakeEditor editor;
	TestHost host;
	auto composition = std::make_unique<Composition>();
	composition->SetStructureLock(composition->RenderLocker());
	BuildStructure(composition.get(), 16);
	for (int32 i = 0; i < 4; i++)
		AddTrackWithPhrases(composition.get(), 16, i % 2, 1 + i % 2)->SetHeight(48 + 8 * i);
	editor.composition = composition.get();

	auto* window = new UIWindow(PRect(80, 60, 980, 460), "songview", "Song view", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	auto* view = new SongView();
	window->RootElement()->AddChild(view);
	const PRect frame(0, 0, 900, 400);
	ASSERT_TRUE(window->LockHierarchy());
	PlaceView(view, frame);
	window->UnlockHierarchy();
	view->SetComposition(composition.get());
	window->Show();
	const Window id = NativeId(window);
	ASSERT_TRUE(WaitUntil([&] {
		XWindowAttributes attributes;
		return XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
	}));
	window->InvalidateAll();

	// The view painted (the timeline header's black top line is in the back bitmap) and the
	// screen shows it.
	auto painted = [&] {
		if (!window->LockHierarchy())
			return false;
		const uint32 line = window->BackView()->GetPixel(50, 0) & 0xFFFFFF;
		window->UnlockHierarchy();
		return line == 0 && ScreenDifferences(display, window, frame) == 0;
	};
	EXPECT_TRUE(WaitUntil(painted));

	// A move from another thread repaints at once, as the timeline thread does.
	std::thread mover([&] {
		ASSERT_TRUE(window->LockHierarchy());
		ASSERT_TRUE(view->ViewLock()->Lock());
		ASSERT_TRUE(editor.songLock.Lock());
		view->SetTimelinePosition(10 * kBeat, true, true);
		editor.songLock.Unlock();
		view->ViewLock()->Unlock();
		window->UnlockHierarchy();
	});
	mover.join();
	const int32 cursorX = 156 + 10 * 32;
	auto cursorShown = [&] {
		Canvas pixel(1, 1);
		return CaptureScreen(display, window, PRect(cursorX, 150, cursorX + 1, 151), &pixel)
			&& (pixel.At(0, 0) & 0xFFFFFF) == 0x888888;
	};
	EXPECT_TRUE(WaitUntil(cursorShown));
	EXPECT_TRUE(WaitUntil([&] { return ScreenDifferences(display, window, frame) == 0; }));

	Canvas screen(frame.IntegerWidth(), frame.IntegerHeight());
	ASSERT_TRUE(CaptureScreen(display, window, frame, &screen));
	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/song-view-window.png";
	EXPECT_TRUE(WritePng(screen.bitmap, path.c_str())) << path;

	// The window goes on its own thread: the view lets go of the song first.
	view->SetComposition(nullptr);
	editor.composition = nullptr;
	window->Quit();
	XCloseDisplay(display);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
