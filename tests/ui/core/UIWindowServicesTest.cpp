// The window's side of the services that other parts of the toolkit install (help tips, edit
// boxes), its own requests, and the invalidations and target clearing of tree changes.
#include <atomic>

#include <gtest/gtest.h>

#include "framework/PSystem.h"

#include "UITestSupport.h"

namespace {

// Counters at file level, because the service callbacks are lambdas without captures. They are
// atomic, as the window works on threads of its own while the test reads them.
std::atomic<int32> sHelpShown(0);
std::atomic<int32> sEditBoxesClosed(0);

}  // namespace

TEST(UIWindowServices, HelpRequestShowsAnElementsHelpOnce)
{
	sHelpShown = 0;
	UIWindowServices services = {};
	services.showHelpText = [](UIWindow*, const char* text, PPoint) {
		if (strcmp(text, "Tempo") == 0)
			sHelpShown++;
	};
	// Services are installed for the whole process, not for one window. Each test that sets them
	// puts an empty set back at its end, or later windows would still call its lambdas.
	UISetWindowServices(services);
	HeadlessWindow window;
	RecordingElement* element = window.AddRecording(PRect(0, 0, 50, 50), "tempo", 0);
	RecordingElement* other = window.AddRecording(PRect(60, 0, 90, 50), "other", 0);
	ASSERT_TRUE(window->LockHierarchy());
	element->SetHelpText("Tempo");
	other->SetHelpText("Other");
	window->UnlockHierarchy();
	window.Native()->Inject([] {
		PlatEvent active;
		active.type = kPlatEventActivated;
		active.active = 1;
		return active;
	}());
	window.Native()->SetPointer(10, 10, 0);
	window.Native()->PostUserEvent(0x6E1F);
	// The second event finds the pointer over the same element, whose help is already up, so the
	// count stays at 1.
	window.Native()->PostUserEvent(0x6E1F);
	window.Idle();
	EXPECT_EQ(sHelpShown.load(), 1);
	EXPECT_EQ(window->HelpElement(), element);
	window.Native()->SetPointer(70, 10, 0);
	window.Native()->PostUserEvent(0x6E1F);
	window.Idle();
	EXPECT_EQ(window->HelpElement(), other);
	window.Native()->SetPointer(10, 10, 0);
	window.Native()->PostUserEvent(0x6E1F);
	window.Idle();
	// Help is shown once per visit, not once per element: going to the other element and back
	// shows "Tempo" a second time. The callback does not count "Other".
	EXPECT_EQ(sHelpShown.load(), 2);
	UISetWindowServices(UIWindowServices{});
}

TEST(UIWindowServices, PressClosesTheOpenEditBoxFirst)
{
	sEditBoxesClosed = 0;
	UIWindowServices services = {};
	services.closeEditBox = [](UIWindow*, EditBoxRequest*) { sEditBoxesClosed++; };
	UISetWindowServices(services);
	HeadlessWindow window;
	static int sBox;
	window->SetOpenEditBox(reinterpret_cast<EditBoxRequest*>(&sBox));
	window.Press(500, 500);
	window.Release(500, 500);
	EXPECT_EQ(sEditBoxesClosed.load(), 1);
	// The callback clears nothing, so it is the window that forgets the box on closing it. A later
	// press must not close it again.
	EXPECT_EQ(window->OpenEditBox(), nullptr);
	UISetWindowServices(UIWindowServices{});
}

TEST(UIWindowServices, ResizeAndMoveRequestsAreConsumedUnlessPassedOn)
{
	for (bool pass : {false, true}) {
		HeadlessWindow window(PRect(100, 100, 420, 340),
			pass ? UI_WINDOW_PASS_RESIZE_REQUESTS : 0u);
		struct Trap {
			std::atomic<int32> resized{0};
			static bool Handler(void* cookie, PMessage*)
			{
				// Counts UI_MSG_WINDOW_RESIZED. Without the pass flag none arrives, though the
				// window still takes the new size and position.
				static_cast<Trap*>(cookie)->resized++;
				return true;
			}
		} trap;
		(void)window->AddHandler(UI_MSG_WINDOW_RESIZED, Trap::Handler, &trap);
		PMessage request(UI_MSG_RESIZE_REQUEST);
		request.AddInt32("width", 200);
		request.AddInt32("height", 150);
		(void)window->PostMessage(&request);
		PMessage move(UI_MSG_MOVE_REQUEST);
		move.AddPoint("position", PPoint(30, 40));
		(void)window->PostMessage(&move);
		window.Idle();
		EXPECT_EQ(window->ClientRect(), PRect(0, 0, 200, 150));
		EXPECT_EQ(window->ScreenClientRect().LeftTop(), PPoint(30, 40));
		// Passed on: the request itself, and the size change the system then reports.
		EXPECT_EQ(trap.resized.load(), pass ? 2 : 0);
	}
}

TEST(UIWindowServices, TreeChangesInvalidateOnlyOnChangeAndClearTargets)
{
	HeadlessWindow window;
	RecordingElement* hovered =
		window.AddRecording(PRect(0, 0, 50, 50), "hovered", UI_FLAG_MOUSE_MOVED);
	RecordingElement* unrelated = window.AddRecording(PRect(100, 100, 120, 120), "unrelated", 0);
	window.Idle();
	window.Native()->HoldPaints(true);

	window.Locked([&] { hovered->SetEnabled(true); });
	EXPECT_FALSE(window->DirtyRect().IsValid());
	window.Locked([&] { hovered->SetEnabled(false); });
	EXPECT_EQ(window->DirtyRect(), PRect(0, 0, 50, 50));
	window->UpdateNow();
	window.Locked([&] { hovered->SetEnabled(true); });
	window->UpdateNow();
	EXPECT_FALSE(window->DirtyRect().IsValid());
	window.Locked([&] { unrelated->SetHideCount(2); });
	EXPECT_EQ(window->DirtyRect(), PRect(100, 100, 120, 120));
	window->UpdateNow();
	// The element was already hidden at a count of 2, so 3 changes nothing on screen and must
	// leave the dirty rect invalid. Only a step between zero and non-zero matters.
	window.Locked([&] { unrelated->SetHideCount(3); });
	EXPECT_FALSE(window->DirtyRect().IsValid());
	window.Locked([&] { unrelated->SetHideCount(0); });
	window->UpdateNow();
	window.Native()->HoldPaints(false);

	window.Move(10, 10);
	ASSERT_EQ(window->HoveredElement(), hovered);
	ASSERT_EQ(window->RootElement()->RemoveChild(unrelated), 0);
	EXPECT_EQ(window->HoveredElement(), hovered);
	delete unrelated;
	auto* holder =
		new UIElement(PRect(0, 0, 50, 50), "holder", UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096, 0, 0);
	ASSERT_EQ(window->RootElement()->RemoveChild(hovered), 0);
	holder->AddChild(hovered);
	window->RootElement()->AddChild(holder);
	window.Move(11, 11);
	ASSERT_EQ(window->HoveredElement(), hovered);
	// The hovered element is now a child of the removed one, not the removed element itself. The
	// window must clear its targets for the whole subtree, or it would keep a pointer to an
	// element that has left the tree.
	ASSERT_EQ(window->RootElement()->RemoveChild(holder), 0);
	EXPECT_EQ(window->HoveredElement(), nullptr);
	EXPECT_EQ(window->PressedElement(), nullptr);
	delete holder;
}
