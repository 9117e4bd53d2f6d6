// The window of every control: its picture written as a PNG under the build folder, and the same
// window on a real X server driven by XTest clicks, wheel turns and keys.
#include "ControlsWindow.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <png.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/PlatWindow.h"
#include "platform/PlatWindowX11.h"
#include "platform/X11InputLock.h"
#include "support/PngWriter.h"
#include "ui/controls/UIMenuTracker.h"
#include "ui/controls/UIPopupMenu.h"

#include "ControlsTestSupport.h"
#include "XTestServer.h"


TEST(ControlsWindowPicture, WritesOnePngOfTheBackBitmap)
{
	PinControlTestFonts();
	HeadlessWindow window(PRect(100, 100, 380, 340));
	ControlsWindow controls;
	controls.Build(window.Get());
	window->InvalidateAll();
	window->UpdateNow();
	window.Idle();
	ASSERT_TRUE(window->LockHierarchy());
	PBitmap* back = window->BackView();
	ASSERT_NE(back, nullptr);
	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/controls-window.png";
	const PRect client = window->ClientRect();
	const bool written =
		WritePng(*back, path.c_str(), client.IntegerWidth(), client.IntegerHeight());
	// Something of every control is on the picture: the button face differs from the root's white.
	const uint32 face = back->GetPixel(PPoint(12, 20));
	window->UnlockHierarchy();
	EXPECT_TRUE(written) << path;
	EXPECT_NE(face & 0xFFFFFF, 0xFFFFFFu);
	FILE* file = fopen(path.c_str(), "rb");
	ASSERT_NE(file, nullptr);
	unsigned char signature[8] = {};
	EXPECT_EQ(fread(signature, 1, 8, file), 8u);
	fclose(file);
	EXPECT_EQ(png_sig_cmp(signature, 0, 8), 0);
	controls.Release();
}

namespace {

PPoint Centre(PRect r)
{
	return PPoint(std::floor((r.left + r.right) * 0.5f), std::floor((r.top + r.bottom) * 0.5f));
}

// Windows on the test X server, their menus on it too, driven through XTest.
struct ControlsWindowX11 : testing::Test {
	void SetUp() override
	{
		const char* name = getenv("MELVANTA_TEST_DISPLAY");
		if (name == nullptr || name[0] == '\0')
			GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server for the windows";
		x = std::make_unique<XServer>(name);
		if (x->display == nullptr)
			GTEST_SKIP() << "cannot open display " << name;
		lock = std::make_unique<X11InputLock>(name);
		ASSERT_TRUE(lock->IsHeld()) << "another test kept the pointer for a minute";
		PinControlTestFonts();
		UIPopupMenu::SetHeadless(false);
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetDisplayName(name);
		SetMenuPresenter(nullptr);
		UIControlsInit();
		PlatWindowSetBackend(kPlatWindowX11, name);
	}

	void TearDown() override
	{
		UIPopupMenu::SetDisplayName(nullptr);
		SetMenuPresenter(nullptr);
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		lock.reset();
		x.reset();
	}

	std::unique_ptr<XServer> x;
	std::unique_ptr<X11InputLock> lock;
};

}  // namespace

TEST_F(ControlsWindowX11, ClicksWheelAndKeysDriveEveryControl)
{
	UIWindow* window = new UIWindow(PRect(200, 150, 480, 390), "controls", "Controls", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), 0);
	ControlsWindow controls;
	controls.Build(window);
	ASSERT_TRUE(x->Show(window));
	PostedMessages pressed(window, kControlsPressed);
	PostedMessages typed(window, kControlsTyped);
	// The field's press holds the window's looper lock while its menu is open, so the screen
	// position is taken once, before.
	const PPoint origin = window->ConvertToScreen(PPoint(0, 0));
	auto screen = [&](PPoint p) { return PPoint(p.x + origin.x, p.y + origin.y); };
	// The controls as the window's threads leave them: what is drawn changes under the
	// hierarchy lock, what a press decides under the looper lock.
	auto read = [&](auto f) {
		UIHierarchyLocker locker(window);
		return f();
	};
	auto readAfterPress = [&](auto f) {
		const bool locked = window->Lock();
		auto value = read(f);
		if (locked)
			window->Unlock();
		return value;
	};

	// A button posts its message.
	x->Click(screen(Centre(controls.button->Frame())));
	EXPECT_TRUE(WaitUntil([&] { return pressed.Count() == 1; }));

	// The menu opens, its submenu opens on hover, an item of the submenu is chosen.
	float bx, by, bw, bh;
	controls.field->MenuArrowRect(&bx, &by, &bw, &bh);
	const PRect fieldFrame = controls.field->Frame();
	const PPoint valueBox(fieldFrame.left + bx + 6, fieldFrame.top + by + 6);
	x->Click(screen(valueBox));
	ASSERT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == controls.field->Menu(); }));
	ASSERT_TRUE(WaitForX11MenuOpen(x->display));
	const PPoint menuAt = screen(PPoint(fieldFrame.left + bx, fieldFrame.top + by));
	std::vector<PRect> items;
	float menuWidth = 0;
	UIMenuTracker::LayOut(controls.field->Menu(), &menuWidth, nullptr, &items);
	const PPoint modes(menuAt.x + Centre(items[2]).x, menuAt.y + Centre(items[2]).y);
	x->MoveTo(modes);
	std::vector<PRect> subItems;
	UIMenuTracker::LayOut(controls.submenu, nullptr, nullptr, &subItems);
	const float subLeft = menuAt.x + menuWidth - 2;
	const float subTop = menuAt.y + items[2].top - 1;
	x->MoveTo(PPoint(subLeft + 10, modes.y));
	x->Click(PPoint(subLeft + Centre(subItems[1]).x, subTop + Centre(subItems[1]).y));
	EXPECT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == nullptr; }));
	EXPECT_TRUE(WaitUntil([&] {
		return read([&] {
			return controls.field->Label() != nullptr
				&& strcmp(controls.field->Label(), "Lydian") == 0;
		});
	}));
	EXPECT_TRUE(readAfterPress([&] { return controls.submenu->ItemAt(1)->IsMarked(); }));

	// The value selector steps with the wheel.
	const PRect box = controls.selector->ArrowRect(nullptr);
	x->MoveTo(screen(PPoint(box.left + 6, box.top + 6)));
	x->Button(4);
	EXPECT_TRUE(
		WaitUntil([&] { return read([&] { return controls.selector->IntValue(); }) == 101; }));
	x->Button(5);
	x->Button(5);
	EXPECT_TRUE(
		WaitUntil([&] { return read([&] { return controls.selector->IntValue(); }) == 99; }));

	// The text field takes typed text.
	const PRect textField = controls.text->FieldRect();
	x->Click(screen(PPoint(textField.left + 8, textField.top + 6)));
	ASSERT_TRUE(WaitUntil([&] {
		return controls.text->IsEditOpen() && read([&] { return window->CountLayers(); }) > 0;
	}));
	x->Key(XK_h);
	x->Key(XK_i);
	x->Key(XK_Return);
	EXPECT_TRUE(WaitUntil([&] { return !controls.text->IsPressed(); }));
	EXPECT_EQ(readAfterPress([&] { return std::string(controls.text->Text()); }), "hi");
	EXPECT_TRUE(WaitUntil([&] { return typed.Count() == 3; }));

	window->Quit();
	controls.Release();
}

namespace {

std::atomic<int32> sQuitRequests{0};

bool CountQuitRequest(void*, PMessage*)
{
	sQuitRequests++;
	return true;
}

}  // namespace

// A close request from the window manager, or a Quit from another thread, while a press holds
// the window in a menu: the menu ends without a choice and the window closes at once. The menu
// field's menu runs on the window thread, the value selector's on a press thread.
TEST_F(ControlsWindowX11, CloseOrQuitEndsAnOpenMenuAndTheWindow)
{
	struct Case {
		const char* name;
		bool selector;
		bool quit;
	};
	const Case cases[] = {{"field, close request", false, false},
		{"selector, close request", true, false}, {"field, Quit", false, true},
		{"selector, Quit", true, true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		UIWindow* window = new UIWindow(PRect(200, 150, 480, 250), "menus", "Menus", 1, 0x33);
		ASSERT_EQ(window->InitCheck(), 0);
		PMenu* menu = new PMenu("Major|Minor|Dorian");
		UIMenuField* field =
			new UIMenuField(PRect(), "field", "Scale:", "Select", -1, menu, 4, nullptr);
		UIMenuSelector* selector =
			new UIMenuSelector("Key", "", nullptr, kSelectorLeftOpensMenu, nullptr);
		selector->AddItem("C", 0);
		selector->AddItem("D", 2);
		selector->AddItem("E", 4);
		ControlsWindow place;
		{
			UIHierarchyLocker locker(window);
			place.Place(window, field, PRect(10, 10, 250, 34));
			place.Place(window, selector, PRect(10, 50, 250, 74));
		}
		sQuitRequests = 0;
		(void)window->AddHandler(P_QUIT_REQUESTED, CountQuitRequest, nullptr);
		void* display = nullptr;
		unsigned long id = 0;
		ASSERT_TRUE(PlatX11WindowHandles(window->NativeWindow(), &display, &id));
		ASSERT_TRUE(x->Show(window));
		const PPoint origin = window->ConvertToScreen(PPoint(0, 0));
		const PRect pressed = c.selector ? selector->ArrowRect(nullptr) : field->Frame();
		x->Click(PPoint(origin.x + pressed.left + 8, origin.y + pressed.top + 8));
		ASSERT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() != nullptr; }));
		// The window goes in this test: the actions from here on wait for the menu alone.
		x->Watch(nullptr);

		std::future<void> quitting;
		if (c.quit) {
			quitting = std::async(std::launch::async, [window] { window->Quit(); });
		} else {
			XEvent close = {};
			close.xclient.type = ClientMessage;
			close.xclient.window = (Window)id;
			close.xclient.message_type = XInternAtom(x->display, "WM_PROTOCOLS", False);
			close.xclient.format = 32;
			close.xclient.data.l[0] = (long)XInternAtom(x->display, "WM_DELETE_WINDOW", False);
			XSendEvent(x->display, (Window)id, False, NoEventMask, &close);
			XFlush(x->display);
		}
		const bool menuEnded = WaitUntil([] { return UIPopupMenu::OpenMenu() == nullptr; }, 2000);
		EXPECT_TRUE(menuEnded) << "the menu stayed open";
		if (!menuEnded) {
			// Dismissed as the user would, so that the window can go.
			x->Key(XK_Escape);
			ASSERT_TRUE(WaitUntil([] { return UIPopupMenu::OpenMenu() == nullptr; }));
		}
		if (c.quit)
			EXPECT_EQ(quitting.wait_for(std::chrono::seconds(3)), std::future_status::ready);
		else
			EXPECT_TRUE(WaitUntil([] { return sQuitRequests.load() == 1; }));
		// The window deletes itself once its looper has quit: nothing of it is touched here.
		if (c.quit)
			quitting.wait();
		EXPECT_TRUE(WaitUntil([&] { return !X11WindowExists(x->display, (Window)id); }))
			<< "the window stayed on the screen";
	}
}
