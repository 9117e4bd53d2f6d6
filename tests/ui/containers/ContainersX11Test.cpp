// Containers on a real X server (MELVANTA_TEST_DISPLAY): a list of 10,000 rows in a scroll group
// scrolled by the wheel and by dragging the thumb, a row dragged to a new place, and a tab
// switched by a click, all through XTest.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "graphics/PDirectRenderer.h"
#include "graphics/PNativeFont.h"
#include "platform/PlatWindowX11.h"
#include "platform/X11InputLock.h"
#include "support/X11Idle.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/containers/UIStringItem.h"
#include "ui/containers/UITabGroup.h"

#include "ContainersTestSupport.h"

// libXext keeps one extension record per process that the leak checker does not always see.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:XextCreateExtension\nleak:XextAddDisplay\n";
}

namespace {

const char* TestDisplay()
{
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	return display != nullptr && display[0] != '\0' ? display : nullptr;
}

struct ContainersX11 : testing::Test {
	void SetUp() override
	{
		if (TestDisplay() == nullptr)
			GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
		const char* displayName = TestDisplay();
		PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
		PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
		InstallServicesOnce();
		// XTest moves the one pointer of the server: the test waits for its turn at it.
		turn = std::make_unique<X11InputLock>(displayName);
		PlatWindowSetBackend(kPlatWindowX11, displayName);
		int32_t w, h;
		PlatScreenSize(&w, &h);
		display = XOpenDisplay(displayName);
		ASSERT_NE(display, nullptr);
		window = new UIWindow(PRect(40, 40, 540, 440), "containers", "Containers", 1, 0x33);
		ASSERT_EQ(window->InitCheck(), P_OK);

		list = new UIList(PRect(0, 0, 200, 300), "list",
			UI_LIST_DRAG_ROWS | UI_LIST_DROP_TARGET | 0x3, nullptr);
		group = new UIScrollGroup(PRect(0, 0, 216, 300), "scroller", 0, 2, list, nullptr);
		group->ScrollBar(true)->SetSteps(23, 0, 0);
		group->ScrollBar(true)->SetStyle(0);
		tabs = new UITabGroup(PRect(250, 0, 490, 200), "tabgroup2", UI_TABS_WRAP);
		for (const char* name : {"Song", "Mixer", "Phrases"}) {
			UIElement* page = new UIElement(PRect(0, 0, 10, 10), name, 0, 1, 4096, 1, 4096, 0, 0);
			tabs->AddTab(name, page);
		}
		(void)window->LockHierarchy();
		UIElement* root = window->RootElement();
		root->AddChild(group);
		root->AddChild(tabs);
		list->SetAutoUpdate(false);
		char text[32];
		for (int32 i = 0; i < 10000; i++) {
			snprintf(text, sizeof(text), "Row %d", i);
			list->AddString(text);
		}
		list->SetAutoUpdate(true);
		window->UnlockHierarchy();
		window->Show();
		Place();
		ASSERT_TRUE(WaitUntil([&] { return !window->IsHidden(); }));
		void* connection = nullptr;
		ASSERT_TRUE(PlatX11WindowHandles(window->NativeWindow(), &connection, &id));
		ASSERT_TRUE(WaitUntil([&] {
			XWindowAttributes attributes;
			return XGetWindowAttributes(display, (Window)id, &attributes)
				&& attributes.map_state == IsViewable;
		}));
		// The first layout of the shown window is done: the test's frames go back over it.
		ASSERT_TRUE(WaitForX11WindowIdle(display, (Window)id));
		Place();
		origin = window->ScreenClientRect().LeftTop();
	}
	void TearDown() override
	{
		if (window != nullptr)
			window->Quit();
		if (display != nullptr)
			XCloseDisplay(display);
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		turn.reset();
	}
	// The window's own layout may have run: the test's frames are put back.
	void Place()
	{
		(void)window->LockHierarchy();
		group->MoveTo(PPoint(0, 0), false);
		group->ResizeTo(216, 300, false);
		group->Layout(216, 300, false);
		tabs->MoveTo(PPoint(250, 0), false);
		tabs->ResizeTo(240, 200, false);
		tabs->Layout(240, 200, false);
		window->UnlockHierarchy();
		window->InvalidateAll();
		window->UpdateNow();
	}
	void MoveTo(float x, float y)
	{
		XTestFakeMotionEvent(display, -1, (int)(origin.x + x), (int)(origin.y + y), 0);
		EXPECT_TRUE(WaitForX11WindowIdle(display, (Window)id));
	}
	void Button(unsigned int button, bool down)
	{
		XTestFakeButtonEvent(display, button, down ? True : False, 0);
		EXPECT_TRUE(WaitForX11WindowIdle(display, (Window)id));
	}
	// What the window's threads change, read under the lock they change it under: painting,
	// drops and rows' presses hold the hierarchy lock...
	template <typename F>
	auto Read(F f)
	{
		UIHierarchyLocker hierarchy(window);
		return f();
	}
	// ...and a press the window thread handles (a tab's) the looper lock.
	template <typename F>
	auto ReadAfterPress(F f)
	{
		const bool locked = window->Lock();
		auto value = Read(f);
		if (locked)
			window->Unlock();
		return value;
	}
	std::string Name(int32 index)
	{
		return Read([&] { return static_cast<UIStringItem*>(list->ItemAt(index))->Text(); });
	}
	float Offset()
	{
		return Read([&] { return list->ScrollOffset().y; });
	}

	std::unique_ptr<X11InputLock> turn;
	Display* display = nullptr;
	unsigned long id = 0;
	UIWindow* window = nullptr;
	UIList* list = nullptr;
	UIScrollGroup* group = nullptr;
	UITabGroup* tabs = nullptr;
	PPoint origin;
};

}  // namespace

TEST_F(ContainersX11, WheelThumbRowDragAndTabClick)
{
	// The wheel: each notch toward the user moves 5 pixels down.
	MoveTo(100, 100);
	for (int32 i = 0; i < 4; i++) {
		Button(5, true);
		Button(5, false);
	}
	ASSERT_TRUE(WaitUntil([&] { return Offset() == 20; }));
	Button(4, true);
	Button(4, false);
	ASSERT_TRUE(WaitUntil([&] { return Offset() == 15; }));

	// The thumb, dragged 100 pixels down, scrolls far into the content.
	UIScrollbar* bar = group->ScrollBar(true);
	const PRect thumb = Read([&] { return bar->ThumbZone(); });
	ASSERT_TRUE(thumb.IsValid());
	MoveTo(thumb.left + 4, thumb.top + 4);
	Button(1, true);
	for (int32 step = 1; step <= 10; step++)
		MoveTo(thumb.left + 4, thumb.top + 4 + 10 * step);
	Button(1, false);
	ASSERT_TRUE(WaitUntil([&] { return !bar->IsBusy(); }));
	EXPECT_GT(Offset(), 30000);
	EXPECT_LE(Read([&] { return list->CountRowsInView(); }), 300 / 14 + 2);

	// Back to the top, then row 1 is held and dropped below row 4.
	(void)window->LockHierarchy();
	list->ScrollTo(PPoint(0, 0));
	window->UnlockHierarchy();
	window->InvalidateAll();
	window->UpdateNow();
	const std::string moved = Name(1);
	const PRect r1 = Read([&] { return list->RowFrame(1); });
	const PRect r4 = Read([&] { return list->RowFrame(4); });
	MoveTo(60, r1.top + r1.Height() / 2);
	Button(1, true);
	// Held well past the hold time, counted from when the press reached the row.
	ASSERT_TRUE(WaitUntil([&] { return Read([&] { return list->ItemAt(1)->IsSelected(); }); }));
	(void)SnoozeMicroseconds(600000);
	MoveTo(60, r4.bottom - 2);
	Button(1, false);
	ASSERT_TRUE(WaitUntil([&] { return Name(4) == moved; }))
		<< Name(0) << "|" << Name(1) << "|" << Name(2) << "|" << Name(3) << "|" << Name(4) << "|"
		<< Name(5) << " last drop " << Read([&] { return list->LastDropIndex(); }) << " offset "
		<< Offset() << " selected " << Read([&] { return list->CurrentSelection(0); });
	EXPECT_EQ(Name(1), "Row 2");

	// A click on the second tab switches to it.
	PDirectRenderer* renderer = Read([&] { return tabs->TabAt(1)->renderer; });
	ASSERT_NE(renderer, nullptr);
	const PRect tab = Read([&] { return renderer->Bounds(); });
	MoveTo(250 + tab.left + tab.Width() / 2, tab.top + tab.Height() / 2);
	Button(1, true);
	Button(1, false);
	ASSERT_TRUE(
		WaitUntil([&] { return ReadAfterPress([&] { return tabs->SelectedIndex(); }) == 1; }));
	EXPECT_TRUE(ReadAfterPress([&] { return tabs->TabAt(0)->content->IsHidden(); }));
	EXPECT_FALSE(ReadAfterPress([&] { return tabs->TabAt(1)->content->IsHidden(); }));
}
