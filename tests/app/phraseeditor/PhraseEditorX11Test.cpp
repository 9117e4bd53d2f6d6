// The piano roll in a window on a real X server (MELVANTA_TEST_DISPLAY): what reaches the screen
// is what the element drew into the window's back bitmap, also after a note dragged by XTest.
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/PlatWindow.h"
#include "platform/X11InputLock.h"
#include "ui/controls/XTestServer.h"
#include "ui/core/X11ScreenSupport.h"

#include "PhraseEditorTestSupport.h"

// libXext keeps one extension record per process for MIT-SHM that the leak checker does not
// always see as reachable.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:XextCreateExtension\nleak:XextAddDisplay\n";
}


// The phrase editor window's piano roll over a phrase, in a window of its own on the X server.
class PhraseEditorX11Test : public testing::Test {
protected:
	void SetUp() override
	{
		if (TestDisplay() == nullptr)
			GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
		PinPhraseEditorTestFonts();
		turn = std::make_unique<X11InputLock>(TestDisplay());
		ASSERT_TRUE(turn->IsHeld());
		PlatWindowSetBackend(kPlatWindowX11, TestDisplay());
		display = XOpenDisplay(TestDisplay());
		ASSERT_NE(display, nullptr);
	}
	void TearDown() override
	{
		if (window != nullptr) {
			if (window->LockHierarchy()) {
				element->ClearPhrasesAndTracks();
				window->UnlockHierarchy();
			}
			window->Quit();
		}
		if (display != nullptr)
			XCloseDisplay(display);
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	}

	void Show(std::initializer_list<NoteSpec> notes)
	{
		window = new UIWindow(PRect(120, 100, 640, 380), "pianoroll", "Piano roll", 1, 0x33);
		ASSERT_EQ(window->InitCheck(), P_OK);
		element = new PhraseEditorElement(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
		element->ConfigureForHost(kPEHostPhraseEditorWindow);
		placement = MakePlacement(0, 1024, notes);
		element->AddPhrase(placement.get());
		window->RootElement()->AddChild(element);
		ASSERT_TRUE(window->LockHierarchy());
		PlaceElement(element, frame);
		element->UpdateNoteRange();
		window->UnlockHierarchy();
		window->Show();
		id = NativeId(window);
		ASSERT_TRUE(WaitUntil([&] {
			XWindowAttributes attributes;
			return XGetWindowAttributes(display, id, &attributes)
				&& attributes.map_state == IsViewable;
		}));
		window->InvalidateAll();
	}
	// The screen's colour at a client point.
	uint32 ScreenColour(float x, float y)
	{
		XImage* image = XGetImage(display, id, (int)x, (int)y, 1, 1, AllPlanes, ZPixmap);
		if (image == nullptr)
			return 0xFFFFFFFF;
		const uint32 colour = (uint32)XGetPixel(image, 0, 0) & 0xFFFFFF;
		XDestroyImage(image);
		return colour;
	}

	const PRect frame{10, 10, 490, 250};
	std::unique_ptr<X11InputLock> turn;
	Display* display = nullptr;
	UIWindow* window = nullptr;
	PhraseEditorElement* element = nullptr;
	std::unique_ptr<PlacedPhrase> placement;
	Window id = 0;
};

TEST_F(PhraseEditorX11Test, TheScreenShowsWhatTheElementDrew)
{
	Show({{0, 256, 60}, {256, 256, 64}, {512, 256, 67},
		{768, 256, 72, kEventAbsoluteForm | kEventSelected}});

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
	EXPECT_TRUE(WaitUntil(painted));
	const uint32 grey = ScreenColour(l + 4, b - 2);
	EXPECT_EQ(grey >> 16, grey & 0xFF);
	EXPECT_LT(grey & 0xFF, 0xA0u);
	EXPECT_GT(grey & 0xFF, 0x40u);
	EXPECT_EQ(ScreenColour(frame.left, frame.top + 50), 0x808080u);
}

// A note dragged with the real pointer (XTest): the press runs on the window's thread, reads the
// pointer live until the button is released, and the screen shows the note where it went.
TEST_F(PhraseEditorX11Test, XTestDragsANoteAndTheScreenFollows)
{
	XServer server(TestDisplay());
	ASSERT_NE(server.display, nullptr);
	Show({{0, 256, 60}, {256, 256, 64}, {768, 256, 67}});
	ASSERT_TRUE(WaitUntil([&] { return ScreenDifferences(display, window, frame) == 0; }));
	server.Watch(window);

	// The middle of the second note, and one beat right and two rows up from there.
	float l = 0, t = 0, r = 0, b = 0;
	ASSERT_TRUE(window->Lock());
	element->NoteRect(placement.get(), placement->GetEditCopy()->Events()[1], &l, &t, &r, &b);
	const float beat = (float)element->BeatWidth();
	const float row = element->Zoom();
	window->Unlock();
	const PPoint press = window->ConvertToScreen(PPoint((l + r) / 2 - 10, (t + b) / 2));
	server.MoveTo(press);
	server.Down(1);
	for (int32 step = 1; step <= 4; step++)
		server.MoveTo(PPoint(press.x + beat * step / 4, press.y - 2 * row * step / 4));
	server.Up(1);

	// The press holds the looper lock until the drag is over.
	auto moved = [&](PhraseEvent* note) {
		if (!window->Lock())
			return false;
		const Phrase* copy = placement->GetEditCopy();
		const int32 index = copy->GetSingleSelectedEvent();
		const bool done =
			!element->ModalDragActive() && index >= 0 && copy->Events()[index].fStart == 512;
		if (done && note != nullptr) {
			*note = copy->Events()[index];
			element->NoteRect(placement.get(), *note, &l, &t, &r, &b);
		}
		window->Unlock();
		return done;
	};
	ASSERT_TRUE(WaitUntil([&] { return moved(nullptr); }));
	PhraseEvent note;
	ASSERT_TRUE(moved(&note));
	EXPECT_EQ(note.fIndex, 66);
	EXPECT_EQ(note.fLength, 256);
	EXPECT_EQ(placement->GetEditCopy()->CountEvents(), 3);
	EXPECT_TRUE(WaitUntil([&] { return ScreenDifferences(display, window, frame) == 0; }));
	const uint32 grey = ScreenColour(l + 4, b - 2);
	EXPECT_EQ(grey >> 16, grey & 0xFF) << "the selected note is grey where it went";
}
