// The window of every control: its picture written as a PNG under the build folder, and the same
// window on a real X server driven by XTest clicks, wheel turns and keys.
#include "ControlsWindow.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <png.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/PlatWindow.h"
#include "platform/X11InputLock.h"
#include "support/PngWriter.h"
#include "ui/controls/UIMenuTracker.h"
#include "ui/controls/UIPopupMenu.h"

#include "ControlsTestSupport.h"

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

struct XServer {
	explicit XServer(const char* name) : display(XOpenDisplay(name)) {}
	~XServer()
	{
		if (display != nullptr)
			XCloseDisplay(display);
	}
	void MoveTo(PPoint p)
	{
		XTestFakeMotionEvent(display, -1, (int)p.x, (int)p.y, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(120));
	}
	void Button(unsigned int button)
	{
		XTestFakeButtonEvent(display, button, True, 0);
		XTestFakeButtonEvent(display, button, False, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
	}
	void Click(PPoint p)
	{
		MoveTo(p);
		Button(1);
	}
	void Key(KeySym sym)
	{
		const KeyCode code = XKeysymToKeycode(display, sym);
		XTestFakeKeyEvent(display, code, True, 0);
		XTestFakeKeyEvent(display, code, False, 0);
		XFlush(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(80));
	}
	Display* display;
};

PPoint Centre(PRect r)
{
	return PPoint(std::floor((r.left + r.right) * 0.5f), std::floor((r.top + r.bottom) * 0.5f));
}

}  // namespace

TEST(ControlsWindowX11, ClicksWheelAndKeysDriveEveryControl)
{
	const char* name = getenv("MELVANTA_TEST_DISPLAY");
	if (name == nullptr || name[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server for the controls window";
	XServer x(name);
	if (x.display == nullptr)
		GTEST_SKIP() << "cannot open display " << name;
	X11InputLock lock(name);
	ASSERT_TRUE(lock.IsHeld()) << "another test kept the pointer for a minute";
	PinControlTestFonts();
	UIPopupMenu::SetHeadless(false);
	UIPopupMenu::ClearChoices();
	UIPopupMenu::SetDisplayName(name);
	SetMenuPresenter(nullptr);
	UIControlsInit();
	PlatWindowSetBackend(kPlatWindowX11, name);
	UIWindow* window = new UIWindow(PRect(200, 150, 480, 390), "controls", "Controls", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), 0);
	ControlsWindow controls;
	controls.Build(window);
	window->Show();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
	x.Click(screen(Centre(controls.button->Frame())));
	EXPECT_TRUE(WaitFor([&] { return pressed.Count() == 1; }));

	// The menu opens, its submenu opens on hover, an item of the submenu is chosen.
	float bx, by, bw, bh;
	controls.field->MenuArrowRect(&bx, &by, &bw, &bh);
	const PRect fieldFrame = controls.field->Frame();
	const PPoint valueBox(fieldFrame.left + bx + 6, fieldFrame.top + by + 6);
	x.Click(screen(valueBox));
	ASSERT_TRUE(WaitFor([&] { return UIPopupMenu::OpenMenu() == controls.field->Menu(); }));
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	const PPoint menuAt = screen(PPoint(fieldFrame.left + bx, fieldFrame.top + by));
	std::vector<PRect> items;
	float menuWidth = 0;
	UIMenuTracker::LayOut(controls.field->Menu(), &menuWidth, nullptr, &items);
	const PPoint modes(menuAt.x + Centre(items[2]).x, menuAt.y + Centre(items[2]).y);
	x.MoveTo(modes);
	std::vector<PRect> subItems;
	UIMenuTracker::LayOut(controls.submenu, nullptr, nullptr, &subItems);
	const float subLeft = menuAt.x + menuWidth - 2;
	const float subTop = menuAt.y + items[2].top - 1;
	x.MoveTo(PPoint(subLeft + 10, modes.y));
	x.Click(PPoint(subLeft + Centre(subItems[1]).x, subTop + Centre(subItems[1]).y));
	EXPECT_TRUE(WaitFor([&] { return UIPopupMenu::OpenMenu() == nullptr; }));
	EXPECT_TRUE(WaitFor([&] {
		return read([&] {
			return controls.field->Label() != nullptr
				&& strcmp(controls.field->Label(), "Lydian") == 0;
		});
	}));
	EXPECT_TRUE(readAfterPress([&] { return controls.submenu->ItemAt(1)->IsMarked(); }));

	// The value selector steps with the wheel.
	const PRect box = controls.selector->ArrowRect(nullptr);
	x.MoveTo(screen(PPoint(box.left + 6, box.top + 6)));
	x.Button(4);
	EXPECT_TRUE(
		WaitFor([&] { return read([&] { return controls.selector->IntValue(); }) == 101; }));
	x.Button(5);
	x.Button(5);
	EXPECT_TRUE(WaitFor([&] { return read([&] { return controls.selector->IntValue(); }) == 99; }));

	// The text field takes typed text.
	const PRect textField = controls.text->FieldRect();
	x.Click(screen(PPoint(textField.left + 8, textField.top + 6)));
	ASSERT_TRUE(WaitFor([&] {
		return controls.text->IsEditOpen() && read([&] { return window->CountLayers(); }) > 0;
	}));
	x.Key(XK_h);
	x.Key(XK_i);
	x.Key(XK_Return);
	EXPECT_TRUE(WaitFor([&] { return !controls.text->IsPressed(); }));
	EXPECT_EQ(readAfterPress([&] { return std::string(controls.text->Text()); }), "hi");
	EXPECT_TRUE(WaitFor([&] { return typed.Count() == 3; }));

	window->Quit();
	controls.Release();
	UIPopupMenu::SetDisplayName(nullptr);
	SetMenuPresenter(nullptr);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
