// Popup menus on a real X server, driven through XTest: hover opens a submenu, a click chooses,
// Escape and a press outside cancel.
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/PMenu.h"
#include "platform/PlatWindow.h"
#include "platform/X11InputLock.h"
#include "support/X11Idle.h"
#include "ui/controls/UIMenuTracker.h"
#include "ui/controls/UIPopupMenu.h"

#include "ControlsTestSupport.h"

namespace {

struct X11Popup : testing::Test {
	void SetUp() override
	{
		const char* name = getenv("MELVANTA_TEST_DISPLAY");
		if (name == nullptr || name[0] == '\0')
			GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to open menus on";
		display = XOpenDisplay(name);
		if (display == nullptr)
			GTEST_SKIP() << "cannot open display " << name;
		// A menu window may go while the waits below ask it for its idle answer.
		previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
		lock = std::make_unique<X11InputLock>(name);
		ASSERT_TRUE(lock->IsHeld()) << "another test kept the pointer for a minute";
		PinControlTestFonts();
		UIPopupMenu::SetHeadless(false);
		UIPopupMenu::SetDisplayName(name);
		UIPopupMenu::ClearChoices();
		SetMenuPresenter(nullptr);
		UIControlsInit();
		edit.AddItem(new PMenuItem("Cut", nullptr));
		edit.AddItem(new PMenuItem("Copy", nullptr));
		top.AddItem(new PMenuItem("File", nullptr));
		top.AddSubmenu("Edit", &edit);
	}

	void TearDown() override
	{
		lock.reset();
		if (display != nullptr) {
			XCloseDisplay(display);
			XSetErrorHandler(previousHandler);
		}
		UIPopupMenu::SetDisplayName(nullptr);
		SetMenuPresenter(nullptr);
	}

	// The menu open, its windows mapped and its grabs taken.
	void WaitOpen(const PMenu* menu)
	{
		ASSERT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == menu; }));
		ASSERT_TRUE(WaitForX11MenuOpen(display));
	}

	void MoveTo(PPoint p)
	{
		XTestFakeMotionEvent(display, -1, (int)p.x, (int)p.y, 0);
		EXPECT_TRUE(WaitForX11MenuIdle(display));
	}

	void Click(PPoint p)
	{
		MoveTo(p);
		XTestFakeButtonEvent(display, 1, True, 0);
		XTestFakeButtonEvent(display, 1, False, 0);
		XFlush(display);
	}

	void Key(KeySym sym)
	{
		const KeyCode code = XKeysymToKeycode(display, sym);
		XTestFakeKeyEvent(display, code, True, 0);
		XTestFakeKeyEvent(display, code, False, 0);
		EXPECT_TRUE(WaitForX11MenuIdle(display));
	}

	// The centre of an item as the menu lays it out at where.
	PPoint ItemCentre(const PMenu* menu, PPoint where, int32 index)
	{
		std::vector<PRect> items;
		UIMenuTracker::LayOut(menu, nullptr, nullptr, &items);
		const PRect r = items[(size_t)index];
		return PPoint(where.x + (r.left + r.right) / 2, where.y + (r.top + r.bottom) / 2);
	}

	Display* display = nullptr;
	XErrorHandler previousHandler = nullptr;
	std::unique_ptr<X11InputLock> lock;
	PMenu edit, top;
};

}  // namespace

TEST_F(X11Popup, HoverOpensSubmenuAndClickChooses)
{
	const PPoint where(200, 200);
	auto result = std::async(std::launch::async, [&] { return top.Go(where); });
	WaitOpen(&top);
	const PPoint editItem = ItemCentre(&top, where, 1);
	MoveTo(editItem);
	float w = 0;
	UIMenuTracker::LayOut(&top, &w, nullptr, nullptr);
	// The submenu opens beside its entry, its top item level with the entry.
	const PPoint sub(where.x + w - 2, editItem.y - 10);
	const PPoint copy = ItemCentre(&edit, PPoint(sub.x, where.y + (editItem.y - where.y) - 10), 1);
	MoveTo(PPoint(copy.x, editItem.y));
	Click(PPoint(copy.x, copy.y));
	ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(result.get(), edit.ItemAt(1));
}

TEST_F(X11Popup, HighlightFollowsThePointerOverEveryItemItCrosses)
{
	PMenu flat("One|Two|Three");
	const PPoint where(250, 250);
	auto result = std::async(std::launch::async, [&] { return flat.Go(where); });
	WaitOpen(&flat);
	// Return acts on the item under the pointer, not on the first one it highlighted.
	MoveTo(ItemCentre(&flat, where, 0));
	MoveTo(ItemCentre(&flat, where, 2));
	MoveTo(ItemCentre(&flat, where, 1));
	Key(XK_Return);
	ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(result.get(), flat.ItemAt(1));
}

TEST_F(X11Popup, KeysChooseAndEscapeOrOutsidePressCancel)
{
	const PPoint where(300, 300);
	auto keyed = std::async(std::launch::async, [&] { return top.Go(where); });
	WaitOpen(&top);
	Key(XK_Down);
	Key(XK_Down);
	Key(XK_Right);
	Key(XK_Down);
	Key(XK_Return);
	ASSERT_EQ(keyed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(keyed.get(), edit.ItemAt(1));

	auto escaped = std::async(std::launch::async, [&] { return top.Go(where); });
	WaitOpen(&top);
	Key(XK_Escape);
	ASSERT_EQ(escaped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(escaped.get(), nullptr);

	auto outside = std::async(std::launch::async, [&] { return top.Go(where); });
	WaitOpen(&top);
	Click(PPoint(50, 50));
	ASSERT_EQ(outside.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(outside.get(), nullptr);

	// Close from another thread ends an open menu.
	auto closed = std::async(std::launch::async, [&] { return top.Go(where); });
	WaitOpen(&top);
	top.Close();
	ASSERT_EQ(closed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(closed.get(), nullptr);
}

// Run from a desktop's terminal a headless test has DISPLAY set: with no display named to the
// menus and headless windows, a menu must cancel at once rather than open and grab there.
TEST_F(X11Popup, AHeadlessRunNeverOpensMenusOnTheDisplayOfItsEnvironment)
{
	const char* previous = getenv("DISPLAY");
	const std::string kept = previous != nullptr ? previous : "";
	setenv("DISPLAY", getenv("MELVANTA_TEST_DISPLAY"), 1);
	UIPopupMenu::SetDisplayName(nullptr);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);

	std::future<PMenuItem*> chosen =
		std::async(std::launch::async, [this] { return top.Go(PPoint(100, 100)); });
	const bool returned = chosen.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
	// A menu that opened after all is closed, so that the test ends either way.
	if (!returned)
		top.Close();
	EXPECT_TRUE(returned) << "the menu opened on the environment's display";
	EXPECT_EQ(chosen.get(), nullptr);

	if (previous != nullptr)
		setenv("DISPLAY", kept.c_str(), 1);
	else
		unsetenv("DISPLAY");
}
