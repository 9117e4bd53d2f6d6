// The toolkit's services on a real X server (MELVANTA_TEST_DISPLAY, an Xvfb that the test script
// starts), driven by real input through XTest: an alert answered by a click on its second
// button, text typed into an edit box arriving as UTF-8, and text copied in one edit box pasted
// into another through the X11 clipboard, and a file dropped by another program arriving as
// '_DRP' with its path.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/PSystem.h"
#include "platform/PlatWindowX11.h"
#include "platform/X11InputLock.h"
#include "platform/XdndTestSource.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIClipboard.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIX11Clipboard.h"

#include "UITestSupport.h"

namespace {

const char* TestDisplay()
{
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	return display != nullptr && display[0] != '\0' ? display : nullptr;
}

bool WaitUntil(const std::function<bool()>& condition, int32 milliseconds = 5000)
{
	for (int32 i = 0; i < milliseconds / 5; i++) {
		if (condition())
			return true;
		(void)SnoozeMicroseconds(5000);
	}
	return condition();
}

// The test's own connection, as the user's keyboard and mouse.
class User {
public:
	User()
	{
		PlatWindowSetBackend(kPlatWindowX11, TestDisplay());
		int32_t w, h;
		PlatScreenSize(&w, &h);
		fDisplay = XOpenDisplay(TestDisplay());
	}
	~User()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	}
	bool IsValid() const { return fDisplay != nullptr; }

	void Click(int32 screenX, int32 screenY)
	{
		XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), screenX, screenY, CurrentTime);
		XTestFakeButtonEvent(fDisplay, 1, True, CurrentTime);
		XTestFakeButtonEvent(fDisplay, 1, False, CurrentTime);
		XFlush(fDisplay);
	}
	// Types one key of that keysym, giving it a spare key code when the keyboard has none.
	void Type(KeySym keysym, KeySym modifier = NoSymbol)
	{
		KeyCode code = XKeysymToKeycode(fDisplay, keysym);
		if (code == 0) {
			int minimum = 0, maximum = 0;
			XDisplayKeycodes(fDisplay, &minimum, &maximum);
			code = (KeyCode)(maximum - 1);
			KeySym both[2] = {keysym, keysym};
			XChangeKeyboardMapping(fDisplay, code, 2, both, 1);
			XSync(fDisplay, False);
			(void)SnoozeMicroseconds(50000);
		}
		const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(fDisplay, modifier) : 0;
		if (held != 0)
			XTestFakeKeyEvent(fDisplay, held, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
		if (held != 0)
			XTestFakeKeyEvent(fDisplay, held, False, CurrentTime);
		XSync(fDisplay, False);
		(void)SnoozeMicroseconds(20000);
	}

private:
	Display* fDisplay = nullptr;
};

// A field that opens its edit box over its own frame when pressed.
class Field : public UIElement {
public:
	explicit Field(PRect frame) :
		UIElement(frame, "field",
			UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN | UI_FLAG_PRESS_THREAD | UI_FLAG_PREFER_FRAME, 1,
			4096, 1, 4096, 0, 0)
	{
	}
	void MouseDown(PPoint, uint32, uint32, uint32) override
	{
		EditBoxRequest* request = new EditBoxRequest(Frame(), fBuffer, sizeof(fBuffer),
			kEditBoxFieldFlags, nullptr, nullptr, nullptr);
		request->SetHost(EditBoxHostOf(Window()));
		fOpen = true;
		Window()->Unlock();
		fOutcome = OpenEditBox(request);
		fOpen = false;
		fDone++;
	}

	char fBuffer[128] = "";
	std::atomic<int32> fOutcome{-2};
	std::atomic<bool> fOpen{false};
	std::atomic<int32> fDone{0};
};

std::atomic<UIWindow*> sAlertWindow{nullptr};

}  // namespace

TEST(UIServicesX11, AnAlertAnswersOneToARealClickOnItsSecondButton)
{
	if (TestDisplay() == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	InstallToolkitServices();
	User user;
	ASSERT_TRUE(user.IsValid());
	sAlertWindow = nullptr;
	SetAlertShownHook([](UIWindow* window) { sAlertWindow = window; });
	std::atomic<int32> answer{-2};
	std::thread asking([&] {
		answer =
			(new UIAlert("Question", "Keep the take?", 0, "Keep", "Drop", "Later"))->Go(nullptr);
	});
	ASSERT_TRUE(WaitUntil([] { return sAlertWindow.load() != nullptr; }));
	UIWindow* window = sAlertWindow;
	UIElement* root = window->RootElement();
	UIElement* row = root->ChildAt(root->CountChildren() - 2)->ChildAt(3);
	ASSERT_EQ(row->CountChildren(), 3);
	const PRect button = row->ChildAt(1)->Frame();
	// The window opens centred; wait until the server has placed it.
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	(void)SnoozeMicroseconds(200000);
	const PRect screen = window->ScreenClientRect();
	user.Click((int32)(screen.left + (button.left + button.right) / 2),
		(int32)(screen.top + (button.top + button.bottom) / 2));
	ASSERT_TRUE(WaitUntil([&] { return answer.load() != -2; }));
	asking.join();
	SetAlertShownHook(nullptr);
	EXPECT_EQ(answer, 1);
}

TEST(UIServicesX11, TypedTextArrivesAsUtf8AndCopiedTextPastesIntoAnotherBox)
{
	if (TestDisplay() == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	InstallToolkitServices();
	User user;
	ASSERT_TRUE(user.IsValid());
	UIX11Clipboard clipboard(TestDisplay());
	ASSERT_EQ(clipboard.InitCheck(), P_OK);
	SetClipboardBackend(&clipboard);

	UIWindow* window = new UIWindow(PRect(300, 200, 700, 400), "edit", "Edit boxes", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	Field* first = new Field(PRect(20, 20, 300, 44));
	Field* second = new Field(PRect(20, 80, 300, 104));
	window->RootElement()->AddChildren(first, second);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	(void)SnoozeMicroseconds(200000);
	const PRect screen = window->ScreenClientRect();

	user.Click((int32)screen.left + 40, (int32)screen.top + 30);
	ASSERT_TRUE(WaitUntil([&] { return first->fOpen.load(); }));
	window->Activate();
	ASSERT_TRUE(WaitUntil([&] { return window->IsActive(); }));
	(void)SnoozeMicroseconds(100000);
	user.Type(XK_n);
	user.Type(XK_eacute);
	user.Type(XK_w);
	user.Type(XK_a, XK_Control_L);  // select all
	user.Type(XK_c, XK_Control_L);  // copy
	user.Type(XK_Return);
	ASSERT_TRUE(WaitUntil([&] { return first->fDone.load() == 1; }));
	EXPECT_EQ(first->fOutcome, 0);
	EXPECT_STREQ(first->fBuffer, "n\xC3\xA9w");

	user.Click((int32)screen.left + 40, (int32)screen.top + 90);
	ASSERT_TRUE(WaitUntil([&] { return second->fOpen.load(); }));
	(void)SnoozeMicroseconds(100000);
	user.Type(XK_v, XK_Control_L);  // paste
	user.Type(XK_Return);
	ASSERT_TRUE(WaitUntil([&] { return second->fDone.load() == 1; }));
	EXPECT_STREQ(second->fBuffer, "n\xC3\xA9w");

	window->Quit();
	SetClipboardBackend(nullptr);
}

TEST(UIServicesX11, AFileDroppedFromAnotherProgramArrivesAsDropFiles)
{
	if (TestDisplay() == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	InstallToolkitServices();
	User user;
	ASSERT_TRUE(user.IsValid());
	UIWindow* window = new UIWindow(PRect(300, 200, 700, 400), "drop", "Drop here", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	struct Drops {
		std::mutex lock;
		std::string file;
		PPoint point;
		std::atomic<bool> seen{false};
	} drops;
	ASSERT_EQ(window->AddHandler(
				  UI_MSG_FILES_DROPPED,
				  [](void* cookie, PMessage* message) {
					  Drops* d = static_cast<Drops*>(cookie);
					  std::lock_guard<std::mutex> hold(d->lock);
					  const char* file = message->GetString("file", 0);
					  d->file = file != nullptr ? file : "";
					  (void)message->FindPoint("drop_point", &d->point);
					  d->seen = true;
					  return true;
				  },
				  &drops),
		P_OK);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	void* display = nullptr;
	unsigned long id = 0;
	ASSERT_TRUE(PlatX11WindowHandles(window->NativeWindow(), &display, &id));

	XdndTestSource source(TestDisplay());
	ASSERT_TRUE(source.IsValid());
	bool accepted = false;
	ASSERT_TRUE(
		source.DragAndDrop((Window)id, 40, 50, "file:///tmp/caf%C3%A9%20take.mid\r\n", &accepted));
	EXPECT_TRUE(accepted);
	ASSERT_TRUE(WaitUntil([&] { return drops.seen.load(); }));
	{
		std::lock_guard<std::mutex> hold(drops.lock);
		EXPECT_EQ(drops.file, "/tmp/caf\xC3\xA9 take.mid");
		EXPECT_EQ(drops.point.x, 40);
		EXPECT_EQ(drops.point.y, 50);
	}
	window->Quit();
}
