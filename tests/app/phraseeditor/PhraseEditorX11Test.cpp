// The piano roll in a window on a real X server (MELVANTA_TEST_DISPLAY): what reaches the screen
// is what the element drew into the window's back bitmap.
#include <gtest/gtest.h>

#include "platform/PlatWindow.h"
#include "platform/X11InputLock.h"
#include "ui/core/X11ScreenSupport.h"

#include "PhraseEditorTestSupport.h"

// libXext keeps one extension record per process for MIT-SHM that the leak checker does not
// always see as reachable.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:XextCreateExtension\nleak:XextAddDisplay\n";
}


TEST(PhraseEditorX11Test, TheScreenShowsWhatTheElementDrew)
{
	if (TestDisplay() == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
	PinPhraseEditorTestFonts();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	PlatWindowSetBackend(kPlatWindowX11, TestDisplay());
	int32_t screenWidth, screenHeight;
	PlatScreenSize(&screenWidth, &screenHeight);
	Display* display = XOpenDisplay(TestDisplay());
	ASSERT_NE(display, nullptr);

	auto* window = new UIWindow(PRect(120, 100, 640, 380), "pianoroll", "Piano roll", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	auto* element = new PhraseEditorElement(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	element->ConfigureForHost(kPEHostPhraseEditorWindow);
	auto placement = MakePlacement(0, 1024,
		{{0, 256, 60}, {256, 256, 64}, {512, 256, 67},
			{768, 256, 72, kEventAbsoluteForm | kEventSelected}});
	element->AddPhrase(placement.get());
	window->RootElement()->AddChild(element);
	const PRect frame(10, 10, 490, 250);
	ASSERT_TRUE(window->LockHierarchy());
	PlaceElement(element, frame);
	element->UpdateNoteRange();
	window->UnlockHierarchy();
	window->Show();
	const Window id = NativeId(window);
	ASSERT_TRUE(WaitForScreen([&] {
		XWindowAttributes attributes;
		return XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
	}));
	window->InvalidateAll();

	// The selected note of the window is grey; its box is read from the element.
	float l = 0, t = 0, r = 0, b = 0;
	ASSERT_TRUE(window->LockHierarchy());
	element->NoteRect(placement.get(), placement->GetEditCopy()->Events()[3], &l, &t, &r, &b);
	window->UnlockHierarchy();
	// Painted (the border is in the back bitmap) and on the screen.
	auto painted = [&] {
		if (!window->LockHierarchy())
			return false;
		const uint32 edge = window->BackView()->GetPixel(frame.left, frame.top + 50) & 0xFFFFFF;
		window->UnlockHierarchy();
		return edge == 0x808080 && ScreenDifferences(display, window, frame) == 0;
	};
	EXPECT_TRUE(WaitForScreen(painted));
	XImage* note = XGetImage(display, id, (int)l + 4, (int)b - 2, 1, 1, AllPlanes, ZPixmap);
	ASSERT_NE(note, nullptr);
	const uint32 grey = (uint32)XGetPixel(note, 0, 0) & 0xFFFFFF;
	XDestroyImage(note);
	EXPECT_EQ(grey >> 16, grey & 0xFF);
	EXPECT_LT(grey & 0xFF, 0xA0u);
	EXPECT_GT(grey & 0xFF, 0x40u);
	XImage* border =
		XGetImage(display, id, (int)frame.left, (int)frame.top + 50, 1, 1, AllPlanes, ZPixmap);
	ASSERT_NE(border, nullptr);
	EXPECT_EQ(XGetPixel(border, 0, 0) & 0xFFFFFF, 0x808080u);
	XDestroyImage(border);

	ASSERT_TRUE(window->LockHierarchy());
	element->ClearPhrasesAndTracks();
	window->UnlockHierarchy();
	window->Quit();
	XCloseDisplay(display);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
